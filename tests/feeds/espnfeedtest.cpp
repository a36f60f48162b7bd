/*
 * Tests for EspnFeed run against a local FixtureServer that records every request and answers
 * targets without a route with a 404. They cover the path and query each league asks for, the
 * headers sent, and how team ids are encoded into one path segment. They also cover how decoded
 * games are reused when the same body comes back, and how statuses, transport failures and
 * malformed bodies become errors. awaitTask waits for each feed call's result, so the requests can
 * be inspected right after it.
 */
#include "feeds/espnfeed.h"

#include "support/awaittask.h"
#include "support/expectedjson.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"
#include "support/gamedump.h"

#include <QRandomGenerator>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// Lets gtest name a League parameter by its id in failure output.
inline void PrintTo(const League &league, std::ostream *out)
{
    *out << league.id.toStdString();
}

namespace {

// Dereferences byId's result without checking it, so only ids of existing leagues may be passed.
const League &league(QStringView id)
{
    return *League::byId(id);
}

/** A fixture server standing in for the site API under the real root's path. */
class EspnFeedTest : public ::testing::Test
{
protected:
    // Mirrors the root's path, so routes built with path() match the exact targets the feed
    // requests.
    static constexpr auto prefix = "/apis/site/v2/sports/";

    QUrl root() const { return QUrl(server.base() + u"apis/site/v2/sports/"_s); }
    static QString path(const QString &rest) { return QLatin1StringView(prefix) + rest; }

    // server is declared before feed, so it is built first and root() can read its base when feed
    // is initialised.
    FixtureServer server;
    EspnFeed feed{root()};
};

// If the result unexpectedly succeeded, records a failure and returns a placeholder error, so the
// caller can still read urlError()->code without touching an empty error.
template<typename T>
const Error &errorOf(const Result<T> &result)
{
    static const Error none(UrlError::make(UrlError::Code::Other, u"unexpected success"_s));
    EXPECT_FALSE(result.ok());
    return result.ok() ? none : result.error();
}

} // namespace

// --- Requests -----------------------------------------------------------------------------

class EspnScoreboardRequest : public ::testing::TestWithParam<League>
{
};

// Uses its own server and feed for each league. The expected target is the league's path plus
// "/scoreboard", followed by "?" and the query only when the league has one.
TEST_P(EspnScoreboardRequest, AsksForThePathAndQueryOfTheLeague)
{
    const League &league = GetParam();
    FixtureServer server;
    server.route(u"/apis/site/v2/sports/"_s + league.path + u"/scoreboard"_s, 200, R"({"events":[]})");
    EspnFeed feed(QUrl(server.base() + u"apis/site/v2/sports/"_s));
    const Result<GameList> games = awaitTask(feed.scoreboard(league));
    ASSERT_TRUE(games.ok()) << games.error().description().toStdString();
    EXPECT_TRUE(games->empty());

    ASSERT_EQ(server.requests().size(), 1u);
    const FixtureServer::Request &request = server.requests()[0];
    QByteArray target = "/apis/site/v2/sports/" + league.path.toUtf8() + "/scoreboard";
    if (!league.scoreboardQuery.isEmpty())
        target += "?" + league.scoreboardQuery.toUtf8();
    EXPECT_EQ(request.target, target);
    EXPECT_EQ(request.method, "GET");
}

INSTANTIATE_TEST_SUITE_P(Leagues, EspnScoreboardRequest, ::testing::ValuesIn(League::all()),
                         [](const auto &info) { return info.param.id.toStdString(); });

// The user agent must carry the app's prefix. No credentials or cookies may be sent, and
// cache-control is allowed only as "no-cache".
TEST_F(EspnFeedTest, SendsNoHeadersOfItsOwnButIdentifiesTheApp)
{
    server.route(path(u"football/nfl/scoreboard"_s), 200, R"({"events":[]})");
    ASSERT_TRUE(awaitTask(feed.scoreboard(league(u"nfl"))).ok());
    ASSERT_EQ(server.requests().size(), 1u);
    const FixtureServer::Request &request = server.requests()[0];
    EXPECT_TRUE(request.headers.value("user-agent").startsWith("Quenzo/"));
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_FALSE(request.headers.contains("cookie"));
    EXPECT_FALSE(request.headers.contains("cache-control") && request.headers.value("cache-control") != "no-cache");
}

