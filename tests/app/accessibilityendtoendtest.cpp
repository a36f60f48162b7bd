// The built application as a screen reader meets it: on an X server of the test's own, with
// a session bus whose accessibility bus at-spi2-core provides, as a desktop has them. The
// status item's press opens the popover; the reader is told of its window, then of where
// the keyboard is, and reads it from the top. Skipped where at-spi2-core cannot run.

#include "app/appenvironment.h"
#include "platform/userdefaults.h"
#include "services/modelsettings.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"
#include "support/waituntil.h"
#include "support/x11session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Only the launcher's presence is checked here; it stands for at-spi2-core being installed. It is
// not run directly: the session bus starts it when GetAddress is called.
constexpr auto s_launcher = "/usr/libexec/at-spi-bus-launcher";
// The AT-SPI interface that each object answers on for its children, role and state, and for its
// Name and Description properties.
const QString s_accessible = u"org.a11y.atspi.Accessible"_s;

/**
 * A session bus of the test's own, on which at-spi2-core starts the accessibility bus when
 * asked, with accessibility turned on as a desktop does for a screen reader. Ends with the
 * object, and the accessibility bus with it.
 */
class DesktopBuses
{
public:
    // Each failing step records m_error and returns, leaving the later members unset. The test
    // reads error() and skips rather than fails.
    DesktopBuses()
    {
        if (!QFileInfo::exists(QString::fromLatin1(s_launcher))) {
            m_error = u"at-spi2-core is not installed"_s;
            return;
        }
        // The runtime folder must exist before dbus-daemon and the bus launcher use it.
        QDir(m_folder.path()).mkpath(u"run"_s);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The accessibility bus goes in this runtime folder, and onto no display.
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_folder.filePath(u"run"_s));
        // HOME points into the temporary folder, away from the user's own.
        environment.insert(u"HOME"_s, m_folder.path());
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        m_daemon.setProcessEnvironment(environment);
        // With --nofork, the daemon stays the child that m_daemon can end. With --print-address=1,
        // the bus address is written to standard output as one line.
        m_daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        // A started process is not enough: its address line must be readable too. Each of the two
        // waits may take up to 5 s.
        if (!m_daemon.waitForStarted(5000) || !waitUntil([&] { return m_daemon.canReadLine(); }, 5000)) {
            m_error = u"no session bus: "_s + m_daemon.errorString();
            return;
        }
        // The line ends in a newline, which is trimmed off before connecting.
        m_sessionAddress = QString::fromLatin1(m_daemon.readLine().trimmed());
        // This connection is named so that the destructor can disconnect it by the same name.
        QDBusConnection session = QDBusConnection::connectToBus(m_sessionAddress, u"test-session"_s);
        // Calling GetAddress on the session bus makes it start at-spi2-core's launcher, which
        // answers with the accessibility bus address. An invalid reply means the launcher could
        // not run.
        const QDBusReply<QString> address =
            session.call(QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
        if (!address.isValid()) {
            m_error = u"no accessibility bus: "_s + address.error().message();
            return;
        }
        // Sets org.a11y.Status IsEnabled through the standard Properties interface. The value is
        // wrapped in QDBusVariant because Set takes a D-Bus variant. The reply is not checked.
        QDBusMessage enable = QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s,
                                                             u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
        enable << u"org.a11y.Status"_s << u"IsEnabled"_s << QVariant::fromValue(QDBusVariant(true));
        session.call(enable);
        // A second named connection, to the accessibility bus itself, where the Reader registers
        // and listens.
        m_accessibility = QDBusConnection::connectToBus(address.value(), u"test-accessibility"_s);
        if (!m_accessibility.isConnected())
            m_error = u"cannot reach the accessibility bus at "_s + address.value();
    }
    // Both named connections are dropped before the daemon ends. The daemon is given 5 s to end
    // after terminate before it is killed.
    ~DesktopBuses()
    {
        QDBusConnection::disconnectFromBus(u"test-accessibility"_s);
        QDBusConnection::disconnectFromBus(u"test-session"_s);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
    // Copies are deleted because the object owns a process and named connections, which two copies
    // would both try to end.
    DesktopBuses(const DesktopBuses &) = delete;
    DesktopBuses &operator=(const DesktopBuses &) = delete;

    /** Empty when both buses are up. */
    [[nodiscard]] const QString &error() const { return m_error; }
    // Handed to the application as DBUS_SESSION_BUS_ADDRESS, so that it finds the same
    // accessibility bus as the reader.
    [[nodiscard]] const QString &sessionAddress() const { return m_sessionAddress; }
    [[nodiscard]] QDBusConnection accessibility() const { return m_accessibility; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_error;
    QString m_sessionAddress;
    // Built from a connection name that is not connected yet. It stays disconnected until
    // connectToBus succeeds, which the constructor's last check catches.
    QDBusConnection m_accessibility{u"test-accessibility"_s};
};

/** An object on the accessibility bus: the bus name of its application and its path. */
struct Accessible
{
    // The bus name of the application that owns the object.
    QString service;
    QString path;

    // The defaulted equality compares both fields.
    bool operator==(const Accessible &) const = default;
};

/** A screen reader's side of the accessibility bus: it asks and is told. */
class Reader : public QObject
{
    Q_OBJECT

public:
    explicit Reader(QDBusConnection bus) : m_bus(std::move(bus))
    {
        // Applications tell the bus only what some listener registered for.
        for (const QString &event :
             {u"window:"_s, u"focus:"_s, u"object:state-changed:"_s, u"object:property-change:accessible-description"_s}) {
            // RegisterEvent is called with an empty property list and an empty application name,
            // so the event is wanted from any application.
            QDBusMessage registration = QDBusMessage::createMethodCall(u"org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/registry"_s,
                                                                       u"org.a11y.atspi.Registry"_s, u"RegisterEvent"_s);
            registration << event << QStringList() << QString();
            m_bus.call(registration);
        }
        // An empty service, path and member match every signal on each of these three interfaces.
        // All of them land in the told slot, which takes the raw message.
        for (const QString &interface :
             {u"org.a11y.atspi.Event.Window"_s, u"org.a11y.atspi.Event.Object"_s, u"org.a11y.atspi.Event.Focus"_s})
            m_bus.connect({}, {}, interface, {}, this, SLOT(told(QDBusMessage)));
    }

    /** The applications on the bus. */
    std::vector<Accessible> applications() const
    {
        // The children of the registry's root object are the applications registered on the bus.
        return children(Accessible{u"org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/accessible/root"_s});
    }

    // GetChildren returns an array of (bus name, object path) structures. An error reply, or one
    // without arguments, gives an empty list.
    std::vector<Accessible> children(const Accessible &node) const
    {
        const QDBusMessage reply =
            m_bus.call(QDBusMessage::createMethodCall(node.service, node.path, s_accessible, u"GetChildren"_s));
        std::vector<Accessible> found;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return found;
        // The array arrives as a QDBusArgument that is walked by hand: each structure holds a
        // string followed by an object path.
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            found.push_back(Accessible{service, path.path()});
        }
        list.endArray();
        return found;
    }

    QString role(const Accessible &node) const
    {
        // GetRoleName gives the role as text, such as "push button", "label" or "frame". On error
        // the role is empty and matches none of these.
        const QDBusReply<QString> reply = m_bus.call(QDBusMessage::createMethodCall(node.service, node.path, s_accessible, u"GetRoleName"_s));
        return reply.isValid() ? reply.value() : QString();
    }

    QString name(const Accessible &node) const
    {
        // Name is a property, so it is read through Properties.Get, whose reply wraps the value in
        // a variant. The name is empty when the call fails.
        QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << s_accessible << u"Name"_s;
        const QDBusReply<QDBusVariant> reply = m_bus.call(get);
        return reply.isValid() ? reply.value().variant().toString() : QString();
    }

    /** Whether the object shows (the SHOWING state). */
    bool shows(const Accessible &node) const
    {
        constexpr int showing = 25;
        return hasState(node, showing);
    }

    /** Whether the object is in a state of the first 32 of AT-SPI's (5 collapsed, 9 expandable, 10 expanded, 25 showing). */
    bool hasState(const Accessible &node, int state) const
    {
        // GetState answers with an array of 32-bit words, one bit per state. Only the first word
        // is read, which holds states 0 to 31. For example, showing (25) is bit 1u << 25 of that
        // word.
        const QDBusMessage reply = m_bus.call(QDBusMessage::createMethodCall(node.service, node.path, s_accessible, u"GetState"_s));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        QList<uint> words;
        reply.arguments().constFirst().value<QDBusArgument>() >> words;
        return !words.isEmpty() && (words.constFirst() & (1u << state));
    }

    QString description(const Accessible &node) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        // Read the same way as name(), through Properties.Get.
        get << s_accessible << u"Description"_s;
        const QDBusReply<QDBusVariant> reply = m_bus.call(get);
        return reply.isValid() ? reply.value().variant().toString() : QString();
    }

