/*
 * Checks how Game turns a game's state, detail text and period into the short status strings for
 * the menu bar and the compact view, when a live game counts as crunch time, and which team gains
 * a turnover from the last play. Status output depends on clock formatters held by Game itself
 * rather than by each game, so the status fixture pins them to en_US before each test and gives
 * them back to the system locale after it. The parameterised suites read one table row per case,
 * and the lambda after each table turns the row's name into the test's name.
 */
#include "model/game.h"

#include "support/samplegames.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The sample game starts 2026-12-13 19:30 UTC; tests run with TZ=UTC.
const QDateTime s_sameDay = Sample::utc(2026, 12, 13, 12);
// A full day before s_sameDay, so the 19:30 start falls on another calendar day and the status has
// to name the weekday.
const QDateTime s_dayBefore = Sample::utc(2026, 12, 12, 12);

class StatusTest : public testing::Test
{
protected:
    // Pins the shared formatters to en_US so expectations such as "7:30p" hold whatever the
    // machine's locale is.
    void SetUp() override { Game::resetClockFormatters(QLocale(u"en_US"_s)); }
    // Resets to the system locale so tests that switch to tr_TR or de_DE do not leave that locale
    // behind for later tests.
    void TearDown() override { Game::resetClockFormatters(QLocale::system()); }
};

// One row of the live-status table: the league id, the detail text as the feed gives it, the
// period number and the expected menu-bar string, kept as UTF-16 so it can hold the baseball
// arrows.
struct LiveCase
{
    const char *name;
    const char *league;
    const char *detail;
    int period;
    const char16_t *menuBar;
};
QUENZO_PRINT_CASE_BY_NAME(LiveCase)

class LiveMenuBarStatus : public StatusTest, public testing::WithParamInterface<LiveCase>
{
};

} // namespace

// Trace for the first row: "10:25 - 2nd Quarter" in the nfl, period 2, splits at " - " into a
// clock and a period text, and the football prefix turns period 2 into "Q2 10:25". Rows such as
// RuleOneBeatsHalftime and PeriodZeroFallsThrough pin the order in which the rules are tried: a
// clock with a period wins over the halftime match, and period 0 skips the prefix, so the two
// pieces are only swapped.
TEST_P(LiveMenuBarStatus, FollowsTheFirstRuleThatApplies)
{
    const LiveCase &c = GetParam();
    const Game game = Sample::game(QString::fromUtf8(c.league), GameState::Live, QString::fromUtf8(c.detail), c.period);
    EXPECT_EQ(game.menuBarStatus(s_sameDay), QString::fromUtf16(c.menuBar));
}

