/*
 * Tests the Polymarket odds feed against a local fixture server: how a game becomes market slugs,
 * how one markets lookup yields odds per game, how history picks a token and buckets its prices,
 * and how addresses come from the environment. Most tests use the fixture class, whose server
 * routes "/markets" and "/prices-history" and whose fixed clock sits two hours past midnight, so
 * history windows and query values are known in advance. After awaitTask returns a call's result,
 * the test checks the requests the server received and the lines LogCapture collected.
 */
#include "feeds/polymarketfeed.h"

#include "platform/log.h"
#include "support/awaittask.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"
#include "support/oddsprinters.h"
#include "support/samplegames.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Sample::at;
using Sample::kcAtBuf;
using Sample::matchup;
using Sample::utc;

/** 2025-01-05 00:00:00 UTC. */
constexpr qint64 midnight = 1736035200;

/** Los Angeles Rams at Washington on the afternoon of 1 December 2024: one slug. */
Game larAtWsh(const QString &id = u"402"_s)
{
    // At 21:25 UTC this game yields only one date in its slug, unlike the evening kcAtBuf game;
    // its id defaults to 402, which the odds tests look up.
    return matchup(id, u"nfl"_s, u"LAR"_s, u"WSH"_s, utc(2024, 12, 1, 21, 25));
}

/** A fixture server standing in for the markets API, the price-history API at its root. */
class PolymarketFeedTest : public ::testing::Test
{
protected:
    // Declared before feed because members are built in declaration order, and feed's constructor
    // takes the server's base address and the clock.
    FixtureServer server;
    // Now is two hours after midnight, so a history started at midnight spans 7200 seconds, giving
    // endTs 1736042400 and fidelity 1 in the requests below.
    FixedClock clock{at(midnight + 7200)};
    // Markets come from base plus "markets" and price history from the base itself, while event
    // links are built on the test web root that the expected URLs check.
    Polymarket feed{Odds::Source::Polymarket, server.base() + u"markets"_s, server.base(), u"https://polymarket.test"_s,
                    clock};
    // Collects log lines for the whole test; most tests expect it to stay empty.
    LogCapture log;
};

} // namespace

// --- Slugs --------------------------------------------------------------------------------

namespace {

// One row: a game and the slugs expected for it, in order; an empty list means the league is not
// covered.
struct SlugCase
{
    const char *name;
    Game game;
    std::vector<QString> slugs;
};
// Lets gtest print a failing row by its name.
QUENZO_PRINT_CASE_BY_NAME(SlugCase)

class PolymarketSlugs : public ::testing::TestWithParam<SlugCase>
{
};

} // namespace

TEST_P(PolymarketSlugs, FromLeagueTranslatedLowerCasedTeamsAndBothDates)
{
    // slugs is static and needs no server, so the table checks only the mapping: league prefix,
    // league-specific team aliases in lower case, then one or two dates.
    EXPECT_EQ(Polymarket::slugs(GetParam().game), GetParam().slugs);
}

