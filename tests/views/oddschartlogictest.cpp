/*
 * Tests the odds chart's pure logic. The Window picks a span from a game's state and the current
 * time and keeps only the line points inside it. Around it the tests cover the blended line
 * averaged across market sources, the value range with its percent marks, time ticks in a zone,
 * and the texts built on these: captions, legend titles, axis labels and accessibility text. The
 * mapping from a pointer's x to a time is tested too. Helpers build one Boston-at-Miami game on a
 * fixed Sunday in UTC. Table-driven suites pair inputs with the expected windows, ranges, ticks
 * and labels.
 */
#include "views/oddschartlogic.h"

#include "support/oddsprinters.h"
#include "support/samplegames.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace OddsChart;

namespace {

/** 13 December 2026 (a Sunday), UTC. */
QDateTime at(int hour, int minute, int second = 0)
{
    // Seconds are added after the date is built, so at(19, 19, 59) is 19:19:59 on the same day.
    return Sample::utc(2026, 12, 13, hour, minute).addSecs(second);
}

OddsPoint point(const QDateTime &time, double away)
{
    // The value is the away side's chance. The home side's chance is one minus it, as the sides
    // test below checks.
    return OddsPoint{time, away};
}

/** Boston at Miami, starting at 19:30 UTC. */
Game celticsGame(GameState state, const QDateTime &start = at(19, 30))
{
    // The third abbreviation is the away team and the fourth the home team: sides() puts BOS first
    // with isAway set.
    Game game = Sample::matchup(u"401"_s, u"nba"_s, u"BOS"_s, u"MIA"_s, start, state);
    // The accessibility text reads these full names, so they must match its expected strings.
    game.away.team.displayName = u"Boston Celtics"_s;
    game.home.team.displayName = u"Miami Heat"_s;
    return game;
}

std::array<Side, 2> sidesOf(const Game &game)
{
    // Black goes to the away side and white to the home side, in that order.
    return OddsChart::sides(game, {Color::black(), Color::white()});
}

/** A window spanning `start` to `end` directly, for the tick rules. */
Window spanning(const QDateTime &start, const QDateTime &end)
{
    // A default Window with its bounds set by hand skips the game and time rules, so the tick and
    // hover tests can pick any span. Its line stays empty.
    Window window;
    window.start = start;
    window.end = end;
    return window;
}

std::vector<QDateTime> times(const std::vector<OddsPoint> &points)
{
    // Only the times are kept, so a window's surviving points can be compared with a plain list of
    // expected times.
    std::vector<QDateTime> out;
    for (const OddsPoint &p : points)
        out.push_back(p.time);
    return out;
}

// --- Window ---

struct WindowCase
{
    const char *name;
    GameState state;
    QDateTime gameStart;
    QDateTime now;
    // The raw points handed to the Window, before any are dropped.
    std::vector<OddsPoint> line;
    // Expected window start. It is fifteen minutes before the game start for game windows and 24
    // hours before now otherwise.
    QDateTime start;
    QDateTime end;
    // True when the window follows the game and false when it falls back to the last 24 hours.
    bool isGame;
    // Times of the points expected to survive. Points exactly on either bound are kept.
    std::vector<QDateTime> kept;
};
QUENZO_PRINT_CASE_BY_NAME(WindowCase)

class WindowTest : public testing::TestWithParam<WindowCase>
{
};

TEST_P(WindowTest, CoversTheGameOrTheLastDayAndKeepsThePointsInside)
{
    const WindowCase &c = GetParam();
    const Window window(celticsGame(c.state, c.gameStart), c.now, c.line);
    EXPECT_EQ(window.start, c.start);
    EXPECT_EQ(window.end, c.end);
    EXPECT_EQ(window.isGame, c.isGame);
    EXPECT_EQ(times(window.line), c.kept);
    // Every case, including the fallbacks, must give a span of positive length.
    EXPECT_LT(window.start, window.end);
}

// 24 hours before the 19:40 "now" that most cases use, which is where the last-day window begins.
const QDateTime yesterday = at(19, 40).addDays(-1);

INSTANTIATE_TEST_SUITE_P(
    OddsChart, WindowTest,
    testing::Values(
        WindowCase{"LiveTenMinutesIn", GameState::Live, at(19, 30), at(19, 40),
                   {point(at(19, 0), 0.5), point(at(19, 15), 0.52), point(at(19, 35), 0.6)},
                   at(19, 15), at(19, 40), true, {at(19, 15), at(19, 35)}},
        WindowCase{"NotYetStarted", GameState::Pre, at(23, 0), at(19, 40),
                   {point(yesterday.addSecs(-1), 0.4), point(yesterday, 0.45), point(at(19, 40), 0.5)},
                   yesterday, at(19, 40), false, {yesterday, at(19, 40)}},
        WindowCase{"PreAfterItsStartTime", GameState::Pre, at(19, 30), at(19, 40), {}, yesterday, at(19, 40), false, {}},
        WindowCase{"LiveWithAStartStillAhead", GameState::Live, at(19, 41), at(19, 40), {}, yesterday, at(19, 40), false, {}},
        WindowCase{"FinalDecidedAt2140", GameState::Post, at(19, 30), at(23, 0),
                   {point(at(21, 0), 0.6), point(at(21, 40), 0.99), point(at(21, 42), 0.995), point(at(22, 30), 0.995)},
                   at(19, 15), at(21, 42), true, {at(21, 0), at(21, 40), at(21, 42)}},
        WindowCase{"FinalDecidedForTheHomeSide", GameState::Post, at(19, 30), at(23, 0),
                   {point(at(21, 0), 0.3), point(at(21, 40), 0.02), point(at(22, 0), 0.01)},
                   at(19, 15), at(21, 42), true, {at(21, 0), at(21, 40)}},
        WindowCase{"FinalNeverDecided", GameState::Post, at(19, 30), at(23, 0),
                   {point(at(21, 0), 0.6), point(at(22, 30), 0.97)},
                   at(19, 15), at(23, 0), true, {at(21, 0), at(22, 30)}},
        WindowCase{"DecisivePointsAtOrBeforeTheStartDoNotEndIt", GameState::Post, at(19, 30), at(23, 0),
                   {point(at(19, 20), 0.99), point(at(19, 30), 0.99), point(at(21, 0), 0.7)},
                   at(19, 15), at(23, 0), true, {at(19, 20), at(19, 30), at(21, 0)}},
        WindowCase{"DecidedTooLateToEndBeforeNow", GameState::Post, at(19, 30), at(23, 0),
                   {point(at(22, 59), 0.99), point(at(23, 0), 0.995)},
                   at(19, 15), at(23, 0), true, {at(22, 59), at(23, 0)}},
        WindowCase{"OnlyTheFirstDecisivePointCounts", GameState::Post, at(19, 30), at(23, 0),
                   {point(at(20, 0), 0.99), point(at(20, 1), 0.6), point(at(22, 0), 0.99)},
                   at(19, 15), at(20, 2), true, {at(20, 0), at(20, 1)}},
        WindowCase{"LiveGamesAreNeverCutShort", GameState::Live, at(19, 30), at(23, 0),
                   {point(at(21, 40), 0.99), point(at(22, 50), 0.99)},
                   at(19, 15), at(23, 0), true, {at(21, 40), at(22, 50)}}),
    [](const testing::TestParamInfo<WindowCase> &info) { return std::string(info.param.name); });

// contains() is strict at both bounds. The upcoming game's start at 23:00 lies beyond its 24-hour
// window, which ends at 19:40.
TEST(OddsChartWindow, TheStartRuleShowsOnlyForAStartStrictlyInside)
{
    const Window live(celticsGame(GameState::Live), at(19, 40), {});
    EXPECT_TRUE(live.contains(at(19, 30)));

    const Window upcoming(celticsGame(GameState::Pre, at(23, 0)), at(19, 40), {});
    EXPECT_FALSE(upcoming.contains(at(23, 0)));

    // Still "pre" after its start time: the 24-hour window holds the start.
    const Window late(celticsGame(GameState::Pre), at(19, 40), {});
    EXPECT_TRUE(late.contains(at(19, 30)));

    EXPECT_FALSE(live.contains(live.start));
    EXPECT_FALSE(live.contains(live.end));
}

// --- Window::point and the shown point ---

TEST(OddsChartWindow, PointIsTheLastAtOrBeforeElseTheFirst)
{
    // A window with an empty line has no point for any time.
    Window window;
    EXPECT_EQ(window.point(at(20, 0)), std::nullopt);

    window.line = {point(at(19, 0), 0.4), point(at(19, 10), 0.5), point(at(19, 20), 0.6)};
    // 18:00 comes before every point, so the first point is returned instead of nothing.
    EXPECT_EQ(window.point(at(18, 0)), point(at(19, 0), 0.4));
    EXPECT_EQ(window.point(at(19, 10)), point(at(19, 10), 0.5));
    EXPECT_EQ(window.point(at(19, 19, 59)), point(at(19, 10), 0.5));
    EXPECT_EQ(window.point(at(23, 0)), point(at(19, 20), 0.6));
}

TEST(OddsChartFrame, HoverBeforeTheFirstPointShowsTheFirstPoint)
{
    const Game game = celticsGame(GameState::Live);
    const History series{{Odds::Source::Kalshi, {point(at(19, 20), 0.45), point(at(19, 30), 0.62)}}};
    const std::vector<OddsPoint> line = blendedLine(series, sources(series));

    // The hover at 19:16 lies inside the 19:15 to 19:40 window but before the first point, so the
    // 0.45 point is shown and Miami, at 0.55, leads.
    const Frame hovered = frame(game, series, line, at(19, 40), at(19, 16), {});
    EXPECT_EQ(hovered.shown, point(at(19, 20), 0.45));
    ASSERT_TRUE(hovered.leader);
    EXPECT_FALSE(hovered.leader->isAway);

    // With no hover the shown point is the latest one, 0.62, which puts Boston ahead.
    const Frame resting = frame(game, series, line, at(19, 40), std::nullopt, {});
    EXPECT_EQ(resting.shown, point(at(19, 30), 0.62));
    ASSERT_TRUE(resting.leader);
    EXPECT_TRUE(resting.leader->isAway);
}

TEST(OddsChartFrame, AnEvenShownPointMakesTheAwaySideTheLeader)
{
    const Game game = celticsGame(GameState::Live);
    const History series{{Odds::Source::Kalshi, {point(at(19, 20), 0.3), point(at(19, 30), 0.5)}}};
    // The latest point is exactly 0.5, and a tie goes to the away side.
    const Frame even = frame(game, series, blendedLine(series, sources(series)), at(19, 40), std::nullopt, {});
    ASSERT_TRUE(even.leader);
    EXPECT_TRUE(even.leader->isAway);
    EXPECT_EQ(even.leader->team.abbreviation, u"BOS"_s);
}

TEST(OddsChartFrame, NoPointInTheWindowShowsNothingAndHasNoLeader)
{
    const Game game = celticsGame(GameState::Live);
    // Older than the game's window.
    const History series{{Odds::Source::Kalshi, {point(at(18, 0), 0.3), point(at(19, 0), 0.5)}}};
    // Both points fall before the window's 19:15 start and are dropped, so even a hover inside the
    // window finds nothing to show.
    const Frame empty = frame(game, series, blendedLine(series, sources(series)), at(19, 40), at(19, 35), {});
    EXPECT_TRUE(empty.window.line.empty());
    EXPECT_EQ(empty.shown, std::nullopt);
    EXPECT_EQ(empty.leader, std::nullopt);
}

TEST(OddsChartFrame, SidesAreAwayThenHomeAndTheHomeChanceMirrorsTheAwayOne)
{
    const Game game = celticsGame(GameState::Live);
    const std::array<Side, 2> s = OddsChart::sides(game, {Color::black(), Color::white()});
    EXPECT_EQ(s[0].team.abbreviation, u"BOS"_s);
    EXPECT_TRUE(s[0].isAway);
    EXPECT_EQ(s[0].color, Color::black());
    EXPECT_EQ(s[1].team.abbreviation, u"MIA"_s);
    EXPECT_FALSE(s[1].isAway);
    EXPECT_EQ(s[1].color, Color::white());
    // The away side takes the value as is, and the home side takes one minus it: 0.7 gives 0.3.
    EXPECT_DOUBLE_EQ(s[0].chance(point(at(19, 0), 0.7)), 0.7);
    EXPECT_DOUBLE_EQ(s[1].chance(point(at(19, 0), 0.7)), 0.3);
}

// --- Sources and the blended line ---

TEST(OddsChartSources, FollowMarketOrderAndCountEmptyEntries)
{
    // sources() returns Kalshi before Polymarket whatever order the history lists them in. A
    // source with an empty series still counts.
    EXPECT_TRUE(sources({}).empty());
    EXPECT_EQ(sources({{Odds::Source::Polymarket, {}}, {Odds::Source::Kalshi, {}}}),
              (std::vector{Odds::Source::Kalshi, Odds::Source::Polymarket}));
    EXPECT_EQ(sources({{Odds::Source::Polymarket, {point(at(19, 0), 0.5)}}}), std::vector{Odds::Source::Polymarket});
}

// Each time at which any market has a point gets one blended value. That value averages the latest
// price of every market that has started by then.
TEST(OddsChartSources, TheLineAveragesTheMarketsThatHaveStarted)
{
    const History series{{Odds::Source::Kalshi, {point(at(19, 0), 0.6), point(at(19, 20), 0.7)}},
                         {Odds::Source::Polymarket, {point(at(19, 10), 0.4)}}};
    const std::vector<OddsPoint> line = blendedLine(series, sources(series));
    ASSERT_EQ(line.size(), 3u);
    // At 19:00 only Kalshi has started, so its 0.6 stands alone.
    EXPECT_EQ(line[0], point(at(19, 0), 0.6));
    EXPECT_EQ(line[1].time, at(19, 10));
    // At 19:10: (Kalshi 0.6 + Polymarket 0.4) / 2 = 0.5.
    EXPECT_DOUBLE_EQ(line[1].away, 0.5);
    EXPECT_EQ(line[2].time, at(19, 20));
    // At 19:20: (Kalshi 0.7 + Polymarket's still-current 0.4) / 2 = 0.55.
    EXPECT_DOUBLE_EQ(line[2].away, 0.55);
}

// --- Window::range ---

struct RangeCase
{
    const char *name;
    std::vector<double> values;
    Range range;
    QStringList labels;
};
QUENZO_PRINT_CASE_BY_NAME(RangeCase)

class RangeTest : public testing::TestWithParam<RangeCase>
{
};

TEST_P(RangeTest, LeavesAMarginRoundedToFivePercent)
{
    const RangeCase &c = GetParam();
    Window window;
    for (size_t i = 0; i < c.values.size(); ++i)
        window.line.push_back(point(at(19, 0).addSecs(qint64(i) * 60), c.values[i]));
    const Range range = window.range();
    EXPECT_NEAR(range.lower, c.range.lower, 1e-12);
    EXPECT_NEAR(range.upper, c.range.upper, 1e-12);
    QStringList labels;
    // The marks are expected to be lower, even and upper, formatted with percent().
    for (double mark : range.marks())
        labels << percent(mark);
    EXPECT_EQ(labels, c.labels);
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Every range is symmetric about 0.5. In these cases the half-width is the farthest distance from
// even plus five points, at least ten points. For example, 0.7 is 0.2 away, giving 0.25 to 0.75,
// and 0.4 gives 0.35 to 0.65. Once the margin passes the edges, as with 0.98, or when the line is
// empty, the full 0 to 1 is used. A NaN in the line still yields the narrowest finite range.
INSTANTIATE_TEST_SUITE_P(
    OddsChart, RangeTest,
    testing::Values(RangeCase{"TwentyPointsFromEven", {0.45, 0.7, 0.6}, {0.25, 0.75}, {u"25%"_s, u"50%"_s, u"75%"_s}},
                    RangeCase{"TwentyPointsForTheHomeSide", {0.3, 0.5}, {0.25, 0.75}, {u"25%"_s, u"50%"_s, u"75%"_s}},
                    RangeCase{"FlatAtEven", {0.5, 0.5}, {0.4, 0.6}, {u"40%"_s, u"50%"_s, u"60%"_s}},
                    RangeCase{"FivePointsFromEven", {0.55, 0.5}, {0.4, 0.6}, {u"40%"_s, u"50%"_s, u"60%"_s}},
                    RangeCase{"TenPointsFromEven", {0.4, 0.5}, {0.35, 0.65}, {u"35%"_s, u"50%"_s, u"65%"_s}},
                    RangeCase{"ReachingNinetyEight", {0.6, 0.98}, {0, 1}, {u"0%"_s, u"50%"_s, u"100%"_s}},
                    RangeCase{"EmptyLine", {}, {0, 1}, {u"0%"_s, u"50%"_s, u"100%"_s}},
                    RangeCase{"NotANumber", {0.9, notANumber}, {0.4, 0.6}, {u"40%"_s, u"50%"_s, u"60%"_s}}),
    [](const testing::TestParamInfo<RangeCase> &info) { return std::string(info.param.name); });

// --- Window::ticks ---

struct TicksCase
{
    const char *name;
    QDateTime start;
    QDateTime end;
    // A time zone id such as "UTC" or "Asia/Kolkata", passed to QTimeZone.
    QByteArray zone;
    // The step that every tick's local time of day must be a whole multiple of.
    int localStepMinutes;
    std::vector<QDateTime> ticks;
};
QUENZO_PRINT_CASE_BY_NAME(TicksCase)

class TicksTest : public testing::TestWithParam<TicksCase>
{
};

TEST_P(TicksTest, FallOnWholeLocalStepsAwayFromTheEnds)
{
    const TicksCase &c = GetParam();
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid());
    // ticks() runs on a hand-set span, so only the span and the zone decide the result.
    const std::vector<QDateTime> ticks = spanning(c.start, c.end).ticks(zone);
    EXPECT_EQ(ticks, c.ticks);

    const qint64 span = c.start.secsTo(c.end);
    for (const QDateTime &tick : ticks) {
        // Each tick must sit at least 8% of the span from either end. The bound is inclusive.
        EXPECT_GE(c.start.secsTo(tick), 0.08 * double(span)) << tick.toString(Qt::ISODate).toStdString();
        EXPECT_GE(tick.secsTo(c.end), 0.08 * double(span)) << tick.toString(Qt::ISODate).toStdString();
        const QTime local = tick.toTimeZone(zone).time();
        EXPECT_EQ(local.second(), 0);
        EXPECT_EQ((local.hour() * 60 + local.minute()) % c.localStepMinutes, 0) << tick.toString(Qt::ISODate).toStdString();
    }
}

const QDateTime dayBefore = at(19, 30).addDays(-1);

INSTANTIATE_TEST_SUITE_P(
    OddsChart, TicksTest,
    testing::Values(
        // A live game ten minutes in: 1500 s, quarter hours, none within 120 s of an end.
        TicksCase{"LiveTenMinutesIn", at(19, 15), at(19, 40), "UTC", 15, {at(19, 30)}},
        TicksCase{"QuarterHoursWithTheirMargin", at(19, 13), at(19, 38), "UTC", 15, {at(19, 15), at(19, 30)}},
        TicksCase{"JustShortOfTheMargin", at(19, 13, 1), at(19, 38, 1), "UTC", 15, {at(19, 30)}},
        TicksCase{"FiveMinutesUnder1500Seconds", at(19, 15), at(19, 35), "UTC", 5, {at(19, 20), at(19, 25), at(19, 30)}},
        TicksCase{"HalfHoursUnder9000Seconds", at(19, 15), at(21, 15), "UTC", 30,
                  {at(19, 30), at(20, 0), at(20, 30), at(21, 0)}},
        TicksCase{"HoursUnder21600Seconds", at(19, 15), at(23, 0), "UTC", 60,
                  {at(20, 0), at(21, 0), at(22, 0)}},
        TicksCase{"SixHoursOverADay", dayBefore, at(19, 30), "UTC", 360, {at(0, 0), at(6, 0), at(12, 0)}},
        TicksCase{"SixLocalHoursHalfAnHourOff", dayBefore, at(19, 30), "Asia/Kolkata", 360,
                  {at(0, 30), at(6, 30), at(12, 30)}},
        TicksCase{"LocalHoursHalfAnHourOff", at(19, 15), at(23, 0), "Asia/Kolkata", 60,
                  {at(20, 30), at(21, 30), at(22, 30)}},
        TicksCase{"SixLocalHoursBehindUtc", dayBefore, at(19, 30), "America/New_York", 360,
                  {at(23, 0).addDays(-1), at(5, 0), at(11, 0), at(17, 0)}}),
    [](const testing::TestParamInfo<TicksCase> &info) { return std::string(info.param.name); });

TEST(OddsChartTicks, TheDefaultZoneIsTheSystemOne)
{
    // The tests run in UTC.
    EXPECT_EQ(spanning(dayBefore, at(19, 30)).ticks(), (std::vector{at(0, 0), at(6, 0), at(12, 0)}));
}

// A live game's window runs from its start to now, whatever the feed says the start is.
struct GameWindowCase
{
    const char *name;
    QDateTime gameStart;
    // The scale that tickScale() should pick for the window's span.
    TickScale scale;
    // Tick labels expected in US English for that scale.
    QStringList labels;
};
QUENZO_PRINT_CASE_BY_NAME(GameWindowCase)

class GameWindowTicksTest : public testing::TestWithParam<GameWindowCase>
{
};

TEST_P(GameWindowTicksTest, AreFewAndTellApartWhateverTheSpan)
{
    const GameWindowCase &c = GetParam();
    // Now is fixed at 19:40, so only the game start changes the span.
    const Window window(celticsGame(GameState::Live, c.gameStart), at(19, 40), {});
    ASSERT_TRUE(window.isGame);
    const std::vector<QDateTime> ticks = window.ticks(QTimeZone::utc());
    // As many as the clock steps ever give in a day.
    EXPECT_LE(ticks.size(), 6u);
    EXPECT_EQ(window.tickScale(), c.scale);

    const QLocale english(u"en_US"_s);
    QStringList labels;
    const double span = double(window.start.secsTo(window.end));
    for (const QDateTime &tick : ticks) {
        EXPECT_GE(window.start.secsTo(tick), 0.08 * span) << tick.toString(Qt::ISODate).toStdString();
        EXPECT_GE(tick.secsTo(window.end), 0.08 * span) << tick.toString(Qt::ISODate).toStdString();
        // The three-argument axisLabel formats each tick for the chosen scale, from years down to
        // clock times.
        labels << axisLabel(tick, window.tickScale(), english);
    }
    EXPECT_EQ(labels, c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    OddsChart, GameWindowTicksTest,
    testing::Values(
        // A feed's placeholder date: two thousand years at six-hour steps would be three million ticks.
        GameWindowCase{"StartInYearOne", Sample::utc(1, 1, 1, 0), TickScale::Years, {u"500"_s, u"1000"_s, u"1500"_s}},
        GameWindowCase{"StartIn1970", Sample::utc(1970, 1, 1, 0), TickScale::Years, {u"1980"_s, u"2000"_s, u"2020"_s}},
        GameWindowCase{"StartTwoYearsAgo", at(19, 30).addYears(-2), TickScale::Months,
                       {u"Jul 2025"_s, u"Jan 2026"_s, u"Jul 2026"_s}},
        GameWindowCase{"StartThreeDaysAgo", at(19, 30).addDays(-3), TickScale::Days, {u"Dec 12"_s, u"Dec 13"_s}},
        GameWindowCase{"StartYesterday", at(19, 30).addDays(-1), TickScale::Clock,
                       {u"12\u202FAM"_s, u"6\u202FAM"_s, u"12\u202FPM"_s}},
        GameWindowCase{"StartNow", at(19, 40), TickScale::Clock, {u"7:30\u202FPM"_s, u"7:35\u202FPM"_s}}),
    [](const testing::TestParamInfo<GameWindowCase> &info) { return std::string(info.param.name); });

// --- percent ---

struct PercentCase
{
    const char *name;
    double value;
    QString text;
};
QUENZO_PRINT_CASE_BY_NAME(PercentCase)

class PercentTest : public testing::TestWithParam<PercentCase>
{
};

// The value is scaled to a whole percent. Halves round away from zero in both directions, and a
// result of zero prints without a sign.
TEST_P(PercentTest, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(percent(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(OddsChart, PercentTest,
                         testing::Values(PercentCase{"JustOverAHalf", 0.555, u"56%"_s},
                                         PercentCase{"ExactHalf", 0.625, u"63%"_s},
                                         PercentCase{"AnotherExactHalf", 0.125, u"13%"_s},
                                         PercentCase{"BelowOnePercent", 0.004, u"0%"_s},
                                         PercentCase{"NegativeHalf", -0.125, u"-13%"_s},
                                         PercentCase{"TinyNegative", -0.004, u"0%"_s},
                                         PercentCase{"Whole", 1.0, u"100%"_s},
                                         PercentCase{"Even", 0.5, u"50%"_s}),
                         [](const testing::TestParamInfo<PercentCase> &info) { return std::string(info.param.name); });

TEST(OddsChartPercent, ANumberThatIsNotFiniteStillGivesAText)
{
    // A non-finite value gives a dash in place of the number instead of failing.
    EXPECT_EQ(percent(notANumber), u"–%"_s);
    EXPECT_EQ(percent(std::numeric_limits<double>::infinity()), u"–%"_s);
}

// --- caption ---

class CaptionTest : public testing::Test
{
protected:
    // Every caption test shares this live game, its two sides and a history with two markets.
    const Game game = celticsGame(GameState::Live);
    const std::array<Side, 2> sides = sidesOf(game);
    // Each market has its own view; the line is their average.
    const History both{{Odds::Source::Kalshi, {point(at(19, 20), 0.6), point(at(19, 30), 0.62)}},
                       {Odds::Source::Polymarket, {point(at(19, 25), 0.58), point(at(19, 31), 0.6), point(at(19, 35), 0.7)}}};
};

TEST_F(CaptionTest, HoverWithTwoMarketsGivesEachMarketsOwnPriceForTheLeader)
{
    // At 19:32 Kalshi has 0.62 and Polymarket 0.6 for Boston, the away side.
    EXPECT_EQ(caption(at(19, 32), sides[0], both, sources(both)), u"Kalshi BOS 62% · Polymarket BOS 60%"_s);
    // The home side's caption mirrors each price: 0.62 becomes 38% and 0.6 becomes 40%.
    EXPECT_EQ(caption(at(19, 32), sides[1], both, sources(both)), u"Kalshi MIA 38% · Polymarket MIA 40%"_s);
    // Before Polymarket's first price: its first point stands in.
    EXPECT_EQ(caption(at(19, 21), sides[0], both, sources(both)), u"Kalshi BOS 60% · Polymarket BOS 58%"_s);
}

TEST_F(CaptionTest, HoverWithOneMarketNamesItsSource)
{
    const History kalshi{{Odds::Source::Kalshi, both.at(Odds::Source::Kalshi)}};
    // With a single market the hover text names only the source, whichever side is passed.
    EXPECT_EQ(caption(at(19, 32), sides[1], kalshi, sources(kalshi)), u"From Kalshi"_s);
    const History polymarket{{Odds::Source::Polymarket, both.at(Odds::Source::Polymarket)}};
    EXPECT_EQ(caption(at(19, 32), sides[1], polymarket, sources(polymarket)), u"From Polymarket"_s);
}

TEST_F(CaptionTest, WithoutHoverOrLeaderItNamesTheMarkets)
{
    // Without a hover time or without a leader, the caption names the averaged markets. An empty
    // history gives an empty string.
    EXPECT_EQ(caption(std::nullopt, sides[1], both, sources(both)), u"Average of Kalshi and Polymarket"_s);
    EXPECT_EQ(caption(at(19, 32), std::nullopt, both, sources(both)), u"Average of Kalshi and Polymarket"_s);
    EXPECT_EQ(caption(std::nullopt, std::nullopt, {}, {}), QString());
}

TEST_F(CaptionTest, AMarketWithAnEmptySeriesIsLeftOutOfTheHoverText)
{
    const History oneEmpty{{Odds::Source::Kalshi, {}}, {Odds::Source::Polymarket, both.at(Odds::Source::Polymarket)}};
    // Kalshi still counts among the sources, but with no points it adds nothing to the hover text.
    EXPECT_EQ(caption(at(19, 32), sides[0], oneEmpty, sources(oneEmpty)), u"Polymarket BOS 60%"_s);
}

// --- legend title and axis labels ---

TEST(OddsChartTexts, TheLegendTitleNamesTheWindowOrTheHoveredTime)
{
    const Window live(celticsGame(GameState::Live), at(19, 40), {});
    // Without a hover time the title names the window: this game for a game window, 24h otherwise.
    EXPECT_EQ(legendTitle(live, std::nullopt), u"Win chance · this game"_s);
    const Window day(celticsGame(GameState::Pre, at(23, 0)), at(19, 40), {});
    EXPECT_EQ(legendTitle(day, std::nullopt), u"Win chance · 24h"_s);

    // With a hover time the title gives the weekday and time in the locale's format, without
    // seconds, so 19:37:40 shows as 7:37 PM.
    EXPECT_EQ(legendTitle(live, at(19, 37, 40), QLocale(u"en_US"_s)), u"Sun 7:37\u202FPM"_s);
    EXPECT_EQ(legendTitle(day, at(19, 37), QLocale(u"de_DE"_s)), u"So., 19:37"_s);
}

TEST(OddsChartTexts, AxisLabelsShowMinutesOnlyOffTheHour)
{
    const QLocale english(u"en_US"_s);
    // This overload shows minutes only when they are not zero, following the locale's hour format.
    EXPECT_EQ(axisLabel(at(19, 0), english), u"7\u202FPM"_s);
    EXPECT_EQ(axisLabel(at(19, 15), english), u"7:15\u202FPM"_s);
    EXPECT_EQ(axisLabel(at(6, 0), english), u"6\u202FAM"_s);

    const QLocale german(u"de_DE"_s);
    EXPECT_EQ(axisLabel(at(19, 0), german), u"19 Uhr"_s);
    EXPECT_EQ(axisLabel(at(19, 30), german), u"19:30"_s);
}

// --- accessibility text ---

TEST(OddsChartTexts, TheAccessibilityTextGivesEachTeamsFirstAndLastChance)
{
    const Game game = celticsGame(GameState::Live);
    const Window live(game, at(19, 40), {point(at(19, 20), 0.55), point(at(19, 30), 0.5), point(at(19, 39), 0.62)});
    // Each side gets its chance at the first and last points in the window. The home values mirror
    // the away ones: 0.55 to 0.62 gives 45% to 38%.
    EXPECT_EQ(accessibilityText(live, sidesOf(game)), u"Boston Celtics 55% to 62%, Miami Heat 45% to 38%, during this game"_s);

    const Window day(celticsGame(GameState::Pre, at(23, 0)), at(19, 40), {point(at(12, 0), 0.5)});
    // A single point is both first and last. The upcoming game has the same team names, so the
    // live game's sides still fit.
    EXPECT_EQ(accessibilityText(day, sidesOf(game)), u"Boston Celtics 50% to 50%, Miami Heat 50% to 50%, over the last 24 hours"_s);
}

TEST(OddsChartTexts, TheAccessibilityTextOfAnEmptyWindowNamesThePeriod)
{
    const Game game = celticsGame(GameState::Live);
    // With no points the text names only the period, without any percentages.
    EXPECT_EQ(accessibilityText(Window(game, at(19, 40), {}), sidesOf(game)), u"Win chances during this game"_s);
    const Game upcoming = celticsGame(GameState::Pre, at(23, 0));
    EXPECT_EQ(accessibilityText(Window(upcoming, at(19, 40), {}), sidesOf(upcoming)), u"Win chances over the last 24 hours"_s);
}

// --- hover mapping ---

TEST(OddsChartHover, ThePointersXInsideThePlotAreaGivesATime)
{
    const Window window = spanning(at(19, 15), at(19, 40));
    const QRectF plot(20, 10, 250, 100);
    // The plot spans x = 20 to 270, and this maps linearly onto 19:15 to 19:40, which is 1500 s
    // over 250 px. x = 145 is halfway in, 750 s, which gives 19:27:30.
    EXPECT_EQ(hoverTime(20, plot, window), at(19, 15));
    EXPECT_EQ(hoverTime(270, plot, window), at(19, 40));
    EXPECT_EQ(hoverTime(145, plot, window), at(19, 27, 30));
}

TEST(OddsChartHover, OutsideThePlotAreaOrWithoutOneThereIsNoTime)
{
    const Window window = spanning(at(19, 15), at(19, 40));
    const QRectF plot(20, 10, 250, 100);
    // Both plot edges are inclusive, and even a tenth of a pixel outside gives no time.
    EXPECT_EQ(hoverTime(19.9, plot, window), std::nullopt);
    EXPECT_EQ(hoverTime(270.1, plot, window), std::nullopt);
    EXPECT_EQ(hoverTime(100, std::nullopt, window), std::nullopt);
    // A plot area of zero width gives no time even at its own x.
    EXPECT_EQ(hoverTime(20, QRectF(20, 10, 0, 100), window), std::nullopt);
}

} // namespace
