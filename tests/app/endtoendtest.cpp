// The built application against a loopback ESPN: a touchdown between two polls is logged.

#include "app/appenvironment.h"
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
    QProcessEnvironment environment = appEnvironment(home, server);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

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
