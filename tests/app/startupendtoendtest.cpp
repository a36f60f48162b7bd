// The built application's start-up: what it loads before and after its status item shows.

#include "app/appenvironment.h"
#include "support/fixtureserver.h"
#include "support/waituntil.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/** The files process `pid` has mapped, one path a line. */
QByteArray mappedFiles(qint64 pid)
{
    QFile maps(u"/proc/%1/maps"_s.arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

// Nothing of the keychain (libsecret, GIO) or of Qt Network is loaded by a start that needs
// neither: their libraries would be loaded and relocated before the item could show.
TEST(StartUp, LoadsNeitherTheKeychainNorQtNetworkWithoutAUse)
{
    QuietOffscreenApp setUp;
    auto &[server, home, environment] = setUp;
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(QUENZO_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(5000));

    // The first request goes out once libcurl is loaded, after the item is up: start-up is over.
    const bool polled = waitUntil([&] { return !server.requests().empty(); }, 20000);
    const QByteArray maps = mappedFiles(app.processId());
    app.kill();
    app.waitForFinished(5000);

    ASSERT_TRUE(polled) << app.readAllStandardError().toStdString();
    ASSERT_TRUE(maps.contains("/libcurl.so")) << maps.toStdString();
    for (const char *library : {"/libsecret-1.so", "/libgio-2.0.so", "/libQt6Network.so"})
        EXPECT_FALSE(maps.contains(library)) << library << " is loaded";
}