// The rows show the per-kind prefixes (Q for football and basketball, H for college halves, P for
// hockey, OT/2OT/SO past regulation), a bare number for an unknown league, a case-insensitive
// halftime check in every league, soccer swapping pieces without a prefix, baseball arrows whose
// prefix match is case-sensitive, and text with three pieces left unchanged.
INSTANTIATE_TEST_SUITE_P(Rules, LiveMenuBarStatus,
    testing::Values(
        LiveCase{"NflQuarter", "nfl", "10:25 - 2nd Quarter", 2, u"Q2 10:25"},
        LiveCase{"NflFourth", "nfl", "0:42 - 4th", 4, u"Q4 0:42"},
        LiveCase{"NflOvertime", "nfl", "8:00 - OT", 5, u"OT 8:00"},
        LiveCase{"NflSecondOvertime", "nfl", "8:00 - 2OT", 6, u"2OT 8:00"},
        LiveCase{"NbaThirdOvertime", "nba", "1:00 - 3OT", 7, u"3OT 1:00"},
        LiveCase{"WnbaIsBasketball", "wnba", "5:00 - 1st", 1, u"Q1 5:00"},
        LiveCase{"CollegeHalf", "mcbb", "12:00 - 2nd Half", 2, u"H2 12:00"},
        LiveCase{"CollegeOvertime", "mcbb", "2:00 - OT", 3, u"OT 2:00"},
        LiveCase{"CollegeSecondOvertime", "mcbb", "2:00 - 2OT", 4, u"2OT 2:00"},
        LiveCase{"HockeyPeriod", "nhl", "14:10 - 3rd", 3, u"P3 14:10"},
        LiveCase{"HockeyOvertime", "nhl", "3:10 - OT", 4, u"OT 3:10"},
        LiveCase{"HockeyShootout", "nhl", "0:00 - SO", 5, u"SO 0:00"},
        LiveCase{"HockeyLongShootout", "nhl", "0:00 - SO", 9, u"SO 0:00"},
        LiveCase{"UnknownLeagueNumbers", "xfl", "4:00 - 3rd", 3, u"3 4:00"},
        LiveCase{"UnknownLeagueEndOf", "xfl", "End of 3rd", 3, u"End 3"},
        LiveCase{"PeriodZeroFallsThrough", "nfl", "10:00 - 1st", 0, u"1st 10:00"},
        LiveCase{"HalftimeAnyCase", "nba", "HALFTIME", 2, u"Half"},
        LiveCase{"HalftimeMixedCase", "epl", "HalfTime", 1, u"Half"},
        LiveCase{"HalftimeInBaseball", "mlb", "halftime", 5, u"Half"},
        LiveCase{"RuleOneBeatsHalftime", "nba", "0:00 - Halftime", 2, u"Q2 0:00"},
        LiveCase{"EndOfQuarter", "nfl", "End of 1st Quarter", 1, u"End Q1"},
        LiveCase{"EndOfOvertime", "nba", "End of OT", 5, u"End OT"},
        LiveCase{"EndOfWithoutPeriod", "nfl", "End of 1st Quarter", 0, u"End of 1st Quarter"},
        LiveCase{"SoccerSwapsPieces", "epl", "67' - 2nd Half", 2, u"2nd Half 67'"},
        LiveCase{"SoccerPlainDetail", "mls", "45'+2'", 1, u"45'+2'"},
        LiveCase{"BaseballTop", "mlb", "Top 7th", 7, u"\u25B27"},
        LiveCase{"BaseballTopWithoutPeriod", "mlb", "Top 1st", 0, u"\u25B2"},
        LiveCase{"BaseballBottom", "mlb", "Bot 9th", 9, u"\u25BC9"},
        LiveCase{"BaseballMiddle", "mlb", "Mid 3rd", 3, u"Mid 3"},
        LiveCase{"BaseballEndOf", "mlb", "End of 3rd", 3, u"End 3"},
        LiveCase{"BaseballEnd", "mlb", "End 4th", 4, u"End 4"},
        LiveCase{"BaseballPrefixIsCaseSensitive", "mlb", "top 7th", 7, u"top 7th"},
        LiveCase{"BaseballWithSeparator", "mlb", "Top 7th - 2 outs", 7, u"\u25B27"},
        LiveCase{"ThreePiecesUnchanged", "epl", "a - b - c", 1, u"a - b - c"}),
    [](const testing::TestParamInfo<LiveCase> &info) { return std::string(info.param.name); });

// The compact form swaps the two sides only when the detail splits into exactly two pieces. Three
// pieces, or no separator at all as in "Halftime", come back as given.
TEST_F(StatusTest, CompactLiveSwapsExactlyTwoPieces)
{
    EXPECT_EQ(Sample::game(u"nfl"_s, GameState::Live, u"10:25 - 2nd Quarter"_s, 2).compactStatus(s_sameDay),
              u"2nd Quarter 10:25"_s);
    EXPECT_EQ(Sample::game(u"nfl"_s, GameState::Live, u"a - b - c"_s, 2).compactStatus(s_sameDay), u"a - b - c"_s);
    EXPECT_EQ(Sample::game(u"nfl"_s, GameState::Live, u"Halftime"_s, 2).compactStatus(s_sameDay), u"Halftime"_s);
}

// "Final/OT" is shortened to "F/OT" in both views, plain "Final" is shortened only in the menu
// bar, and any other post-game text such as "Postponed" passes through untouched.
TEST_F(StatusTest, FinalMarks)
{
    const Game overtime = Sample::game(u"nhl"_s, GameState::Post, u"Final/OT"_s);
    EXPECT_EQ(overtime.compactStatus(s_sameDay), u"F/OT"_s);
    EXPECT_EQ(overtime.menuBarStatus(s_sameDay), u"F/OT"_s);
    const Game plain = Sample::game(u"nfl"_s, GameState::Post, u"Final"_s);
    EXPECT_EQ(plain.compactStatus(s_sameDay), u"Final"_s);
    EXPECT_EQ(plain.menuBarStatus(s_sameDay), u"F"_s);
    const Game postponed = Sample::game(u"nfl"_s, GameState::Post, u"Postponed"_s);
    EXPECT_EQ(postponed.compactStatus(s_sameDay), u"Postponed"_s);
    EXPECT_EQ(postponed.menuBarStatus(s_sameDay), u"Postponed"_s);
}

