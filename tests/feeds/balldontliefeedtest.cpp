#include "feeds/balldontliefeed.h"

#include "platform/keychain.h"
#include "platform/log.h"
#include "support/awaittask.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"
#include "support/samplegames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString apiKey = u"test-key-123"_s;

const League &league(QStringView id)
{
    return *League::byId(id);
}

std::vector<QString> ids(const std::vector<Game> &games)
{
    std::vector<QString> out;
    for (const Game &game : games)
        out.push_back(game.id);
    return out;
}

/** The balldontlie API and the ESPN site API (under "/espn/") on one loopback server. */
class BalldontlieFeedTest : public ::testing::Test
{
protected:
    // 23:30 in New York on Sunday 10 November 2024 (EST, UTC-5).
    static QDateTime start() { return Sample::utc(2024, 11, 11, 4, 30); }

    std::unique_ptr<Balldontlie> makeFeed(std::optional<QString> key = apiKey, QHash<QString, qint64> budgets = {
                                                                                  {u"nfl"_s, 60},
                                                                                  {u"nba"_s, 60},
                                                                              })
    {
        return std::make_unique<Balldontlie>(server.base(), std::move(key), budgets, clock,
                                             QUrl(server.base() + u"espn/"_s));
    }

    Result<std::vector<Game>> scoreboard(Balldontlie &feed, QStringView leagueId = u"nfl")
    {
        const Result<GameList> games = awaitTask(feed.scoreboard(league(leagueId)));
        if (!games)
            return games.error();
        return games->games();
    }

    Result<std::vector<Game>> schedule(Balldontlie &feed, const QString &teamId, QStringView leagueId = u"nfl")
    {
        return awaitTask(feed.schedule(league(leagueId), teamId));
    }

    FixedClock clock{start()};
    FixtureServer server;
};

QByteArray gamesPage(const std::vector<qint64> &gameIds, std::optional<qint64> nextCursor = std::nullopt)
{
    QJsonArray data;
    for (const qint64 id : gameIds) {
        data.append(QJsonObject{
            {u"id"_s, id},
            {u"date"_s, u"2024-12-01T18:00:00.000Z"_s},
            {u"status"_s, u"Final"_s},
            {u"status_state"_s, u"final"_s},
            {u"home_team"_s, QJsonObject{{u"abbreviation"_s, u"KC"_s}, {u"full_name"_s, u"Kansas City Chiefs"_s}}},
            {u"visitor_team"_s, QJsonObject{{u"abbreviation"_s, u"LV"_s}, {u"full_name"_s, u"Las Vegas Raiders"_s}}},
            {u"home_team_score"_s, 19},
            {u"visitor_team_score"_s, 17},
        });
    }
    QJsonObject meta{{u"per_page"_s, 100}};
    if (nextCursor)
        meta.insert(u"next_cursor"_s, *nextCursor);
    return QJsonDocument(QJsonObject{{u"data"_s, data}, {u"meta"_s, meta}}).toJson(QJsonDocument::Compact);
}

std::optional<qint64> cursorOf(const FixtureServer::Request &request)
{
    if (!request.query.hasQueryItem(u"cursor"_s))
        return std::nullopt;
    return request.query.queryItemValue(u"cursor"_s).toLongLong();
}

} // namespace

// --- Construction ---------------------------------------------------------------------------

TEST_F(BalldontlieFeedTest, BaseGetsOneFinalSlash)
{
    server.route(u"/api/nfl/v1/games"_s, 200, gamesPage({}));
    Balldontlie feed(server.base() + u"api"_s, std::nullopt, {}, clock, QUrl(server.base()));
    EXPECT_EQ(feed.base(), server.base() + u"api/"_s);
    ASSERT_TRUE(scoreboard(feed).ok());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].target.startsWith("/api/nfl/v1/games?dates[]="));

    EXPECT_EQ(Balldontlie(u"https://example.test/api/"_s, std::nullopt, {}, clock).base(), u"https://example.test/api/"_s);
}

TEST_F(BalldontlieFeedTest, BudgetsComeFromTheMap)
{
    const auto budget = [this](QHash<QString, qint64> budgets, QStringView leagueId) -> std::optional<qint64> {
        Balldontlie feed(server.base(), std::nullopt, budgets, clock);
        const RateLimiter *limiter = feed.limiter(leagueId);
        return limiter ? std::optional<qint64>(limiter->perMinute()) : std::nullopt;
    };
    EXPECT_EQ(budget({{u"nfl"_s, 0}, {u"nba"_s, -3}}, u"nfl"), 1);
    EXPECT_EQ(budget({{u"nfl"_s, 0}, {u"nba"_s, -3}}, u"nba"), 1);
    EXPECT_EQ(budget({}, u"nfl"), 5);
    EXPECT_EQ(budget({}, u"nba"), 5);
    EXPECT_EQ(budget({{u"nfl"_s, 60}, {u"nba"_s, 30}}, u"nba"), 30);
    EXPECT_EQ(budget({{u"nhl"_s, 10}}, u"nhl"), std::nullopt);
    EXPECT_EQ(budget({{u"nhl"_s, 10}}, u"nfl"), 5);
}

