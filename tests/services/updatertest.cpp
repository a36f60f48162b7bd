/*
 * Tests the update controller and the application's updater against a loopback fixture server, a
 * fixed clock and a defaults store in a temporary home. Each controller comes from make(), which
 * records every updateFound emission in found and every answer to a check in answers, so
 * expectations compare those vectors. checkNow() starts a check and waits until
 * canCheckForUpdatesChanged reports true again, which the tests take as the end of that check.
 * Scheduling tests use a 5 ms recheck and move the fixed clock by hand, so a day of schedule
 * passes in a few short spins of the event loop. The Updater tests build bundles from an info
 * object and check when a controller is made and how canCheck changes are announced.
 */
#include "services/updater.h"

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/userdefaults.h"
#include "support/eventloop.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"
#include "support/temporaryhome.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// The fixed clock's time when each test begins; expected last-check times are built from it, such
// as s_start.addDays(1) after a day of advances.
const QDateTime s_start(QDate(2025, 1, 4), QTime(12, 0), Qt::UTC);
// The installed version that feed fixtures are weighed against: "same" and "older" give "up to
// date: 1.9.3", and 1.10.0 counts as newer.
const QString s_version = u"1.9.3"_s;

// One updateFound emission; the defaulted == lets whole vectors of them be compared in one
// expectation.
struct Found
{
    QString version;
    QUrl page;
    // True in these tests only when a scheduled check found the update; a check the user started
    // gives false.
    bool gently;
    bool operator==(const Found &) const = default;
};

// Lets gtest print a Found readably in failure messages.
void PrintTo(const Found &found, std::ostream *out)
{
    *out << found.version.toStdString() << " at " << found.page.toString().toStdString()
         << (found.gently ? " (gently)" : "");
}

// Says yes to gentle reminders, so the gently flag seen in the tests follows from how the check
// was started.
class GentleDelegate final : public UpdaterUserDriverDelegate
{
public:
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
};

/** A controller over a temporary store, a fixed clock and the loopback server. */
class UpdaterControllerTest : public testing::Test
{
protected:
    // Tests of the schedule pass a recheck of 5 ms and then move the clock, expecting the
    // controller to notice within a spin of 30 to 50 ms.
    std::unique_ptr<UpdaterController> make(const QString &feedAddress, std::chrono::milliseconds recheck = 1h)
    {
        auto controller = std::make_unique<UpdaterController>(
            UpdaterController::Configuration{feedAddress, s_version, recheck}, defaults, clock, &delegate);
        // Each connection has the controller as its context, so Qt drops it when the controller is
        // destroyed and a late signal cannot reach the fixture.
        QObject::connect(controller.get(), &UpdaterController::updateFound, controller.get(),
                         [this](const QString &version, const QUrl &page, bool gently) {
                             found.push_back({version, page, gently});
                         });
        QObject::connect(controller.get(), &UpdaterController::noUpdateFound, controller.get(),
                         [this](const QString &version) { answers.push_back(u"up to date: "_s + version); });
        QObject::connect(controller.get(), &UpdaterController::checkFailed, controller.get(),
                         [this](const QString &reason) { answers.push_back(u"failed: "_s + reason); });
        return controller;
    }

    QString feed() const { return server.base() + u"updates.json"_s; }
    // Counts requests the fixture server received on the feed path; tests use it to tell whether a
    // check really went out to the network.
    size_t feedRequests() const { return server.requestsFor(u"/updates.json"_s).size(); }

    /** Asks for a check and waits until it is over. */
    void checkNow(UpdaterController &controller)
    {
        // Taken before the check so the last expectation can allow at most one new request, or
        // none for a check that fails before it reaches the network.
        const size_t before = feedRequests();
        bool finished = false;
        const auto connection = QObject::connect(&controller, &UpdaterController::canCheckForUpdatesChanged,
                                                 [&finished](bool canCheck) { finished = finished || canCheck; });
        controller.checkForUpdates();
        EXPECT_TRUE(waitUntil([&] { return finished; }));
        // This connection has no context object and captures a local by reference, so it must be
        // removed before the function returns.
        QObject::disconnect(connection);
        EXPECT_LE(feedRequests(), before + 1);
    }