// The cfb request must carry groups=80 and limit=300 exactly. The body is NFL data, yet every game
// is tagged with the requesting league "cfb".
TEST_F(EspnFeedTest, CollegeFootballScoreboardWithItsQuery)
{
    // Only the exact target is answered with the fixture; anything else gets the 404 fallback.
    server.route(path(u"football/college-football/scoreboard?groups=80&limit=300"_s), 200,
                 fixture(u"espn/scoreboard-nfl.json"_s));
    const Result<GameList> games = awaitTask(feed.scoreboard(league(u"cfb")));
    ASSERT_TRUE(games.ok()) << games.error().description().toStdString();
    ASSERT_EQ(games->size(), 4u);
    for (const Game &game : *games)
        EXPECT_EQ(game.leagueId, u"cfb"_s);
}

TEST_F(EspnFeedTest, RealisticScoreboardOverHttp)
{
    server.route(path(u"football/nfl/scoreboard"_s), 200, fixture(u"espn/scoreboard-nfl.json"_s));
    const Result<GameList> games = awaitTask(feed.scoreboard(league(u"nfl")));
    ASSERT_TRUE(games.ok()) << games.error().description().toStdString();
    // Compares a dump of the decoded games with a stored expected JSON file.
    EXPECT_TRUE(matchesExpectedJson(Dump::games(*games), u"espn/scoreboard-nfl.expected.json"_s));
}

TEST_F(EspnFeedTest, TeamsOfALeagueSorted)
{
    // The teams request carries limit=1000. The expected file holds the decoded teams in their
    // sorted order.
    server.route(path(u"basketball/nba/teams?limit=1000"_s), 200, fixture(u"espn/teams-nba.json"_s));
    const Result<std::vector<Team>> teams = awaitTask(feed.teams(league(u"nba")));
    ASSERT_TRUE(teams.ok()) << teams.error().description().toStdString();
    EXPECT_TRUE(matchesExpectedJson(Dump::teams(*teams), u"espn/teams-nba.expected.json"_s));
}

TEST_F(EspnFeedTest, ScheduleOfATeam)
{
    server.route(path(u"football/nfl/teams/12/schedule"_s), 200, fixture(u"espn/scoreboard-nfl.json"_s));
    const Result<std::vector<Game>> games = awaitTask(feed.schedule(league(u"nfl"), u"12"_s));
    ASSERT_TRUE(games.ok()) << games.error().description().toStdString();
    EXPECT_EQ(games->size(), 4u);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/apis/site/v2/sports/football/nfl/teams/12/schedule");
}

// Reserved characters in a team id are percent-encoded so that the id can neither climb the path
// nor add a query or fragment. In "a b%2F" the space becomes "%20", and the existing "%" is itself
// escaped to "%25", giving "%252F".
TEST_F(EspnFeedTest, TeamIdFromOutsideStaysOnePathSegment)
{
    for (const QString &id : {u"../../basketball/nba/scoreboard?x="_s, u"12/schedule#"_s, u"a b%2F"_s}) {
        (void)awaitTask(feed.schedule(league(u"nfl"), id));
    }
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[0].target,
              "/apis/site/v2/sports/football/nfl/teams/..%2F..%2Fbasketball%2Fnba%2Fscoreboard%3Fx%3D/schedule");
    EXPECT_EQ(server.requests()[1].target, "/apis/site/v2/sports/football/nfl/teams/12%2Fschedule%23/schedule");
    EXPECT_EQ(server.requests()[2].target, "/apis/site/v2/sports/football/nfl/teams/a%20b%252F/schedule");
    for (const FixtureServer::Request &request : server.requests())
        EXPECT_TRUE(request.query.isEmpty());
}