    /** The names of the object's actions. */
    QStringList actions(const Accessible &node) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        // NActions gives the count, and each name is then fetched by its index with GetName. If
        // reading the count fails, the loop never runs and the list is empty. An empty list is how
        // the test tells that a label offers nothing to press.
        get << u"org.a11y.atspi.Action"_s << u"NActions"_s;
        const QDBusReply<QDBusVariant> count = m_bus.call(get);
        QStringList names;
        for (int i = 0; count.isValid() && i < count.value().variant().toInt(); ++i) {
            QDBusMessage name = QDBusMessage::createMethodCall(node.service, node.path, u"org.a11y.atspi.Action"_s, u"GetName"_s);
            name << i;
            // A failed GetName adds an empty string, so the list keeps one entry per action.
            names << QDBusReply<QString>(m_bus.call(name)).value();
        }
        return names;
    }

    /** The object below `node` (depth first, showing) with that role and name. */
    std::optional<Accessible> find(const Accessible &node, const QString &role, const QString &name) const
    {
        // Children that are not showing are passed over together with everything under them. The
        // first match in depth-first order wins.
        for (const Accessible &child : children(node)) {
            if (!shows(child))
                continue;
            if (this->role(child) == role && this->name(child) == name)
                return child;
            if (std::optional<Accessible> below = find(child, role, name))
                return below;
        }
        return std::nullopt;
    }

    // Runs action 0, the object's first action. The result is true only if the call succeeds and
    // the application reports the action done.
    bool press(const Accessible &node) const
    {
        QDBusMessage action = QDBusMessage::createMethodCall(node.service, node.path, u"org.a11y.atspi.Action"_s, u"DoAction"_s);
        action << 0;
        const QDBusReply<bool> reply = m_bus.call(action);
        return reply.isValid() && reply.value();
    }

    /** What shows below `node`, depth first, as "role: name" of what has a name; buttons whole. */
    QStringList read(const Accessible &node) const
    {
        QStringList read;
        // Same walk as find(): hidden children and everything under them are skipped.
        for (const Accessible &child : children(node)) {
            if (!shows(child))
                continue;
            const QString role = this->role(child);
            const QString name = this->name(child);
            if (!name.isEmpty())
                read << role + u": "_s + name;
            // A push button's text is its own name, so its children are not read again. Other
            // roles are descended into, whether or not they have a name.
            if (role != u"push button"_s)
                read << this->read(child);
        }
        return read;
    }

    /** What the reader was told, in order: "Activate: <name>" and "focused: <name>". */
    QStringList told() const { return m_told; }

    /**
     * Every window, focus and state event, in order, as "window:activate [frame | Quenzo]";
     * of the showing state, only a window's.
     */
    QStringList heard() const { return m_heard; }