TEST(Balldontlie, PublicRootComesFromTheEnvironment)
{
    const QByteArray saved = qgetenv("QUENZO_BALLDONTLIE_ROOT");
    const bool wasSet = qEnvironmentVariableIsSet("QUENZO_BALLDONTLIE_ROOT");
    qunsetenv("QUENZO_BALLDONTLIE_ROOT");
    EXPECT_EQ(Balldontlie::publicRoot(), u"https://api.balldontlie.io/"_s);
    qputenv("QUENZO_BALLDONTLIE_ROOT", "http://mirror.example:8080/bdl/");
    EXPECT_EQ(Balldontlie::publicRoot(), u"http://mirror.example:8080/bdl/"_s);
    qputenv("QUENZO_BALLDONTLIE_ROOT", "");
    EXPECT_EQ(Balldontlie::publicRoot(), u"https://api.balldontlie.io/"_s);
    if (wasSet)
        qputenv("QUENZO_BALLDONTLIE_ROOT", saved);
    else
        qunsetenv("QUENZO_BALLDONTLIE_ROOT");
}

// --- Requests and the key -------------------------------------------------------------------

TEST_F(BalldontlieFeedTest, KeyTravelsOnlyAsTheBareAuthorizationHeader)
{
    server.route(u"/nfl/v1/games"_s, 200, gamesPage({}));
    server.route(u"/v1/games"_s, 429, R"({"error":"Too many requests"})");
    LogCapture log;
    auto feed = makeFeed(apiKey);
    ASSERT_TRUE(scoreboard(*feed).ok());
    const Result<std::vector<Game>> failed = scoreboard(*feed, u"nba");
    ASSERT_FALSE(failed.ok());

    ASSERT_EQ(server.requests().size(), 2u);
    for (const FixtureServer::Request &request : server.requests()) {
        EXPECT_EQ(request.headers.value("authorization"), apiKey.toUtf8());
        EXPECT_FALSE(request.target.contains(apiKey.toUtf8()));
    }
    EXPECT_FALSE(failed.error().description().contains(apiKey));
    for (const QString &line : log.messages())
        EXPECT_FALSE(line.contains(apiKey)) << line.toStdString();
}

TEST_F(BalldontlieFeedTest, NoKeyNoAuthorizationHeader)
{
    server.route(u"/nfl/v1/games"_s, 200, gamesPage({}));
    auto feed = makeFeed(std::nullopt);
    ASSERT_TRUE(scoreboard(*feed).ok());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(server.requests()[0].headers.contains("authorization"));
    EXPECT_TRUE(server.requests()[0].headers.value("user-agent").startsWith("Quenzo/"));
}

// --- Scoreboard -----------------------------------------------------------------------------

TEST_F(BalldontlieFeedTest, ScoreboardAsksForThreeNewYorkDaysInOnePage)
{
    server.route(u"/nfl/v1/games"_s, 200, gamesPage({1}, 99));
    server.route(u"/v1/games"_s, 200, R"({"data":[]})");
    auto feed = makeFeed();
    ASSERT_TRUE(scoreboard(*feed, u"nfl").ok());
    ASSERT_TRUE(scoreboard(*feed, u"nba").ok());

    // One request each, even though the NFL page names a next cursor.
    ASSERT_EQ(server.requests().size(), 2u);
    const QByteArray days = "dates[]=2024-11-09&dates[]=2024-11-10&dates[]=2024-11-11&per_page=100";
    EXPECT_EQ(server.requests()[0].target, "/nfl/v1/games?" + days);
    EXPECT_EQ(server.requests()[1].target, "/v1/games?" + days);
    const QStringList asked = server.requests()[0].query.allQueryItemValues(u"dates[]"_s);
    EXPECT_EQ(asked, (QStringList{u"2024-11-09"_s, u"2024-11-10"_s, u"2024-11-11"_s}));
}

TEST_F(BalldontlieFeedTest, ScoreboardDropsUpcomingGamesOfLaterDays)
{
    server.route(u"/nfl/v1/games"_s, 200, fixture(u"balldontlie/scoreboard-nfl.json"_s));
    auto feed = makeFeed();
    const Result<std::vector<Game>> games = scoreboard(*feed);
    ASSERT_TRUE(games.ok()) << games.error().description().toStdString();
    // Dropped: upcoming games of 11 November in New York (8103, and 8106 at 00:30 there).
    // Kept: the live game, a final game of that day, upcoming games of 10 November in New
    // York (8105 although its UTC date is the 11th) and of the day before.
    const std::vector<QString> expected = {u"bdl-nfl-8101"_s, u"bdl-nfl-8102"_s, u"bdl-nfl-8104"_s, u"bdl-nfl-8105"_s,
                                           u"bdl-nfl-8107"_s};
    EXPECT_EQ(ids(*games), expected);
}