// A pre-game status is the start time. The compact form uses the locale's short time, which in
// en_US puts a narrow no-break space (U+202F) before PM, while the menu bar folds that into a
// single trailing letter. On another day both gain the weekday. The 9:05 start shows that the
// minutes keep their leading zero and the hour does not.
TEST_F(StatusTest, StartTimeTodayAndOnAnotherDay)
{
    const Game game = Sample::game(u"nfl"_s, GameState::Pre);
    EXPECT_EQ(game.compactStatus(s_sameDay), u"7:30\u202FPM"_s);
    EXPECT_EQ(game.menuBarStatus(s_sameDay), u"7:30p"_s);
    EXPECT_EQ(game.compactStatus(s_dayBefore), u"Sun 7:30\u202FPM"_s);
    EXPECT_EQ(game.menuBarStatus(s_dayBefore), u"Sun 7:30p"_s);

    Game morning = game;
    morning.date = Sample::utc(2026, 12, 13, 9, 5);
    EXPECT_EQ(morning.menuBarStatus(s_sameDay), u"9:05a"_s);
}

// Berlin is UTC+1 in December, so the 23:30 UTC start is 00:30 on Monday the 14th there, while
// "now", 12:00 UTC, is 13:00 on the 13th. The days differ, so the weekday is shown.
TEST_F(StatusTest, TodayIsDecidedInTheLocalTimeZone)
{
    // 23:30 UTC on the 13th is already the 14th in Berlin.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library reread TZ. The formatters are then reset so they pick up the new
    // zone, and TZ is put back before the EXPECT, so a failure cannot leave later tests running in
    // Berlin time.
    tzset();
    Game game = Sample::game(u"nfl"_s, GameState::Pre);
    game.date = Sample::utc(2026, 12, 13, 23, 30);
    Game::resetClockFormatters(QLocale(u"en_US"_s));
    const QString status = game.menuBarStatus(Sample::utc(2026, 12, 13, 12));
    qputenv("TZ", "UTC");
    tzset();
    EXPECT_EQ(status, u"Mon 12:30a"_s);
}

// The halftime check lower-cases the detail with the formatters' locale before it searches. Under
// tr_TR the capital I's become dotless i's and no longer match, while "Halftime", whose i's are
// already lower case, still matches.
TEST_F(StatusTest, HalftimeSearchFollowsTheLocalesCaseRules)
{
    const Game shouting = Sample::game(u"nba"_s, GameState::Live, u"HALFTIME"_s, 2);
    EXPECT_EQ(shouting.menuBarStatus(s_sameDay), u"Half"_s);
    // Turkish lower-cases "I" to a dotless i, so the capitals no longer spell halftime.
    Game::resetClockFormatters(QLocale(u"tr_TR"_s));
    EXPECT_EQ(shouting.menuBarStatus(s_sameDay), u"HALFTIME"_s);
    EXPECT_EQ(Sample::game(u"nba"_s, GameState::Live, u"Halftime"_s, 2).menuBarStatus(s_sameDay), u"Half"_s);
}

// German uses a 24-hour clock, so there is no am/pm letter. The other-day compact form takes the
// locale's own weekday abbreviation and punctuation, "So., ".
TEST_F(StatusTest, TwentyFourHourLocaleAfterReset)
{
    Game::resetClockFormatters(QLocale(u"de_DE"_s));
    const Game game = Sample::game(u"nfl"_s, GameState::Pre);
    EXPECT_EQ(game.menuBarStatus(s_sameDay), u"19:30"_s);
    EXPECT_EQ(game.compactStatus(s_dayBefore), u"So., 19:30"_s);
}

// One crunch-time row. An absent score (nullopt) is distinct from a score of 0.
struct CrunchCase
{
    const char *name;
    const char *league;
    GameState state;
    int period;
    std::optional<qint64> away;
    std::optional<qint64> home;
    bool crunch;
};
QUENZO_PRINT_CASE_BY_NAME(CrunchCase)