private Q_SLOTS:
    // Each signal from the three event interfaces lands here and feeds two logs from the same
    // message. m_told holds only activations and focus gains. m_heard holds the wider event log.
    void told(const QDBusMessage &message)
    {
        const Accessible source{message.service(), message.path()};
        const QList<QVariant> arguments = message.arguments();
        // A StateChanged signal carries the state's name as its first argument and 1 or 0 as its
        // second. Only ("focused", 1) counts here, giving for example "focused: push button
        // <name>".
        if (message.member() == u"Activate"_s)
            m_told << u"Activate: "_s + name(source);
        else if (message.member() == u"StateChanged"_s && arguments.size() >= 2 && arguments[0].toString() == u"focused"_s
                 && arguments[1].toInt() == 1)
            m_told << u"focused: "_s + role(source) + u' ' + name(source);

        // value(0) gives an empty string when the signal has no arguments, so the checks below
        // never index past the end.
        const QString detail = arguments.value(0).toString();
        // The last part of the interface name, for example "Window" from
        // org.a11y.atspi.Event.Window.
        const QString kind = message.interface().section(u'.', -1);
        QString event;
        // A Window member such as Activate becomes "window:activate", and every Focus signal
        // becomes "focus:". A state change records its state and value, as in
        // "object:state-changed:showing 0".
        if (kind == u"Window"_s)
            event = u"window:"_s + message.member().toLower();
        else if (kind == u"Focus"_s)
            event = u"focus:"_s;
        else if (message.member() == u"StateChanged"_s)
            event = u"object:state-changed:"_s + detail + u' ' + QString::number(arguments.value(1).toInt());
        else if (message.member() == u"PropertyChange"_s && detail == u"accessible-description"_s)
            event = u"object:property-change:accessible-description"_s;
        // The role is asked for even when the signal is about to be dropped, because the showing
        // rule below depends on it.
        const QString role = this->role(source);
        // Signals of none of the kinds above are dropped, and so are showing changes of anything
        // other than a frame.
        if (event.isEmpty() || (detail == u"showing"_s && role != u"frame"_s))
            return;
        // Recorded as "<event> [<role> | <name>]", the form that the tests search for.
        m_heard << event + u" ["_s + role + u" | "_s + name(source) + u']';
    }

