// The built application started where no display can be reached: one line, status 1.

#include "app/appenvironment.h"
#include "support/fixtureserver.h"
#include "support/printers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/** An X display name no server listens on: neither a socket, an abstract socket nor a lock. */
QString unusedDisplay()
{
    QFile sockets(u"/proc/net/unix"_s);
    const QByteArray listening = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    // High numbers, far from the ones Xvfb -displayfd picks for the other tests.
    for (int number = 4000;; ++number) {
        const QString socket = u"/tmp/.X11-unix/X"_s + QString::number(number);
        if (!QFile::exists(socket) && !QFile::exists(u"/tmp/.X"_s + QString::number(number) + u"-lock"_s)
            && !listening.contains((socket + u'\n').toLatin1()))
            return u":"_s + QString::number(number);
    }
}

struct NoDisplayCase
{
    const char *name;
    /** DISPLAY, unset when empty; ":unused" stands for a display no server listens on. */
    QString display;
    QString waylandDisplay;
    bool logOnStderr;
    /** The line, with ":unused" as above. */
    QString line;
};
QUENZO_PRINT_CASE_BY_NAME(NoDisplayCase)

class WithoutADisplay : public testing::TestWithParam<NoDisplayCase>
{
};

} // namespace

TEST_P(WithoutADisplay, TheAppSaysItNeedsAGraphicalSessionAndEndsWithStatusOne)
{
    FixtureServer server;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = appEnvironment(home, server);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    const QString display = GetParam().display == u":unused"_s ? unusedDisplay() : GetParam().display;
    if (!display.isEmpty())
        environment.insert(u"DISPLAY"_s, display);
    if (!GetParam().waylandDisplay.isEmpty())
        environment.insert(u"WAYLAND_DISPLAY"_s, GetParam().waylandDisplay);
    if (!GetParam().logOnStderr)
        environment.remove(u"QUENZO_LOG_STDERR"_s);

    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(QUENZO_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForFinished(15000)) << "the app kept running";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1);
    const QString line = QString(GetParam().line).replace(u":unused"_s, display);
    EXPECT_EQ(QString::fromUtf8(app.readAllStandardError()),
              (GetParam().logOnStderr ? u"quenzo [error] "_s : QString()) + line + u"\n"_s);
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutADisplay,
    testing::Values(
        NoDisplayCase{"NoDisplayAtAll", {}, {}, true,
                      u"Quenzo needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set"_s},
        NoDisplayCase{"DisplayThatRefuses", u":unused"_s, {}, true,
                      u"Quenzo needs a graphical session: cannot connect to the display :unused (DISPLAY)"_s},
        NoDisplayCase{"WaylandWithoutXWayland", {}, u"wayland-0"_s, true,
                      u"Quenzo needs a graphical session with X11 (XWayland under Wayland): DISPLAY is not set"_s},
        // Not a terminal and no log on stderr: the line is still there, without the log's prefix.
        NoDisplayCase{"LogNotOnStderr", u":unused"_s, {}, false,
                      u"Quenzo needs a graphical session: cannot connect to the display :unused (DISPLAY)"_s}),
    [](const testing::TestParamInfo<NoDisplayCase> &info) { return std::string(info.param.name); });

namespace {

/** Every file and folder under `root`, relative to it. */
QStringList tree(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}

} // namespace

TEST(AFailedStart, WritesNothingBeforeTheAppCouldRun)
{
    FixtureServer server;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = appEnvironment(home, server);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    // A first start outside a login session: the settings and the one-copy lock would both go
    // to ~/.config/quenzo.
    for (const QString &name : {u"XDG_RUNTIME_DIR"_s, u"XDG_CONFIG_HOME"_s, u"QUENZO_CONFIG_DIR"_s})
        environment.remove(name);
    const QStringList before = tree(home.path());

    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(QUENZO_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForFinished(15000)) << "the app kept running";
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_EQ(tree(home.path()), before);
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u".config/quenzo"_s)));
}
