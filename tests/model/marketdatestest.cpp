/*
 * Checks the three date formatters used to name markets: a compact English year-month-day form
 * read in New York time, an ISO date in New York time and an ISO date in UTC. The table runs each
 * instant through all three, with cases around the 2025 spring clock change, and a second test
 * shows that the user's default locale and the zone an instant is expressed in do not change the
 * output.
 */
#include "model/marketdates.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One instant with its expected text in the Kalshi-style form (two-digit year, English month,
// day), as a New York date and as a UTC date.
struct DateCase
{
    const char *name;
    QDateTime instant;
    const char *kalshi;
    const char *eastern;
    const char *utc;
};
QUENZO_PRINT_CASE_BY_NAME(DateCase)

QDateTime utc(int year, int month, int day, int hour, int minute)
{
    // All table instants are built in UTC, so the expected New York dates follow from a fixed
    // offset of 5 hours before the change and 4 hours after it.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

class MarketDatesFormat : public ::testing::TestWithParam<DateCase>
{
};

} // namespace

// All three formatters see the same instant, so a row shows where the New York date and the UTC
// date part ways.
TEST_P(MarketDatesFormat, InNewYorkAndUtc)
{
    const DateCase &c = GetParam();
    EXPECT_EQ(MarketDates::kalshiFormatter().string(c.instant), QLatin1StringView(c.kalshi));
    EXPECT_EQ(MarketDates::easternFormatter().string(c.instant), QLatin1StringView(c.eastern));
    EXPECT_EQ(MarketDates::utcFormatter().string(c.instant), QLatin1StringView(c.utc));
}

// Worked offsets: 01:30 UTC on Jan 5 is 20:30 on Jan 4 in New York. 03:30 UTC on Mar 9 is before
// the change, so it is 22:30 on the 8th. 03:30 UTC on Mar 10 is after it, so it is 23:30 on the
// 9th. 06:30 UTC on Mar 9 is 01:30 EST, already the 9th.
INSTANTIATE_TEST_SUITE_P(
    Table, MarketDatesFormat,
    ::testing::Values(DateCase{"EveningGameIsTheDayBeforeInNewYork", utc(2025, 1, 5, 1, 30), "25Jan04", "2025-01-04", "2025-01-05"},
                      // The spring change in New York is at 07:00 UTC on 2025-03-09.
                      DateCase{"JustBeforeTheSpringChange", utc(2025, 3, 9, 6, 30), "25Mar09", "2025-03-09", "2025-03-09"},
                      DateCase{"FiveHoursBehindBeforeTheChange", utc(2025, 3, 9, 3, 30), "25Mar08", "2025-03-08", "2025-03-09"},
                      DateCase{"FourHoursBehindAfterTheChange", utc(2025, 3, 10, 3, 30), "25Mar09", "2025-03-09", "2025-03-10"},
                      DateCase{"TwoDigitYearKeepsItsZero", utc(2005, 12, 1, 12, 0), "05Dec01", "2005-12-01", "2005-12-01"}),
    [](const auto &info) { return std::string(info.param.name); });

// The default locale is restored before the EXPECT, so a failure cannot leave German as the
// default for later tests.
TEST(MarketDates, IgnoreTheUsersLocaleAndZone)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(u"de_DE"_s));
    const QString kalshi = MarketDates::kalshiFormatter().string(utc(2025, 10, 12, 16, 0));
    QLocale::setDefault(saved);
    EXPECT_EQ(kalshi, u"25Oct12"_s); // German would say "Okt."

    // An instant given in another zone is the same instant.
    const QDateTime tokyo = utc(2025, 1, 5, 1, 30).toTimeZone(QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(MarketDates::easternFormatter().string(tokyo), u"2025-01-04"_s);
}
