/*
 * Parameterised gtest suites check the GameRowLogic functions that decide what a game row shows:
 * which side leads or is alerted, who has the ball, what a click does and says, the status colour
 * and league name, the last play, rounded percentages and the odds chips. Most games come from the
 * local scored helper, so a case varies only state, scores and league. Each case struct carries a
 * name, and the last argument of each instantiation turns that name into the test's suffix, so
 * names must stay unique and use only letters and digits.
 */
#include "views/gamerowlogic.h"

#include "support/samplegames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using GameRowLogic::Action;
using GameRowLogic::Chip;

namespace {

// Non-finite inputs are used to check that percent and chips give no number and no chip, rather
// than a garbage percentage.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Fixes the status text and period, so cases differ only in state, the two scores and the league;
// std::nullopt for a score stands for a side that has no score yet.
Game scored(GameState state, std::optional<qint64> away, std::optional<qint64> home, const QString &league = u"nfl"_s)
{
    return Sample::game(league, state, u"10:00 - 2nd"_s, 2, away, home);
}

// Leading

enum class Leader { None, Away, Home };

// `expected` names the one side isLeading should report, or None; because both sides are checked,
// each case also proves that the other side is not leading.
struct LeadCase
{
    const char *name;
    Game game;
    Leader expected;
};
QUENZO_PRINT_CASE_BY_NAME(LeadCase)

class Leading : public testing::TestWithParam<LeadCase>
{
};

// Leading needs a game past Pre, both scores present and the two scores different; a Post game
// still has a leader.
TEST_P(Leading, OnlyTheSideWithTheLargerOfTwoDifferentScoresOnceTheGameHasBegun)
{
    const LeadCase &c = GetParam();
    EXPECT_EQ(GameRowLogic::isLeading(c.game, c.game.away), c.expected == Leader::Away);
    EXPECT_EQ(GameRowLogic::isLeading(c.game, c.game.home), c.expected == Leader::Home);
}

// Pre at 7–0 leads no one, and a missing score on either side leads no one, even when the other
// side has points.
INSTANTIATE_TEST_SUITE_P(Cases, Leading,
                         testing::Values(LeadCase{"BeforeTheGameEvenWithScores", scored(GameState::Pre, 7, 0), Leader::None},
                                         LeadCase{"NilNil", scored(GameState::Live, 0, 0), Leader::None},
                                         LeadCase{"AwayAhead", scored(GameState::Live, 21, 14), Leader::Away},
                                         LeadCase{"HomeWonTheFinal", scored(GameState::Post, 14, 21), Leader::Home},
                                         LeadCase{"OnlyAwayScore", scored(GameState::Live, 3, std::nullopt), Leader::None},
                                         LeadCase{"OnlyHomeScore", scored(GameState::Live, std::nullopt, 3), Leader::None},
                                         LeadCase{"NoScores", scored(GameState::Live, std::nullopt, std::nullopt), Leader::None}),
                         [](const testing::TestParamInfo<LeadCase> &info) { return std::string(info.param.name); });

// Alerting

struct AlertCase
{
    const char *name;
    // The model's highlighting flag, passed straight through; the HoldOver case shows that a
    // matching highlight with the flag false tints nothing.
    bool isHighlighting;
    // Empty when the model holds no highlight at all.
    std::optional<ScoreModel::Highlight> highlight;
    Leader expected;
};
QUENZO_PRINT_CASE_BY_NAME(AlertCase)

class Alerting : public testing::TestWithParam<AlertCase>
{
};

// A side is tinted only when highlighting is on and the highlight's game id and team id both match
// that side, so a highlight for game "402", or one with no team, tints neither side.
TEST_P(Alerting, TintsOnlyTheAlertedSideOfThisGame)
{
    const AlertCase &c = GetParam();
    const Game game = scored(GameState::Live, 21, 14); // id "401", teams "1" and "2"
    EXPECT_EQ(GameRowLogic::isAlerting(game, game.away, c.isHighlighting, c.highlight), c.expected == Leader::Away);
    EXPECT_EQ(GameRowLogic::isAlerting(game, game.home, c.isHighlighting, c.highlight), c.expected == Leader::Home);
}

// The highlight's start here; the status column test also uses it as the time compactStatus
// formats against.
const QDateTime start = Sample::utc(2026, 12, 13, 20, 0);

// The highlight's third field differs between HomeTeam ("TD") and AwayTeam (empty), and both still
// tint, so that field plays no part in the choice.
INSTANTIATE_TEST_SUITE_P(
    Cases, Alerting,
    testing::Values(AlertCase{"HomeTeam", true, ScoreModel::Highlight{u"401"_s, u"2"_s, u"TD"_s, start}, Leader::Home},
                    AlertCase{"AwayTeam", true, ScoreModel::Highlight{u"401"_s, u"1"_s, std::nullopt, start}, Leader::Away},
                    AlertCase{"AnotherGame", true, ScoreModel::Highlight{u"402"_s, u"2"_s, u"TD"_s, start}, Leader::None},
                    AlertCase{"NoTeam", true, ScoreModel::Highlight{u"401"_s, std::nullopt, u"FINAL"_s, start}, Leader::None},
                    AlertCase{"HoldOver", false, ScoreModel::Highlight{u"401"_s, u"2"_s, u"TD"_s, start}, Leader::None},
                    AlertCase{"NoHighlight", true, std::nullopt, Leader::None}),
    [](const testing::TestParamInfo<AlertCase> &info) { return std::string(info.param.name); });

// Possession

TEST(Possession, ShowsForALiveGameOfAnyLeague)
{
    // A basketball game shows that possession is not limited to football; switching to Post hides
    // the ball even though possessionTeamId still names the home team.
    Game game = scored(GameState::Live, 50, 48, u"nba"_s);
    game.possessionTeamId = u"2"_s;
    EXPECT_FALSE(GameRowLogic::hasPossession(game, game.away));
    EXPECT_TRUE(GameRowLogic::hasPossession(game, game.home));
    game.state = GameState::Post;
    EXPECT_FALSE(GameRowLogic::hasPossession(game, game.home));
}

// The row's click and tooltip

struct ClickCase
{
    const char *name;
    // Whether the model holds odds for this game; odds win over the link when a click is decided.
    bool hasOdds;
    // Whether the row's chart is open; only the tooltip and showsChart take it, not action.
    bool charted;
    bool hasLink;
    Action action;
    // The expected tooltip; an empty string when a click does nothing.
    const char *tooltip;
    bool showsChart;
};
QUENZO_PRINT_CASE_BY_NAME(ClickCase)

class RowClick : public testing::TestWithParam<ClickCase>
{
};

// The same inputs feed all three functions, so each case pins the click, its tooltip and the chart
// together.
TEST_P(RowClick, TogglesTheChartOrOpensThePage)
{
    const ClickCase &c = GetParam();
    Game game = scored(GameState::Live, 7, 3);
    // Without this the game has no page, which is what turns OpenLink into Nothing.
    if (c.hasLink)
        game.link = QUrl(u"https://www.espn.com/nfl/game/_/gameId/401"_s);
    EXPECT_EQ(GameRowLogic::action(c.hasOdds, game), c.action);
    EXPECT_EQ(GameRowLogic::tooltip(c.hasOdds, c.charted, game), QString::fromUtf8(c.tooltip));
    EXPECT_EQ(GameRowLogic::showsChart(c.hasOdds, c.charted), c.showsChart);
}

// A charted row without odds still opens the link and shows no chart: both the toggle and the
// chart need odds, whatever `charted` says.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowClick,
    testing::Values(ClickCase{"OddsChartOpen", true, true, true, Action::ToggleChart, "Hide the odds chart", true},
                    ClickCase{"OddsChartClosed", true, false, true, Action::ToggleChart, "Show how the win odds have moved", false},
                    ClickCase{"LinkOnly", false, false, true, Action::OpenLink, "Open on ESPN", false},
                    ClickCase{"ChartedWithoutOddsOpensTheLink", false, true, true, Action::OpenLink, "Open on ESPN", false},
                    ClickCase{"ChartedWithoutOddsOrLink", false, true, false, Action::Nothing, "", false},
                    ClickCase{"NeitherOddsNorLink", false, false, false, Action::Nothing, "", false}),
    [](const testing::TestParamInfo<ClickCase> &info) { return std::string(info.param.name); });