class CrunchTime : public testing::TestWithParam<CrunchCase>
{
};

// The rows imply thresholds per league kind. Football and basketball need period 4 or later and a
// margin of at most 8 (20–12 passes, 21–12 fails). College basketball needs the second half,
// hockey the 3rd period and one goal, baseball the 7th inning and two runs, and soccer the second
// half and one goal. An absent score, an unknown league or a game that is not live always gives
// false.
TEST_P(CrunchTime, AppliesTheKindsThresholds)
{
    const CrunchCase &c = GetParam();
    const Game game = Sample::game(QString::fromUtf8(c.league), c.state, u"x"_s, c.period, c.away, c.home);
    EXPECT_EQ(game.isCrunchTime(), c.crunch);
}

// The extremes test the margin arithmetic. s_max against -1 differs by more than a qint64 can
// hold, s_min against 0 has no positive qint64 magnitude, and both must give false. s_max against
// s_max - 3 is a margin of 3 and must give true.
constexpr qint64 s_max = std::numeric_limits<qint64>::max();
constexpr qint64 s_min = std::numeric_limits<qint64>::min();

INSTANTIATE_TEST_SUITE_P(Thresholds, CrunchTime,
    testing::Values(
        CrunchCase{"NflAtBound", "nfl", GameState::Live, 4, 20, 12, true},
        CrunchCase{"NflMarginPast", "nfl", GameState::Live, 4, 21, 12, false},
        CrunchCase{"NflTooEarly", "nfl", GameState::Live, 3, 20, 20, false},
        CrunchCase{"CollegeFootballOvertime", "cfb", GameState::Live, 5, 7, 0, true},
        CrunchCase{"NbaTied", "nba", GameState::Live, 4, 100, 100, true},
        CrunchCase{"WnbaMarginPast", "wnba", GameState::Live, 4, 70, 79, false},
        CrunchCase{"CollegeBasketballSecondHalf", "mcbb", GameState::Live, 2, 60, 52, true},
        CrunchCase{"CollegeBasketballFirstHalf", "mcbb", GameState::Live, 1, 60, 60, false},
        CrunchCase{"NhlOneGoal", "nhl", GameState::Live, 3, 2, 1, true},
        CrunchCase{"NhlTwoGoals", "nhl", GameState::Live, 3, 3, 1, false},
        CrunchCase{"MlbSeventhByTwo", "mlb", GameState::Live, 7, 5, 3, true},
        CrunchCase{"MlbSixth", "mlb", GameState::Live, 6, 5, 5, false},
        CrunchCase{"MlbByThree", "mlb", GameState::Live, 9, 6, 3, false},
        CrunchCase{"SoccerSecondHalfByOne", "epl", GameState::Live, 2, 0, 1, true},
        CrunchCase{"SoccerByTwo", "mls", GameState::Live, 2, 0, 2, false},
        CrunchCase{"SoccerFirstHalf", "mls", GameState::Live, 1, 0, 0, false},
        CrunchCase{"OneScoreAbsent", "nba", GameState::Live, 4, std::nullopt, 90, false},
        CrunchCase{"UnknownLeague", "xfl", GameState::Live, 4, 0, 0, false},
        CrunchCase{"NotLive", "nba", GameState::Post, 4, 100, 100, false},
        CrunchCase{"OverflowingMargin", "nba", GameState::Live, 4, s_max, -1, false},
        CrunchCase{"MinimumMinusZero", "nba", GameState::Live, 4, s_min, 0, false},
        CrunchCase{"HugeButClose", "nba", GameState::Live, 4, s_max, s_max - 3, true}),
    [](const testing::TestParamInfo<CrunchCase> &info) { return std::string(info.param.name); });

// One turnover row: the play's type id as text, the optional team ids at the start and end of the
// play, and the expected gaining team and label, or none.
struct TurnoverCase
{
    const char *name;
    const char *league;
    const char *typeId;
    std::optional<const char *> start;
    std::optional<const char *> end;
    std::optional<Turnover> expected;
};
QUENZO_PRINT_CASE_BY_NAME(TurnoverCase)

class TurnoverRule : public testing::TestWithParam<TurnoverCase>
{
};