    // Holds the config that defaults writes to; a test can open a second UserDefaults on it to see
    // what was stored.
    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    // Moves only when a test calls advance(), so every elapsed time below is exact.
    FixedClock clock{s_start};
    FixtureServer server;
    GentleDelegate delegate;
    LogCapture log;
    // Every announcement, scheduled or asked for, in the order emitted.
    std::vector<Found> found;
    /** What a check the user started answered when it found nothing newer. */
    std::vector<QString> answers;
};

// One served feed and the outcome it should have.
struct FeedCase
{
    const char *name;
    // HTTP status the fixture server answers the feed request with.
    int status;
    const char16_t *fixture;
    /** The announcement; absent when none. */
    std::optional<Found> announced;
    /** The one log line; empty for none. For an error, its beginning. */
    const char16_t *logLine;
    /** The answer to the user when nothing newer is announced; for a failure, its beginning. */
    const char16_t *answer;
};
QUENZO_PRINT_CASE_BY_NAME(FeedCase)

class FeedCheck : public UpdaterControllerTest, public testing::WithParamInterface<FeedCase>
{
};

} // namespace

TEST_P(FeedCheck, AnnouncesOnlyANewerVersion)
{
    const FeedCase &c = GetParam();
    // The fixture body is served whatever the status, so the 503 case still sends a newer feed
    // that must not be announced.
    server.route(u"/updates.json"_s, c.status, fixture(QString::fromUtf16(c.fixture)));
    const auto controller = make(feed());
    // With automatic checks off, startUpdater schedules nothing, so the single request counted
    // below is the user's check.
    controller->setAutomaticallyChecksForUpdates(false);
    controller->startUpdater();

    checkNow(*controller);

    ASSERT_EQ(feedRequests(), 1u);
    const FixtureServer::Request request = server.requestsFor(u"/updates.json"_s).front();
    EXPECT_EQ(request.method, "GET");
    // The request names the application in its user agent.
    EXPECT_TRUE(request.headers.value("user-agent").startsWith("Quenzo/"));

    EXPECT_EQ(found, c.announced ? std::vector<Found>{*c.announced} : std::vector<Found>{});
    const std::vector<QString> messages = log.messages();
    const QString expectedLine = QString::fromUtf16(c.logLine);
    // An empty expected line means the case must log nothing at all, as for Same and Older.
    if (expectedLine.isEmpty()) {
        EXPECT_TRUE(messages.empty());
    } else {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].startsWith(expectedLine)) << messages[0].toStdString();
        // An announcement is logged at the default level and a failure at error level.
        EXPECT_EQ(log.lines()[0].level, c.announced ? Log::Level::Default : Log::Level::Error);
    }
    EXPECT_TRUE(controller->canCheckForUpdates());

    // The user always gets an answer; only a check that read the feed counts as the last one.
    const QString answer = QString::fromUtf16(c.answer);
    if (answer.isEmpty()) {
        EXPECT_TRUE(answers.empty());
    } else {
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].startsWith(answer)) << answers[0].toStdString();
    }
    // In a fresh home nothing was stored, so a failed check leaves the last check time unset;
    // every other case must record s_start.
    const bool failed = answer.startsWith(u"failed"_s);
    EXPECT_EQ(controller->lastCheckTime(), failed ? std::nullopt : std::optional<QDateTime>(s_start));
}