// Looking up an id that is absent from the map gives an empty list rather than failing; "401"
// holds its one entry.
TEST(OddsOf, AnAbsentGameHasAnEmptyList)
{
    ScoreModel::OddsMap odds;
    odds.insert(u"401"_s, {Odds{Odds::Source::Kalshi, 0.6, 0.4, std::nullopt}});
    EXPECT_EQ(GameRowLogic::oddsOf(odds, u"401"_s).size(), 1u);
    EXPECT_TRUE(GameRowLogic::oddsOf(odds, u"402"_s).empty());
}

// The status column

TEST(StatusColumn, CrunchTimeIsOrangeOtherwiseSecondary)
{
    // Asserted first so that the colour check rests on a game that is really in crunch time;
    // status must equal the game's own compactStatus at `start`.
    Game close = Sample::game(u"nfl"_s, GameState::Live, u"1:30 - 4th"_s, 4, 20, 17);
    ASSERT_TRUE(close.isCrunchTime());
    EXPECT_EQ(GameRowLogic::statusColor(close), Color::semantic(Color::Role::SystemOrange));
    EXPECT_EQ(GameRowLogic::status(close, start), close.compactStatus(start));
    // Changing only the period, with the same status text, ends crunch time, and the colour falls
    // back to the secondary label role.
    close.period = 1;
    EXPECT_EQ(GameRowLogic::statusColor(close), Color::semantic(Color::Role::SecondaryLabel));
}

