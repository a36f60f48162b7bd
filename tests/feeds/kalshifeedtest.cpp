#include "feeds/kalshifeed.h"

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

/** A fixture server standing in for the trading API under the real root's path. */
class KalshiFeedTest : public ::testing::Test
{
protected:
    static QString marketsOf(const QString &event) { return u"/trade-api/v2/markets?event_ticker="_s + event; }

    FixtureServer server;
    FixedClock clock{at(midnight + 3600)};
    Kalshi feed{Odds::Source::Kalshi, server.base() + u"trade-api/v2/"_s, u"https://kalshi.test"_s, clock};
    LogCapture log;
};

} // namespace

// --- Tickers ------------------------------------------------------------------------------

namespace {

struct TickerCase
{
    const char *name;
    Game game;
    std::optional<Kalshi::Tickers> tickers;
};
QUENZO_PRINT_CASE_BY_NAME(TickerCase)

class KalshiTickers : public ::testing::TestWithParam<TickerCase>
{
};

Kalshi::Tickers names(const char16_t *series, const char16_t *event, const char16_t *away, const char16_t *home)
{
    return Kalshi::Tickers{QString::fromUtf16(series), QString::fromUtf16(event), QString::fromUtf16(away),
                           QString::fromUtf16(home)};
}

} // namespace

TEST_P(KalshiTickers, FromLeagueEasternDateAndTranslatedAbbreviations)
{
    EXPECT_EQ(Kalshi::tickers(GetParam().game), GetParam().tickers);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KalshiTickers,
    ::testing::Values(
        TickerCase{"JacksonvilleAtWashington", matchup(u"1"_s, u"nfl"_s, u"JAX"_s, u"WSH"_s, utc(2024, 12, 1, 18)),
                   names(u"KXNFLGAME", u"KXNFLGAME-24DEC01JACWAS", u"JAC", u"WAS")},
        TickerCase{"EasternDateBeforeTheUtcDate", matchup(u"1"_s, u"nba"_s, u"BOS"_s, u"NY"_s, utc(2025, 1, 5, 2)),
                   names(u"KXNBAGAME", u"KXNBAGAME-25JAN04BOSNYK", u"BOS", u"NYK")},
        TickerCase{"AliasesBelongToTheirLeague", matchup(u"1"_s, u"nhl"_s, u"WSH"_s, u"UTAH"_s, utc(2025, 3, 10, 0)),
                   names(u"KXNHLGAME", u"KXNHLGAME-25MAR09WSHUTA", u"WSH", u"UTA")},
        TickerCase{"Baseball", matchup(u"1"_s, u"mlb"_s, u"CHW"_s, u"ARI"_s, utc(2025, 7, 4, 23, 10)),
                   names(u"KXMLBGAME", u"KXMLBGAME-25JUL04CWSAZ", u"CWS", u"AZ")},
        TickerCase{"WomensBasketball", matchup(u"1"_s, u"wnba"_s, u"CON"_s, u"POR"_s, utc(2025, 6, 1, 17)),
                   names(u"KXWNBAGAME", u"KXWNBAGAME-25JUN01CONNPDX", u"CONN", u"PDX")},
        TickerCase{"AbbreviationsKeepTheirCase", matchup(u"1"_s, u"nfl"_s, u"kc"_s, u"Buf"_s, utc(2025, 1, 5, 18)),
                   names(u"KXNFLGAME", u"KXNFLGAME-25JAN05kcBuf", u"kc", u"Buf")},
        TickerCase{"CollegeFootballIsNotCovered", matchup(u"1"_s, u"cfb"_s, u"ALA"_s, u"UGA"_s, utc(2025, 1, 5, 18)),
                   std::nullopt},
        TickerCase{"PremierLeagueIsNotCovered", matchup(u"1"_s, u"epl"_s, u"ARS"_s, u"CHE"_s, utc(2025, 1, 5, 18)),
                   std::nullopt},
        TickerCase{"LeagueIdIsCaseSensitive", matchup(u"1"_s, u"NFL"_s, u"KC"_s, u"BUF"_s, utc(2025, 1, 5, 18)),
                   std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Current odds -------------------------------------------------------------------------

TEST_F(KalshiFeedTest, TwoMarketEventGivesNormalisedOddsAndTheSeriesPage)
{
    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), 200, fixture(u"kalshi/markets-kc-buf.json"_s));
    const QHash<QString, Odds> odds = awaitTask(feed.odds({kcAtBuf()}));

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/trade-api/v2/markets?event_ticker=KXNFLGAME-25JAN04KCBUF");
    EXPECT_EQ(server.requests()[0].method, "GET");
    ASSERT_EQ(odds.size(), 1);
    const Odds &game = odds[u"401"_s];
    EXPECT_EQ(game.source, Odds::Source::Kalshi);
    // Midpoints 0.62 and 0.375, rescaled to sum to 1.
    EXPECT_NEAR(game.away, 0.62 / 0.995, 1e-12);
    EXPECT_NEAR(game.home, 0.375 / 0.995, 1e-12);
    EXPECT_NEAR(game.away, 0.6231, 5e-5);
    EXPECT_NEAR(game.home, 0.3769, 5e-5);
    EXPECT_EQ(game.url, QUrl(u"https://kalshi.test/markets/kxnflgame"_s));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KalshiFeedTest, StampsTheSourceItWasBuiltWith)
{
    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), 200, fixture(u"kalshi/markets-kc-buf.json"_s));
    const Kalshi other(Odds::Source::Polymarket, server.base() + u"trade-api/v2"_s, u"https://kalshi.test/"_s, clock);
    EXPECT_EQ(other.source(), Odds::Source::Polymarket);
    const QHash<QString, Odds> odds = awaitTask(other.odds({kcAtBuf()}));
    ASSERT_EQ(odds.size(), 1);
    EXPECT_EQ(odds[u"401"_s].source, Odds::Source::Polymarket);
    // A root without its final "/" and a web root with one still give the same addresses.
    EXPECT_EQ(server.requests()[0].target, "/trade-api/v2/markets?event_ticker=KXNFLGAME-25JAN04KCBUF");
    EXPECT_EQ(odds[u"401"_s].url, QUrl(u"https://kalshi.test/markets/kxnflgame"_s));
}

