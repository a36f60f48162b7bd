// The built application as a screen reader meets it: on an X server of the test's own, with
// a session bus whose accessibility bus at-spi2-core provides, as a desktop has them. The
// status item's press opens the popover; the reader is told of its window, then of where
// the keyboard is, and reads it from the top. Skipped where at-spi2-core cannot run.

#include "app/appenvironment.h"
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

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr auto s_launcher = "/usr/libexec/at-spi-bus-launcher";
const QString s_accessible = u"org.a11y.atspi.Accessible"_s;

/**
 * A session bus of the test's own, on which at-spi2-core starts the accessibility bus when
 * asked, with accessibility turned on as a desktop does for a screen reader. Ends with the
 * object, and the accessibility bus with it.
 */
class DesktopBuses
{
public:
    DesktopBuses()
    {
        if (!QFileInfo::exists(QString::fromLatin1(s_launcher))) {
            m_error = u"at-spi2-core is not installed"_s;
            return;
        }
        QDir(m_folder.path()).mkpath(u"run"_s);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The accessibility bus goes in this runtime folder, and onto no display.
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_folder.filePath(u"run"_s));
        environment.insert(u"HOME"_s, m_folder.path());
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        m_daemon.setProcessEnvironment(environment);
        m_daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        if (!m_daemon.waitForStarted(5000) || !waitUntil([&] { return m_daemon.canReadLine(); }, 5000)) {
            m_error = u"no session bus: "_s + m_daemon.errorString();
            return;
        }
        m_sessionAddress = QString::fromLatin1(m_daemon.readLine().trimmed());
        QDBusConnection session = QDBusConnection::connectToBus(m_sessionAddress, u"test-session"_s);
        const QDBusReply<QString> address =
            session.call(QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
        if (!address.isValid()) {
            m_error = u"no accessibility bus: "_s + address.error().message();
            return;
        }
        QDBusMessage enable = QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s,
                                                             u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
        enable << u"org.a11y.Status"_s << u"IsEnabled"_s << QVariant::fromValue(QDBusVariant(true));
        session.call(enable);
        m_accessibility = QDBusConnection::connectToBus(address.value(), u"test-accessibility"_s);
        if (!m_accessibility.isConnected())
            m_error = u"cannot reach the accessibility bus at "_s + address.value();
    }
    ~DesktopBuses()
    {
        QDBusConnection::disconnectFromBus(u"test-accessibility"_s);
        QDBusConnection::disconnectFromBus(u"test-session"_s);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
    DesktopBuses(const DesktopBuses &) = delete;
    DesktopBuses &operator=(const DesktopBuses &) = delete;

    /** Empty when both buses are up. */
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] const QString &sessionAddress() const { return m_sessionAddress; }
    [[nodiscard]] QDBusConnection accessibility() const { return m_accessibility; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_error;
    QString m_sessionAddress;
    QDBusConnection m_accessibility{u"test-accessibility"_s};
};

/** An object on the accessibility bus: the bus name of its application and its path. */
struct Accessible
{
    QString service;
    QString path;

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
        for (const QString &event : {u"window:"_s, u"focus:"_s, u"object:state-changed:focused"_s}) {
            QDBusMessage registration = QDBusMessage::createMethodCall(u"org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/registry"_s,
                                                                       u"org.a11y.atspi.Registry"_s, u"RegisterEvent"_s);
            registration << event << QStringList() << QString();
            m_bus.call(registration);
        }
        for (const QString &interface : {u"org.a11y.atspi.Event.Window"_s, u"org.a11y.atspi.Event.Object"_s})
            m_bus.connect({}, {}, interface, {}, this, SLOT(told(QDBusMessage)));
    }

    /** The applications on the bus. */
    std::vector<Accessible> applications() const
    {
        return children(Accessible{u"org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/accessible/root"_s});
    }

    std::vector<Accessible> children(const Accessible &node) const
    {
        const QDBusMessage reply =
            m_bus.call(QDBusMessage::createMethodCall(node.service, node.path, s_accessible, u"GetChildren"_s));
        std::vector<Accessible> found;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return found;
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
        const QDBusReply<QString> reply = m_bus.call(QDBusMessage::createMethodCall(node.service, node.path, s_accessible, u"GetRoleName"_s));
        return reply.isValid() ? reply.value() : QString();
    }