private:
    QDBusConnection m_bus;
    QStringList m_told;
    QStringList m_heard;
};

/** An application under test: killed with the object, its stderr kept for failure messages. */
struct RunningApp
{
    QProcess process;
    QByteArray errors;

    // Kills the process without asking it to quit, then waits up to 5 s. In the second test this
    // happens before the temporary home folder, declared earlier, is removed.
    ~RunningApp()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    // Each call also drains standard error into errors, so polling it inside waitUntil collects
    // the application's messages for the failure output. It cannot be const for that reason.
    bool running()
    {
        errors += process.readAllStandardError();
        return process.state() == QProcess::Running;
    }
};

/** The status item's button of the application named `application`, once its name starts with `title`. */
std::optional<Accessible> statusItem(const Reader &reader, const QString &application, const QString &title)
{
    // Only an application whose name matches exactly is searched, and only its direct children are
    // checked.
    for (const Accessible &app : reader.applications()) {
        if (reader.name(app) != application)
            continue;
        for (const Accessible &window : reader.children(app)) {
            // The match is by prefix because the button's name goes on past the title, for example
            // with more of the score.
            if (reader.role(window) == u"push button"_s && reader.name(window).startsWith(title))
                return window;
        }
    }
    return std::nullopt;
}

} // namespace