TEST(StatusColumn, LeagueNameOrEmptyForAnUnknownLeague)
{
    // An unknown league id gives a null QString, not the id itself.
    EXPECT_EQ(GameRowLogic::leagueName(Sample::game(u"cfb"_s, GameState::Pre)), u"College Football"_s);
    EXPECT_EQ(GameRowLogic::leagueName(Sample::game(u"xfl"_s, GameState::Pre)), QString());
}

// The last play

struct PlayCase
{
    const char *name;
    // A league id, turned into a QString for Sample::game.
    const char *league;
    GameState state;
    const char *text;
    // False leaves lastPlay unset; `text` is then ignored.
    bool hasPlay;
    // std::nullopt means the row shows no last-play line.
    std::optional<QString> expected;
};
QUENZO_PRINT_CASE_BY_NAME(PlayCase)

class LastPlay : public testing::TestWithParam<PlayCase>
{
};

// Only live games of the two football leagues with non-empty text give a line; basketball,
// finished games, empty text, no play and an unknown league give std::nullopt.
TEST_P(LastPlay, ShowsOnlyForLiveFootball)
{
    const PlayCase &c = GetParam();
    Game game = Sample::game(QString::fromUtf8(c.league), c.state);
    if (c.hasPlay)
        game.lastPlay = Play{u"1"_s, u"5"_s, u"Rush"_s, QString::fromUtf8(c.text), u"1"_s, u"1"_s};
    EXPECT_EQ(GameRowLogic::lastPlayText(game), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastPlay,
    testing::Values(PlayCase{"LiveNfl", "nfl", GameState::Live, "J.Allen run for 5 yards", true, u"J.Allen run for 5 yards"_s},
                    PlayCase{"LiveCollegeFootball", "cfb", GameState::Live, "Punt", true, u"Punt"_s},
                    PlayCase{"LiveNba", "nba", GameState::Live, "Tatum makes 3-pt jump shot", true, std::nullopt},
                    PlayCase{"FinalNfl", "nfl", GameState::Post, "Kneel", true, std::nullopt},
                    PlayCase{"EmptyText", "nfl", GameState::Live, "", true, std::nullopt},
                    PlayCase{"NoPlay", "nfl", GameState::Live, "", false, std::nullopt},
                    PlayCase{"UnknownLeague", "xfl", GameState::Live, "Run", true, std::nullopt}),
    [](const testing::TestParamInfo<PlayCase> &info) { return std::string(info.param.name); });

// Percentages and chips

struct PercentCase
{
    const char *name;
    double chance;
    std::optional<int> expected;
};
QUENZO_PRINT_CASE_BY_NAME(PercentCase)

class Percent : public testing::TestWithParam<PercentCase>
{
};

// The chances are multiplied by 100 and rounded half away from zero: 0.625 gives 62.5 and so 63,
// 0.375 gives 37.5 and so 38 (round-half-to-even would give 62 and 38), and −0.125 gives −12.5 and
// so −13. These inputs are exact in binary, so the halves really are halves. NaN, infinity and 1e9
// (1e11 once scaled, beyond an int) give std::nullopt.
TEST_P(Percent, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(GameRowLogic::percent(GetParam().chance), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Percent,
                         testing::Values(PercentCase{"HalfUp", 0.625, 63}, PercentCase{"HalfUpFromBelow", 0.375, 38},
                                         PercentCase{"Even", 0.5, 50}, PercentCase{"Nothing", 0.0, 0},
                                         PercentCase{"Certain", 1.0, 100}, PercentCase{"NegativeHalf", -0.125, -13},
                                         PercentCase{"NotANumber", nan, std::nullopt},
                                         PercentCase{"Infinite", infinity, std::nullopt},
                                         PercentCase{"BeyondAnInt", 1e9, std::nullopt}),
                         [](const testing::TestParamInfo<PercentCase> &info) { return std::string(info.param.name); });

TEST(Chips, ATieNamesTheAwayTeam)
{
    // A Pre game with no scores, so the chip cannot lean on the score to pick a side.
    const Game game = scored(GameState::Pre, std::nullopt, std::nullopt);
    // At 0.5 against 0.5 the chip names the away team, using the sample's away abbreviation.
    const std::vector<Chip> chips = GameRowLogic::chips(game, {Odds{Odds::Source::Kalshi, 0.5, 0.5, std::nullopt}});
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0].chance, u"AWY 50%"_s);
}