// Newer announces 1.10.0 with gently false, since the user asked; Same and Older answer with the
// installed version; both broken fixtures and the 503 answer fail, and their log lines and answers
// are matched by prefix.
INSTANTIATE_TEST_SUITE_P(Feeds, FeedCheck,
    testing::Values(
        FeedCase{"Newer", 200, u"updates/newer.json",
                 Found{u"1.10.0"_s, QUrl(u"https://quenzo.app/download/1.10.0"_s), false},
                 u"update 1.10.0 available at https://quenzo.app/download/1.10.0", u""},
        FeedCase{"Same", 200, u"updates/same.json", std::nullopt, u"", u"up to date: 1.9.3"},
        FeedCase{"Older", 200, u"updates/older.json", std::nullopt, u"", u"up to date: 1.9.3"},
        FeedCase{"Truncated", 200, u"updates/broken-truncated.json", std::nullopt, u"update check failed: ",
                 u"failed: the data couldn't be read"},
        FeedCase{"PageNotAWebAddress", 200, u"updates/broken-page-not-web.json", std::nullopt,
                 u"update check failed: the data couldn't be read at url: not a web address",
                 u"failed: the data couldn't be read at url: not a web address"},
        FeedCase{"ServerError", 503, u"updates/newer.json", std::nullopt, u"update check failed: HTTP status 503 from ",
                 u"failed: HTTP status 503 from "}));