// In these rows the sample game's competitors carry the ids "1" and "2", so a play started by one
// side gains for the other unless an end team is given.
TEST_P(TurnoverRule, GivesGainingTeamAndLabel)
{
    const TurnoverCase &c = GetParam();
    Game game = Sample::game(QString::fromUtf8(c.league), GameState::Live, u"x"_s, 2, 7, 7);
    Play play{u"p"_s, QString::fromUtf8(c.typeId), {}, {}, std::nullopt, std::nullopt};
    if (c.start)
        play.startTeamId = QString::fromUtf8(*c.start);
    if (c.end)
        play.endTeamId = QString::fromUtf8(*c.end);
    game.lastPlay = play;
    EXPECT_EQ(game.turnover(), c.expected);
}

// Interception, pick-six, fumble, fumble-TD and muff types (26, 36, 29, 80, 39, 30) need only a
// start team. A given end team is taken as the gainer even when it is not in the game (99).
// Turnover-on-downs types (3, 5, 7, 24) count only when an end team differs from the start team. A
// missing start team, another type, or a non-football league gives none.
INSTANTIATE_TEST_SUITE_P(Table, TurnoverRule,
    testing::Values(
        TurnoverCase{"InterceptionByHomeGoesAway", "nfl", "26", "2", std::nullopt, Turnover{u"1"_s, u"INT"_s}},
        TurnoverCase{"PickSix", "nfl", "36", "1", std::nullopt, Turnover{u"2"_s, u"PICK-6"_s}},
        TurnoverCase{"Fumble", "nfl", "29", "1", "2", Turnover{u"2"_s, u"FUMBLE"_s}},
        TurnoverCase{"FumbleRecoveredByOpponent", "cfb", "80", "2", std::nullopt, Turnover{u"1"_s, u"FUMBLE"_s}},
        TurnoverCase{"FumbleTouchdown", "nfl", "39", "1", std::nullopt, Turnover{u"2"_s, u"FUMBLE TD"_s}},
        TurnoverCase{"Muff", "nfl", "30", "2", "1", Turnover{u"1"_s, u"MUFF"_s}},
        TurnoverCase{"DownsWithoutEndTeam", "nfl", "5", "1", std::nullopt, std::nullopt},
        TurnoverCase{"DownsSameEndTeam", "nfl", "3", "1", "1", std::nullopt},
        TurnoverCase{"DownsChangedHands", "nfl", "5", "1", "2", Turnover{u"2"_s, u"DOWNS"_s}},
        TurnoverCase{"DownsType7", "nfl", "7", "2", "1", Turnover{u"1"_s, u"DOWNS"_s}},
        TurnoverCase{"DownsType24", "nfl", "24", "2", "1", Turnover{u"1"_s, u"DOWNS"_s}},
        TurnoverCase{"EndTeamOutsideTheGameWins", "nfl", "26", "1", "99", Turnover{u"99"_s, u"INT"_s}},
        TurnoverCase{"StarterNeitherSideGivesAway", "nfl", "26", "99", std::nullopt, Turnover{u"1"_s, u"INT"_s}},
        TurnoverCase{"OtherType", "nfl", "68", "1", "2", std::nullopt},
        TurnoverCase{"NoStartTeam", "nfl", "26", std::nullopt, "2", std::nullopt},
        TurnoverCase{"Basketball", "nba", "26", "1", "2", std::nullopt},
        TurnoverCase{"UnknownLeague", "xfl", "26", "1", "2", std::nullopt}),
    [](const testing::TestParamInfo<TurnoverCase> &info) { return std::string(info.param.name); });

// With the home id forced to match the away id "1", the side opposite the starter is the starter
// itself, so no team gains.
TEST(TurnoverRule, BothSidesSameTeamHasNoGainer)
{
    Game game = Sample::game(u"nfl"_s, GameState::Live);
    game.home.team.id = u"1"_s;
    game.lastPlay = Play{u"p"_s, u"26"_s, {}, {}, u"1"_s, std::nullopt};
    EXPECT_EQ(game.turnover(), std::nullopt);
}

// The sample game has no lastPlay, so turnover() has nothing to read.
TEST(TurnoverRule, NoPlayNoTurnover)
{
    EXPECT_EQ(Sample::game(u"nfl"_s, GameState::Live).turnover(), std::nullopt);
}
