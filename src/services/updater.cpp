/*
 * Runs update checks against a feed and reports what they find. UpdaterController keeps the
 * automatic-check setting and the last successful check time in user defaults. It arms a
 * single-shot timer toward the next due time. It runs one check at a time as a coroutine that
 * fetches and parses the feed, compares versions and emits signals. Updater builds one controller
 * from the bundle's Info dictionary, serves as its delegate and mirrors its can-check flag. No
 * check runs until startUpdater has been called.
 */
#include "updater.h"

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/userdefaults.h"
#include "services/updatecheck.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stored keys; when the automatic key is absent, automatic checks count as on.
const QString s_automaticKey = u"updateChecksAutomatically"_s;
const QString s_lastCheckKey = u"updateLastCheckTime"_s;

} // namespace

UpdaterController::UpdaterController(Configuration configuration, UserDefaults &defaults, const Clock &clock,
                                     UpdaterUserDriverDelegate *userDriverDelegate, QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_defaults(defaults)
    , m_clock(clock)
    , m_userDriverDelegate(userDriverDelegate)
    , m_requestContext(std::make_unique<QObject>())
{
    // Single-shot, so at most one wait is pending; each firing passes through onTimer, which
    // either checks or re-arms through scheduleNextCheck.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UpdaterController::onTimer);
}

UpdaterController::~UpdaterController()
{
    // Ends a running check while the members it uses still exist.
    m_requestContext.reset();
}

void UpdaterController::startUpdater()
{
    // A second call does nothing.
    if (m_started)
        return;
    m_started = true;
    setCanCheck(true);
    scheduleNextCheck();
}

bool UpdaterController::automaticallyChecksForUpdates() const
{
    if (!m_defaults.object(s_automaticKey))
        return true;
    return m_defaults.boolValue(s_automaticKey);
}

void UpdaterController::setAutomaticallyChecksForUpdates(bool enabled)
{
    // Compared before storing, because automaticallyChecksForUpdates reads the stored value.
    // Scheduling runs either way, so turning checks off stops the timer.
    const bool changed = enabled != automaticallyChecksForUpdates();
    m_defaults.set(s_automaticKey, enabled);
    scheduleNextCheck();
    if (changed)
        Q_EMIT automaticallyChecksForUpdatesChanged(enabled);
}

std::optional<QDateTime> UpdaterController::lastCheckTime() const
{
    const std::optional<UserDefaults::Value> stored = m_defaults.object(s_lastCheckKey);
    // A missing, non-text or unparsable value counts as no check, which makes the next check due
    // at once.
    const QString *text = stored ? std::get_if<QString>(&*stored) : nullptr;
    if (!text)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

QUrl UpdaterController::feedUrl() const
{
    return QUrl(m_configuration.feedAddress.trimmed(), QUrl::StrictMode);
}

void UpdaterController::checkForUpdates()
{
    // False before startUpdater and while a check runs, so a request made during a check is
    // dropped.
    if (!m_canCheck)
        return;
    runCheck(false);
}

void UpdaterController::setCanCheck(bool canCheck)
{
    // Emits only on a real change.
    if (m_canCheck == canCheck)
        return;
    m_canCheck = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

QDateTime UpdaterController::nextCheckDue() const
{
    // Example: last check 08:00, now 20:00, so due is 08:00 the next day. With no last check, due
    // is now; a failure at 20:00 with a one-hour retry moves that to 21:00. A failure time later
    // than now is ignored.
    const QDateTime now = m_clock.now();
    const std::optional<QDateTime> last = lastCheckTime();
    // A last check in the future means the clock was wrong then or is now; check again.
    QDateTime due = !last || *last > now
        ? now
        : last->addSecs(std::chrono::duration_cast<std::chrono::seconds>(checkInterval).count());
    // A feed that just failed is not asked again at once.
    if (m_failedAt && *m_failedAt <= now)
        due = std::max(due, m_failedAt->addMSecs(m_configuration.retryInterval.count()));
    return due;
}

void UpdaterController::scheduleNextCheck()
{
    m_timer.stop();
    // Returns with the timer stopped, so nothing is armed while checks are off or a check runs;
    // finishCheck arms it again.
    if (!m_started || m_checking || !automaticallyChecksForUpdates())
        return;
    // Example: due in 5 hours with a one-hour recheck waits 1 hour, and onTimer then finds it not
    // due and waits again. An overdue check waits 0.
    const qint64 wait = std::clamp<qint64>(m_clock.now().msecsTo(nextCheckDue()), 0,
                                           m_configuration.recheckInterval.count());
    m_timer.start(std::chrono::milliseconds(wait));
}

void UpdaterController::onTimer()
{
    if (m_checking || !automaticallyChecksForUpdates())
        return;
    // Most firings only recompute, because the wait is capped by recheckInterval.
    if (m_clock.now() >= nextCheckDue())
        runCheck(true);
    else
        scheduleNextCheck();
}

QCoro::Task<> UpdaterController::runCheck(bool scheduled)
{
    // Stopping the timer and clearing canCheck keep both the timer and checkForUpdates from
    // starting a second check.
    m_checking = true;
    m_timer.stop();
    setCanCheck(false);
    // Taken before the request, so the stored time is when the check began.
    const QDateTime began = m_clock.now().toUTC();

    const QUrl url = feedUrl();
    if (!UpdateCheck::isAllowedFeedUrl(url)) {
        if (m_configuration.feedAddress.trimmed().isEmpty())
            fail(u"no update feed address"_s, scheduled);
        else
            fail(u"the update feed address <%1> is not an https address"_s.arg(m_configuration.feedAddress), scheduled);
        finishCheck();
        co_return;
    }

    // Tells whether the controller still exists after the await; the destructor resets the request
    // context, which ends the request.
    const QPointer<UpdaterController> self(this);
    const Result<HttpResponse> response = co_await m_session.get(url, {}, m_requestContext.get());
    // A cancelled request or a destroyed controller ends the check with no signal and no failure
    // time.
    if (!self || (!response && response.error().isCancelled()))
        co_return;

    if (!response) {
        fail(response.error().description(), scheduled);
    } else if (response->status != 200) {
        // Addresses stand in angle brackets, so the full stop of the sentence they end is no part of them.
        fail(u"HTTP status %1 from <%2>"_s.arg(response->status).arg(url.toDisplayString()), scheduled);
    } else if (const Result<UpdateCheck::Release> release = UpdateCheck::parseFeed(response->body); !release) {
        fail(release.error().description(), scheduled);
    } else if (const auto order = UpdateCheck::compareVersions(release->version, m_configuration.currentVersion); !order) {
        fail(u"the running version %1 is not a version number"_s.arg(m_configuration.currentVersion), scheduled);
    } else {
        // Only a check that read the feed counts as done: a failed one must not put the
        // next automatic check a day off.
        m_failedAt.reset();
        m_defaults.set(s_lastCheckKey, began.toString(Qt::ISODateWithMs));
        // Only a strictly newer feed version is announced; equal or older counts as up to date.
        if (*order == std::strong_ordering::greater) {
            Log::notice("update %{public}s available at %{public}s", release->version, release->page.toString());
            const bool gently =
                scheduled && m_userDriverDelegate && m_userDriverDelegate->supportsGentleScheduledUpdateReminders();
            Q_EMIT updateFound(release->version, release->page, gently);
        } else {
            Log::debug("update check: %{public}s is up to date", m_configuration.currentVersion);
            // A scheduled check that finds nothing stays quiet; the user who asked gets an answer.
            if (!scheduled)
                Q_EMIT noUpdateFound(m_configuration.currentVersion);
        }
    }
    finishCheck();
}

void UpdaterController::fail(const QString &reason, bool scheduled)
{
    // The failure time is set for manual checks too, so a failed user check also delays the next
    // automatic one by retryInterval.
    Log::error("update check failed: %{public}s", reason);
    m_failedAt = m_clock.now();
    if (!scheduled)
        Q_EMIT checkFailed(reason);
}

void UpdaterController::finishCheck()
{
    // Cleared before scheduling, because scheduleNextCheck returns early while m_checking is set.
    m_checking = false;
    setCanCheck(true);
    scheduleNextCheck();
}

Updater::Updater(Bundle bundle, UserDefaults &defaults, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_bundle(std::move(bundle))
    , m_defaults(defaults)
    , m_clock(clock)
{
}

Updater::~Updater() = default;

Updater &Updater::shared()
{
    // Owned by the application object, so it goes before the event loop's objects do.
    static Updater *const updater =
        new Updater(Bundle::main(), UserDefaults::standard(), Clock::system(), QCoreApplication::instance());
    return *updater;
}

void Updater::start()
{
    // A second call does nothing, as do the two returns below; none of them reports anything.
    if (m_controller)
        return;
    if (!m_bundle.isInstalled())
        return;
    const QString key = QString::fromLatin1(feedUrlKey);
    if (!m_bundle.info().contains(key))
        return;

    // Any value starts the updater; one that is not text leaves checks without an address.
    UpdaterController::Configuration configuration;
    configuration.feedAddress = m_bundle.info().value(key).toString();
    configuration.currentVersion = m_bundle.version();
    // Passes itself as both delegate and parent, so the controller is deleted with this Updater.
    m_controller = new UpdaterController(std::move(configuration), m_defaults, m_clock, this, this);
    connect(m_controller, &UpdaterController::canCheckForUpdatesChanged, this, &Updater::setCanCheck);
    m_controller->startUpdater();
    setCanCheck(m_controller->canCheckForUpdates());
}

bool Updater::supportsGentleScheduledUpdateReminders() const
{
    // Always true, so checks found by the timer are announced gently.
    return true;
}

void Updater::setCanCheck(bool canCheck)
{
    // Emits only on a real change.
    if (m_canCheck == canCheck)
        return;
    m_canCheck = canCheck;
    Q_EMIT canCheckChanged(canCheck);
}