TEST_F(UpdaterControllerTest, AnUnusableFeedAddressFailsEveryCheck)
{
    // An empty address, a plain http one and text that is no address; each must fail its check
    // with one logged line.
    for (const QString &address : {QString(), u"http://quenzo.app/updates.json"_s, u"not an address"_s}) {
        // Cleared so each address's single failure line is counted on its own.
        log.clear();
        const auto controller = make(address);
        controller->setAutomaticallyChecksForUpdates(false);
        controller->startUpdater();
        checkNow(*controller);
        const std::vector<QString> messages = log.messages();
        ASSERT_EQ(messages.size(), 1u) << address.toStdString();
        EXPECT_TRUE(messages[0].startsWith(u"update check failed: "_s)) << messages[0].toStdString();
        EXPECT_TRUE(controller->canCheckForUpdates());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdaterControllerTest, AFailedAutomaticCheckKeepsTheLastCheckTimeAndIsTriedAgainLater)
{
    server.route(u"/updates.json"_s, 503, fixture(u"updates/same.json"_s));
    // Two days before the start, so the first automatic check is due at once.
    const QDateTime lastRead = s_start.addDays(-2);
    defaults.set(u"updateLastCheckTime"_s, lastRead.toString(Qt::ISODateWithMs));
    const auto controller = make(feed(), 5ms);
    controller->startUpdater();
    ASSERT_TRUE(waitUntil([&] { return feedRequests() == 1 && controller->canCheckForUpdates(); }));
    // The failure leaves the stored time untouched.
    EXPECT_EQ(controller->lastCheckTime(), lastRead);
    // Nobody asked: a failed automatic check tells the user nothing.
    EXPECT_TRUE(answers.empty());

    // Not asked again at once, but well before a day has passed.
    spin(50ms);
    // 59 minutes after the failure still no second request; one more minute makes an hour, and the
    // retry comes.
    clock.advance(59 * 60);
    spin(50ms);
    EXPECT_EQ(feedRequests(), 1u);
    // The feed now succeeds, so the retry records its time: s_start plus 3600 seconds, the clock
    // after both advances.
    server.route(u"/updates.json"_s, 200, fixture(u"updates/same.json"_s));
    clock.advance(60);
    ASSERT_TRUE(waitUntil([&] { return feedRequests() == 2 && controller->canCheckForUpdates(); }));
    EXPECT_EQ(controller->lastCheckTime(), s_start.addSecs(3600));
    EXPECT_TRUE(answers.empty());
}

TEST_F(UpdaterControllerTest, OneCheckAtATime)
{
    // The test needs the first check still running when the second call comes; the fourth field of
    // this response is there for that.
    server.route(u"/updates.json"_s, FixtureServer::Response{200, fixture(u"updates/newer.json"_s), "application/json", 100});
    const auto controller = make(feed());
    // Before startUpdater nothing can be checked, and the checkForUpdates just below leads to no
    // request, as the final count of 1 shows.
    EXPECT_FALSE(controller->canCheckForUpdates()); // not started yet
    controller->checkForUpdates();
    controller->setAutomaticallyChecksForUpdates(false);
    controller->startUpdater();

    std::vector<bool> changes;
    QObject::connect(controller.get(), &UpdaterController::canCheckForUpdatesChanged, controller.get(),
                     [&changes](bool canCheck) { changes.push_back(canCheck); });
    controller->checkForUpdates();
    controller->checkForUpdates(); // ignored: one is running
    ASSERT_TRUE(waitUntil([&] { return controller->canCheckForUpdates(); }));
    EXPECT_EQ(feedRequests(), 1u);
    // Exactly one false and one true: the ignored second call emits nothing.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(found.size(), 1u);
}

TEST_F(UpdaterControllerTest, AutomaticChecksRunAtMostOnceADay)
{
    server.route(u"/updates.json"_s, 200, fixture(u"updates/newer.json"_s));
    // No last check is stored, so the schedule treats the updater as never checked.
    const auto controller = make(feed(), 5ms);
    controller->startUpdater();
    // Never checked before: the first check starts at once.
    ASSERT_TRUE(waitUntil([&] { return feedRequests() == 1 && controller->canCheckForUpdates(); }));
    EXPECT_EQ(controller->lastCheckTime(), s_start);
    // Found by a scheduled check, so the reminder may be gentle.
    EXPECT_EQ(found, (std::vector<Found>{{u"1.10.0"_s, QUrl(u"https://quenzo.app/download/1.10.0"_s), true}}));

    // 23 h 59 min after the first check: not yet due, still one request; the next 60 s make 24 h
    // and the second check runs, recorded as s_start plus one day.
    clock.advance(23 * 3600 + 59 * 60);
    spin(50ms);
    EXPECT_EQ(feedRequests(), 1u);

    clock.advance(60);
    ASSERT_TRUE(waitUntil([&] { return feedRequests() == 2 && controller->canCheckForUpdates(); }));
    EXPECT_EQ(controller->lastCheckTime(), s_start.addDays(1));
}

TEST_F(UpdaterControllerTest, ACheckByTheUserPostponesTheNextAutomaticOne)
{
    server.route(u"/updates.json"_s, 200, fixture(u"updates/same.json"_s));
    // An hour before the start, so nothing is due when the updater starts.
    defaults.set(u"updateLastCheckTime"_s, s_start.addSecs(-3600).toString(Qt::ISODateWithMs));
    const auto controller = make(feed(), 5ms);
    controller->startUpdater();
    spin(30ms);
    EXPECT_EQ(feedRequests(), 0u);

    // Twelve hours on, the user checks; that check becomes the last one, at s_start plus 12 h.
    clock.advance(12 * 3600);
    checkNow(*controller);
    EXPECT_EQ(feedRequests(), 1u);
    // Now 25 h after the stored check but only 13 h after the user's, and no automatic check runs.
    clock.advance(13 * 3600); // a day after the earlier check, half a day after this one
    spin(30ms);
    EXPECT_EQ(feedRequests(), 1u);
}

TEST_F(UpdaterControllerTest, TheAutomaticFlagIsKeptAndSwitchesTheSchedule)
{
    server.route(u"/updates.json"_s, 200, fixture(u"updates/same.json"_s));
    {
        const auto controller = make(feed(), 5ms);
        EXPECT_TRUE(controller->automaticallyChecksForUpdates()); // on unless switched off
        std::vector<bool> changes;
        QObject::connect(controller.get(), &UpdaterController::automaticallyChecksForUpdatesChanged,
                         controller.get(), [&changes](bool enabled) { changes.push_back(enabled); });
        controller->setAutomaticallyChecksForUpdates(false);
        // Setting the same value again emits nothing, leaving one change.
        controller->setAutomaticallyChecksForUpdates(false);
        EXPECT_EQ(changes, std::vector<bool>{false});
    }

    // A new controller on the same defaults reads the flag that the first one stored.
    const auto controller = make(feed(), 5ms);
    EXPECT_FALSE(controller->automaticallyChecksForUpdates());
    EXPECT_FALSE(UserDefaults(home.quenzoConfig()).boolValue(u"updateChecksAutomatically"_s));
    controller->startUpdater();
    spin(30ms);
    EXPECT_EQ(feedRequests(), 0u);

    // Switching automatic checks on with no check ever recorded starts one at once.
    controller->setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(waitUntil([&] { return feedRequests() == 1 && controller->canCheckForUpdates(); }));
}

TEST_F(UpdaterControllerTest, ALastCheckInTheFutureDoesNotPostponeChecks)
{
    server.route(u"/updates.json"_s, 200, fixture(u"updates/same.json"_s));
    // Three years ahead of the clock: the stored time must not delay the first check, and the
    // check replaces it with s_start.
    defaults.set(u"updateLastCheckTime"_s, s_start.addYears(3).toString(Qt::ISODateWithMs));
    const auto controller = make(feed(), 5ms);
    controller->startUpdater();
    EXPECT_TRUE(waitUntil([&] { return feedRequests() == 1 && controller->canCheckForUpdates(); }));
    EXPECT_EQ(controller->lastCheckTime(), s_start);
}

TEST_F(UpdaterControllerTest, GoingAwayDuringACheckEndsItQuietly)
{
    // The test only needs the request to have reached the server before the controller is
    // destroyed.
    server.route(u"/updates.json"_s, FixtureServer::Response{200, {}, "application/json", 0, true});
    auto controller = make(feed());
    controller->setAutomaticallyChecksForUpdates(false);
    controller->startUpdater();
    controller->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return feedRequests() == 1; }));
    // Destroying the controller after the server has seen the request must bring neither a log
    // line nor an announcement.
    controller.reset();
    spin(20ms);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_TRUE(found.empty());
}