TEST(AccessibilityEndToEnd, TheItemsPressOpensThePopoverAndAReaderReadsItFromTheTop)
{
    // Skips rather than fails when the buses cannot be set up on this machine.
    DesktopBuses buses;
    if (!buses.error().isEmpty())
        GTEST_SKIP() << buses.error().toStdString();
    XvfbServer xvfb(QSize(1024, 600), false);
    ASSERT_FALSE(xvfb.display().isEmpty()) << xvfb.error().toStdString();
    // The reader registers before the application starts, so the application's first events are
    // already wanted.
    Reader reader(buses.accessibility());

    FixtureServer server;
    server.route(u"/football/nfl/scoreboard"_s, 200, fixture(u"e2e/scoreboard-live-with-page.json"_s));
    server.route(u"/football/nfl/teams/12/schedule"_s, 200, fixture(u"e2e/schedule-empty.json"_s));
    QTemporaryDir home;
    // The environment is built from the temporary home and the fixture server.
    QProcessEnvironment environment = appEnvironment(home, server);
    environment.insert(u"DISPLAY"_s, xvfb.display());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, buses.sessionAddress());
    // A bare QProcess with a local guard, Ending, which kills it however the test returns,
    // including on a failed ASSERT.
    QProcess app;
    struct Ending
    {
        QProcess &app;
        ~Ending()
        {
            app.kill();
            app.waitForFinished(5000);
        }
    } ending{app};
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(QUENZO_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(5000));
    QByteArray errors;
    // Works like RunningApp::running, as a lambda over app and errors.
    const auto running = [&] {
        errors += app.readAllStandardError();
        return app.state() == QProcess::Running;
    };

    // The application, with its status item's button showing the game once the first poll is in.
    std::optional<Accessible> item;
    // Polls for up to 30 s until the button appears or the application dies. A dead application
    // ends the wait at once, so its standard error can be shown.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const Accessible &application : reader.applications()) {
                if (reader.name(application) != u"Quenzo"_s)
                    continue;
                for (const Accessible &window : reader.children(application)) {
                    if (reader.role(window) == u"push button"_s && reader.name(window).startsWith(u"Quenzo, KC 7"_s))
                        item = window;
                }
            }
            return item || !running();
        },
        30000))
        << errors.toStdString();
    // Both must hold: the button was found and the application is still running.
    ASSERT_TRUE(item && running()) << errors.toStdString();

    // Presses the button through its AT-SPI action, as a screen reader would.
    ASSERT_TRUE(reader.press(*item));
    const QString row = u"Chiefs 7, Broncos 3, 2nd 5:00, NFL"_s;
    EXPECT_TRUE(waitUntil([&] { return reader.told().contains(u"focused: push button "_s + row) || !running(); }, 10000))
        << reader.told().join(u"; "_s).toStdString() << errors.toStdString();
    // Told of the window first, then of the keyboard on the game.
    const QStringList told = reader.told();
    // indexOf gives -1 when the entry is missing, which is why the activation is asserted first. A
    // missing focus entry also makes EXPECT_LT fail.
    const qsizetype activated = told.indexOf(u"Activate: Quenzo"_s);
    ASSERT_GE(activated, 0) << told.join(u"; "_s).toStdString();
    EXPECT_LT(activated, told.indexOf(u"focused: push button "_s + row)) << told.join(u"; "_s).toStdString();

    // The popover is a window of the application, read from the top.
    std::optional<Accessible> popover;
    // The popover is picked from the application's root children by its frame role and its name.
    for (const Accessible &window : reader.children(Accessible{item->service, u"/org/a11y/atspi/accessible/root"_s})) {
        if (reader.role(window) == u"frame"_s && reader.name(window) == u"Quenzo"_s)
            popover = window;
    }
    ASSERT_TRUE(popover);
    // Buttons are read whole, so the row's inner labels do not appear in the list.
    const QStringList read = reader.read(*popover);
    ASSERT_GE(read.size(), 7) << read.join(u"; "_s).toStdString();
    EXPECT_EQ(read[0], u"label: Quenzo"_s);
    // The time text varies from run to run, so only its two ends are checked.
    EXPECT_TRUE(read[1].startsWith(u"label: "_s) && read[1].endsWith(u" ago"_s)) << read[1].toStdString();
    EXPECT_EQ(read.mid(2), (QStringList{u"label: LIVE"_s, u"push button: "_s + row, u"push button: Teams\u2026"_s,
                                        u"push button: Settings"_s, u"push button: Quit"_s}))
        << read.join(u"; "_s).toStdString();
}