TEST_F(EspnFeedTest, TeamIdThatCannotBeASegmentIsABadUrlWithoutARequest)
{
    // An empty id, ".", or ".." cannot stand as a segment. Each fails with BadUrl before any
    // request is made.
    for (const QString &id : {QString(), u"."_s, u".."_s}) {
        const Result<std::vector<Game>> games = awaitTask(feed.schedule(league(u"nfl"), id));
        ASSERT_FALSE(games.ok());
        EXPECT_EQ(games.error().urlError()->code, UrlError::Code::BadUrl) << id.toStdString();
    }
    EXPECT_TRUE(server.requests().empty());
}

// details hands back the games exactly as given, empty input included, without any request: only
// the scoreboard call is recorded.
TEST_F(EspnFeedTest, DetailsReturnsTheGamesUnchanged)
{
    server.route(path(u"football/nfl/scoreboard"_s), 200, fixture(u"espn/scoreboard-nfl.json"_s));
    const std::vector<Game> games = awaitTask(feed.scoreboard(league(u"nfl"))).valueOr({});
    ASSERT_FALSE(games.empty());
    EXPECT_EQ(awaitTask(feed.details(games)), games);
    EXPECT_TRUE(awaitTask(feed.details({})).empty());
    EXPECT_EQ(server.requests().size(), 1u);
}

// --- Unchanged bodies -----------------------------------------------------------------------

namespace {

/** Whether both hold the very games decoded once, handed out again without a copy. */
bool reusesTheDecodedGames(const Result<GameList> &earlier, const Result<GameList> &later)
{
    // Needs a non-empty list, so that a positive answer shows that real decoded games were handed
    // out again.
    return earlier.ok() && later.ok() && !earlier->empty() && earlier->sharesGamesWith(*later);
}

} // namespace

// Every call reaches the server. What can be reused is only the decoding of a body identical to
// the previous one, and a failed request ends that reuse.
TEST_F(EspnFeedTest, SameBodyAgainReusesWhatWasDecodedUntilARequestFails)
{
    const QByteArray body = fixture(u"espn/scoreboard-nfl.json"_s);
    QByteArray changed = body;
    changed.replace("\"4:12 - 3rd\"", "\"4:11 - 3rd\""); // a clock ticked: same size, other bytes
    ASSERT_NE(changed, body);
    // In order: first decode, same body reused, a failure, the same body decoded afresh, then a
    // ticked clock.
    const std::vector<FixtureServer::Response> answers{{200, body}, {200, body}, {503, "busy"}, {200, body}, {200, changed}};
    size_t next = 0;
    // at() rather than [], so that an extra request throws instead of reading past the answers.
    server.route(path(u"football/nfl/scoreboard"_s), [&](const FixtureServer::Request &) { return answers.at(next++); });

    const Result<GameList> first = awaitTask(feed.scoreboard(league(u"nfl")));
    const Result<GameList> again = awaitTask(feed.scoreboard(league(u"nfl")));
    ASSERT_TRUE(first.ok() && again.ok());
    EXPECT_EQ(*again, *first);
    EXPECT_TRUE(reusesTheDecodedGames(first, again));

    EXPECT_FALSE(awaitTask(feed.scoreboard(league(u"nfl"))).ok());
    const Result<GameList> afterFailure = awaitTask(feed.scoreboard(league(u"nfl")));
    ASSERT_TRUE(afterFailure.ok());
    EXPECT_EQ(*afterFailure, *first);
    EXPECT_FALSE(reusesTheDecodedGames(again, afterFailure));

    const Result<GameList> ticked = awaitTask(feed.scoreboard(league(u"nfl")));
    ASSERT_TRUE(ticked.ok());
    EXPECT_FALSE(reusesTheDecodedGames(afterFailure, ticked));
    EXPECT_NE(*ticked, *first);
    EXPECT_EQ(server.requests().size(), answers.size());
}