TEST_F(KalshiFeedTest, ZeroBidFallsBackToTheLastTrade)
{
    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), 200, fixture(u"kalshi/markets-zero-bid.json"_s));
    const QHash<QString, Odds> odds = awaitTask(feed.odds({kcAtBuf()}));
    ASSERT_EQ(odds.size(), 1);
    // Away 0.01 from its last trade, home 0.98 from its midpoint.
    EXPECT_NEAR(odds[u"401"_s].away, 0.01 / 0.99, 1e-12);
    EXPECT_NEAR(odds[u"401"_s].home, 0.98 / 0.99, 1e-12);
}

TEST_F(KalshiFeedTest, FirstMatchingMarketDecidesEvenWithoutAPrice)
{
    // The first "-KC" market has no usable quote; the priced one after it is not consulted.
    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), 200, fixture(u"kalshi/markets-away-unpriced.json"_s));
    EXPECT_TRUE(awaitTask(feed.odds({kcAtBuf()})).isEmpty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KalshiFeedTest, OneSideWithoutAPriceGivesNoOdds)
{
    const QByteArray awayOnly = R"({"markets":[
        {"ticker":"KXNFLGAME-25JAN04KCBUF-KC","yes_bid_dollars":"0.6100","yes_ask_dollars":"0.6300"},
        {"ticker":"KXNFLGAME-25JAN04KCBUF-BUF","yes_bid_dollars":"abc","last_price_dollars":"1.0000"}]})";
    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), 200, awayOnly);
    EXPECT_TRUE(awaitTask(feed.odds({kcAtBuf()})).isEmpty());

    const QByteArray homeMissing =
        R"({"markets":[{"ticker":"KXNFLGAME-25JAN04KCBUF-KC","yes_bid_dollars":"0.6100","yes_ask_dollars":"0.6300"}]})";
    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), 200, homeMissing);
    EXPECT_TRUE(awaitTask(feed.odds({kcAtBuf()})).isEmpty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KalshiFeedTest, SuffixTestIsExactAndCaseSensitive)
{
    // "-XKC" and "-kc" are not the market of "KC"; an empty event is no failure.
    const QByteArray body = R"({"markets":[
        {"ticker":"KXNFLGAME-25JAN04KCBUF-XKC","yes_bid_dollars":"0.6100","yes_ask_dollars":"0.6300"},
        {"ticker":"KXNFLGAME-25JAN04KCBUF-kc","yes_bid_dollars":"0.6100","yes_ask_dollars":"0.6300"},
        {"ticker":"KXNFLGAME-25JAN04KCBUF-BUF","yes_bid_dollars":"0.3600","yes_ask_dollars":"0.3900"}]})";
    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), 200, body);
    EXPECT_TRUE(awaitTask(feed.odds({kcAtBuf()})).isEmpty());

    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), 200, R"({"markets":[]})");
    EXPECT_TRUE(awaitTask(feed.odds({kcAtBuf()})).isEmpty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KalshiFeedTest, ResponseWithoutATickerFailsAndLogsOnce)
{
    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), 200, fixture(u"kalshi/broken-missing-ticker.json"_s));
    EXPECT_TRUE(awaitTask(feed.odds({kcAtBuf()})).isEmpty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, Log::Level::Error);
    EXPECT_TRUE(log.lines()[0].message.startsWith(u"kalshi KXNFLGAME-25JAN04KCBUF: "_s)) << log.lines()[0].message.toStdString();
    EXPECT_TRUE(log.lines()[0].message.contains(u"markets[1].ticker"_s)) << log.lines()[0].message.toStdString();
}

