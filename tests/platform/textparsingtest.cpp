#include "platform/textparsing.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using TextParsing::Fraction;

namespace {

struct IntegerCase
{
    const char *name;
    const char16_t *text;
    std::optional<qint64> value;
};
QUENZO_PRINT_CASE_BY_NAME(IntegerCase)

class DecimalInteger : public testing::TestWithParam<IntegerCase>
{
};

struct DateCase
{
    const char *name;
    const char16_t *text;
    Fraction fraction;
    std::optional<qint64> msecsSinceEpoch;
};
QUENZO_PRINT_CASE_BY_NAME(DateCase)

class InternetDateTime : public testing::TestWithParam<DateCase>
{
};

constexpr qint64 s_kickoff = 1736100000000; // 2025-01-05T18:00:00Z

} // namespace

TEST_P(DecimalInteger, ReadsOnlyWholeDecimalTexts)
{
    EXPECT_EQ(TextParsing::decimalInteger(QStringView(GetParam().text)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalInteger,
    testing::Values(
        IntegerCase{"Plain", u"21", 21},
        IntegerCase{"Signs", u"-3", -3},
        IntegerCase{"PlusSign", u"+7", 7},
        IntegerCase{"Maximum", u"9223372036854775807", std::numeric_limits<qint64>::max()},
        IntegerCase{"Minimum", u"-9223372036854775808", std::numeric_limits<qint64>::min()},
        IntegerCase{"PastMaximum", u"9223372036854775808", std::nullopt},
        IntegerCase{"PastMinimum", u"-9223372036854775809", std::nullopt},
        IntegerCase{"Empty", u"", std::nullopt},
        IntegerCase{"SignAlone", u"-", std::nullopt},
        IntegerCase{"TrailingBlank", u"21 ", std::nullopt},
        IntegerCase{"Fraction", u"2.5", std::nullopt},
        IntegerCase{"ArabicIndicDigits", u"\u0662\u0661", std::nullopt}),
    [](const testing::TestParamInfo<IntegerCase> &info) { return std::string(info.param.name); });

TEST_P(InternetDateTime, ReadsTheInstant)
{
    const DateCase &c = GetParam();
    const std::optional<QDateTime> time = TextParsing::internetDateTime(QStringView(c.text), c.fraction);
    ASSERT_EQ(time.has_value(), c.msecsSinceEpoch.has_value());
    if (time) {
        EXPECT_EQ(time->toMSecsSinceEpoch(), *c.msecsSinceEpoch);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InternetDateTime,
    testing::Values(
        DateCase{"Utc", u"2025-01-05T18:00:00Z", Fraction::Rejected, s_kickoff},
        DateCase{"Offset", u"2025-01-05T13:00:00-05:00", Fraction::Rejected, s_kickoff},
        DateCase{"FractionRejected", u"2025-01-05T18:00:00.000Z", Fraction::Rejected, std::nullopt},
        DateCase{"FractionAllowed", u"2025-01-05T18:00:00.25Z", Fraction::Allowed, s_kickoff + 250},
        DateCase{"LongFractionKeepsMilliseconds", u"2025-01-05T18:00:00.123456+00:00", Fraction::Allowed,
                 s_kickoff + 123},
        DateCase{"EmptyFraction", u"2025-01-05T18:00:00.Z", Fraction::Allowed, std::nullopt},
        DateCase{"MinutesOnly", u"2025-01-05T18:00Z", Fraction::Rejected, std::nullopt},
        DateCase{"NoZone", u"2025-01-05T18:00:00", Fraction::Allowed, std::nullopt},
        DateCase{"OffsetOutOfRange", u"2025-01-05T18:00:00+24:00", Fraction::Rejected, std::nullopt},
        DateCase{"InvalidDay", u"2025-02-30T18:00:00Z", Fraction::Rejected, std::nullopt},
        DateCase{"NotADate", u"TBD", Fraction::Allowed, std::nullopt}),
    [](const testing::TestParamInfo<DateCase> &info) { return std::string(info.param.name); });