// Reuse is also tied to the league: identical bytes fetched for cfb are decoded again and tagged
// "cfb".
TEST_F(EspnFeedTest, SameBytesForAnotherLeagueAreDecodedForIt)
{
    const QByteArray body = fixture(u"espn/scoreboard-nfl.json"_s);
    server.route(path(u"football/nfl/scoreboard"_s), 200, body);
    server.route(path(u"football/college-football/scoreboard?groups=80&limit=300"_s), 200, body);
    const Result<GameList> nfl = awaitTask(feed.scoreboard(league(u"nfl")));
    const Result<GameList> cfb = awaitTask(feed.scoreboard(league(u"cfb")));
    ASSERT_TRUE(nfl.ok() && cfb.ok());
    EXPECT_FALSE(reusesTheDecodedGames(nfl, cfb));
    ASSERT_FALSE(cfb->empty());
    EXPECT_EQ(cfb->front().leagueId, u"cfb"_s);
}

// --- Failures -----------------------------------------------------------------------------

TEST_F(EspnFeedTest, StatusOtherThan200IsABadServerResponse)
{
    // A 204 with a valid body still counts as an error, as does the 503. Schedule has no route, so
    // it meets the 404 fallback.
    server.route(path(u"football/nfl/scoreboard"_s), 204, R"({"events":[]})");
    server.route(path(u"football/nfl/teams?limit=1000"_s), 503, "busy");
    EXPECT_EQ(errorOf(awaitTask(feed.scoreboard(league(u"nfl")))).urlError()->code, UrlError::Code::BadServerResponse);
    EXPECT_EQ(errorOf(awaitTask(feed.teams(league(u"nfl")))).urlError()->code, UrlError::Code::BadServerResponse);
    EXPECT_EQ(errorOf(awaitTask(feed.schedule(league(u"nfl"), u"1"_s))).urlError()->code,
              UrlError::Code::BadServerResponse); // the 404 fallback
}

TEST_F(EspnFeedTest, TransportFailuresPassThrough)
{
    // This response is set up so that a feed waiting only 150 ms gives up with TimedOut.
    server.route(path(u"football/nfl/scoreboard"_s), FixtureServer::Response{200, "{}", "application/json", 0, true});
    EspnFeed quick(root(), 150ms);
    EXPECT_EQ(errorOf(awaitTask(quick.scoreboard(league(u"nfl")))).urlError()->code, UrlError::Code::TimedOut);

    // Binds a free local port and closes it again, so nothing listens there and connecting fails.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    EspnFeed unreachable(QUrl(u"http://127.0.0.1:%1/apis/site/v2/sports/"_s.arg(port)));
    EXPECT_EQ(errorOf(awaitTask(unreachable.scoreboard(league(u"nfl")))).urlError()->code, UrlError::Code::CannotConnect);
}

TEST(EspnFeed, RootThatIsNoWebAddressIsABadUrl)
{
    // A root without a scheme or host is rejected as BadUrl.
    EspnFeed feed(QUrl(u"site-api"_s));
    const Result<GameList> games = awaitTask(feed.scoreboard(*League::byId(u"nfl")));
    ASSERT_FALSE(games.ok());
    EXPECT_EQ(games.error().urlError()->code, UrlError::Code::BadUrl);
}

TEST(EspnFeed, RootComesFromTheEnvironment)
{
    // Saves whether and how the variable was set, so that the end of the test can restore it for
    // other tests.
    const QByteArray saved = qgetenv("QUENZO_ESPN_ROOT");
    const bool wasSet = qEnvironmentVariableIsSet("QUENZO_ESPN_ROOT");
    qunsetenv("QUENZO_ESPN_ROOT");
    EXPECT_EQ(EspnFeed::defaultRoot(), QUrl(u"https://site.api.espn.com/apis/site/v2/sports/"_s));
    qputenv("QUENZO_ESPN_ROOT", "http://mirror.example:8080/espn/");
    EXPECT_EQ(EspnFeed::defaultRoot(), QUrl(u"http://mirror.example:8080/espn/"_s));
    EXPECT_EQ(EspnFeed().root(), QUrl(u"http://mirror.example:8080/espn/"_s));
    // An empty value counts as unset and falls back to the public root.
    qputenv("QUENZO_ESPN_ROOT", "");
    EXPECT_EQ(EspnFeed::defaultRoot(), QUrl(u"https://site.api.espn.com/apis/site/v2/sports/"_s));
    if (wasSet)
        qputenv("QUENZO_ESPN_ROOT", saved);
    else
        qunsetenv("QUENZO_ESPN_ROOT");
}

