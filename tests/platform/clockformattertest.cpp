/*
 * Checks that ClockFormatter turns a skeleton such as "jmm" or "EEEjmm" into a locale's own time
 * pattern and formats a date-time with it.
 */
#include "platform/clockformatter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime s_evening(QDate(2026, 12, 13), QTime(19, 30), QTimeZone::utc()); // a Sunday, TZ=UTC

} // namespace

TEST(ClockFormatter, TwelveHourLocaleUsesNarrowSpaceAndDayPeriod)
{
    const ClockFormatter time(u"jmm"_s, QLocale(u"en_US"_s));
    // "j" takes the locale's hour style. For en_US it gives a 12-hour pattern whose day period
    // follows a narrow no-break space, U+202F.
    EXPECT_EQ(time.pattern(), u"h:mm\u202Fa"_s);
    EXPECT_EQ(time.format(s_evening), u"7:30\u202FPM"_s);

    const ClockFormatter dayTime(u"EEEjmm"_s, QLocale(u"en_US"_s));
    EXPECT_EQ(dayTime.format(s_evening), u"Sun 7:30\u202FPM"_s);
}

TEST(ClockFormatter, TwentyFourHourLocale)
{
    const ClockFormatter time(u"jmm"_s, QLocale(u"de_DE"_s));
    // For de_DE the same skeleton gives a 24-hour, two-digit hour.
    EXPECT_EQ(time.pattern(), u"HH:mm"_s);
    EXPECT_EQ(time.format(s_evening), u"19:30"_s);

    const ClockFormatter dayTime(u"EEEjmm"_s, QLocale(u"de_DE"_s));
    // The weekday comes first, with the locale's own separator.
    EXPECT_EQ(dayTime.pattern(), u"EEE, HH:mm"_s);
    EXPECT_EQ(dayTime.format(s_evening), u"So., 19:30"_s);
}

TEST(ClockFormatter, InvalidTimeFormatsAsEmpty)
{
    const ClockFormatter time(u"jmm"_s, QLocale(u"en_US"_s));
    // An invalid QDateTime gives an empty string.
    EXPECT_EQ(time.format(QDateTime()), QString());
}
