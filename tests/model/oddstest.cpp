/*
 * Checks the odds helpers: normalising two prices so they sum to one, building a time point from
 * epoch seconds, thinning a series to one point per bucket, blending several series into a mean,
 * choosing history bucket sizes for a time window, and deciding whether a game's window has begun.
 * Times come from a helper fixed to 2025-01-05 UTC, so bucket boundaries can be reasoned about by
 * the clock.
 */
#include "model/odds.h"

#include "support/samplegames.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every point falls on 2025-01-05 in UTC, so only the time of day varies between points.
QDateTime at(int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(2025, 1, 5), QTime(hour, minute, second, msec), QTimeZone::utc());
}

OddsPoint point(const QDateTime &time, double away)
{
    return OddsPoint{time, away};
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

// 0.62 + 0.40 = 1.02, so each price is divided by 1.02: away 0.6078431…, home 0.3921568…, and the
// two sum to 1.
TEST(OddsNormalised, RescalesTwoIndependentPricesToSumToOne)
{
    const QUrl page(u"https://kalshi.com/markets/x"_s);
    const Odds odds = Odds::normalised(Odds::Source::Kalshi, 0.62, 0.40, page);
    EXPECT_EQ(odds.source, Odds::Source::Kalshi);
    EXPECT_NEAR(odds.away, 0.62 / 1.02, 1e-15);
    EXPECT_NEAR(odds.home, 0.40 / 1.02, 1e-15);
    EXPECT_NEAR(odds.away, 0.6078431, 1e-7);
    EXPECT_NEAR(odds.away + odds.home, 1.0, 1e-15);
    EXPECT_EQ(odds.url, page);
}

// Prices that already sum to 1 come back unchanged within rounding, and an absent page URL stays
// absent.
TEST(OddsNormalised, ComplementaryPricesStayAsTheyAre)
{
    const Odds odds = Odds::normalised(Odds::Source::Polymarket, 0.37, 1 - 0.37, std::nullopt);
    EXPECT_NEAR(odds.away, 0.37, 1e-15);
    EXPECT_NEAR(odds.home, 0.63, 1e-15);
    EXPECT_EQ(odds.url, std::nullopt);
}

// When the sum is not positive (0, -0.1) or is NaN, the result is exactly 0.5 each, with no
// division performed.
TEST(OddsNormalised, NoPositiveSumGivesEvenOdds)
{
    for (const auto &[away, home] : {std::pair{0.0, 0.0}, {-0.2, 0.1}, {notANumber, 0.5}, {0.5, notANumber}}) {
        const Odds odds = Odds::normalised(Odds::Source::Kalshi, away, home, std::nullopt);
        EXPECT_EQ(odds.away, 0.5) << away << " " << home;
        EXPECT_EQ(odds.home, 0.5) << away << " " << home;
    }
}

// Seconds outside the calendar give no point. 9'223'372'036'854'775 is the largest whole-second
// count whose value in milliseconds, 9'223'372'036'854'775'000, still fits in a qint64, and it
// must still give a point.
TEST(OddsPointAt, SecondsThatMakeNoDateGiveNoPoint)
{
    for (const qint64 seconds : Sample::secondsOutsideTheCalendar)
        EXPECT_EQ(OddsPoint::atEpochSeconds(seconds, 0.5), std::nullopt) << seconds;
    // The epoch itself and the last second a date-time holds are ordinary times.
    EXPECT_EQ(OddsPoint::atEpochSeconds(0, 0.25), (OddsPoint{Sample::at(0), 0.25}));
    const std::optional<OddsPoint> last = OddsPoint::atEpochSeconds(9'223'372'036'854'775, 0.5);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->time.toSecsSinceEpoch(), 9'223'372'036'854'775);
}

// Points are grouped by whole minutes. 12:00:10 and 12:00:50 share a bucket and the later time, b,
// is kept, while c alone fills 12:01. The output is in time order whatever the input order.
TEST(OddsThinned, KeepsTheLatestPointOfEachMinuteWhateverTheInputOrder)
{
    const OddsPoint a = point(at(12, 0, 10), 0.40);
    const OddsPoint b = point(at(12, 0, 50), 0.45);
    const OddsPoint c = point(at(12, 1, 5), 0.50);
    const std::vector<OddsPoint> want{b, c};
    EXPECT_EQ(OddsPoint::thinned({a, b, c}, 60), want);
    EXPECT_EQ(OddsPoint::thinned({c, a, b}, 60), want);
    EXPECT_EQ(OddsPoint::thinned({b, c, a}, 60), want);
}

// Among equal times the later position in the input wins, and either 12:00:30 point beats 12:00:01
// in the same minute.
TEST(OddsThinned, OfEqualTimesTheOneGivenLastWins)
{
    const OddsPoint first = point(at(12, 0, 30), 0.40);
    const OddsPoint second = point(at(12, 0, 30), 0.60);
    const OddsPoint earlier = point(at(12, 0, 1), 0.10);
    EXPECT_EQ(OddsPoint::thinned({first, earlier, second}, 60), std::vector<OddsPoint>{second});
    EXPECT_EQ(OddsPoint::thinned({second, earlier, first}, 60), std::vector<OddsPoint>{first});
}

// Five-minute buckets start at multiples of 300 seconds from the epoch, and 12:05:00 is such a
// multiple, so it opens a new bucket.
TEST(OddsThinned, BucketsAreAlignedToTheEpochNotToTheFirstPoint)
{
    // 12:04:59 and 12:05:00 are one second apart but in different five-minute buckets;
    // 12:05:00 and 12:09:59.999 share one.
    const OddsPoint a = point(at(12, 4, 59), 0.40);
    const OddsPoint b = point(at(12, 5, 0), 0.45);
    const OddsPoint c = point(at(12, 9, 59, 999), 0.50);
    const OddsPoint d = point(at(12, 10, 0), 0.55);
    EXPECT_EQ(OddsPoint::thinned({a, b}, 300), (std::vector<OddsPoint>{a, b}));
    EXPECT_EQ(OddsPoint::thinned({a, b, c, d}, 300), (std::vector<OddsPoint>{a, c, d}));
}

// A kept point keeps its own time, 12:03:17, not the start of its bucket.
TEST(OddsThinned, PointsKeepTheirOwnTimes)
{
    const std::vector<OddsPoint> thinned = OddsPoint::thinned({point(at(12, 3, 17), 0.4)}, 300);
    ASSERT_EQ(thinned.size(), 1u);
    EXPECT_EQ(thinned[0].time, at(12, 3, 17));
}

// An empty input gives an empty result, and a single point comes back as it is.
TEST(OddsThinned, EmptyAndSinglePoint)
{
    EXPECT_TRUE(OddsPoint::thinned({}, 60).empty());
    const OddsPoint only = point(at(12, 0, 0), 0.3);
    EXPECT_EQ(OddsPoint::thinned({only}, 60), std::vector<OddsPoint>{only});
}

// With both points pre-epoch and a bucket length of zero, the result must still hold one point,
// the later one at 23:00, rather than nothing.
TEST(OddsThinned, DegenerateBucketLengthNeverLosesTheFirstPoint)
{
    // A zero length makes every bucket of a pre-epoch point minus infinity, the start value.
    const OddsPoint old = point(QDateTime(QDate(1969, 12, 31), QTime(23, 0), QTimeZone::utc()), 0.3);
    const OddsPoint older = point(QDateTime(QDate(1969, 12, 31), QTime(22, 0), QTimeZone::utc()), 0.2);
    EXPECT_EQ(OddsPoint::thinned({old, older}, 0), std::vector<OddsPoint>{old});
}

// The result has one point per distinct time, in order. Each point is the mean of the latest value
// of every series that has started by then: t1 gives 0.60 alone, t2 gives (0.60 + 0.40) / 2 =
// 0.50, and t3 gives (0.70 + 0.40) / 2 = 0.55.
TEST(OddsBlended, MeanOfLatestValuesOfStartedSeries)
{
    const QDateTime t1 = at(12, 0, 0), t2 = at(12, 1, 0), t3 = at(12, 2, 0);
    const std::vector<OddsPoint> blended = OddsPoint::blended({{point(t1, 0.60), point(t3, 0.70)}, {point(t2, 0.40)}});
    ASSERT_EQ(blended.size(), 3u);
    EXPECT_EQ(blended[0].time, t1);
    EXPECT_DOUBLE_EQ(blended[0].away, 0.60);
    EXPECT_EQ(blended[1].time, t2);
    EXPECT_DOUBLE_EQ(blended[1].away, 0.50);
    EXPECT_EQ(blended[2].time, t3);
    EXPECT_DOUBLE_EQ(blended[2].away, 0.55);
}

// t2 appears once, as (0.4 + 0.6) / 2 = 0.5, since the third series has not started. At t3 the
// values 0.4, 0.6 and 0.5 average to 0.5. At t4 the series carry 0.4, 0.8 and 0.5 forward, giving
// 1.7 / 3.
TEST(OddsBlended, SharedTimesAppearOnceAndLastValuesCarryForward)
{
    const QDateTime t1 = at(12, 0, 0), t2 = at(12, 1, 0), t3 = at(12, 2, 0), t4 = at(12, 3, 0);
    const std::vector<OddsPoint> blended =
        OddsPoint::blended({{point(t1, 0.2), point(t2, 0.4)}, {point(t2, 0.6), point(t4, 0.8)}, {point(t3, 0.5)}});
    const std::vector<OddsPoint> want{point(t1, 0.2), point(t2, 0.5), point(t3, 0.5), point(t4, (0.4 + 0.8 + 0.5) / 3)};
    ASSERT_EQ(blended.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(blended[i].time, want[i].time) << i;
        EXPECT_DOUBLE_EQ(blended[i].away, want[i].away) << i;
    }
}

// With one series each mean is of a single value, so times and values are unchanged.
TEST(OddsBlended, SingleSeriesComesBackUnchanged)
{
    const std::vector<OddsPoint> series{point(at(12, 0, 0), 0.3), point(at(12, 0, 30), 0.35), point(at(13, 0, 0), 0.9)};
    EXPECT_EQ(OddsPoint::blended({series}), series);
}

// Empty series add no times and do not count toward any mean.
TEST(OddsBlended, NoSeriesOrOnlyEmptySeries)
{
    EXPECT_TRUE(OddsPoint::blended({}).empty());
    EXPECT_TRUE(OddsPoint::blended({{}, {}}).empty());
    const std::vector<OddsPoint> one{point(at(12, 0, 0), 0.3)};
    EXPECT_EQ(OddsPoint::blended({{}, one, {}}), one);
}

// A window of exactly 21600 seconds (six hours) still gets the fine pair, while half a second more
// switches to the coarse one, so the span is compared in milliseconds. A start in the future gives
// a negative span and counts as short.
TEST(HistoryBucketsRule, SixHoursExactlyIsStillFine)
{
    const QDateTime now = at(18, 0, 0);
    EXPECT_EQ(HistoryBuckets::forWindow(now.addSecs(-21600), now), (HistoryBuckets{60, 1}));
    EXPECT_EQ(HistoryBuckets::forWindow(now.addMSecs(-21600500), now), (HistoryBuckets{300, 5}));
    EXPECT_EQ(HistoryBuckets::forWindow(now.addSecs(-86400), now), (HistoryBuckets{300, 5}));
    EXPECT_EQ(HistoryBuckets::forWindow(now.addSecs(600), now), (HistoryBuckets{60, 1})); // start in the future
}

// startMinusNowSeconds is the game's start minus now, so a positive value means the game has not
// yet reached its start time.
struct WindowCase
{
    const char *name;
    GameState state;
    qint64 startMinusNowSeconds;
    bool isGame;
};
QUENZO_PRINT_CASE_BY_NAME(WindowCase)

class OddsWindowRule : public ::testing::TestWithParam<WindowCase>
{
};

// The rows show that the game window needs both a state other than Pre and a start time at or
// before now. A Live game starting in a minute fails the time test, and a Pre game ten minutes
// past its start fails the state test.
TEST_P(OddsWindowRule, GameWindowOnlyOnceStartedAndUnderway)
{
    const WindowCase &c = GetParam();
    Game game = Sample::game(u"nfl"_s, c.state);
    const QDateTime now = game.date.addSecs(-c.startMinusNowSeconds);
    EXPECT_EQ(OddsWindow::isGame(game, now), c.isGame);
}

// The zero row shows the start instant itself already counts as started.
INSTANTIATE_TEST_SUITE_P(Table, OddsWindowRule,
                         ::testing::Values(WindowCase{"LiveStartingNow", GameState::Live, 0, true},
                                           WindowCase{"PreTenMinutesLate", GameState::Pre, -600, false},
                                           WindowCase{"PostStartedThreeHoursAgo", GameState::Post, -3 * 3600, true},
                                           WindowCase{"LiveStartingInAMinute", GameState::Live, 60, false},
                                           WindowCase{"PreNotYetStarted", GameState::Pre, 3600, false}),
                         [](const auto &info) { return std::string(info.param.name); });