TEST_F(EspnFeedTest, RootWithoutTrailingSlashStillJoinsPaths)
{
    server.route(path(u"hockey/nhl/scoreboard"_s), 200, R"({"events":[]})");
    // The feed must add the missing "/" between the root and "hockey/...".
    EspnFeed noSlash(QUrl(server.base() + u"apis/site/v2/sports"_s));
    EXPECT_TRUE(awaitTask(noSlash.scoreboard(league(u"nhl"))).ok());
}

struct BadBodyCase
{
    const char *name;
    QByteArray body;
    /** Send only this much of the body, then close the connection (-1: all of it). */
    qsizetype partial = -1;
};
QUENZO_PRINT_CASE_BY_NAME(BadBodyCase)

class EspnBadBody : public ::testing::TestWithParam<BadBodyCase>
{
};

// The routes sit at the server root because this feed's root is baseUrl(). A dropped connection
// must surface as a URL error, and a complete but malformed body as a decoding error.
TEST_P(EspnBadBody, FailsTheRequestWithAnError)
{
    const BadBodyCase &c = GetParam();
    FixtureServer server;
    FixtureServer::Response response{200, c.body};
    response.partialBody = c.partial;
    server.route(u"/football/nfl/scoreboard"_s, response);
    server.route(u"/football/nfl/teams"_s, response);
    EspnFeed feed(server.baseUrl());
    const League &nfl = *League::byId(u"nfl");

    const Result<GameList> games = awaitTask(feed.scoreboard(nfl));
    ASSERT_FALSE(games.ok());
    EXPECT_FALSE(games.error().description().isEmpty());
    if (c.partial >= 0)
        EXPECT_TRUE(games.error().isUrlError());
    else
        EXPECT_TRUE(games.error().isDecodingError());
    // The error never carries the body.
    EXPECT_LT(games.error().description().size(), 200);

    const Result<std::vector<Team>> teams = awaitTask(feed.teams(nfl));
    EXPECT_FALSE(teams.ok());
}

namespace {

// A fixed seed of 7 gives the same 4096 bytes on every run, so a failure can be reproduced.
QByteArray binary()
{
    QByteArray bytes(4096, '\0');
    QRandomGenerator generator(7);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

} // namespace

// Covers non-JSON text, an empty body, JSON cut short, a connection dropped after 5000 bytes, and
// wrong member types. Also covers a number too large for a double, nesting 100000 levels deep,
// random bytes, a bare scalar, a top-level array and invalid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, EspnBadBody,
    ::testing::Values(BadBodyCase{"Html", "<html><body>Service Unavailable</body></html>"},
                      BadBodyCase{"Empty", ""},
                      BadBodyCase{"TruncatedJson", fixture(u"espn/scoreboard-nfl.json"_s).left(5000)},
                      BadBodyCase{"ConnectionDroppedMidBody", fixture(u"espn/scoreboard-nfl.json"_s), 5000},
                      BadBodyCase{"WrongTypes", R"({"events":{"id":"1"},"sports":"none"})"},
                      BadBodyCase{"NumberBeyondDouble", R"({"events":[],"sports":[],"x":1e400})"},
                      BadBodyCase{"DeepNesting", QByteArray(100000, '[') + QByteArray(100000, ']')},
                      BadBodyCase{"DeepNestingUnderAKnownKey",
                                  R"({"events":)" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}"},
                      BadBodyCase{"Binary", binary()},
                      BadBodyCase{"BareScalar", "42"},
                      BadBodyCase{"TopLevelArray", R"([{"events":[]}])"},
                      BadBodyCase{"InvalidUtf8InString", "{\"events\":[],\"sports\":[],\"x\":\"\xff\xfe\"}"}),
    [](const auto &info) { return std::string(info.param.name); });