/** The application's updater over a bundle of the test's choosing. */
class UpdaterTest : public UpdaterControllerTest
{
protected:
    // Adds the installed version to whatever keys the test gives, at an install path that is not a
    // build tree.
    Bundle installed(QJsonObject info) const
    {
        info.insert(u"CFBundleShortVersionString"_s, s_version);
        return Bundle(std::move(info), u"/opt/quenzo"_s);
    }

    void recordCanCheck(Updater &updater)
    {
        QObject::connect(&updater, &Updater::canCheckChanged, &updater,
                         [this](bool canCheck) { canCheckChanges.push_back(canCheck); });
    }

    // Every canCheckChanged value in order.
    std::vector<bool> canCheckChanges;
};

TEST_F(UpdaterTest, StartsOnceOnly)
{
    server.route(u"/updates.json"_s, 200, fixture(u"updates/newer.json"_s));
    Updater updater(installed({{u"UpdateFeedURL"_s, feed()}}), defaults, clock);
    recordCanCheck(updater);

    // start() makes the controller, which then runs its first automatic check since none is
    // stored.
    updater.start();
    UpdaterController *const controller = updater.controller();
    ASSERT_NE(controller, nullptr);
    // The Updater made this controller, not make(), so found is filled only through this
    // connection.
    QObject::connect(controller, &UpdaterController::updateFound, controller,
                     [this](const QString &version, const QUrl &page, bool gently) {
                         found.push_back({version, page, gently});
                     });
    EXPECT_TRUE(updater.canCheck());
    // A second start must keep the same controller and add no second check.
    updater.start();
    EXPECT_EQ(updater.controller(), controller);

    // The first automatic check runs once, through the one controller and subscription.
    ASSERT_TRUE(waitUntil([&] { return feedRequests() == 1 && updater.canCheck(); }));
    spin(20ms);
    EXPECT_EQ(feedRequests(), 1u);
    // True when started, false while the automatic check runs, true once it ends.
    EXPECT_EQ(canCheckChanges, (std::vector<bool>{true, false, true}));
    // Only one controller child exists after two starts.
    EXPECT_EQ(updater.findChildren<UpdaterController *>().size(), 1);
    // The updater answers the framework's question: reminders of scheduled checks are gentle.
    EXPECT_EQ(found, (std::vector<Found>{{u"1.10.0"_s, QUrl(u"https://quenzo.app/download/1.10.0"_s), true}}));
}