TEST_F(BalldontlieFeedTest, SpentBudgetServesTheLastScoreboardWithoutARequest)
{
    server.route(u"/nfl/v1/games"_s, 200, fixture(u"balldontlie/scoreboard-nfl.json"_s));
    auto feed = makeFeed(apiKey, {{u"nfl"_s, 1}});
    const Result<std::vector<Game>> first = scoreboard(*feed);
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first->size(), 5u);

    LogCapture log;
    clock.advance(30);
    const Result<std::vector<Game>> cached = scoreboard(*feed);
    ASSERT_TRUE(cached.ok());
    EXPECT_EQ(*cached, *first);
    EXPECT_EQ(server.requests().size(), 1u);
    const std::vector<LogCapture::Line> expected = {
        {Log::Level::Default, u"balldontlie nfl: rate limit, serving cached scoreboard"_s}};
    EXPECT_EQ(log.lines(), expected);

    // The NBA budget is its own; before its first answer a refusal gives an empty list.
    server.route(u"/v1/games"_s, 500, "{}");
    auto nbaFeed = makeFeed(apiKey, {{u"nba"_s, 1}});
    EXPECT_FALSE(scoreboard(*nbaFeed, u"nba").ok());
    const Result<std::vector<Game>> empty = scoreboard(*nbaFeed, u"nba");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

TEST_F(BalldontlieFeedTest, TooManyRequestsIsLoggedWithThePathAndKeepsTheCache)
{
    server.route(u"/nfl/v1/games"_s, 200, fixture(u"balldontlie/scoreboard-nfl.json"_s));
    auto feed = makeFeed(apiKey, {{u"nfl"_s, 2}});
    const Result<std::vector<Game>> first = scoreboard(*feed);
    ASSERT_TRUE(first.ok());

    server.route(u"/nfl/v1/games"_s, 429, R"({"error":"Too many requests"})");
    LogCapture log;
    const Result<std::vector<Game>> failed = scoreboard(*feed);
    ASSERT_FALSE(failed.ok());
    ASSERT_TRUE(failed.error().isUrlError());
    EXPECT_EQ(failed.error().urlError()->code, UrlError::Code::BadServerResponse);
    const std::vector<LogCapture::Line> expected = {
        {Log::Level::Error,
         u"balldontlie nfl/v1/games?dates[]=2024-11-09&dates[]=2024-11-10&dates[]=2024-11-11&per_page=100: HTTP 429"_s}};
    EXPECT_EQ(log.lines(), expected);

    const Result<std::vector<Game>> cached = scoreboard(*feed);
    ASSERT_TRUE(cached.ok());
    EXPECT_EQ(*cached, *first);
}

TEST_F(BalldontlieFeedTest, BodyThatDoesNotDecodeFailsTheScoreboard)
{
    server.route(u"/nfl/v1/games"_s, 200, R"({"data":[{"id":"x"}]})");
    auto feed = makeFeed();
    const Result<std::vector<Game>> games = scoreboard(*feed);
    ASSERT_FALSE(games.ok());
    EXPECT_TRUE(games.error().isDecodingError());
}

// A network that asks for a login answers with its page: the line says so, and logs nothing
// more than before (no status line: the status was 200).
TEST_F(BalldontlieFeedTest, LoginPageInsteadOfGamesSaysAWebPageCame)
{
    server.route(u"/nfl/v1/games"_s, FixtureServer::Response{200, "<html><body>Sign in to Wi-Fi</body></html>", "text/html"});
    auto feed = makeFeed();
    LogCapture log;
    const Result<std::vector<Game>> games = scoreboard(*feed);
    ASSERT_FALSE(games.ok());
    EXPECT_TRUE(games.error().isDecodingError());
    EXPECT_EQ(games.error().description(),
              u"the data couldn't be read: 127.0.0.1 sent a web page, not the JSON data asked for (a network that asks for a "
              u"login may be the cause)"_s);
    EXPECT_TRUE(log.lines().empty());
}

// A plain-http proxy that wants credentials is named in the error; the status line stays.
TEST_F(BalldontlieFeedTest, ProxyRefusalNamesTheProxy)
{
    FixtureServer proxy;
    proxy.setFallback([](const FixtureServer::Request &) { return FixtureServer::Response{407, "", "text/html"}; });
    const QString port = QString::number(proxy.baseUrl().port());
    qputenv("http_proxy", "http://user:secret@127.0.0.1:" + port.toLatin1());
    auto feed = makeFeed();
    LogCapture log;
    const Result<std::vector<Game>> games = scoreboard(*feed);
    qunsetenv("http_proxy");
    ASSERT_FALSE(games.ok());
    EXPECT_EQ(games.error().description(),
              u"bad server response: HTTP 407 from the proxy http://127.0.0.1:%1 on the way to 127.0.0.1"_s.arg(port));
    const std::vector<LogCapture::Line> expected = {
        {Log::Level::Error,
         u"balldontlie nfl/v1/games?dates[]=2024-11-09&dates[]=2024-11-10&dates[]=2024-11-11&per_page=100: HTTP 407"_s}};
    EXPECT_EQ(log.lines(), expected);
}

struct DaysCase
{
    const char *name;
    QDateTime now;
    std::array<QString, 3> days;
};
QUENZO_PRINT_CASE_BY_NAME(DaysCase)

class BalldontlieScoreboardDays : public ::testing::TestWithParam<DaysCase>
{
};

