/*
 * Checks two price rules: how an implied probability is picked from an optional bid, ask and last
 * trade, and how a price text is read as a decimal only when the whole text is a plain signed
 * decimal. The decimal reader is run both on UTF-16 text and on the same text as UTF-8 bytes, and
 * the two results must match bit for bit.
 */
#include "model/marketprice.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// Quiet NaN stands for a price that exists but is not a number, which must be handled like an
// unusable value.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// One implied-price row. Each input may be absent, and an absent expected value means no price.
struct PriceCase
{
    const char *name;
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<double> last;
    std::optional<double> implied;
};
QUENZO_PRINT_CASE_BY_NAME(PriceCase)

class MarketPriceRule : public ::testing::TestWithParam<PriceCase>
{
};

} // namespace

// The rows imply the order of the rule. A book whose bid is above 0, whose ask is below 1, whose
// bid is at most the ask and whose spread is at most 0.10 gives the midpoint. Otherwise the last
// trade is used if it lies strictly between 0 and 1. Otherwise there is no price. NaN in the bid
// or the ask fails the book check, and a NaN last gives nothing.
TEST_P(MarketPriceRule, Implied)
{
    const PriceCase &c = GetParam();
    const std::optional<double> implied = MarketPrice::implied(c.bid, c.ask, c.last);
    // Presence is asserted first so both optionals are dereferenced only when they hold values.
    // EXPECT_DOUBLE_EQ then allows a few ULPs of rounding in the midpoint.
    ASSERT_EQ(implied.has_value(), c.implied.has_value());
    if (implied) {
        EXPECT_DOUBLE_EQ(*implied, *c.implied);
    }
}

// The spread test runs in doubles. 0.55 - 0.45 comes out just above 0.1, so that book is too wide
// and 0.52 is used. 0.50 - 0.40 comes out just below 0.1, so that book gives the midpoint 0.45 and
// the last trade is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, MarketPriceRule,
    ::testing::Values(PriceCase{"TightBookGivesMidpoint", 0.40, 0.50, std::nullopt, 0.45},
                      PriceCase{"WideSpreadFallsBackToLast", 0.40, 0.51, 0.70, 0.70},
                      PriceCase{"NominalTenthOverInDoubles", 0.45, 0.55, 0.52, 0.52},
                      PriceCase{"NominalTenthWithinInDoubles", 0.40, 0.50, 0.99, 0.45},
                      PriceCase{"ZeroBidFallsBackToLast", 0.0, 0.10, 0.30, 0.30},
                      PriceCase{"AskOfOneFallsBackToLast", 0.95, 1.0, 0.97, 0.97},
                      PriceCase{"CrossedBookWithoutLast", 0.55, 0.50, std::nullopt, std::nullopt},
                      PriceCase{"NoBidUsesLast", std::nullopt, 0.50, 0.60, 0.60},
                      PriceCase{"LastOfOneIsNoPrice", std::nullopt, std::nullopt, 1.0, std::nullopt},
                      PriceCase{"LastOfZeroIsNoPrice", std::nullopt, std::nullopt, 0.0, std::nullopt},
                      PriceCase{"NothingAtAll", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                      PriceCase{"EqualBidAndAsk", 0.50, 0.50, std::nullopt, 0.50},
                      PriceCase{"NanBidFallsThrough", notANumber, 0.50, 0.42, 0.42},
                      PriceCase{"NanAskFallsThrough", 0.40, notANumber, 0.42, 0.42},
                      PriceCase{"NanLastIsNoPrice", std::nullopt, std::nullopt, notANumber, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// One decimal row: the text and the value expected from it, or none when the text must be
// rejected.
struct DecimalCase
{
    const char *name;
    const char16_t *text;
    std::optional<double> value;
};
QUENZO_PRINT_CASE_BY_NAME(DecimalCase)

class MarketPriceDecimal : public ::testing::TestWithParam<DecimalCase>
{
};

} // namespace

// Accepted texts are an optional + or - sign, ASCII digits and at most one point, with at least
// one digit in total. Spaces, a comma, an exponent, words such as nan or inf, and digits from
// other scripts are all rejected.
TEST_P(MarketPriceDecimal, ReadsOnlyCompleteDecimalTexts)
{
    const DecimalCase &c = GetParam();
    const std::optional<double> value = MarketPrice::decimal(QStringView(c.text));
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
        EXPECT_DOUBLE_EQ(*value, *c.value);
    }
}

// EXPECT_EQ rather than EXPECT_DOUBLE_EQ, so the byte overload must produce exactly the same
// double as the text overload. Non-ASCII digits become multi-byte sequences in UTF-8 and must
// still be rejected.
TEST_P(MarketPriceDecimal, ReadsTheSameFromUtf8Bytes)
{
    const DecimalCase &c = GetParam();
    const QByteArray bytes = QString::fromUtf16(c.text).toUtf8();
    const std::optional<double> value = MarketPrice::decimal(QByteArrayView(bytes));
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
        EXPECT_EQ(*value, *MarketPrice::decimal(QStringView(c.text)));
    }
}

// The very long fraction checks that digits beyond double precision are rounded away, giving
// exactly 0.5, rather than making the text fail.
INSTANTIATE_TEST_SUITE_P(
    Table, MarketPriceDecimal,
    ::testing::Values(DecimalCase{"FourPlaces", u"0.5600", 0.56}, DecimalCase{"WholeNumber", u"1", 1.0},
                      DecimalCase{"NoLeadingDigit", u".25", 0.25}, DecimalCase{"NoFractionDigits", u"1.", 1.0},
                      DecimalCase{"Signed", u"-0.0100", -0.01}, DecimalCase{"PlusSign", u"+0.5", 0.5},
                      DecimalCase{"Empty", u"", std::nullopt}, DecimalCase{"PointAlone", u".", std::nullopt},
                      DecimalCase{"SignAlone", u"-", std::nullopt}, DecimalCase{"Letters", u"abc", std::nullopt},
                      DecimalCase{"TrailingCharacters", u"0.56x", std::nullopt},
                      DecimalCase{"LeadingSpace", u" 0.56", std::nullopt},
                      DecimalCase{"TrailingSpace", u"0.56 ", std::nullopt},
                      DecimalCase{"TwoPoints", u"0.5.6", std::nullopt},
                      DecimalCase{"DecimalComma", u"0,56", std::nullopt},
                      DecimalCase{"Exponent", u"5e-1", std::nullopt}, DecimalCase{"NotANumber", u"nan", std::nullopt},
                      DecimalCase{"Infinity", u"inf", std::nullopt},
                      DecimalCase{"OtherScriptDigits", u"\u0660.\u0665", std::nullopt},
                      DecimalCase{"LongerThanAnyQuote", u"0.5000000000000000000000000000000000000000000000000000000000000000000000001", 0.5}),
    [](const auto &info) { return std::string(info.param.name); });
