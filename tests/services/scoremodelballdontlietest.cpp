// The score model over the balldontlie feed and a loopback API that answers in the public
// API's shape: records without a machine state still take a followed game to its end.

#include "enginefixture.h"

#include "feeds/balldontliefeed.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns a default Team when the abbreviation is missing; the test then asserts the id is
// non-empty.
Team builtInNbaTeam(const QString &abbreviation)
{
    const std::vector<Team> teams = Team::builtIn().value(u"nba"_s);
    const auto found = std::find_if(teams.begin(), teams.end(),
                                    [&](const Team &team) { return team.abbreviation == abbreviation; });
    return found != teams.end() ? *found : Team{};
}

} // namespace

TEST(ScoreModelBalldontlie, FollowedGameGoingFromTheFourthQuarterToFinalRaisesFinal)
{
    LogCapture log;
    FixtureServer server;
    // The loopback server answers every /v1/games request with this body until the route is
    // replaced.
    server.route(u"/v1/games"_s, 200, fixture(u"balldontlie/nba-public-orlando-4th-quarter.json"_s));
    // 16:30 in New York on the day of the game.
    FixedClock clock{Sample::utc(2026, 1, 15, 21, 30)};
    Balldontlie feed(server.base(), std::nullopt, {{u"nba"_s, 30}}, clock, QUrl(server.base() + u"espn/"_s));

    Engine::QuietPlatform quiet;
    const Team magic = builtInNbaTeam(u"ORL"_s);
    ASSERT_FALSE(magic.id.isEmpty());
    ScoreModel model(feed, {}, nullptr, std::vector<FollowedTeam>{FollowedTeam{u"nba"_s, magic}}, clock,
                     quiet.platform());

    // The first poll sees the game live late in the fourth quarter, with no highlight yet.
    awaitTask(model.poll());
    ASSERT_EQ(model.games().size(), 1u);
    const Game fourth = model.games()[0];
    EXPECT_EQ(fourth.id, u"bdl-nba-18447392"_s);
    EXPECT_EQ(fourth.state, GameState::Live);
    EXPECT_EQ(fourth.shortDetail, u"0:35 - 4th"_s);
    EXPECT_EQ(fourth.home.score, 116);
    EXPECT_FALSE(model.highlight().has_value());

    // Swapping the route's body and advancing the clock makes the next poll see the same game as
    // final.
    server.route(u"/v1/games"_s, 200, fixture(u"balldontlie/nba-public-orlando-final.json"_s));
    clock.advance(60);
    awaitTask(model.poll());
    ASSERT_EQ(model.games().size(), 1u);
    const Game final = model.games()[0];
    EXPECT_EQ(final.state, GameState::Post);
    EXPECT_EQ(final.shortDetail, u"Final"_s);
    EXPECT_EQ(final.away.score, 111);
    EXPECT_EQ(final.home.score, 118);
    // The leader, Orlando at home, carries the alert.
    EXPECT_EQ(Engine::content(model.highlight()), (ScoreModel::Highlight{u"bdl-nba-18447392"_s, magic.id, u"FINAL"_s, clock.now()}));
    EXPECT_EQ(Engine::linesStartingWith(log, u"alert"_s), std::vector<QString>{u"alert bdl-nba-18447392: ORL FINAL"_s});

    // Two polls mean two requests; for the clock's date of the 15th, the second asks for the 14th,
    // 15th and 16th.
    const std::vector<FixtureServer::Request> asked = server.requestsFor(u"/v1/games"_s);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].query.allQueryItemValues(u"dates[]"_s),
              (QStringList{u"2026-01-14"_s, u"2026-01-15"_s, u"2026-01-16"_s}));
}