TEST_P(BalldontlieScoreboardDays, AreFixedSpansAroundNowInNewYork)
{
    EXPECT_EQ(Balldontlie::scoreboardDays(GetParam().now), GetParam().days);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BalldontlieScoreboardDays,
    ::testing::Values(
        DaysCase{"LateEvening", Sample::utc(2024, 11, 11, 4, 30), {u"2024-11-09"_s, u"2024-11-10"_s, u"2024-11-11"_s}},
        // 00:30 EDT on the day after clocks sprang forward: 24 h earlier it was still 8 March.
        DaysCase{"AfterSpringChange", Sample::utc(2025, 3, 10, 4, 30), {u"2025-03-08"_s, u"2025-03-10"_s, u"2025-03-11"_s}},
        // 23:30 EST on the day clocks fell back: 24 h earlier it was already that day.
        DaysCase{"FallBackDay", Sample::utc(2024, 11, 4, 4, 30), {u"2024-11-03"_s, u"2024-11-03"_s, u"2024-11-04"_s}},
        DaysCase{"NewYear", Sample::utc(2025, 1, 1, 12, 0), {u"2024-12-31"_s, u"2025-01-01"_s, u"2025-01-02"_s}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Teams ----------------------------------------------------------------------------------

TEST_F(BalldontlieFeedTest, NflAndNbaTeamsComeFromTheTableWithoutARequest)
{
    auto feed = makeFeed(apiKey, {{u"nfl"_s, 1}, {u"nba"_s, 1}});
    const Result<std::vector<Team>> nfl = awaitTask(feed->teams(league(u"nfl")));
    ASSERT_TRUE(nfl.ok());
    ASSERT_EQ(nfl->size(), 32u);
    EXPECT_TRUE(std::is_sorted(nfl->begin(), nfl->end(),
                               [](const Team &a, const Team &b) { return a.displayName < b.displayName; }));
    EXPECT_EQ(nfl->front().displayName, u"Arizona Cardinals"_s);
    const Result<std::vector<Team>> nba = awaitTask(feed->teams(league(u"nba")));
    ASSERT_TRUE(nba.ok());
    EXPECT_EQ(nba->size(), 30u);
    EXPECT_TRUE(server.requests().empty());
    // No budget was spent.
    server.route(u"/nfl/v1/games"_s, 200, gamesPage({}));
    EXPECT_TRUE(scoreboard(*feed).ok());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(BalldontlieFeedTest, OtherLeaguesGoToTheEspnFeed)
{
    server.route(u"/espn/hockey/nhl/scoreboard"_s, 200, R"({"events":[]})");
    server.route(u"/espn/basketball/wnba/teams?limit=1000"_s, 200, fixture(u"espn/teams-nba.json"_s));
    server.route(u"/espn/hockey/nhl/teams/4/schedule"_s, 503, "{}");
    auto feed = makeFeed();
    EXPECT_TRUE(scoreboard(*feed, u"nhl").ok());
    const Result<std::vector<Team>> teams = awaitTask(feed->teams(league(u"wnba")));
    ASSERT_TRUE(teams.ok());
    EXPECT_FALSE(teams->empty());
    const Result<std::vector<Game>> failed = schedule(*feed, u"4"_s, u"nhl");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().urlError()->code, UrlError::Code::BadServerResponse);

    ASSERT_EQ(server.requests().size(), 3u);
    for (const FixtureServer::Request &request : server.requests()) {
        EXPECT_TRUE(request.path.startsWith(u"/espn/"_s)) << request.target.toStdString();
        // The key is for balldontlie only.
        EXPECT_FALSE(request.headers.contains("authorization"));
    }
}

// --- Schedule -------------------------------------------------------------------------------

TEST_F(BalldontlieFeedTest, ScheduleFollowsCursorsForAtMostThreePages)
{
    // Every page names a next one; the fourth is never asked for.
    server.route(u"/nfl/v1/games"_s, [](const FixtureServer::Request &request) {
        const qint64 cursor = cursorOf(request).value_or(76);
        return FixtureServer::Response{200, gamesPage({cursor * 10}, cursor + 1)};
    });
    auto feed = makeFeed();
    const Result<std::vector<Game>> games = schedule(*feed, u"12"_s);
    ASSERT_TRUE(games.ok()) << games.error().description().toStdString();
    EXPECT_EQ(ids(*games), (std::vector<QString>{u"bdl-nfl-760"_s, u"bdl-nfl-770"_s, u"bdl-nfl-780"_s}));

    ASSERT_EQ(server.requests().size(), 3u);
    // Kansas City is 12 at ESPN and 14 at balldontlie; November 2024 is in season 2024.
    const QByteArray query = "team_ids[]=14&seasons[]=2024&per_page=100";
    EXPECT_EQ(server.requests()[0].target, "/nfl/v1/games?" + query);
    EXPECT_EQ(server.requests()[1].target, "/nfl/v1/games?" + query + "&cursor=77");
    EXPECT_EQ(server.requests()[2].target, "/nfl/v1/games?" + query + "&cursor=78");
}

TEST_F(BalldontlieFeedTest, ScheduleStopsAtAPageWithoutCursor)
{
    server.route(u"/v1/games"_s, 200, gamesPage({5}));
    auto feed = makeFeed();
    // The Boston Celtics are 2 at ESPN and 2 at balldontlie.
    EXPECT_TRUE(schedule(*feed, u"2"_s, u"nba").ok());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/v1/games?team_ids[]=2&seasons[]=2024&per_page=100");
}

TEST_F(BalldontlieFeedTest, RefusedSlotForALaterPageKeepsThePagesRead)
{
    server.route(u"/nfl/v1/games"_s, [](const FixtureServer::Request &request) {
        const qint64 cursor = cursorOf(request).value_or(76);
        return FixtureServer::Response{200, gamesPage({cursor * 10}, cursor + 1)};
    });
    auto feed = makeFeed(apiKey, {{u"nfl"_s, 2}});
    const Result<std::vector<Game>> games = schedule(*feed, u"12"_s);
    ASSERT_TRUE(games.ok());
    EXPECT_EQ(ids(*games), (std::vector<QString>{u"bdl-nfl-760"_s, u"bdl-nfl-770"_s}));
    EXPECT_EQ(server.requests().size(), 2u);

    // With the budget spent, the two pages are the cached schedule; no line is logged.
    LogCapture log;
    const Result<std::vector<Game>> cached = schedule(*feed, u"12"_s);
    ASSERT_TRUE(cached.ok());
    EXPECT_EQ(*cached, *games);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(BalldontlieFeedTest, FailedLaterPageDropsThePagesOfThatCall)
{
    server.route(u"/nfl/v1/games"_s, 200, gamesPage({1}));
    auto feed = makeFeed(apiKey, {{u"nfl"_s, 3}});
    const Result<std::vector<Game>> first = schedule(*feed, u"12"_s);
    ASSERT_TRUE(first.ok());

    server.route(u"/nfl/v1/games"_s, [](const FixtureServer::Request &request) {
        if (cursorOf(request))
            return FixtureServer::Response{500, "{}"};
        return FixtureServer::Response{200, gamesPage({2}, 77)};
    });
    const Result<std::vector<Game>> failed = schedule(*feed, u"12"_s);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().urlError()->code, UrlError::Code::BadServerResponse);

    const Result<std::vector<Game>> cached = schedule(*feed, u"12"_s);
    ASSERT_TRUE(cached.ok());
    EXPECT_EQ(ids(*cached), std::vector<QString>{u"bdl-nfl-1"_s});
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(BalldontlieFeedTest, TeamUnknownToBalldontlieGetsTheCacheWithoutARequest)
{
    auto feed = makeFeed(apiKey, {{u"nfl"_s, 1}});
    for (const QString &teamId : {u"999"_s, QString(), u"12&seasons[]=1999"_s}) {
        const Result<std::vector<Game>> games = schedule(*feed, teamId);
        ASSERT_TRUE(games.ok());
        EXPECT_TRUE(games->empty());
    }
    EXPECT_TRUE(server.requests().empty());
    // No slot was taken.
    server.route(u"/nfl/v1/games"_s, 200, gamesPage({1}));
    EXPECT_EQ(schedule(*feed, u"12"_s)->size(), 1u);
}

struct SeasonCase
{
    const char *name;
    QDateTime now;
    int season;
};
QUENZO_PRINT_CASE_BY_NAME(SeasonCase)

class BalldontlieSeason : public ::testing::TestWithParam<SeasonCase>
{
};

TEST_P(BalldontlieSeason, StartsInAugustInNewYork)
{
    EXPECT_EQ(Balldontlie::season(GetParam().now), GetParam().season);
}

INSTANTIATE_TEST_SUITE_P(Table, BalldontlieSeason,
                         ::testing::Values(SeasonCase{"July", Sample::utc(2025, 7, 15, 12), 2024},
                                           SeasonCase{"September", Sample::utc(2025, 9, 15, 12), 2025},
                                           SeasonCase{"January", Sample::utc(2025, 1, 10, 12), 2024},
                                           SeasonCase{"December", Sample::utc(2024, 12, 31, 12), 2024},
                                           // Still 31 July in New York.
                                           SeasonCase{"LastHourOfJuly", Sample::utc(2025, 8, 1, 3, 30), 2024},
                                           SeasonCase{"FirstOfAugust", Sample::utc(2025, 8, 1, 4, 0), 2025}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Play-by-play ---------------------------------------------------------------------------

namespace {

/** Plays first..first+count-1 by the away side of the sample game, each a rush. */
QByteArray playsPage(int first, int count, std::optional<qint64> nextCursor)
{
    QJsonArray data;
    for (int id = first; id < first + count; ++id) {
        data.append(QJsonObject{
            {u"id"_s, QString::number(id)},
            {u"type_text"_s, u"Rush"_s},
            {u"text"_s, u"Run for 3 yards"_s},
            {u"period"_s, 2},
            {u"clock_display"_s, u"7:%1"_s.arg(id % 60, 2, 10, QChar(u'0'))},
            {u"team"_s, QJsonObject{{u"abbreviation"_s, u"AWY"_s}, {u"full_name"_s, u"AWY Team"_s}}},
        });
    }
    QJsonObject page{{u"data"_s, data}};
    if (nextCursor)
        page.insert(u"meta"_s, QJsonObject{{u"next_cursor"_s, *nextCursor}});
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

Game liveNflGame(const QString &sourceId = u"7001"_s)
{
    Game game = Sample::game(u"nfl"_s, GameState::Live, u"2nd"_s, 2, 7, 3);
    game.id = u"bdl-nfl-"_s + sourceId;
    game.sourceId = sourceId;
    return game;
}

} // namespace

TEST_F(BalldontlieFeedTest, DetailsChangeOnlyLiveNflGamesOfThisFeed)
{
    server.route(u"/nfl/v1/plays"_s, 200, playsPage(1, 3, std::nullopt));
    auto feed = makeFeed();
    Game finalGame = liveNflGame(u"7002"_s);
    finalGame.state = GameState::Post;
    Game nbaGame = Sample::game(u"nba"_s, GameState::Live, u"5:32 - 2nd"_s, 2, 50, 49);
    nbaGame.sourceId = u"18437"_s;
    Game espnGame = Sample::game(u"nfl"_s, GameState::Live, u"3rd"_s, 3, 7, 0);
    const std::vector<Game> games = {liveNflGame(), finalGame, nbaGame, espnGame};

    const std::vector<Game> result = awaitTask(feed->details(games));
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0].id, games[0].id);
    EXPECT_NE(result[0], games[0]);
    EXPECT_EQ(result[0].lastPlay->id, u"3"_s);
    EXPECT_EQ(result[0].possessionTeamId, u"1"_s);
    EXPECT_EQ(result[0].shortDetail, u"7:03 - 2nd"_s);
    EXPECT_EQ(result[1], games[1]);
    EXPECT_EQ(result[2], games[2]);
    EXPECT_EQ(result[3], games[3]);

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/nfl/v1/plays?game_id=7001&per_page=100");
    EXPECT_EQ(server.requests()[0].headers.value("authorization"), apiKey.toUtf8());
    EXPECT_TRUE(awaitTask(feed->details({})).empty());
}

TEST_F(BalldontlieFeedTest, PlaysAreReadPageByPageFromTheStoredCursor)
{
    // Six full pages of 100 plays, each naming the next.
    server.route(u"/nfl/v1/plays"_s, [](const FixtureServer::Request &request) {
        const qint64 cursor = cursorOf(request).value_or(0);
        return FixtureServer::Response{200, playsPage(static_cast<int>(cursor) + 1, 100, cursor + 100)};
    });
    auto feed = makeFeed();
    const std::vector<Game> first = awaitTask(feed->details({liveNflGame()}));
    EXPECT_EQ(first[0].lastPlay->id, u"500"_s);
    ASSERT_EQ(server.requests().size(), 5u);
    const std::vector<std::optional<qint64>> cursors = {std::nullopt, 100, 200, 300, 400};
    for (size_t i = 0; i < cursors.size(); ++i)
        EXPECT_EQ(cursorOf(server.requests()[i]), cursors[i]) << i;
    EXPECT_EQ(server.requests()[1].target, "/nfl/v1/plays?game_id=7001&per_page=100&cursor=100");

    server.clearRequests();
    const std::vector<Game> second = awaitTask(feed->details({liveNflGame()}));
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(cursorOf(server.requests()[0]), 500);
    EXPECT_EQ(second[0].lastPlay->id, u"1000"_s);
}

TEST_F(BalldontlieFeedTest, FullPageWithoutCursorEndsReadingAndTheCursorStays)
{
    server.route(u"/nfl/v1/plays"_s, [](const FixtureServer::Request &request) {
        if (!cursorOf(request))
            return FixtureServer::Response{200, playsPage(1, 100, 100)};
        return FixtureServer::Response{200, playsPage(101, 100, std::nullopt)};
    });
    auto feed = makeFeed(apiKey, {{u"nfl"_s, 3}});
    EXPECT_EQ(awaitTask(feed->details({liveNflGame()}))[0].lastPlay->id, u"200"_s);
    EXPECT_EQ(server.requests().size(), 2u);

    // The tail page is read again from the same cursor; its plays are not stored twice.
    server.clearRequests();
    EXPECT_EQ(awaitTask(feed->details({liveNflGame()}))[0].lastPlay->id, u"200"_s);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(cursorOf(server.requests()[0]), 100);

    LogCapture log;
    (void)awaitTask(feed->details({liveNflGame()}));
    EXPECT_EQ(log.messages(), std::vector<QString>{u"balldontlie plays 7001: rate limit, using 200 cached plays"_s});
}

TEST_F(BalldontlieFeedTest, SpentBudgetFoldsTheGameFromStoredPlays)
{
    server.route(u"/nfl/v1/games"_s, 200, gamesPage({}));
    auto feed = makeFeed(apiKey, {{u"nfl"_s, 1}});
    ASSERT_TRUE(scoreboard(*feed).ok());

    LogCapture log;
    const Game game = liveNflGame();
    EXPECT_EQ(awaitTask(feed->details({game})), std::vector<Game>{game});
    const std::vector<LogCapture::Line> expected = {
        {Log::Level::Default, u"balldontlie plays 7001: rate limit, using 0 cached plays"_s}};
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(BalldontlieFeedTest, FailedPlayRequestKeepsWhatIsStored)
{
    server.route(u"/nfl/v1/plays"_s, 200, playsPage(1, 4, 4));
    auto feed = makeFeed();
    EXPECT_EQ(awaitTask(feed->details({liveNflGame()}))[0].lastPlay->id, u"4"_s);

    server.route(u"/nfl/v1/plays"_s, 500, "{}");
    LogCapture log;
    const std::vector<Game> games = awaitTask(feed->details({liveNflGame()}));
    EXPECT_EQ(games[0].lastPlay->id, u"4"_s);
    EXPECT_EQ(log.messages(), std::vector<QString>{u"balldontlie nfl/v1/plays?game_id=7001&per_page=100&cursor=4: HTTP 500"_s});

    // Neither an undecodable body nor the JSON null write a line or lose plays.
    log.clear();
    for (const QByteArray &body : {QByteArray("null"), QByteArray(R"({"data":[{"type_text":"Rush"}]})")}) {
        server.route(u"/nfl/v1/plays"_s, 200, body);
        EXPECT_EQ(awaitTask(feed->details({liveNflGame()}))[0].lastPlay->id, u"4"_s);
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(BalldontlieFeedTest, PlaysAreDroppedWhenTheGameStopsBeingLive)
{
    server.route(u"/nfl/v1/plays"_s, [](const FixtureServer::Request &request) {
        return FixtureServer::Response{200, playsPage(cursorOf(request) ? 51 : 1, 50, 50)};
    });
    auto feed = makeFeed();
    (void)awaitTask(feed->details({liveNflGame()}));
    ASSERT_EQ(server.requests().size(), 1u);

    Game finished = liveNflGame();
    finished.state = GameState::Post;
    EXPECT_EQ(awaitTask(feed->details({finished})), std::vector<Game>{finished});
    EXPECT_EQ(server.requests().size(), 1u);

    // Live again: reading starts from the first page, and nothing is handed out as missed.
    const std::vector<Game> again = awaitTask(feed->details({liveNflGame()}));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(cursorOf(server.requests()[1]), std::nullopt);
    EXPECT_EQ(again[0].lastPlay->id, u"50"_s);
}

TEST_F(BalldontlieFeedTest, TurnoverBetweenPollsIsHandedOut)
{
    // First poll: a rush by the away side. Second: a fumble recovered by the home side,
    // then two home rushes.
    const QByteArray firstPoll = R"json({"data":[
        {"id":"1","type_text":"Rush","text":"Run","period":2,"clock_display":"8:00",
         "team":{"abbreviation":"AWY","full_name":"AWY Team"}}],"meta":{"next_cursor":1}})json";
    const QByteArray secondPoll = R"json({"data":[
        {"id":"1","type_text":"Rush","text":"Run","period":2,"clock_display":"8:00",
         "team":{"abbreviation":"AWY","full_name":"AWY Team"}},
        {"id":"2","type_text":"Fumble Recovery (Opponent)","text":"FUMBLES, recovered by HOM","period":2,
         "clock_display":"7:40","team":{"abbreviation":"HOM","full_name":"HOM Team"}},
        {"id":3,"type_text":"Rush","text":"Run","period":2,"clock_display":"7:10",
         "team":{"abbreviation":"HOM","full_name":"HOM Team"}},
        {"id":4,"type_text":"Rush","text":"Run","period":2,"clock_display":"6:35",
         "team":{"abbreviation":"HOM","full_name":"HOM Team"}}]})json";
    server.route(u"/nfl/v1/plays"_s, 200, firstPoll);
    auto feed = makeFeed();
    EXPECT_EQ(awaitTask(feed->details({liveNflGame()}))[0].lastPlay->id, u"1"_s);

    server.route(u"/nfl/v1/plays"_s, 200, secondPoll);
    const Game game = awaitTask(feed->details({liveNflGame()}))[0];
    ASSERT_TRUE(game.lastPlay.has_value());
    EXPECT_EQ(game.lastPlay->id, u"2"_s);
    EXPECT_EQ(game.lastPlay->typeId, u"29"_s);
    EXPECT_EQ(game.lastPlay->startTeamId, u"1"_s);
    EXPECT_EQ(game.lastPlay->endTeamId, u"2"_s);
    EXPECT_EQ(game.displayClock, u"6:35"_s);
    EXPECT_EQ(game.possessionTeamId, u"2"_s);

    // Handed out once: the next poll shows the newest play again.
    EXPECT_EQ(awaitTask(feed->details({liveNflGame()}))[0].lastPlay->id, u"4"_s);
}

TEST_F(BalldontlieFeedTest, GameIdThatIsNoNumberSendsNoRequest)
{
    server.setFallback([](const FixtureServer::Request &) { return FixtureServer::Response{200, R"({"data":[]})"}; });
    auto feed = makeFeed();
    for (const QString &sourceId : {u"7001&per_page=1"_s, u"../v1/games"_s, u"7001#"_s, QString()}) {
        const Game game = liveNflGame(sourceId);
        EXPECT_EQ(awaitTask(feed->details({game})), std::vector<Game>{game}) << sourceId.toStdString();
    }
    EXPECT_TRUE(server.requests().empty());
}

// --- The stored key -------------------------------------------------------------------------

namespace {

/** A keychain with at most one item. */
class FakeKeychain final : public Keychain
{
public:
    explicit FakeKeychain(std::optional<QByteArray> secret) : m_secret(std::move(secret)) { }

    std::optional<QByteArray> genericPassword(const QString &service, const QString &account) const override
    {
        m_asked.emplace_back(service, account);
        return m_secret;
    }

    mutable std::vector<std::pair<QString, QString>> m_asked;

private:
    std::optional<QByteArray> m_secret;
};

/** Sets BALLDONTLIE_API_KEY (or unsets it for absent) and restores it afterwards. */
class KeyVariable
{
public:
    explicit KeyVariable(const std::optional<QByteArray> &value)
        : m_wasSet(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~KeyVariable()
    {
        if (m_wasSet)
            qputenv(name, m_saved);
        else
            qunsetenv(name);
    }

private:
    static constexpr const char *name = "BALLDONTLIE_API_KEY";
    bool m_wasSet;
    QByteArray m_saved;
};

} // namespace

TEST(BalldontlieStoredKey, EnvironmentComesFirstAndUnchanged)
{
    const KeyVariable variable(QByteArray(" env-key \t"));
    FakeKeychain keychain(QByteArray("keychain-key"));
    EXPECT_EQ(Balldontlie::storedKey(keychain), u" env-key \t"_s);
    EXPECT_TRUE(keychain.m_asked.empty());
}

TEST(BalldontlieStoredKey, EmptyOrMissingVariableFallsBackToTheKeychain)
{
    for (const std::optional<QByteArray> &value : {std::optional<QByteArray>(""), std::optional<QByteArray>()}) {
        const KeyVariable variable(value);
        FakeKeychain keychain(QByteArray("  keychain-key\n"));
        EXPECT_EQ(Balldontlie::storedKey(keychain), u"keychain-key"_s);
        const std::vector<std::pair<QString, QString>> asked = {{u"app.quenzo.Quenzo.balldontlie"_s, u"api-key"_s}};
        EXPECT_EQ(keychain.m_asked, asked);
    }
}

// A line break in the key would end the "Authorization" header and start another.
TEST(BalldontlieStoredKey, EnvironmentKeyWithALineBreakIsNoKey)
{
    for (const QByteArray &value : {QByteArray("key\r\nX-Forwarded-For: 10.0.0.1"), QByteArray("key\n"),
                                    QByteArray("\rkey"), QByteArray("k\ney")}) {
        const KeyVariable variable(value);
        FakeKeychain keychain(QByteArray("keychain-key"));
        EXPECT_EQ(Balldontlie::storedKey(keychain), std::nullopt) << value.toStdString();
        EXPECT_TRUE(keychain.m_asked.empty()) << "the key the user set is refused, not replaced";
    }
}

struct KeychainCase
{
    const char *name;
    std::optional<QByteArray> secret;
    std::optional<QString> key;
};
QUENZO_PRINT_CASE_BY_NAME(KeychainCase)

class BalldontlieKeychainKey : public ::testing::TestWithParam<KeychainCase>
{
};

TEST_P(BalldontlieKeychainKey, IsTrimmedUtf8OrNothing)
{
    const KeyVariable variable(std::nullopt);
    EXPECT_EQ(Balldontlie::storedKey(FakeKeychain(GetParam().secret)), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BalldontlieKeychainKey,
    ::testing::Values(KeychainCase{"Plain", QByteArray("abc123"), u"abc123"_s},
                      KeychainCase{"TrailingLineBreak", QByteArray("abc123\n"), u"abc123"_s},
                      KeychainCase{"WindowsLineBreakAndSpaces", QByteArray(" \tabc123\r\n"), u"abc123"_s},
                      KeychainCase{"Utf8", QByteArray("cl\xc3\xa9"), u"cl\u00e9"_s},
                      KeychainCase{"OnlyWhiteSpace", QByteArray(" \n"), QString()},
                      KeychainCase{"Empty", QByteArray(""), QString()},
                      KeychainCase{"LineFeedInside", QByteArray("abc\n123"), std::nullopt},
                      KeychainCase{"CarriageReturnInside", QByteArray("abc\r123"), std::nullopt},
                      KeychainCase{"HeaderAfterTheKey", QByteArray("abc\r\nX-Forwarded-For: 10.0.0.1\n"), std::nullopt},
                      KeychainCase{"NotUtf8", QByteArray("abc\xff\xfe"), std::nullopt},
                      KeychainCase{"TruncatedUtf8", QByteArray("abc\xc3"), std::nullopt},
                      KeychainCase{"NoItem", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Run by CTest under a private session bus with a Secret Service holding the key (see
// tests/platform/secretservice.sh); skipped anywhere else.
TEST(BalldontlieStoredKeySecretService, ReadsTheKeyThatSecretToolStored)
{
    if (qgetenv("QUENZO_TEST_SECRET_SERVICE") != "1")
        GTEST_SKIP() << "needs the private Secret Service of secretservice.sh";
    const KeyVariable variable(QByteArray(""));
    EXPECT_EQ(Balldontlie::storedKey(), u"bdl-test-key"_s);
}