TEST(Chips, TheLeadersRoundedChanceAndBothSidesInTheTooltip)
{
    const Game game = scored(GameState::Pre, std::nullopt, std::nullopt);
    const QUrl page(u"https://kalshi.com/markets/kxnflgame"_s);
    // The chip shows only the leader's rounded chance, while the tooltip shows both sides (0.375
    // rounds to 38%); the market page is carried into the chip.
    const std::vector<Chip> chips = GameRowLogic::chips(game, {Odds{Odds::Source::Kalshi, 0.625, 0.375, page}});
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0], (Chip{Odds::Source::Kalshi, u"Kalshi"_s, u"AWY 63%"_s,
                              u"Implied win chance on Kalshi: AWY 63%, HOM 38%"_s, page}));
}

TEST(Chips, OnePerMarketInTheListsOrderEachWithItsOwnLeader)
{
    const Game game = scored(GameState::Live, 7, 3);
    // The first market favours the away side at 55% and the second favours the home side at 70%,
    // so each chip picks its own leader; the chips follow the order of the list.
    const std::vector<Chip> chips = GameRowLogic::chips(
        game, {Odds{Odds::Source::Kalshi, 0.55, 0.45, std::nullopt}, Odds{Odds::Source::Polymarket, 0.3, 0.7, std::nullopt}});
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].market, u"Kalshi"_s);
    EXPECT_EQ(chips[0].chance, u"AWY 55%"_s);
    EXPECT_EQ(chips[1].market, u"Polymarket"_s);
    EXPECT_EQ(chips[1].chance, u"HOM 70%"_s);
    EXPECT_EQ(chips[1].tooltip, u"Implied win chance on Polymarket: AWY 30%, HOM 70%"_s);
}

TEST(Chips, AMarketWithANonFiniteValueGetsNoChipTheOthersStill)
{
    const Game game = scored(GameState::Live, 7, 3);
    // A NaN on the home side drops only that market's chip, while the valid market after it still
    // gets one.
    const std::vector<Chip> chips = GameRowLogic::chips(
        game, {Odds{Odds::Source::Kalshi, 0.5, nan, std::nullopt}, Odds{Odds::Source::Polymarket, 0.6, 0.4, std::nullopt}});
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0].source, Odds::Source::Polymarket);
    // A non-finite away value drops the chip as well.
    EXPECT_TRUE(GameRowLogic::chips(game, {Odds{Odds::Source::Kalshi, infinity, 0.2, std::nullopt}}).empty());
}

} // namespace