// Starts early in the UTC day (03:00, 00:30) add the previous calendar day, so both dates are
// asked for; starts at 18:00, 21:25 and 23:10 UTC keep their own date only. CGY becomes cal and LA
// becomes lak in hockey, GS and NY become gsw and nyk in basketball, while WSH and LAR stay as
// they are in hockey; leagues outside the table give no slugs.
INSTANTIATE_TEST_SUITE_P(
    Table, PolymarketSlugs,
    ::testing::Values(
        SlugCase{"CalgaryAtLosAngelesOnTwoDates", matchup(u"1"_s, u"nhl"_s, u"CGY"_s, u"LA"_s, utc(2025, 1, 11, 3)),
                 {u"nhl-cal-lak-2025-01-10"_s, u"nhl-cal-lak-2025-01-11"_s}},
        SlugCase{"RamsAtWashingtonOnOneDate", larAtWsh(), {u"nfl-la-was-2024-12-01"_s}},
        SlugCase{"EveningGameOnTwoDates", kcAtBuf(), {u"nfl-kc-buf-2025-01-04"_s, u"nfl-kc-buf-2025-01-05"_s}},
        SlugCase{"AfternoonGameOnOneDate", matchup(u"1"_s, u"nfl"_s, u"KC"_s, u"BUF"_s, utc(2025, 1, 5, 18)),
                 {u"nfl-kc-buf-2025-01-05"_s}},
        SlugCase{"BasketballAliases", matchup(u"1"_s, u"nba"_s, u"GS"_s, u"NY"_s, utc(2025, 3, 1, 0, 30)),
                 {u"nba-gsw-nyk-2025-02-28"_s, u"nba-gsw-nyk-2025-03-01"_s}},
        SlugCase{"AliasesBelongToTheirLeague", matchup(u"1"_s, u"nhl"_s, u"WSH"_s, u"LAR"_s, utc(2025, 3, 1, 18)),
                 {u"nhl-wsh-lar-2025-03-01"_s}},
        SlugCase{"BaseballHasNoAliases", matchup(u"1"_s, u"mlb"_s, u"CHW"_s, u"ARI"_s, utc(2025, 7, 4, 23, 10)),
                 {u"mlb-chw-ari-2025-07-04"_s}},
        SlugCase{"WomensBasketball", matchup(u"1"_s, u"wnba"_s, u"CON"_s, u"LV"_s, utc(2025, 6, 1, 17)),
                 {u"wnba-con-lv-2025-06-01"_s}},
        SlugCase{"CollegeFootballIsNotCovered", matchup(u"1"_s, u"cfb"_s, u"ALA"_s, u"UGA"_s, utc(2025, 1, 5, 18)), {}},
        SlugCase{"PremierLeagueIsNotCovered", matchup(u"1"_s, u"epl"_s, u"ARS"_s, u"CHE"_s, utc(2025, 1, 5, 18)), {}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Current odds -------------------------------------------------------------------------

TEST_F(PolymarketFeedTest, OneLookupForTheSortedSlugsOfAllGames)
{
    // The fixture holds the 2025-01-05 KC-BUF market, the LA-WAS market, a DEN-LV market and one
    // without a slug; the parser test lists their fields.
    server.route(u"/markets"_s, 200, fixture(u"polymarket/markets-kc-buf.json"_s));
    // The games are passed LA-WAS first, yet the query below lists the slugs sorted, so the
    // request does not follow the input order.
    const QHash<QString, Odds> odds = awaitTask(feed.odds({larAtWsh(), kcAtBuf()}));

    // All slugs of all games go into one request, each as its own repeated slug parameter.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target,
              "/markets?slug=nfl-kc-buf-2025-01-04&slug=nfl-kc-buf-2025-01-05&slug=nfl-la-was-2024-12-01");
    // The DEN-LV market and the slugless market match no game, so only the two games get odds.
    ASSERT_EQ(odds.size(), 2);
    // The quote pair's midpoint, whatever the outcome prices say.
    const Odds &kc = odds[u"401"_s];
    EXPECT_EQ(kc.source, Odds::Source::Polymarket);
    // Bid 0.60 and ask 0.64 give (0.60 + 0.64) / 2 = 0.62 for the away side, and home is its
    // complement 0.38; the outcome price of 0.615 is ignored.
    EXPECT_NEAR(kc.away, 0.62, 1e-12);
    EXPECT_NEAR(kc.home, 0.38, 1e-12);
    // The link uses the slug of the market that matched, not the game's first slug, so it ends in
    // 01-05.
    EXPECT_EQ(kc.url, QUrl(u"https://polymarket.test/event/nfl-kc-buf-2025-01-05"_s));
    // A wide book falls back to the first outcome's price.
    EXPECT_NEAR(odds[u"402"_s].away, 0.41, 1e-12);
    EXPECT_EQ(odds[u"402"_s].url, QUrl(u"https://polymarket.test/event/nfl-la-was-2024-12-01"_s));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PolymarketFeedTest, NoRequestWhenNoGameIsCovered)
{
    // Neither cfb nor epl yields slugs, so every call below returns without touching the server.
    const std::vector<Game> games = {matchup(u"1"_s, u"cfb"_s, u"ALA"_s, u"UGA"_s, utc(2025, 1, 5, 2)),
                                     matchup(u"2"_s, u"epl"_s, u"ARS"_s, u"CHE"_s, utc(2025, 1, 5, 2))};
    EXPECT_TRUE(awaitTask(feed.odds(games)).isEmpty());
    // An empty game list also returns an empty hash instead of sending a query with no slugs.
    EXPECT_TRUE(awaitTask(feed.odds({})).isEmpty());
    // history likewise returns no points when the game yields no slug.
    EXPECT_TRUE(awaitTask(feed.history(games[1], at(midnight))).empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PolymarketFeedTest, UncoveredGamesAreLeftOutOfTheLookup)
{
    // An empty market array is enough here, since only the query is checked.
    server.route(u"/markets"_s, 200, "[]");
    (void)awaitTask(feed.odds({matchup(u"1"_s, u"cfb"_s, u"ALA"_s, u"UGA"_s, utc(2025, 1, 5, 2)), larAtWsh()}));
    ASSERT_EQ(server.requests().size(), 1u);
    // The cfb game adds no slug and is dropped from the query instead of failing the batch.
    EXPECT_EQ(server.requests()[0].target, "/markets?slug=nfl-la-was-2024-12-01");
}

TEST_F(PolymarketFeedTest, SlugSharedByTwoGamesGoesToTheLaterGame)
{
    server.route(u"/markets"_s, 200, fixture(u"polymarket/markets-kc-buf.json"_s));
    // Both games yield the same two slugs; the query lists each slug once, and only the second
    // game keeps the odds.
    const QHash<QString, Odds> odds = awaitTask(feed.odds({kcAtBuf(u"first"_s), kcAtBuf(u"second"_s)}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/markets?slug=nfl-kc-buf-2025-01-04&slug=nfl-kc-buf-2025-01-05");
    EXPECT_EQ(odds.size(), 1);
    EXPECT_TRUE(odds.contains(u"second"_s));
}

TEST_F(PolymarketFeedTest, LaterMarketOfOneGameWins)
{
    // This fixture has markets for both the 01-10 and the 01-11 slugs of one game.
    server.route(u"/markets"_s, 200, fixture(u"polymarket/markets-two-dates.json"_s));
    const QHash<QString, Odds> odds =
        awaitTask(feed.odds({matchup(u"g"_s, u"nhl"_s, u"CGY"_s, u"LA"_s, utc(2025, 1, 11, 3))}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/markets?slug=nhl-cal-lak-2025-01-10&slug=nhl-cal-lak-2025-01-11");
    ASSERT_EQ(odds.size(), 1);
    // The market for the later date, 01-11, is the one kept: away 0.4, home 0.6, and a link ending
    // in 01-11.
    EXPECT_NEAR(odds[u"g"_s].away, 0.4, 1e-12);
    EXPECT_NEAR(odds[u"g"_s].home, 0.6, 1e-12);
    EXPECT_EQ(odds[u"g"_s].url, QUrl(u"https://polymarket.test/event/nhl-cal-lak-2025-01-11"_s));
}

TEST_F(PolymarketFeedTest, FailedLookupLogsOnceAndCostsEveryGame)
{
    // A 500 status fails the whole lookup.
    server.route(u"/markets"_s, 500, "{}");
    // Neither game gets odds, because one failed request serves both.
    EXPECT_TRUE(awaitTask(feed.odds({kcAtBuf(), larAtWsh()})).isEmpty());
    // One error line per failed lookup, not one per game.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, Log::Level::Error);
    EXPECT_TRUE(log.lines()[0].message.startsWith(u"polymarket: bad server response"_s))
        << log.lines()[0].message.toStdString();
}

// Each body fails decoding as a whole, so no odds are returned even though the first two name a
// known slug.
TEST_F(PolymarketFeedTest, WrongTypeAnywhereFailsTheLookup)
{
    // Quotes are numbers; and the inner lists must be written inside strings.
    for (const QByteArray &body : {QByteArray(R"([{"slug":"nfl-kc-buf-2025-01-05","bestBid":"0.6"}])"),
                                  QByteArray(R"([{"slug":"nfl-kc-buf-2025-01-05","outcomePrices":["0.6","0.4"]}])"),
                                  QByteArray(R"({"markets":[]})")}) {
        server.route(u"/markets"_s, 200, body);
        EXPECT_TRUE(awaitTask(feed.odds({kcAtBuf()})).isEmpty()) << body.toStdString();
    }
    // Each message names the key path where decoding stopped, after the feed's name.
    const std::vector<QString> messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    // A quoted 0.6 is a string, and the quotes must be JSON numbers.
    EXPECT_EQ(messages[0], u"polymarket: the data couldn't be read at [0].bestBid: expected a number, found a string"_s);
    EXPECT_TRUE(messages[1].startsWith(u"polymarket: the data couldn't be read at [0].outcomePrices: "_s))
        << messages[1].toStdString();
    // A top-level object in place of an array fails at the root, so only the prefix is checked.
    EXPECT_TRUE(messages[2].startsWith(u"polymarket: the data couldn't be read"_s)) << messages[2].toStdString();
}

TEST_F(PolymarketFeedTest, SlugsAndTokensFromFeedDataArePercentEncoded)
{
    // Team codes holding &, /, a space and # make a slug that cannot go into a query or a path
    // unencoded.
    const Game odd = matchup(u"1"_s, u"nfl"_s, u"K&C"_s, u"B/F #"_s, utc(2025, 1, 5, 18));
    // Codes are only lowercased, so the raw characters reach the slug unchanged.
    ASSERT_EQ(Polymarket::slugs(odd), (std::vector<QString>{u"nfl-k&c-b/f #-2025-01-05"_s}));
    server.route(u"/markets"_s, 200,
                 R"([{"slug":"nfl-k&c-b/f #-2025-01-05","clobTokenIds":"[\"1&x=2 #\"]","lastTradePrice":0.5}])");
    server.route(u"/prices-history"_s, 200, R"({"history":[]})");

    const QHash<QString, Odds> odds = awaitTask(feed.odds({odd}));
    ASSERT_EQ(odds.size(), 1);
    // In the link the slug is part of the path, so &, /, the space and # are each percent-encoded.
    EXPECT_EQ(odds[u"1"_s].url->toString(QUrl::FullyEncoded),
              u"https://polymarket.test/event/nfl-k%26c-b%2Ff%20%23-2025-01-05"_s);
    (void)awaitTask(feed.history(odd, at(midnight)));

    // Three requests: odds makes one markets lookup, and history makes its own markets lookup and
    // then asks for prices; nothing is reused between the calls.
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[0].target, "/markets?slug=nfl-k%26c-b%2Ff%20%23-2025-01-05");
    EXPECT_EQ(server.requests()[1].target, "/markets?slug=nfl-k%26c-b%2Ff%20%23-2025-01-05");
    // The token is the market parameter, encoded so that = and & stay inside its value; start and
    // end are the seconds of midnight and of the clock's now.
    EXPECT_EQ(server.requests()[2].target,
              "/prices-history?market=1%26x%3D2%20%23&startTs=1736035200&endTs=1736042400&fidelity=1");
    // Decoding the parameter gives back the exact token, so the encoding round-trips.
    EXPECT_EQ(server.requests()[2].query.queryItemValue(u"market"_s, QUrl::FullyDecoded), u"1&x=2 #"_s);
    EXPECT_TRUE(log.lines().empty());
}

// --- The price of a market ----------------------------------------------------------------

namespace {

// One row: a market body and the away price expected from it, or nullopt when the market must give
// no odds.
struct PriceCase
{
    const char *name;
    /** Members of the market besides its slug. */
    const char *members;
    // Home is checked as 1 minus this.
    std::optional<double> away;
};
QUENZO_PRINT_CASE_BY_NAME(PriceCase)

class PolymarketPrice : public ::testing::TestWithParam<PriceCase>
{
};

} // namespace

TEST_P(PolymarketPrice, QuotePairElseFirstOutcomePriceElseLastTrade)
{
    const PriceCase &c = GetParam();
    // Each row builds its own server, clock and feed, because this suite's class has no members;
    // the odds lookup does not read the clock.
    FixtureServer server;
    const FixedClock clock(at(midnight));
    const Polymarket feed(Odds::Source::Polymarket, server.base() + u"markets"_s, server.base(),
                          u"https://polymarket.test"_s, clock);
    LogCapture log;
    // The row's members are spliced in after the la-was slug, so every body is one market that
    // matches larAtWsh.
    server.route(u"/markets"_s, 200, QByteArray(R"([{"slug":"nfl-la-was-2024-12-01",)") + c.members + "}]");

    const QHash<QString, Odds> odds = awaitTask(feed.odds({larAtWsh()}));
    // Even rows whose inner lists cannot be used must not log, since they only lose that field.
    EXPECT_TRUE(log.lines().empty());
    // contains must match has_value, so the nullopt rows prove the game is left out instead of
    // priced at some default.
    ASSERT_EQ(odds.contains(u"402"_s), c.away.has_value());
    if (c.away) {
        EXPECT_NEAR(odds[u"402"_s].away, *c.away, 1e-12);
        EXPECT_NEAR(odds[u"402"_s].home, 1 - *c.away, 1e-12);
    }
}

// Order of preference: a narrow bid and ask give their midpoint, otherwise the first outcome price
// from the string-encoded list, otherwise the last trade. An inner list that is not a JSON list of
// strings, or whose first item is not numeric, counts as absent. A first outcome of 1 marks a
// settled market, which gives no odds at all instead of falling back to the last trade. A null
// counts as a missing member, and an ask without a bid makes no quote pair.
INSTANTIATE_TEST_SUITE_P(
    Table, PolymarketPrice,
    ::testing::Values(
        PriceCase{"TightQuotesWin", R"("bestBid":0.60,"bestAsk":0.64,"outcomePrices":"[\"0.30\",\"0.70\"]")", 0.62},
        PriceCase{"WideQuotesFallBackToTheOutcomePrice",
                  R"("bestBid":0.30,"bestAsk":0.60,"outcomePrices":"[\"0.41\",\"0.59\"]","lastTradePrice":0.43)", 0.41},
        PriceCase{"OutcomePriceWithoutQuotes", R"("outcomePrices":"[\"0.41\",\"0.59\"]")", 0.41},
        PriceCase{"InnerTextNotJsonUsesTheLastTrade",
                  R"("bestBid":0.30,"bestAsk":0.60,"outcomePrices":"[0.41","lastTradePrice":0.43)", 0.43},
        PriceCase{"InnerNumbersUseTheLastTrade", R"("outcomePrices":"[0.41, 0.59]","lastTradePrice":0.43)", 0.43},
        PriceCase{"InnerEmptyTextUsesTheLastTrade", R"("outcomePrices":"","lastTradePrice":0.43)", 0.43},
        PriceCase{"InnerEmptyListUsesTheLastTrade", R"("outcomePrices":"[]","lastTradePrice":0.43)", 0.43},
        PriceCase{"InnerObjectUsesTheLastTrade", R"("outcomePrices":"{\"a\":\"0.4\"}","lastTradePrice":0.43)", 0.43},
        PriceCase{"FirstOutcomeNotANumberUsesTheLastTrade", R"("outcomePrices":"[\"n/a\",\"0.59\"]","lastTradePrice":0.43)",
                  0.43},
        PriceCase{"SettledOutcomePriceIsNoPrice", R"("outcomePrices":"[\"1\",\"0\"]","lastTradePrice":0.43)", std::nullopt},
        PriceCase{"NullsAreAbsent", R"("outcomePrices":null,"bestBid":null,"bestAsk":0.5,"lastTradePrice":0.44)", 0.44},
        PriceCase{"NothingToPriceBy", R"("question":"Rams vs. Commanders")", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PolymarketFeedTest, MarketsWithoutAKnownSlugAreSkippedSilently)
{
    // The first market has no slug, the second is a day off and the third differs only in case;
    // slugs must match exactly, so none is used and nothing is logged.
    server.route(u"/markets"_s, 200, R"([{"outcomePrices":"[\"0.5\",\"0.5\"]"},
                                         {"slug":"nfl-la-was-2024-12-02","outcomePrices":"[\"0.5\",\"0.5\"]"},
                                         {"slug":"NFL-LA-WAS-2024-12-01","outcomePrices":"[\"0.5\",\"0.5\"]"}])");
    EXPECT_TRUE(awaitTask(feed.odds({larAtWsh()})).isEmpty());
    EXPECT_TRUE(log.lines().empty());
}

// --- History ------------------------------------------------------------------------------

TEST_F(PolymarketFeedTest, HistoryOfTheFirstOutcomeTokenOfTheFirstMarketWithOne)
{
    // The first two markets have no usable token, and the third, for an unrelated slug, has token
    // 111, so its history is the one requested.
    server.route(u"/markets"_s, 200, fixture(u"polymarket/markets-tokens.json"_s));
    server.route(u"/prices-history"_s, 200, fixture(u"polymarket/history-kc.json"_s));
    // The start is 900 ms past midnight; startTs below shows it is cut to whole seconds.
    const std::vector<OddsPoint> points = awaitTask(feed.history(kcAtBuf(), at(midnight).addMSecs(900)));

    ASSERT_EQ(server.requests().size(), 2u);
    // The slugs in their own order; the market's slug is not compared with them.
    EXPECT_EQ(server.requests()[0].target, "/markets?slug=nfl-kc-buf-2025-01-04&slug=nfl-kc-buf-2025-01-05");
    // endTs is the clock's now, two hours on, and fidelity 1 follows from a window of at most six
    // hours.
    EXPECT_EQ(server.requests()[1].target,
              "/prices-history?market=111&startTs=1736035200&endTs=1736042400&fidelity=1");
    // Two hours: 60-second buckets; prices of 0, 1 and above are dropped.
    EXPECT_EQ(points, (std::vector<OddsPoint>{{at(midnight + 30), 0.5},
                                              {at(midnight + 100), 0.52},
                                              {at(midnight + 150), 0.53},
                                              {at(midnight + 300), 0.55}}));
    EXPECT_TRUE(log.lines().empty());
}

namespace {

// One row: how far now is past the start, the fidelity expected in the query, and how many points
// bucketing leaves.
struct WindowCase
{
    const char *name;
    /** Seconds from the history's start to now. */
    qint64 window;
    const char16_t *fidelity;
    size_t points;
};
QUENZO_PRINT_CASE_BY_NAME(WindowCase)

class PolymarketHistoryWindow : public ::testing::TestWithParam<WindowCase>
{
};

} // namespace

TEST_P(PolymarketHistoryWindow, FidelityAndBucketsFollowTheWindow)
{
    const WindowCase &c = GetParam();
    FixtureServer server;
    // Now is set so that the window equals the row's seconds, since the history starts at
    // midnight.
    FixedClock clock(at(midnight + c.window));
    const Polymarket feed(Odds::Source::Polymarket, server.base() + u"markets"_s, server.base(),
                          u"https://polymarket.test"_s, clock);
    server.route(u"/markets"_s, 200, fixture(u"polymarket/markets-kc-buf.json"_s));
    // A handler in place of a fixed body lets the clock move while the request is served.
    server.route(u"/prices-history"_s, [&clock](const FixtureServer::Request &) {
        // A window measured after this request would cross six hours in the boundary row.
        clock.advance(60);
        return FixtureServer::Response{200, fixture(u"polymarket/history-kc.json"_s)};
    });
    const std::vector<OddsPoint> points = awaitTask(feed.history(kcAtBuf(), at(midnight)));

    ASSERT_EQ(server.requests().size(), 2u);
    const QUrlQuery &query = server.requests()[1].query;
    EXPECT_EQ(query.queryItemValue(u"market"_s), u"111"_s);
    EXPECT_EQ(query.queryItemValue(u"startTs"_s), QString::number(midnight));
    // endTs equals the clock's reading from before the handler advanced it.
    EXPECT_EQ(query.queryItemValue(u"endTs"_s), QString::number(midnight + c.window));
    EXPECT_EQ(query.queryItemValue(u"fidelity"_s), QString::fromUtf16(c.fidelity));
    // The same seven-sample fixture leaves four points with 60-second buckets and two with the
    // coarser ones.
    EXPECT_EQ(points.size(), c.points);
}

// Exactly six hours (21600 seconds) still gets fidelity 1; one second more switches to 5 and to
// coarser buckets, leaving 2 points.
INSTANTIATE_TEST_SUITE_P(Table, PolymarketHistoryWindow,
                         ::testing::Values(WindowCase{"GameWindowOfTwoHours", 7200, u"1", 4},
                                           WindowCase{"ExactlySixHours", 21600, u"1", 4},
                                           WindowCase{"JustOverSixHours", 21601, u"5", 2},
                                           WindowCase{"LastDay", 86400, u"5", 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PolymarketFeedTest, HistoryWithoutATokenAsksForNoPrices)
{
    // The tokens are numbers, not strings, so the market has no token and no price history is
    // asked for.
    server.route(u"/markets"_s, 200, R"([{"slug":"nfl-kc-buf-2025-01-04","clobTokenIds":"[1, 2]"}])");
    EXPECT_TRUE(awaitTask(feed.history(kcAtBuf(), at(midnight))).empty());
    // Only the markets request was sent.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PolymarketFeedTest, HistoryFailuresLogTheFirstSlug)
{
    // A 404 on the markets lookup ends history with no points and one error line.
    server.route(u"/markets"_s, 404, "{}");
    EXPECT_TRUE(awaitTask(feed.history(kcAtBuf(), at(midnight))).empty());
    server.route(u"/markets"_s, 200, fixture(u"polymarket/markets-kc-buf.json"_s));
    // A price written as a string fails the history decoding.
    server.route(u"/prices-history"_s, 200, R"({"history":[{"t":1736035200,"p":"0.5"}]})");
    EXPECT_TRUE(awaitTask(feed.history(kcAtBuf(), at(midnight))).empty());

    // Markets (404) for the first call, then markets and prices-history for the second.
    EXPECT_EQ(server.requests().size(), 3u);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].level, Log::Level::Error);
    // The log names the game's first slug, 01-04, even though the market that matched was the
    // 01-05 one.
    EXPECT_TRUE(log.lines()[0].message.startsWith(u"polymarket history nfl-kc-buf-2025-01-04: bad server response"_s))
        << log.lines()[0].message.toStdString();
    EXPECT_EQ(log.lines()[1].level, Log::Level::Error);
    EXPECT_EQ(log.lines()[1].message, u"polymarket history nfl-kc-buf-2025-01-04: the data couldn't be read at "
                                      u"history[0].p: expected a number, found a string"_s);
}

// --- History to points --------------------------------------------------------------------

TEST(PolymarketPoints, KeepsOnlyPricesStrictlyBetweenZeroAndOne)
{
    // Of 0, 0.5, 1, -0.2 and 1.5 only 0.5 remains, with its time kept as given.
    const std::vector<PolymarketParser::HistoryPoint> history = {
        {midnight, 0.0}, {midnight + 60, 0.5}, {midnight + 120, 1.0}, {midnight + 180, -0.2}, {midnight + 240, 1.5}};
    EXPECT_EQ(Polymarket::points(history, 60), (std::vector<OddsPoint>{{at(midnight + 60), 0.5}}));
}

TEST(PolymarketPoints, LatestPointOfEachBucketInAscendingTime)
{
    // The input is out of time order, while the output is sorted.
    const std::vector<PolymarketParser::HistoryPoint> history = {
        {midnight + 320, 0.7}, {midnight + 10, 0.25}, {midnight + 50, 0.5}, {midnight + 299, 0.625}};
    // With 60-second buckets, +10 and +50 share one and the later +50 stays, while +299 and +320
    // fall in buckets of their own.
    EXPECT_EQ(Polymarket::points(history, 60), (std::vector<OddsPoint>{{at(midnight + 50), 0.5},
                                                                       {at(midnight + 299), 0.625},
                                                                       {at(midnight + 320), 0.7}}));
    // With 300-second buckets, +10, +50 and +299 share one, from which +299 is kept, and +320
    // starts the next.
    EXPECT_EQ(Polymarket::points(history, 300),
              (std::vector<OddsPoint>{{at(midnight + 299), 0.625}, {at(midnight + 320), 0.7}}));
}

TEST(PolymarketPoints, PricesWhoseTimeMakesNoDateAreDropped)
{
    std::vector<PolymarketParser::HistoryPoint> history;
    // Times too far out to form a date are dropped without disturbing the valid point.
    for (const qint64 t : Sample::secondsOutsideTheCalendar)
        history.push_back({t, 0.7});
    history.push_back({midnight + 60, 0.5});
    // Both bucket widths give the same single point.
    for (const double every : {60.0, 300.0})
        EXPECT_EQ(Polymarket::points(history, every), (std::vector<OddsPoint>{{at(midnight + 60), 0.5}})) << every;
}

// --- Settings -----------------------------------------------------------------------------

TEST(PolymarketSettings, EnvironmentOverridesThePublicHosts)
{
    // Cleared first so the defaults are read whatever the environment holds.
    for (const char *name : {"QUENZO_POLYMARKET_MARKETS", "QUENZO_POLYMARKET_CLOB_ROOT", "QUENZO_POLYMARKET_WEB_ROOT"})
        qunsetenv(name);
    EXPECT_EQ(Polymarket::defaultMarketsAddress(), u"https://gamma-api.polymarket.com/markets"_s);
    EXPECT_EQ(Polymarket::defaultClobRoot(), u"https://clob.polymarket.com/"_s);
    EXPECT_EQ(Polymarket::defaultWebRoot(), u"https://polymarket.com"_s);
    qputenv("QUENZO_POLYMARKET_MARKETS", "http://mirror.test/markets");
    qputenv("QUENZO_POLYMARKET_CLOB_ROOT", "http://mirror.test/clob");
    // An empty value counts as unset, so the web root keeps its default.
    qputenv("QUENZO_POLYMARKET_WEB_ROOT", "");
    // The default constructor reads the three variables when the feed is built.
    const Polymarket feed;
    EXPECT_EQ(feed.source(), Odds::Source::Polymarket);
    EXPECT_EQ(feed.marketsAddress(), u"http://mirror.test/markets"_s);
    // A trailing slash is added to the clob root, as the default also ends in one.
    EXPECT_EQ(feed.clobRoot(), u"http://mirror.test/clob/"_s);
    EXPECT_EQ(feed.webRoot(), u"https://polymarket.com"_s);
    // Cleared again so later tests see the defaults.
    for (const char *name : {"QUENZO_POLYMARKET_MARKETS", "QUENZO_POLYMARKET_CLOB_ROOT", "QUENZO_POLYMARKET_WEB_ROOT"})
        qunsetenv(name);
}

TEST(PolymarketSettings, AMarketsAddressThatFormsNoAddressSendsNothing)
{
    FixtureServer server;
    LogCapture log;
    const FixedClock clock(at(midnight));
    // An address that does not parse gives neither odds nor history, and no request reaches the
    // server.
    const Polymarket feed(Odds::Source::Polymarket, u"not an address"_s, server.base(), u"https://polymarket.test"_s,
                          clock);
    EXPECT_TRUE(awaitTask(feed.odds({kcAtBuf()})).isEmpty());
    EXPECT_TRUE(awaitTask(feed.history(kcAtBuf(), at(midnight))).empty());
    EXPECT_TRUE(server.requests().empty());
}