namespace {

/** A day with a live game whose odds have a history, and a final game without a page. */
void routeChartedDay(FixtureServer &server)
{
    // Times are set relative to now, so the live game always began 90 minutes ago and the final
    // game six hours ago, whatever day the test runs.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime start = now.addSecs(-90 * 60);
    // Minute precision with a literal Z, the UTC form the date fields take.
    const auto iso = [](const QDateTime &time) { return time.toString(u"yyyy-MM-ddTHH:mmZ"_s).toUtf8(); };
    const auto team = [](const char *id, const char *abbreviation, const char *name, const char *shortName) {
        return QByteArray(R"({"id":")") + id + R"(","abbreviation":")" + abbreviation + R"(","displayName":")" + name
               + R"(","shortDisplayName":")" + shortName + R"(","color":"06424d"})";
    };
    // The live game carries a link to a page and the final game carries none. This is what makes
    // the final game a label rather than a button in the second test.
    const QByteArray live = R"({"id":"901","date":")" + iso(start)
                            + R"(","links":[{"href":"https://www.espn.com/nfl/game/_/gameId/901"}],"competitions":[{"competitors":[)"
                            + R"({"homeAway":"home","score":"24","team":)" + team("21", "PHI", "Philadelphia Eagles", "Eagles")
                            + R"(},{"homeAway":"away","score":"3","team":)" + team("19", "NYG", "New York Giants", "Giants")
                            + R"(}],"status":{"period":3,"displayClock":"4:12","type":{"state":"in","shortDetail":"4:12 - 3rd"}}}]})";
    const QByteArray final = R"({"id":"904","date":")" + iso(now.addSecs(-6 * 3600)) + R"(","competitions":[{"competitors":[)"
                             + R"({"homeAway":"home","score":"38","team":)" + team("7", "DEN", "Denver Broncos", "Broncos")
                             + R"(},{"homeAway":"away","score":"0","team":)" + team("12", "KC", "Kansas City Chiefs", "Chiefs")
                             + R"(}],"status":{"period":4,"displayClock":"0:00","type":{"state":"post","shortDetail":"Final"}}}]})";
    // Both games go into one scoreboard. The schedule for team 12 is empty.
    server.route(u"/football/nfl/scoreboard"_s, 200, "{\"events\":[" + live + "," + final + "]}");
    server.route(u"/football/nfl/teams/12/schedule"_s, 200, fixture(u"e2e/schedule-empty.json"_s));

    // Kalshi names the event by the game's day in New York.
    const QString event = u"KXNFLGAME-"_s
                          + start.toTimeZone(QTimeZone("America/New_York")).toString(u"yyMMMdd"_s).toUpper() + u"NYGPHI"_s;
    // A binary market whose bid, ask and last price all equal the given price. NYG at 0.2000 and
    // PHI at 0.8000 give the chip's 20% and 80%.
    const auto market = [&](const char *side, const char *price) {
        return QByteArray(R"({"ticker":")") + (event + u'-').toUtf8() + side + R"(","event_ticker":")" + event.toUtf8()
               + R"(","market_type":"binary","status":"active","yes_bid_dollars":")" + price + R"(","yes_ask_dollars":")"
               + price + R"(","last_price_dollars":")" + price + R"(","volume":1000})";
    };
    server.route(u"/markets?event_ticker="_s + event, 200,
                 R"({"cursor":"","markets":[)" + market("NYG", "0.2000") + "," + market("PHI", "0.8000") + "]}");
    // A candle that ends a given number of minutes after the game's start. The NYG candles go
    // 0.49, 0.35 and 0.20, the chart's 49% to 20%. The chart text expects one minus each price for
    // PHI, 51% to 80%.
    const auto candle = [&](int minutes, const char *price) {
        return QByteArray(R"({"end_period_ts":)") + QByteArray::number(start.toSecsSinceEpoch() + minutes * 60)
               + R"(,"yes_bid":{"close_dollars":")" + price + R"("},"yes_ask":{"close_dollars":")" + price
               + R"("},"price":{"close_dollars":")" + price + R"("},"volume":5})";
    };
    server.route(u"/series/KXNFLGAME/markets/"_s + event + u"-NYG/candlesticks"_s, 200,
                 R"({"candlesticks":[)" + candle(5, "0.4900") + "," + candle(30, "0.3500") + "," + candle(60, "0.2000") + "]}");
}

} // namespace