TEST_F(KalshiFeedTest, WrongDollarTypeFailsTheResponse)
{
    // Unreadable texts are absent, but a number where text belongs breaks the record.
    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), 200,
                 R"({"markets":[{"ticker":"KXNFLGAME-25JAN04KCBUF-KC","yes_bid_dollars":0.61}]})");
    EXPECT_TRUE(awaitTask(feed.odds({kcAtBuf()})).isEmpty());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(log.messages()[0].contains(u"markets[0].yes_bid_dollars"_s)) << log.messages()[0].toStdString();
}

TEST_F(KalshiFeedTest, GamesRunConcurrentlyAndAreCollectedAsTheyFinish)
{
    // The first game answers last; the failures log in the order in which they finish.
    FixtureServer::Response slow{200, fixture(u"kalshi/markets-kc-buf.json"_s)};
    slow.delayMs = 400;
    server.route(marketsOf(u"KXNFLGAME-25JAN04KCBUF"_s), slow);
    FixtureServer::Response slowFailure{500, "{}"};
    slowFailure.delayMs = 200;
    server.route(marketsOf(u"KXNBAGAME-25JAN04BOSNYK"_s), slowFailure);
    server.route(marketsOf(u"KXNHLGAME-25JAN04BOSNYR"_s), 503, "{}");
    server.route(marketsOf(u"KXNFLGAME-25JAN05JACWAS"_s), 200,
                 R"({"markets":[{"ticker":"KXNFLGAME-25JAN05JACWAS-JAC","last_price_dollars":"0.3000"},
                                {"ticker":"KXNFLGAME-25JAN05JACWAS-WAS","last_price_dollars":"0.7000"}]})");

    const std::vector<Game> games = {
        kcAtBuf(u"a"_s),
        matchup(u"b"_s, u"nba"_s, u"BOS"_s, u"NY"_s, utc(2025, 1, 5, 2)),
        matchup(u"c"_s, u"cfb"_s, u"ALA"_s, u"UGA"_s, utc(2025, 1, 5, 2)),
        matchup(u"d"_s, u"nhl"_s, u"BOS"_s, u"NYR"_s, utc(2025, 1, 5, 0)),
        matchup(u"e"_s, u"nfl"_s, u"JAX"_s, u"WSH"_s, utc(2025, 1, 5, 18)),
    };
    const QHash<QString, Odds> odds = awaitTask(feed.odds(games));

    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(odds.size(), 2);
    ASSERT_TRUE(odds.contains(u"a"_s));
    EXPECT_NEAR(odds[u"a"_s].away, 0.62 / 0.995, 1e-12);
    ASSERT_TRUE(odds.contains(u"e"_s));
    EXPECT_NEAR(odds[u"e"_s].away, 0.3, 1e-12);
    EXPECT_EQ(odds[u"e"_s].url, QUrl(u"https://kalshi.test/markets/kxnflgame"_s));
    const std::vector<QString> messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].startsWith(u"kalshi KXNHLGAME-25JAN04BOSNYR: bad server response"_s)) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith(u"kalshi KXNBAGAME-25JAN04BOSNYK: bad server response"_s)) << messages[1].toStdString();
}

