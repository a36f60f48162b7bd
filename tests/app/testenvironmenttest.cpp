// The environment every test runs in: a program a test starts on an X display of its own
// finds no session bus, and so starts none of its own (D-Bus "autolaunch", which writes
// the bus's address into ~/.dbus) in the user's home.

#include "support/x11session.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(TestEnvironment, AProgramOnATestsDisplayStartsNoSessionBusInTheHome)
{
    if (QStandardPaths::findExecutable(u"dbus-launch"_s).isEmpty())
        GTEST_SKIP() << "no dbus-launch: no bus can be started on demand (dbus-x11)";
    const QString client = QStandardPaths::findExecutable(u"dbus-send"_s);
    ASSERT_FALSE(client.isEmpty()) << "dbus-send is missing (dbus)";
    // A display no bus has been started on yet.
    XvfbServer xvfb({640, 480}, false);
    ASSERT_FALSE(xvfb.display().isEmpty()) << xvfb.error().toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, xvfb.display());
    environment.insert(u"HOME"_s, home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(client, {u"--session"_s, u"--print-reply"_s, u"--dest=org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                           u"org.freedesktop.DBus.GetId"_s});
    ASSERT_TRUE(program.waitForFinished(30000));

    EXPECT_NE(program.exitCode(), 0) << "reached a session bus: " << program.readAllStandardOutput().toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u".dbus"_s)));
}
