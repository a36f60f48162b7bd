// The score model over the ESPN feed and a loopback ESPN whose NBA scoreboard sends its
// head and then one byte at a time: the request's deadline ends it, and the NFL is still
// updated in the same poll. And one whose answer never ends: the poll says it was too large.

#include "enginefixture.h"

#include "feeds/espnfeed.h"
#include "support/endlessserver.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"

#include <gtest/gtest.h>

#include <set>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

TEST(ScoreModelEspn, ServerThatDripsTimesOutWhileTheOtherLeagueUpdates)
{
    LogCapture log;
    FixtureServer server;
    server.route(u"/football/nfl/scoreboard"_s, 200, fixture(u"espn/scoreboard-nfl.json"_s));
    // Never silent for the idle time-out; 20 s to finish.
    FixtureServer::Response drip{200, QByteArray(400, ' ') + R"({"events":[]})"};
    drip.dripMs = 50;
    server.route(u"/basketball/nba/scoreboard"_s, drip);
    // Within 18 hours of the earliest final, so every game of the scoreboard stays.
    FixedClock clock{Sample::utc(2025, 1, 5, 19, 0)};
    EspnFeed feed(server.baseUrl(), 500ms, 1500ms);

    Engine::QuietPlatform quiet;
    ScoreModel model(feed, {}, nullptr, std::vector<FollowedTeam>{}, clock, quiet.platform());
    model.setFollowedLeagues({u"nfl"_s, u"nba"_s});

    awaitTask(model.poll());

    std::set<QString> ids;
    for (const Game &game : model.games())
        ids.insert(game.id);
    EXPECT_EQ(ids, (std::set<QString>{u"401671803"_s, u"401671789"_s, u"401671790"_s, u"401671791"_s}));
    EXPECT_EQ(Engine::linesStartingWith(log, u"nba "_s),
              std::vector<QString>{u"nba scoreboard failed: the request timed out: 127.0.0.1"_s});
    EXPECT_EQ(model.error(), u"Couldn't reach NBA"_s);
    EXPECT_EQ(model.failureStreak(), 0);
    EXPECT_EQ(model.lastUpdated(), clock.now());
    // One league answered: no back-off, the live interval.
    EXPECT_EQ(clock.now().secsTo(model.nextPollAt()), 15);
}

TEST(ScoreModelEspn, AnswerThatNeverEndsFailsThePollAsTooLarge)
{
    LogCapture log;
    EndlessServer server("HTTP/1.1 200 OK\r\n", "X-Filler: " + QByteArray(100, 'a') + "\r\n");
    FixedClock clock{Sample::utc(2025, 1, 5, 19, 0)};
    EspnFeed feed(server.url().resolved(QUrl(u"/"_s)), 1s, 3s);

    Engine::QuietPlatform quiet;
    ScoreModel model(feed, {}, nullptr, std::vector<FollowedTeam>{}, clock, quiet.platform());
    model.setFollowedLeagues({u"nfl"_s});

    awaitTask(model.poll());

    EXPECT_EQ(Engine::linesStartingWith(log, u"nfl "_s),
              std::vector<QString>{u"nfl scoreboard failed: the response is too large: 127.0.0.1"_s});
    EXPECT_EQ(model.error(), u"Can't reach the scores server"_s);
}

// A network that asks for a login sends every address to its page: the poll's line says a web
// page came, not that the JSON was improper, and the poll fails as before.
TEST(ScoreModelEspn, LoginPageOfTheNetworkIsNamedInTheLine)
{
    LogCapture log;
    FixtureServer server;
    FixtureServer::Response toLogin{302, "", "text/html"};
    toLogin.location = "http://127.0.0.1:" + QByteArray::number(server.baseUrl().port()) + "/portal/login?next=espn";
    server.route(u"/football/nfl/scoreboard"_s, toLogin);
    server.route(u"/portal/login"_s, FixtureServer::Response{200, "<!doctype html><title>Guest Wi-Fi</title><form></form>",
                                                            "text/html; charset=utf-8"});
    FixedClock clock{Sample::utc(2025, 1, 5, 19, 0)};
    EspnFeed feed(server.baseUrl(), 1s, 3s);

    Engine::QuietPlatform quiet;
    ScoreModel model(feed, {}, nullptr, std::vector<FollowedTeam>{}, clock, quiet.platform());
    model.setFollowedLeagues({u"nfl"_s});

    awaitTask(model.poll());

    EXPECT_EQ(Engine::linesStartingWith(log, u"nfl "_s),
              std::vector<QString>{u"nfl scoreboard failed: the data couldn't be read: 127.0.0.1 sent a web page, not the "
                                   u"JSON data asked for (a network that asks for a login may be the cause)"_s});
    EXPECT_EQ(model.error(), u"Can't reach the scores server"_s);
    EXPECT_EQ(model.failureStreak(), 1);
}
