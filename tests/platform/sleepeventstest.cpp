#include "platform/sleepevents.h"

#include "support/privatebus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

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
