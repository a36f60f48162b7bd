/*
 * Checks the decoders that turn markets and price-history JSON into plain structs when passed to
 * Json::decode. A market keeps its outcome prices and token ids as lists encoded inside strings,
 * which are unpacked field by field: an inner list that cannot be used nulls only its own field,
 * while a wrong outer type fails the whole response and reports the key path where reading
 * stopped. The table of broken bodies checks that path through failsDecodingAt.
 */
#include "feeds/polymarketparser.h"

#include "support/decoding.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Markets = std::vector<PolymarketParser::Market>;
using History = std::vector<PolymarketParser::HistoryPoint>;

// Builds an expected Market in field order: slug, first outcome price, first token, then bid, ask
// and last trade, which default to absent.
PolymarketParser::Market market(std::optional<QString> slug, std::optional<double> outcomePrice,
                                std::optional<QString> token, std::optional<double> bid = std::nullopt,
                                std::optional<double> ask = std::nullopt, std::optional<double> last = std::nullopt)
{
    return PolymarketParser::Market{std::move(slug), outcomePrice, std::move(token), bid, ask, last};
}

} // namespace

TEST(PolymarketParser, MarketsWithTheirFirstOutcomeReadFromTheInnerLists)
{
    // The Result holds either the vector or an error whose description is printed if the assertion
    // fails.
    const Result<Markets> markets = Json::decode(fixture(u"polymarket/markets-kc-buf.json"_s), PolymarketParser::markets);
    ASSERT_TRUE(markets.ok()) << markets.error().description().toStdString();
    // Markets stay in response order; the fourth has no slug yet still decodes, and the third has
    // no token.
    EXPECT_EQ(*markets, (Markets{market(u"nfl-kc-buf-2025-01-05"_s, 0.615, u"111"_s, 0.6, 0.64, 0.61),
                                 market(u"nfl-la-was-2024-12-01"_s, 0.41, u"333"_s, 0.3, 0.6, 0.43),
                                 market(u"nfl-den-lv-2025-01-05"_s, 0.5, std::nullopt),
                                 market(std::nullopt, 0.5, std::nullopt)}));
}

TEST(PolymarketParser, UnusableInnerListsOnlyLoseTheirField)
{
    const Result<Markets> markets = Json::decode(fixture(u"polymarket/markets-tokens.json"_s), PolymarketParser::markets);
    ASSERT_TRUE(markets.ok()) << markets.error().description().toStdString();
    // The first entry keeps only its last trade, the second nothing, and token 111 sits on a
    // market with an unrelated slug, which the feed's history test relies on.
    EXPECT_EQ(*markets, (Markets{market(u"nfl-kc-buf-2025-01-04"_s, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, 0.5),
                                 market(u"nfl-kc-buf-2025-01-04"_s, std::nullopt, std::nullopt),
                                 market(u"an-unrelated-market"_s, std::nullopt, u"111"_s),
                                 market(u"nfl-kc-buf-2025-01-05"_s, std::nullopt, u"333"_s)}));

    // A list of strings whose later items are not strings is no list of strings.
    const Result<Markets> mixed = Json::decode(R"([{"clobTokenIds":"[\"111\", 222]","outcomePrices":"[\"0.4\", null]"}])",
                                               PolymarketParser::markets);
    ASSERT_TRUE(mixed.ok()) << mixed.error().description().toStdString();
    // A good first item does not save the list: both fields become null, not just the bad items.
    EXPECT_EQ(*mixed, (Markets{market(std::nullopt, std::nullopt, std::nullopt)}));
}

TEST(PolymarketParser, HistoryInResponseOrder)
{
    const Result<History> history = Json::decode(fixture(u"polymarket/history-kc.json"_s), PolymarketParser::history);
    ASSERT_TRUE(history.ok()) << history.error().description().toStdString();
    // The seven samples include the 0.0 price at the start, because price filtering is done by the
    // feed, not by the parser.
    ASSERT_EQ(history->size(), 7u);
    EXPECT_EQ(history->front(), (PolymarketParser::HistoryPoint{1736035200, 0.0}));
    EXPECT_EQ(history->back(), (PolymarketParser::HistoryPoint{1736035500, 0.55}));
}

namespace {

// One row: a body expected to fail, the key path it must report, and whether it is read as history
// instead of markets.
struct BrokenCase
{
    const char *name;
    const char *body;
    const char16_t *keyPath;
    bool history = false;
};
QUENZO_PRINT_CASE_BY_NAME(BrokenCase)

class PolymarketParserBroken : public ::testing::TestWithParam<BrokenCase>
{
};

} // namespace

TEST_P(PolymarketParserBroken, FailsTheWholeResponseNamingTheKey)
{
    const BrokenCase &c = GetParam();
    const QByteArray body(c.body);
    const QString keyPath = QString::fromUtf16(c.keyPath);
    if (c.history) {
        EXPECT_TRUE(failsDecodingAt(Json::decode(body, PolymarketParser::history), keyPath));
    } else {
        EXPECT_TRUE(failsDecodingAt(Json::decode(body, PolymarketParser::markets), keyPath));
    }
}

// An empty path means the root itself is wrong; list items appear as [i] and keys are joined with
// dots. A token list given as a real JSON list fails the response, unlike an inner string that
// does not parse, and a fractional time fails because seconds must be whole.
INSTANTIATE_TEST_SUITE_P(
    Table, PolymarketParserBroken,
    ::testing::Values(BrokenCase{"MarketsInAnObject", R"({"markets":[]})", u""},
                      BrokenCase{"MarketNotAnObject", R"([{"slug":"a"},"b"])", u"[1]"},
                      BrokenCase{"SlugNotText", R"([{"slug":5}])", u"[0].slug"},
                      BrokenCase{"BidAsText", R"([{"bestAsk":"0.6"}])", u"[0].bestAsk"},
                      BrokenCase{"LastTradeAsText", R"([{"lastTradePrice":"0.6"}])", u"[0].lastTradePrice"},
                      BrokenCase{"TokensAsAList", R"([{"clobTokenIds":["1","2"]}])", u"[0].clobTokenIds"},
                      BrokenCase{"NoHistory", R"({"data":[]})", u"history", true},
                      BrokenCase{"TimeWithAFraction", R"({"history":[{"t":1.5,"p":0.5}]})", u"history[0].t", true},
                      BrokenCase{"PriceMissing", R"({"history":[{"t":1,"p":0.5},{"t":2}]})", u"history[1].p", true}),
    [](const auto &info) { return std::string(info.param.name); });