    QString name(const Accessible &node) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << s_accessible << u"Name"_s;
        const QDBusReply<QDBusVariant> reply = m_bus.call(get);
        return reply.isValid() ? reply.value().variant().toString() : QString();
    }

    /** Whether the object shows (the SHOWING state). */
    bool shows(const Accessible &node) const
    {
        const QDBusMessage reply = m_bus.call(QDBusMessage::createMethodCall(node.service, node.path, s_accessible, u"GetState"_s));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        QList<uint> words;
        reply.arguments().constFirst().value<QDBusArgument>() >> words;
        constexpr int showing = 25;
        return !words.isEmpty() && (words.constFirst() & (1u << showing));
    }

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
        for (const Accessible &child : children(node)) {
            if (!shows(child))
                continue;
            const QString role = this->role(child);
            const QString name = this->name(child);
            if (!name.isEmpty())
                read << role + u": "_s + name;
            if (role != u"push button"_s)
                read << this->read(child);
        }
        return read;
    }

    /** What the reader was told, in order: "Activate: <name>" and "focused: <name>". */
    QStringList told() const { return m_told; }

private Q_SLOTS:
    void told(const QDBusMessage &message)
    {
        const Accessible source{message.service(), message.path()};
        const QList<QVariant> arguments = message.arguments();
        if (message.member() == u"Activate"_s)
            m_told << u"Activate: "_s + name(source);
        else if (message.member() == u"StateChanged"_s && arguments.size() >= 2 && arguments[0].toString() == u"focused"_s
                 && arguments[1].toInt() == 1)
            m_told << u"focused: "_s + role(source) + u' ' + name(source);
    }

private:
    QDBusConnection m_bus;
    QStringList m_told;
};

} // namespace

TEST(AccessibilityEndToEnd, TheItemsPressOpensThePopoverAndAReaderReadsItFromTheTop)
{
    DesktopBuses buses;
    if (!buses.error().isEmpty())
        GTEST_SKIP() << buses.error().toStdString();
    XvfbServer xvfb(QSize(1024, 600), false);
    ASSERT_FALSE(xvfb.display().isEmpty()) << xvfb.error().toStdString();
    Reader reader(buses.accessibility());

    FixtureServer server;
    server.route(u"/football/nfl/scoreboard"_s, 200, fixture(u"e2e/scoreboard-live-with-page.json"_s));
    server.route(u"/football/nfl/teams/12/schedule"_s, 200, fixture(u"e2e/schedule-empty.json"_s));
    QTemporaryDir home;
    QProcessEnvironment environment = appEnvironment(home, server);
    environment.insert(u"DISPLAY"_s, xvfb.display());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, buses.sessionAddress());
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
    const auto running = [&] {
        errors += app.readAllStandardError();
        return app.state() == QProcess::Running;
    };

    // The application, with its status item's button showing the game once the first poll is in.
    std::optional<Accessible> item;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const Accessible &application : reader.applications()) {
                if (reader.name(application) != u"quenzo"_s)
                    continue;
                for (const Accessible &window : reader.children(application)) {
                    if (reader.role(window) == u"push button"_s && reader.name(window).startsWith(u"KC 7"_s))
                        item = window;
                }
            }
            return item || !running();
        },
        30000))
        << errors.toStdString();
    ASSERT_TRUE(item && running()) << errors.toStdString();

    ASSERT_TRUE(reader.press(*item));
    const QString row = u"Chiefs 7, Broncos 3, 2nd 5:00, NFL"_s;
    EXPECT_TRUE(waitUntil([&] { return reader.told().contains(u"focused: push button "_s + row) || !running(); }, 10000))
        << reader.told().join(u"; "_s).toStdString() << errors.toStdString();
    // Told of the window first, then of the keyboard on the game.
    const QStringList told = reader.told();
    const qsizetype activated = told.indexOf(u"Activate: Quenzo"_s);
    ASSERT_GE(activated, 0) << told.join(u"; "_s).toStdString();
    EXPECT_LT(activated, told.indexOf(u"focused: push button "_s + row)) << told.join(u"; "_s).toStdString();

    // The popover is a window of the application, read from the top.
    std::optional<Accessible> popover;
    for (const Accessible &window : reader.children(Accessible{item->service, u"/org/a11y/atspi/accessible/root"_s})) {
        if (reader.role(window) == u"frame"_s && reader.name(window) == u"Quenzo"_s)
            popover = window;
    }
    ASSERT_TRUE(popover);
    const QStringList read = reader.read(*popover);
    ASSERT_GE(read.size(), 7) << read.join(u"; "_s).toStdString();
    EXPECT_EQ(read[0], u"label: Quenzo"_s);
    EXPECT_TRUE(read[1].startsWith(u"label: "_s) && read[1].endsWith(u" ago"_s)) << read[1].toStdString();
    EXPECT_EQ(read.mid(2), (QStringList{u"label: LIVE"_s, u"push button: "_s + row, u"push button: Teams\u2026"_s,
                                        u"push button: Settings"_s, u"push button: Quit"_s}))
        << read.join(u"; "_s).toStdString();
}

#include "accessibilityendtoendtest.moc"
