#include "feeds/kalshiparser.h"

#include "support/decoding.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Markets = std::vector<KalshiParser::Market>;
using Candles = std::vector<KalshiParser::Candle>;

} // namespace

TEST(KalshiParser, MarketsInResponseOrderWithTheirDollarPrices)
{
    const Result<Markets> markets = Json::decode(fixture(u"kalshi/markets-kc-buf.json"_s), KalshiParser::markets);
    ASSERT_TRUE(markets.ok()) << markets.error().description().toStdString();
    EXPECT_EQ(*markets, (Markets{{u"KXNFLGAME-25JAN04KCBUF-KC"_s, 0.61, 0.63, 0.60},
                                 {u"KXNFLGAME-25JAN04KCBUF-BUF"_s, 0.36, 0.39, 0.40}}));
}

TEST(KalshiParser, UnreadableOrMissingDollarTextsAreAbsent)
{
    const Result<Markets> markets = Json::decode(R"({"markets":[
        {"ticker":"A","yes_bid_dollars":"","yes_ask_dollars":"0.5x","last_price_dollars":null},
        {"ticker":"B","yes_bid_dollars":"abc","yes_ask_dollars":" 0.5"}]})",
                                                 KalshiParser::markets);
    ASSERT_TRUE(markets.ok()) << markets.error().description().toStdString();
    EXPECT_EQ(*markets, (Markets{{u"A"_s, std::nullopt, std::nullopt, std::nullopt},
                                 {u"B"_s, std::nullopt, std::nullopt, std::nullopt}}));
}

TEST(KalshiParser, CandlesWithTheirClosingQuotes)
{
    const Result<Candles> candles = Json::decode(fixture(u"kalshi/candles-kc.json"_s), KalshiParser::candles);
    ASSERT_TRUE(candles.ok()) << candles.error().description().toStdString();
    EXPECT_EQ(*candles, (Candles{{1736035260, 0.40, 0.45, std::nullopt},
                                 {1736035320, 0.0, 1.0, 1.0},
                                 {1736035380, 0.50, 0.70, 0.55},
                                 {1736035440, 0.58, 0.60, std::nullopt}}));
}

namespace {

struct BrokenCase
{
    const char *name;
    const char *body;
    /** The key path the failure names; empty for a body that is not JSON. */
    const char16_t *keyPath;
    bool candles = false;
};
QUENZO_PRINT_CASE_BY_NAME(BrokenCase)

class KalshiParserBroken : public ::testing::TestWithParam<BrokenCase>
{
};

} // namespace

TEST_P(KalshiParserBroken, FailsTheWholeResponseNamingTheKey)
{
    const BrokenCase &c = GetParam();
    const QByteArray body(c.body);
    const QString keyPath = QString::fromUtf16(c.keyPath);
    if (c.candles) {
        EXPECT_TRUE(failsDecodingAt(Json::decode(body, KalshiParser::candles), keyPath));
    } else {
        EXPECT_TRUE(failsDecodingAt(Json::decode(body, KalshiParser::markets), keyPath));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KalshiParserBroken,
    ::testing::Values(BrokenCase{"NotJson", "<html>", u""}, BrokenCase{"NoMarkets", R"({"cursor":""})", u"markets"},
                      BrokenCase{"MarketsNotAnArray", R"({"markets":{}})", u"markets"},
                      BrokenCase{"TickerMissing", R"({"markets":[{"ticker":"A"},{}]})", u"markets[1].ticker"},
                      BrokenCase{"TickerNotText", R"({"markets":[{"ticker":7}]})", u"markets[0].ticker"},
                      BrokenCase{"BidAsNumber", R"({"markets":[{"ticker":"A","yes_bid_dollars":0.5}]})",
                                 u"markets[0].yes_bid_dollars"},
                      BrokenCase{"NoCandlesticks", R"({"ticker":"A"})", u"candlesticks", true},
                      BrokenCase{"EndMissing", R"({"candlesticks":[{"price":{}}]})", u"candlesticks[0].end_period_ts", true},
                      BrokenCase{"EndWithAFraction", R"({"candlesticks":[{"end_period_ts":1.5}]})",
                                 u"candlesticks[0].end_period_ts", true},
                      BrokenCase{"QuoteNotAnObject", R"({"candlesticks":[{"end_period_ts":1,"yes_bid":"0.4"}]})",
                                 u"candlesticks[0].yes_bid", true},
                      BrokenCase{"CloseAsNumber", R"({"candlesticks":[{"end_period_ts":1,"price":{"close_dollars":0.4}}]})",
                                 u"candlesticks[0].price.close_dollars", true}),
    [](const auto &info) { return std::string(info.param.name); });