TEST(AccessibilityEndToEnd, AReaderHearsTheWindowOnceTheChartOpeningAndNothingOnceTheWindowIsGone)
{
    DesktopBuses buses;
    if (!buses.error().isEmpty())
        GTEST_SKIP() << buses.error().toStdString();
    XvfbServer xvfb(QSize(1024, 600), false);
    ASSERT_FALSE(xvfb.display().isEmpty()) << xvfb.error().toStdString();
    // An X client on the same display, used to press keys as a keyboard would.
    X11Client keyboard(xvfb.display());
    ASSERT_TRUE(keyboard.isConnected());
    Reader reader(buses.accessibility());

    FixtureServer server;
    routeChartedDay(server);
    QTemporaryDir home;
    QProcessEnvironment environment = appEnvironment(home, server);
    {
        // Saves the followed leagues into the application's configuration folder before launch.
        // The block scope destroys the store before the application starts.
        UserDefaults store(environment.value(u"QUENZO_CONFIG_DIR"_s));
        ModelSettings::saveFollowed(store, {}, {u"nfl"_s});
    }
    environment.insert(u"DISPLAY"_s, xvfb.display());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, buses.sessionAddress());
    RunningApp app;
    app.process.setProcessEnvironment(environment);
    app.process.start(QStringLiteral(QUENZO_EXECUTABLE), {});
    ASSERT_TRUE(app.process.waitForStarted(5000));

    // The application and its item are named for what they are, the item for its game too.
    std::optional<Accessible> item;
    // The assignment inside the condition keeps the latest lookup. The wait ends on a match or on
    // a dead application.
    EXPECT_TRUE(waitUntil([&] { return (item = statusItem(reader, u"Quenzo"_s, u"Quenzo, NYG 3 PHI 24"_s)) || !app.running(); }, 30000))
        << app.errors.toStdString();
    ASSERT_TRUE(item && app.running()) << app.errors.toStdString();

    const QString row = u"Giants 3, Eagles 24, 3rd 4:12, NFL"_s;
    const QString chip = u"Implied win chance on Kalshi: NYG 20%, PHI 80%"_s;
    const Accessible root{item->service, u"/org/a11y/atspi/accessible/root"_s};
    std::optional<Accessible> popover;
    ASSERT_TRUE(reader.press(*item));
    // Each pass rescans the root's frames and keeps the last one. It waits for three things
    // together: the popover, its odds chip, and the keyboard on the game's row.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const Accessible &window : reader.children(root)) {
                if (reader.role(window) == u"frame"_s)
                    popover = window;
            }
            return (popover && reader.find(*popover, u"push button"_s, chip)
                    && reader.heard().contains(u"focus: [push button | "_s + row + u']'))
                   || !app.running();
        },
        10000))
        << reader.heard().join(u"\n"_s).toStdString() << app.errors.toStdString();
    ASSERT_TRUE(popover);

    // Told of the window once, before the keyboard on the game.
    QStringList heard = reader.heard();
    // Exactly one activation: the window must be announced only once.
    EXPECT_EQ(heard.count(u"window:activate [frame | Quenzo]"_s), 1) << heard.join(u"\n"_s).toStdString();
    EXPECT_LT(heard.indexOf(u"window:activate [frame | Quenzo]"_s), heard.indexOf(u"focus: [push button | "_s + row + u']'))
        << heard.join(u"\n"_s).toStdString();

    // A final game without a page is read, not offered as a button.
    const std::optional<Accessible> final = reader.find(*popover, u"label"_s, u"Chiefs 0, Broncos 38, Final, NFL"_s);
    ASSERT_TRUE(final) << reader.read(*popover).join(u"; "_s).toStdString();
    // No actions means a screen reader offers nothing to press on the final game.
    EXPECT_TRUE(reader.actions(*final).isEmpty()) << reader.actions(*final).join(u", "_s).toStdString();

    // Return opens the chart: the row says so, and Tab reaches what the chart shows.
    const std::optional<Accessible> game = reader.find(*popover, u"push button"_s, row);
    ASSERT_TRUE(game);
    // State numbers as listed at Reader::hasState.
    constexpr int collapsed = 5;
    constexpr int expandable = 9;
    constexpr int expanded = 10;
    EXPECT_TRUE(reader.hasState(*game, expandable));
    EXPECT_TRUE(reader.hasState(*game, collapsed));
    EXPECT_FALSE(reader.hasState(*game, expanded));
    // The description tells what pressing the row does. It flips after the chart opens.
    EXPECT_EQ(reader.description(*game), u"Show how the win odds have moved"_s);
    // Return reaches the row because the keyboard is on it, as was heard above.
    keyboard.pressKey(0xff0d); // Return
    const QString chart = u"New York Giants 49% to 20%, Philadelphia Eagles 51% to 80%, during this game"_s;
    // The chart is found by its role and by a name that sums up both sides' move.
    EXPECT_TRUE(waitUntil([&] { return reader.find(*popover, u"chart"_s, chart) || !app.running(); }, 10000))
        << reader.read(*popover).join(u"; "_s).toStdString() << app.errors.toStdString();
    EXPECT_TRUE(reader.hasState(*game, expanded));
    EXPECT_FALSE(reader.hasState(*game, collapsed));
    EXPECT_EQ(reader.description(*game), u"Hide the odds chart"_s);
    // Told as it happens, to the reader whose keyboard is on the row.
    EXPECT_TRUE(reader.heard().contains(u"object:property-change:accessible-description [push button | "_s + row + u']'))
        << reader.heard().join(u"\n"_s).toStdString();
    // The chip comes right after the row, and the chart after the chip.
    keyboard.pressKey(0xff09); // Tab, to the chip
    keyboard.pressKey(0xff09); // Tab, to the chart
    EXPECT_TRUE(waitUntil([&] { return reader.heard().contains(u"focus: [chart | "_s + chart + u']') || !app.running(); }, 10000))
        << reader.heard().join(u"\n"_s).toStdString();

    // Esc closes the window; nothing in it is named after it went.
    keyboard.pressKey(0xff1b); // Escape
    // The frame losing its showing state marks the window as gone.
    EXPECT_TRUE(waitUntil([&] { return reader.heard().contains(u"object:state-changed:showing 0 [frame | Quenzo]"_s) || !app.running(); },
                          10000))
        << reader.heard().join(u"\n"_s).toStdString();
    // Half a second more, for anything told late.
    waitUntil([&] { return !app.running(); }, 500);
    heard = reader.heard();
    // No focus may be reported from the deactivation onward.
    const qsizetype closed = heard.indexOf(u"window:deactivate [frame | Quenzo]"_s);
    ASSERT_GE(closed, 0) << heard.join(u"\n"_s).toStdString();
    for (const QString &event : heard.mid(closed)) {
        EXPECT_FALSE(event.startsWith(u"focus:"_s) || event.startsWith(u"object:state-changed:focused 1"_s))
            << heard.join(u"\n"_s).toStdString();
    }
    // Closing adds no second activation.
    EXPECT_EQ(heard.count(u"window:activate [frame | Quenzo]"_s), 1) << heard.join(u"\n"_s).toStdString();
}

#include "accessibilityendtoendtest.moc"
