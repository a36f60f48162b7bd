#pragma once

#include "platform/bundle.h"
#include "platform/urlsession.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class UserDefaults;

/** What the update controller asks of the application about showing updates. */
class UpdaterUserDriverDelegate
{
public:
    virtual ~UpdaterUserDriverDelegate() = default;
    /** Whether an update found by a scheduled check may be shown gently, without taking focus. */
    [[nodiscard]] virtual bool supportsGentleScheduledUpdateReminders() const = 0;
};

/**
 * The update framework: checks the JSON update feed on request and, when automatic checks
 * are on, at most once a day, and announces a newer version with its page. A check the
 * user started always ends in an answer: a newer version, up to date, or why it failed.
 *
 * Kept in the user defaults: "updateChecksAutomatically" (Bool, absent reads as true) and
 * "updateLastCheckTime" (ISO 8601 text in UTC, when the last check that read the feed
 * began). A failed check leaves it alone and is tried again after `retryInterval`.
 */
class UpdaterController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    struct Configuration
    {
        /** The feed's address as configured; an unusable one makes every check fail. */
        QString feedAddress;
        /** The running version, compared with the feed's. */
        QString currentVersion;
        /**
         * How long a waiting automatic check sleeps at most before it reads the clock again;
         * timers stand still while the machine sleeps, the clock does not.
         */
        std::chrono::milliseconds recheckInterval = std::chrono::hours(1);
        /** How long after a failed check the next automatic one waits at least. */
        std::chrono::milliseconds retryInterval = std::chrono::hours(1);
    };

    static constexpr std::chrono::hours checkInterval{24};

    UpdaterController(Configuration configuration, UserDefaults &defaults, const Clock &clock,
                      UpdaterUserDriverDelegate *userDriverDelegate = nullptr, QObject *parent = nullptr);
    ~UpdaterController() override;
    Q_DISABLE_COPY_MOVE(UpdaterController)

    /** Starts the updater: checks become possible and automatic checks are scheduled. Once only. */
    void startUpdater();

    bool automaticallyChecksForUpdates() const;
    /** Stored on every call; announced only on a change. */
    void setAutomaticallyChecksForUpdates(bool enabled);

    /** False before the updater starts and while a check runs. */
    bool canCheckForUpdates() const { return m_canCheck; }

    /** When the last check began; absent when there was none. */
    [[nodiscard]] std::optional<QDateTime> lastCheckTime() const;
    [[nodiscard]] QUrl feedUrl() const;

    /** The user's "check now": starts a check unless one cannot start now. */
    void checkForUpdates();

Q_SIGNALS:
    void automaticallyChecksForUpdatesChanged(bool enabled);
    void canCheckForUpdatesChanged(bool canCheck);
    /**
     * The feed names a newer version. `gently` when a scheduled check found it and the
     * user driver supports gentle reminders.
     */
    void updateFound(const QString &version, const QUrl &page, bool gently);
    /** A check the user started found no newer version than `currentVersion`. */
    void noUpdateFound(const QString &currentVersion);
    /** A check the user started failed; `reason` says why in words. */
    void checkFailed(const QString &reason);

private:
    void setCanCheck(bool canCheck);
    void scheduleNextCheck();
    void onTimer();
    [[nodiscard]] QDateTime nextCheckDue() const;
    QCoro::Task<> runCheck(bool scheduled);
    /** Logs a failed check and, when the user started it, tells why. */
    void fail(const QString &reason, bool scheduled);
    void finishCheck();

    Configuration m_configuration;
    UserDefaults &m_defaults;
    const Clock &m_clock;
    UpdaterUserDriverDelegate *m_userDriverDelegate;
    UrlSession m_session;
    /** Aborts a running request when the controller goes away. */
    std::unique_ptr<QObject> m_requestContext;
    QTimer m_timer;
    bool m_started = false;
    bool m_canCheck = false;
    bool m_checking = false;
    /** When the last check failed; the next automatic one waits for `retryInterval` after it. */
    std::optional<QDateTime> m_failedAt;
};

/**
 * The one updater of the application: starts the update framework in an installed copy
 * whose Info dictionary names "UpdateFeedURL", and mirrors whether a check can start now.
 * Lives on the main thread.
 */
class Updater : public QObject, public UpdaterUserDriverDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)

public:
    static constexpr const char *feedUrlKey = "UpdateFeedURL";

    /** An updater for the given bundle, store and clock; the application uses shared(). */
    Updater(Bundle bundle, UserDefaults &defaults, const Clock &clock, QObject *parent = nullptr);
    ~Updater() override;
    Q_DISABLE_COPY_MOVE(Updater)

    /** The updater of the running application, made on first use (needs the application object). */
    static Updater &shared();

    /**
     * Starts the update framework unless it runs already, this is no installed copy, or
     * the Info dictionary holds no "UpdateFeedURL" (any value counts); stops silently.
     */
    void start();

    /** The framework's controller; null until start() succeeds. */
    UpdaterController *controller() const { return m_controller; }
    /** Mirrors the controller's can-check flag; false until started. */
    bool canCheck() const { return m_canCheck; }

    /** Update reminders stay quiet: this is a status-item application. */
    bool supportsGentleScheduledUpdateReminders() const override;

Q_SIGNALS:
    void canCheckChanged(bool canCheck);

private:
    void setCanCheck(bool canCheck);

    Bundle m_bundle;
    UserDefaults &m_defaults;
    const Clock &m_clock;
    UpdaterController *m_controller = nullptr;
    bool m_canCheck = false;
};