TEST_F(KalshiFeedTest, UncoveredLeaguesSendNoRequest)
{
    const std::vector<Game> games = {matchup(u"1"_s, u"cfb"_s, u"ALA"_s, u"UGA"_s, utc(2025, 1, 5, 2)),
                                     matchup(u"2"_s, u"epl"_s, u"ARS"_s, u"CHE"_s, utc(2025, 1, 5, 2))};
    EXPECT_TRUE(awaitTask(feed.odds(games)).isEmpty());
    EXPECT_TRUE(awaitTask(feed.history(games[0], at(midnight))).empty());
    EXPECT_TRUE(awaitTask(feed.odds({})).isEmpty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KalshiFeedTest, TickersFromFeedDataArePercentEncoded)
{
    const Game odd = matchup(u"1"_s, u"nfl"_s, u"K/C?a=1&b"_s, u"B #%"_s, utc(2025, 1, 5, 1, 30));
    (void)awaitTask(feed.odds({odd}));
    (void)awaitTask(feed.history(odd, at(midnight)));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].target,
              "/trade-api/v2/markets?event_ticker=KXNFLGAME-25JAN04K%2FC%3Fa%3D1%26bB%20%23%25");
    EXPECT_EQ(server.requests()[0].query.queryItemValue(u"event_ticker"_s, QUrl::FullyDecoded),
              u"KXNFLGAME-25JAN04K/C?a=1&bB #%"_s);
    EXPECT_EQ(server.requests()[1].path,
              u"/trade-api/v2/series/KXNFLGAME/markets/KXNFLGAME-25JAN04K/C?a=1&bB #%-K/C?a=1&b/candlesticks"_s);
    EXPECT_EQ(server.requests()[1].target,
              "/trade-api/v2/series/KXNFLGAME/markets/KXNFLGAME-25JAN04K%2FC%3Fa%3D1%26bB%20%23%25-K%2FC%3Fa%3D1%26b"
              "/candlesticks?start_ts=1736035200&end_ts=1736038800&period_interval=1");
    // Both failed with 404; the lines name the event as built.
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_TRUE(log.messages()[0].startsWith(u"kalshi KXNFLGAME-25JAN04K/C?a=1&bB #%: "_s));
    EXPECT_TRUE(log.messages()[1].startsWith(u"kalshi history KXNFLGAME-25JAN04K/C?a=1&bB #%: "_s));
}

// --- History ------------------------------------------------------------------------------

TEST_F(KalshiFeedTest, HistoryAsksForOneMinuteCandlesOfTheAwayMarketInWholeSeconds)
{
    const QString path = u"/trade-api/v2/series/KXNFLGAME/markets/KXNFLGAME-25JAN04KCBUF-KC/candlesticks"_s;
    server.route(path, 200, fixture(u"kalshi/candles-kc.json"_s));
    clock.set(at(midnight + 3600).addMSecs(999));
    // The fraction is dropped, never rounded up.
    const std::vector<OddsPoint> points = awaitTask(feed.history(kcAtBuf(), at(midnight).addMSecs(900)));

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, path.toUtf8() + "?start_ts=1736035200&end_ts=1736038800&period_interval=1");
    // One hour: 60-second buckets keep one point per minute.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].time, at(midnight + 60));
    EXPECT_DOUBLE_EQ(points[0].away, 0.425);
    EXPECT_EQ(points[1].time, at(midnight + 180));
    EXPECT_DOUBLE_EQ(points[1].away, 0.55);
    EXPECT_EQ(points[2].time, at(midnight + 240));
    EXPECT_DOUBLE_EQ(points[2].away, 0.59);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KalshiFeedTest, HistoryMeasuresItsWindowWhenTheAnswerIsIn)
{
    // Exactly six hours when asked, a minute more when answered: 300-second buckets.
    clock.set(at(midnight + 21600));
    server.route(u"/trade-api/v2/series/KXNFLGAME/markets/KXNFLGAME-25JAN04KCBUF-KC/candlesticks"_s,
                 [this](const FixtureServer::Request &) {
                     clock.advance(60);
                     return FixtureServer::Response{200, fixture(u"kalshi/candles-kc.json"_s)};
                 });
    const std::vector<OddsPoint> points = awaitTask(feed.history(kcAtBuf(), at(midnight)));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].query.queryItemValue(u"end_ts"_s), u"1736056800"_s);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].time, at(midnight + 240));
    EXPECT_DOUBLE_EQ(points[0].away, 0.59);
}

TEST_F(KalshiFeedTest, HistoryFailureLogsOnceAndGivesNothing)
{
    server.route(u"/trade-api/v2/series/KXNFLGAME/markets/KXNFLGAME-25JAN04KCBUF-KC/candlesticks"_s, 200,
                 R"({"candlesticks":[{"end_period_ts":1736035260.5}]})");
    EXPECT_TRUE(awaitTask(feed.history(kcAtBuf(), at(midnight))).empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, Log::Level::Error);
    EXPECT_TRUE(log.lines()[0].message.startsWith(u"kalshi history KXNFLGAME-25JAN04KCBUF: "_s));
    EXPECT_TRUE(log.lines()[0].message.contains(u"candlesticks[0].end_period_ts"_s)) << log.lines()[0].message.toStdString();
}