TEST_F(UpdaterTest, CanCheckIsAnnouncedOnlyOnChange)
{
    server.route(u"/updates.json"_s, FixtureServer::Response{200, fixture(u"updates/same.json"_s), "application/json", 30});
    // Automatic checks off, so start runs no check and only the explicit call below does.
    defaults.set(u"updateChecksAutomatically"_s, false);
    Updater updater(installed({{u"UpdateFeedURL"_s, feed()}}), defaults, clock);
    recordCanCheck(updater);

    updater.start();
    // The value read at start and the subscription's first value agree: one announcement.
    EXPECT_EQ(canCheckChanges, std::vector<bool>{true});

    updater.controller()->checkForUpdates();
    // canCheck turns false as soon as checkForUpdates returns.
    EXPECT_FALSE(updater.canCheck());
    ASSERT_TRUE(waitUntil([&] { return updater.canCheck(); }));
    EXPECT_EQ(canCheckChanges, (std::vector<bool>{true, false, true}));
}

TEST_F(UpdaterTest, ABuildTreeCopyHasNoUpdater)
{
    // Info.json beside the executable, as in the build tree, even with a feed named.
    const QString bin = home.root() + u"/build/bin"_s;
    QDir().mkpath(bin);
    QFile info(bin + u"/Info.json"_s);
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(R"({"CFBundleShortVersionString": "1.9.3", "UpdateFeedURL": "https://quenzo.app/updates.json"})");
    info.close();
    const Bundle buildTree = Bundle::forExecutable(bin + u"/quenzo"_s);
    // The info does name a feed, so the absence of an updater must come from where the executable
    // lies.
    ASSERT_EQ(buildTree.infoString(u"UpdateFeedURL"_s), u"https://quenzo.app/updates.json"_s);

    Updater updater(buildTree, defaults, clock);
    recordCanCheck(updater);
    updater.start();
    EXPECT_EQ(updater.controller(), nullptr);
    EXPECT_FALSE(updater.canCheck());
    // No canCheck announcement and nothing logged: the updater stays silent rather than failing.
    EXPECT_TRUE(canCheckChanges.empty());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(UpdaterTest, NoFeedNamedMeansNoUpdater)
{
    Updater updater(installed({}), defaults, clock);
    updater.start();
    EXPECT_EQ(updater.controller(), nullptr);
    EXPECT_FALSE(updater.canCheck());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(UpdaterTest, AnyFeedValueStartsTheUpdater)
{
    // An empty string, a boolean and null all count as naming a feed, yet none gives an address to
    // use.
    for (const QJsonValue &value : {QJsonValue(u""_s), QJsonValue(true), QJsonValue(QJsonValue::Null)}) {
        log.clear();
        Updater updater(installed({{u"UpdateFeedURL"_s, value}}), defaults, clock);
        updater.start();
        ASSERT_NE(updater.controller(), nullptr);
        // The automatic first check has no address to use: it fails, logged, and the
        // updater stays usable.
        ASSERT_TRUE(waitUntil([&] { return !log.messages().empty() && updater.canCheck(); }));
        EXPECT_EQ(log.messages(), std::vector<QString>{u"update check failed: no update feed address"_s});
        // The defaults are shared across iterations; removing any stored time keeps the next
        // updater's first check due at once.
        defaults.remove(u"updateLastCheckTime"_s);
    }
}

