#include "platform/sleepevents.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

/** A private message bus, for the length of a test. */
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty())
            return;
        m_process.start(daemon, {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s});
        if (!m_process.waitForStarted(5000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < 5000)
            m_process.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString &name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool isUp() const { return !m_address.isEmpty(); }

    /** A new connection to the bus under its own name. */
    QDBusConnection connect(const QString &name)
    {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_process;
    QString m_address;
    QStringList m_names;
};

struct Recorder
{
    explicit Recorder(SleepEvents &events)
    {
        QObject::connect(&events, &SleepEvents::sleeping, [this] { seen << u"sleeping"_s; });
        QObject::connect(&events, &SleepEvents::woke, [this] { seen << u"woke"_s; });
    }

    /** Lets the event loop deliver until `count` events are in or `limit` ms have passed. */
    void waitFor(qsizetype count, qint64 limit = 2000)
    {
        QElapsedTimer waited;
        waited.start();
        while (seen.size() < count && waited.elapsed() < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QStringList seen;
};

void emitSignal(QDBusConnection &bus, const QString &path, const QString &interface, const QString &name, bool argument)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message << argument;
    ASSERT_TRUE(bus.send(message));
}

} // namespace

TEST(SystemSleepEvents, LogindAndTheScreenSaverReportSleepAndWake)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection logind = bus.connect(u"logind"_s);
    ASSERT_TRUE(logind.registerService(u"org.freedesktop.login1"_s));
    QDBusConnection screenSaver = bus.connect(u"screensaver"_s);

    SystemSleepEvents events(bus.connect(u"system"_s), bus.connect(u"session"_s));
    Recorder recorder(events);
    events.start();
    events.start(); // a second start must not double the events

    emitSignal(logind, u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, true);
    recorder.waitFor(1);
    emitSignal(logind, u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, false);
    recorder.waitFor(2);
    emitSignal(screenSaver, u"/org/freedesktop/ScreenSaver"_s, u"org.freedesktop.ScreenSaver"_s, u"ActiveChanged"_s, true);
    recorder.waitFor(3);
    emitSignal(screenSaver, u"/ScreenSaver"_s, u"org.freedesktop.ScreenSaver"_s, u"ActiveChanged"_s, false);
    recorder.waitFor(4);

    EXPECT_EQ(recorder.seen, (QStringList{u"sleeping"_s, u"woke"_s, u"sleeping"_s, u"woke"_s}));
}

TEST(SystemSleepEvents, OnlyLogindMayAnnounceSystemSleep)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection impostor = bus.connect(u"impostor"_s);

    SystemSleepEvents events(bus.connect(u"system"_s), bus.connect(u"session"_s));
    Recorder recorder(events);
    events.start();
    emitSignal(impostor, u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, true);
    // The bus delivers in order: a later, genuine signal shows the forged one was dropped.
    QDBusConnection logind = bus.connect(u"logind"_s);
    ASSERT_TRUE(logind.registerService(u"org.freedesktop.login1"_s));
    emitSignal(logind, u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, false);
    recorder.waitFor(1);

    EXPECT_EQ(recorder.seen, QStringList{u"woke"_s});
}

TEST(SystemSleepEvents, MissingBusesReportNothing)
{
    SystemSleepEvents events(QDBusConnection(u"not-connected"_s), QDBusConnection(u"not-connected-either"_s));
    Recorder recorder(events);
    events.start();
    recorder.waitFor(1, 100);
    EXPECT_TRUE(recorder.seen.isEmpty());
}
