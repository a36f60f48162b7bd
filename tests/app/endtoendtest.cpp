// The built application against a loopback ESPN: a touchdown between two polls is logged.

#include "data/team.h"
#include "services/modelsettings.h"
#include "platform/userdefaults.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(EndToEnd, AScoreChangeBetweenTwoPollsIsLoggedAsAnAlert)
{
    FixtureServer server;
    int scoreboards = 0;
    server.route(u"/football/nfl/scoreboard"_s, [&scoreboards](const FixtureServer::Request &) {
        // The first poll sets the baseline; the live game brings the next one 15 s later.
        return FixtureServer::Response{200, fixture(++scoreboards == 1 ? u"e2e/scoreboard-before-touchdown.json"_s
                                                                        : u"e2e/scoreboard-after-touchdown.json"_s)};
    });
    server.route(u"/football/nfl/teams/12/schedule"_s, 200, fixture(u"e2e/schedule-empty.json"_s));

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString configDir = home.filePath(u"config"_s);
    {
        UserDefaults store(configDir);
        const Team chiefs{u"12"_s, u"KC"_s, u"Kansas City Chiefs"_s, u"Chiefs"_s, std::nullopt, std::nullopt, std::nullopt};
        ModelSettings::saveFollowed(store, {FollowedTeam{u"nfl"_s, chiefs}}, {});
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUENZO_CONFIG_DIR"_s, configDir);
    environment.insert(u"QUENZO_LOG_STDERR"_s, u"1"_s);
    environment.insert(u"QUENZO_ESPN_ROOT"_s, server.base());
    environment.insert(u"QUENZO_BALLDONTLIE_ROOT"_s, server.base());
    environment.insert(u"QUENZO_KALSHI_API_ROOT"_s, server.base());
    environment.insert(u"QUENZO_POLYMARKET_MARKETS"_s, server.base() + u"markets"_s);
    environment.insert(u"QUENZO_POLYMARKET_CLOB_ROOT"_s, server.base());
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"xdg"_s));
    // No desktop: no buses, no display, so nothing outside the test is touched.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + home.filePath(u"no-bus"_s));
    environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path="_s + home.filePath(u"no-bus"_s));
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.remove(u"QUENZO_SERVER"_s);

    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(QUENZO_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(5000));

    QByteArray errors;
    QElapsedTimer waited;
    waited.start();
    QTimer wake; // lets the wait below look at the clock at least every 100 ms
    wake.start(100);
    while (!errors.contains("alert e2e-1: KC TD") && waited.elapsed() < 45000 && app.state() == QProcess::Running) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        errors += app.readAllStandardError();
    }
    app.kill();
    app.waitForFinished(5000);
    errors += app.readAllStandardError();

    EXPECT_TRUE(errors.contains("quenzo [default] alert e2e-1: KC TD")) << errors.toStdString();
    EXPECT_EQ(scoreboards, 2);
    EXPECT_FALSE(errors.contains("scoreboard failed")) << errors.toStdString();
}