TEST_F(KalshiFeedTest, HistoryWithoutUsableCandlesIsEmptyWithoutALogLine)
{
    server.route(u"/trade-api/v2/series/KXNFLGAME/markets/KXNFLGAME-25JAN04KCBUF-KC/candlesticks"_s, 200,
                 R"({"candlesticks":[{"end_period_ts":1736035260,"price":{"close_dollars":"1.0000"}},
                                     {"end_period_ts":1736035320,"yes_bid":null,"price":{}}]})");
    EXPECT_TRUE(awaitTask(feed.history(kcAtBuf(), at(midnight))).empty());
    EXPECT_TRUE(log.lines().empty());
}

// --- Candles to points --------------------------------------------------------------------

namespace {

KalshiParser::Candle candle(qint64 end, std::optional<double> bid, std::optional<double> ask, std::optional<double> last)
{
    return KalshiParser::Candle{end, bid, ask, last};
}

} // namespace

TEST(KalshiPoints, ImpliedPricesThinnedIntoBuckets)
{
    const std::vector<KalshiParser::Candle> candles = {
        candle(midnight + 10, 0.40, 0.45, std::nullopt), // 0.425
        candle(midnight + 20, std::nullopt, std::nullopt, 1.0), // skipped
        candle(midnight + 50, 0.375, 0.4375, std::nullopt), // same minute, later: wins
        candle(midnight + 70, std::nullopt, std::nullopt, 0.30),
        candle(midnight + 400, 0.0, 0.02, 0.01),
    };
    const std::vector<OddsPoint> minute = Kalshi::points(candles, 60);
    EXPECT_EQ(minute, (std::vector<OddsPoint>{{at(midnight + 50), 0.40625}, {at(midnight + 70), 0.30}, {at(midnight + 400), 0.01}}));
    const std::vector<OddsPoint> fiveMinutes = Kalshi::points(candles, 300);
    EXPECT_EQ(fiveMinutes, (std::vector<OddsPoint>{{at(midnight + 70), 0.30}, {at(midnight + 400), 0.01}}));
    EXPECT_TRUE(Kalshi::points({candle(midnight, std::nullopt, std::nullopt, std::nullopt)}, 60).empty());
}

TEST(KalshiPoints, CandlesOutOfOrderComeOutAscending)
{
    const std::vector<OddsPoint> points = Kalshi::points(
        {candle(midnight + 120, std::nullopt, std::nullopt, 0.6), candle(midnight + 60, std::nullopt, std::nullopt, 0.5)}, 60);
    EXPECT_EQ(points, (std::vector<OddsPoint>{{at(midnight + 60), 0.5}, {at(midnight + 120), 0.6}}));
}

TEST(KalshiPoints, CandlesWhoseEndMakesNoDateAreDropped)
{
    std::vector<KalshiParser::Candle> candles = {candle(midnight + 60, 0.375, 0.4375, std::nullopt)};
    for (const qint64 end : Sample::secondsOutsideTheCalendar)
        candles.push_back(candle(end, std::nullopt, std::nullopt, 0.7));
    // None of them may land in the epoch's bucket or take the place of the real point.
    for (const double every : {60.0, 300.0})
        EXPECT_EQ(Kalshi::points(candles, every), (std::vector<OddsPoint>{{at(midnight + 60), 0.40625}})) << every;
}

// --- Settings -----------------------------------------------------------------------------

TEST(KalshiSettings, EnvironmentOverridesThePublicHosts)
{
    qunsetenv("QUENZO_KALSHI_API_ROOT");
    qunsetenv("QUENZO_KALSHI_WEB_ROOT");
    EXPECT_EQ(Kalshi::defaultApiRoot(), u"https://api.elections.kalshi.com/trade-api/v2/"_s);
    EXPECT_EQ(Kalshi::defaultWebRoot(), u"https://kalshi.com"_s);
    qputenv("QUENZO_KALSHI_API_ROOT", "http://mirror.test/trade-api/v2/");
    qputenv("QUENZO_KALSHI_WEB_ROOT", "");
    EXPECT_EQ(Kalshi().apiRoot(), u"http://mirror.test/trade-api/v2/"_s);
    EXPECT_EQ(Kalshi().webRoot(), u"https://kalshi.com"_s);
    EXPECT_EQ(Kalshi().source(), Odds::Source::Kalshi);
    qunsetenv("QUENZO_KALSHI_API_ROOT");
    qunsetenv("QUENZO_KALSHI_WEB_ROOT");
}
