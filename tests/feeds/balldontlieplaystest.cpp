/*
 * Tests for BalldontliePlays::withPlays, which folds a list of plays, oldest first, into a Game,
 * and for typeId, which maps a play to a type id string. The expectations show that withPlays sets
 * possession, clock, status line, period and last play from the plays. Given the id of the last
 * play already handed out, withPlays can also bring forward a turnover that later plays have
 * hidden. The helpers build plays in period 3 for the sample live game. Team DTOs are matched to
 * the game's competitors, away "1" and home "2".
 */
#include "feeds/balldontlieplays.h"

#include "support/samplegames.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using BalldontlieParser::PlayDTO;
using BalldontliePlays::typeId;
using BalldontliePlays::withPlays;

namespace {

// The sample game: away "1" (AWY, "AWY Team"), home "2" (HOM, "HOM Team").
const PlayDTO::TeamDTO away{u"AWY"_s, u"AWY Team"_s};
const PlayDTO::TeamDTO home{u"HOM"_s, u"HOM Team"_s};

// Builds a period-3 play. An empty clock leaves clock_display at its default instead of setting it
// to an empty string. An empty text becomes the type plus " play", so "Rush" gives "Rush play".
PlayDTO play(const QString &id, const QString &type, std::optional<PlayDTO::TeamDTO> team, const QString &clock = {},
             const QString &text = {})
{
    PlayDTO out;
    out.id = id;
    out.type_text = type;
    out.team = std::move(team);
    out.period = 3;
    if (!clock.isEmpty())
        out.clock_display = clock;
    out.text = text.isEmpty() ? type + u" play"_s : text;
    return out;
}

// Both the type and the "FUMBLES" in the text are needed: the typeId table below gives id "29"
// only when the word is present.
PlayDTO fumbleRecovery(const QString &id, PlayDTO::TeamDTO team)
{
    return play(id, u"Fumble Recovery (Opponent)"_s, std::move(team), u"6:10"_s,
                u"J.Runner FUMBLES, RECOVERED by HOM-D.Lineman"_s);
}

// The sample live game in its 3rd period, with sourceId "7001". Every test starts from a fresh
// copy so that results can be compared with it.
Game liveGame()
{
    Game game = Sample::game(u"nfl"_s, GameState::Live, u"3rd"_s, 3, 10, 14);
    game.sourceId = u"7001"_s;
    return game;
}

} // namespace

// Both without and with a handed-out id, an empty list returns the game equal in every field,
// including its possession.
TEST(BalldontliePlays, NoPlaysLeaveTheGameUnchanged)
{
    Game game = liveGame();
    game.possessionTeamId = u"2"_s;
    EXPECT_EQ(withPlays(game, {}, std::nullopt), game);
    EXPECT_EQ(withPlays(game, {}, u"99"_s), game);
}

// The timeout is administrative, so possession stays with the away rusher "1" although the timeout
// is the home team's, while the clock and the status line still come from the timeout.
TEST(BalldontliePlays, TimeoutAfterARushKeepsTheRushingTeamInPossession)
{
    const std::vector<PlayDTO> plays = {
        play(u"1"_s, u"Pass Reception"_s, home, u"5:02"_s),
        play(u"2"_s, u"Rush"_s, away, u"4:30"_s),
        play(u"3"_s, u"Timeout"_s, home, u"4:12"_s, u"Timeout #2 by HOM at 04:12."_s),
    };
    const Game game = withPlays(liveGame(), plays, std::nullopt);
    EXPECT_EQ(game.possessionTeamId, u"1"_s);
    EXPECT_EQ(game.displayClock, u"4:12"_s);
    EXPECT_EQ(game.shortDetail, u"4:12 - 3rd"_s);
    EXPECT_EQ(game.period, 3);
    // Id, type and text come from the timeout. The start team "2" is the home team of the
    // reception before the rush, the end team "1" is the rushing team, and the type id is empty
    // because a timeout has none.
    const Play expected{u"3"_s, QString(), u"Timeout"_s, u"Timeout #2 by HOM at 04:12."_s, u"2"_s, u"1"_s};
    EXPECT_EQ(game.lastPlay, expected);
    // Nothing else moves.
    Game rest = game;
    // Undoing only the fields checked above and comparing with a fresh game proves that withPlays
    // touched nothing else. "3rd" is the sample's own status line.
    rest.possessionTeamId.reset();
    rest.displayClock.clear();
    rest.shortDetail = u"3rd"_s;
    rest.lastPlay.reset();
    EXPECT_EQ(rest, liveGame());
}

TEST(BalldontliePlays, OneMeaningfulPlayStartsAndEndsWithItsTeam)
{
    const Game game = withPlays(liveGame(), {play(u"1"_s, u"Rush"_s, home, u"9:58"_s)}, std::nullopt);
    ASSERT_TRUE(game.lastPlay.has_value());
    EXPECT_EQ(game.lastPlay->startTeamId, u"2"_s);
    EXPECT_EQ(game.lastPlay->endTeamId, u"2"_s);
    // "Rush" maps to type id "5", as in the typeId table.
    EXPECT_EQ(game.lastPlay->typeId, u"5"_s);
}

// With no meaningful play there is no start or end team, so the game's existing possession "2"
// survives.
TEST(BalldontliePlays, OnlyAdministrativePlaysKeepTheGamesPossession)
{
    Game before = liveGame();
    before.possessionTeamId = u"2"_s;
    const Game game = withPlays(before, {play(u"1"_s, u"Official Timeout"_s, away, u"15:00"_s)}, std::nullopt);
    EXPECT_EQ(game.possessionTeamId, u"2"_s);
    ASSERT_TRUE(game.lastPlay.has_value());
    EXPECT_EQ(game.lastPlay->startTeamId, std::nullopt);
    EXPECT_EQ(game.lastPlay->endTeamId, std::nullopt);
}

TEST(BalldontliePlays, PlayTeamsMatchByNameThenAbbreviation)
{
    Game before = liveGame();
    before.possessionTeamId = u"1"_s;
    // The name differs but the abbreviation matches the home side.
    const PlayDTO::TeamDTO renamed{u"HOM"_s, u"Home Town Club"_s};
    // The abbreviation "HOM" is enough to resolve the play's team to home "2".
    EXPECT_EQ(withPlays(before, {play(u"1"_s, u"Rush"_s, renamed)}, std::nullopt).possessionTeamId, u"2"_s);
    // A side that matches neither competitor leaves the game's own possession.
    const PlayDTO::TeamDTO stranger{u"XYZ"_s, u"Someone Else"_s};
    const Game game = withPlays(before, {play(u"1"_s, u"Rush"_s, home), play(u"2"_s, u"Rush"_s, stranger)}, std::nullopt);
    EXPECT_EQ(game.possessionTeamId, u"1"_s);
    // The start team comes from the earlier home rush. The end team of the unmatched side is
    // empty, and possession is not overwritten with it.
    EXPECT_EQ(game.lastPlay->startTeamId, u"2"_s);
    EXPECT_EQ(game.lastPlay->endTeamId, std::nullopt);
}

// --- Status line ----------------------------------------------------------------------------

struct StatusCase
{
    const char *name;
    QString type;
    // Empty when the newest play carries no period, in which case the game keeps its own period.
    std::optional<qint64> period;
    QString clock;
    QString shortDetail;
    int expectedPeriod;
};
QUENZO_PRINT_CASE_BY_NAME(StatusCase)

class BalldontliePlaysStatus : public ::testing::TestWithParam<StatusCase>
{
};

// Only the newest play decides the status: the older rush at 8:00 must not leak into the clock or
// the status line.
TEST_P(BalldontliePlaysStatus, ComesFromTheNewestPlay)
{
    const StatusCase &c = GetParam();
    PlayDTO last = play(u"2"_s, c.type, away, c.clock);
    last.period = c.period;
    const Game game = withPlays(liveGame(), {play(u"1"_s, u"Rush"_s, home, u"8:00"_s), last}, std::nullopt);
    EXPECT_EQ(game.shortDetail, c.shortDetail);
    EXPECT_EQ(game.period, c.expectedPeriod);
    EXPECT_EQ(game.displayClock, c.clock);
}

// For example, "End Period" in period 5 reads "End of OT". A play without a period keeps the
// game's 3. A play without a clock keeps the scoreboard's "3rd" while the period still moves to 4.
INSTANTIATE_TEST_SUITE_P(
    Table, BalldontliePlaysStatus,
    ::testing::Values(StatusCase{"EndOfHalf", u"End of Half"_s, 2, u"0:00"_s, u"Halftime"_s, 2},
                      StatusCase{"EndPeriod", u"End Period"_s, 2, u"0:00"_s, u"End of 2nd"_s, 2},
                      StatusCase{"EndPeriodOvertime", u"End Period"_s, 5, QString(), u"End of OT"_s, 5},
                      StatusCase{"ClockAndPeriod", u"Pass Reception"_s, 3, u"4:12"_s, u"4:12 - 3rd"_s, 3},
                      StatusCase{"ClockWithoutPlayPeriod", u"Rush"_s, std::nullopt, u"1:59"_s, u"1:59 - 3rd"_s, 3},
                      StatusCase{"FourthQuarter", u"Sack"_s, 4, u"0:42"_s, u"0:42 - 4th"_s, 4},
                      StatusCase{"NoClockKeepsTheScoreboardLine", u"Rush"_s, 4, QString(), u"3rd"_s, 4},
                      StatusCase{"EndOfGameIsNoSpecialLine", u"End of Game"_s, 4, u"0:00"_s, u"0:00 - 4th"_s, 4}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Missed turnovers -----------------------------------------------------------------------

TEST(BalldontliePlays, TurnoverHiddenByLaterPlaysBecomesTheLastPlay)
{
    // A fumble recovery by home "12" sits between away rushes and two home rushes, so only a
    // search behind the newest play can find it.
    const std::vector<PlayDTO> plays = {
        play(u"10"_s, u"Pass Reception"_s, away, u"7:01"_s),
        play(u"11"_s, u"Rush"_s, away, u"6:30"_s),
        fumbleRecovery(u"12"_s, home),
        play(u"13"_s, u"Rush"_s, home, u"5:50"_s),
        play(u"14"_s, u"Rush"_s, home, u"5:12"_s),
    };
    // Neither rush is a turnover on its own.
    const Game withoutSearch = withPlays(liveGame(), plays, std::nullopt);
    EXPECT_FALSE(withoutSearch.turnover().has_value());
    EXPECT_EQ(withoutSearch.lastPlay->id, u"14"_s);

    // Passing "11" as the last handed-out id makes the fumble after it the last play. The start
    // team "1" is the side that lost the ball, and the end team "2" is the side that recovered it.
    const Game game = withPlays(liveGame(), plays, u"11"_s);
    const Play expected{u"12"_s, u"29"_s, u"Fumble Recovery (Opponent)"_s,
                        u"J.Runner FUMBLES, RECOVERED by HOM-D.Lineman"_s, u"1"_s, u"2"_s};
    EXPECT_EQ(game.lastPlay, expected);
    ASSERT_TRUE(game.turnover().has_value());
    EXPECT_EQ(game.turnover()->label, u"FUMBLE"_s);
    // Clock, status and possession still come from the newest play.
    EXPECT_EQ(game.displayClock, u"5:12"_s);
    EXPECT_EQ(game.possessionTeamId, u"2"_s);
}

TEST(BalldontliePlays, TurnoverAlreadyHandedOutIsNotRepeated)
{
    // Once "12" itself or any play after it has been handed out, the fumble is no longer surfaced.
    const std::vector<PlayDTO> plays = {
        play(u"11"_s, u"Rush"_s, away),
        fumbleRecovery(u"12"_s, home),
        play(u"13"_s, u"Rush"_s, home),
        play(u"14"_s, u"Rush"_s, home),
    };
    EXPECT_EQ(withPlays(liveGame(), plays, u"12"_s).lastPlay->id, u"14"_s);
    EXPECT_EQ(withPlays(liveGame(), plays, u"14"_s).lastPlay->id, u"14"_s);
    // A handed-out id no longer among the plays: nothing to search.
    EXPECT_EQ(withPlays(liveGame(), plays, u"3"_s).lastPlay->id, u"14"_s);
}

TEST(BalldontliePlays, NewestPlayThatIsATurnoverKeepsItsPlace)
{
    // An interception by the away side is the newest play; it keeps the place of last play rather
    // than yielding it to the older fumble.
    const std::vector<PlayDTO> plays = {
        play(u"11"_s, u"Rush"_s, away),
        fumbleRecovery(u"12"_s, home),
        play(u"13"_s, u"Rush"_s, home),
        play(u"14"_s, u"Pass Interception Return"_s, away, u"2:00"_s, u"Q.Back pass INTERCEPTED by AWY-S.Safety"_s),
    };
    const Game game = withPlays(liveGame(), plays, u"11"_s);
    EXPECT_EQ(game.lastPlay->id, u"14"_s);
    EXPECT_EQ(game.turnover()->label, u"INT"_s);
}

TEST(BalldontliePlays, FirstMeaningfulPlayIsNeverACandidate)
{
    // With no play before it, a fumble recovery cannot show who lost the ball.
    const std::vector<PlayDTO> plays = {
        play(u"1"_s, u"Timeout"_s, std::nullopt),
        fumbleRecovery(u"2"_s, home),
        play(u"3"_s, u"Rush"_s, home),
        play(u"4"_s, u"Rush"_s, home),
    };
    // The first meaningful play has no earlier team to lose the ball, so the fumble at "2" is
    // never brought forward.
    EXPECT_EQ(withPlays(liveGame(), plays, u"1"_s).lastPlay->id, u"4"_s);
}

class BalldontliePlaysSearchDepth : public ::testing::TestWithParam<int>
{
};

TEST_P(BalldontliePlaysSearchDepth, LooksAtTheEightNewestCandidates)
{
    // With rushesAfter = 8, rushes "3" to "10" follow the fumble. Leaving out the newest, "10",
    // gives 7 rushes plus the fumble, which is 8 candidates. With 9 the fumble is the 9th newest
    // and out of reach.
    const int rushesAfter = GetParam();
    std::vector<PlayDTO> plays = {play(u"1"_s, u"Rush"_s, away), fumbleRecovery(u"2"_s, home)};
    for (int i = 0; i < rushesAfter; ++i)
        plays.push_back(play(QString::number(3 + i), u"Rush"_s, home));
    // The candidates are the fumble and every rush but the newest: `rushesAfter` of them.
    const bool withinReach = rushesAfter <= 8;
    EXPECT_EQ(withPlays(liveGame(), plays, u"1"_s).lastPlay->id == u"2"_s, withinReach) << rushesAfter;
}

INSTANTIATE_TEST_SUITE_P(Depths, BalldontliePlaysSearchDepth, ::testing::Values(2, 7, 8, 9, 12));

// --- Play type ids --------------------------------------------------------------------------

struct TypeIdCase
{
    const char *name;
    std::optional<QString> type;
    std::optional<QString> text;
    QString id;
};
QUENZO_PRINT_CASE_BY_NAME(TypeIdCase)

class BalldontliePlaysTypeId : public ::testing::TestWithParam<TypeIdCase>
{
};

// Builds a bare play with only an id, a type and a text, so that nothing else influences the id.
TEST_P(BalldontliePlaysTypeId, NeedsTheTypesWordAndNoNoPlay)
{
    PlayDTO play;
    play.id = u"1"_s;
    play.type_text = GetParam().type;
    play.text = GetParam().text;
    EXPECT_EQ(typeId(play), GetParam().id);
}

// The type must match exactly, so "rush" gets nothing. Turnover types also need the word in the
// text, in any case: "INTERCEPTED" and "intercepted" both count, "picked off" does not. "No Play"
// in any case clears the id, even for a rush.
INSTANTIATE_TEST_SUITE_P(
    Table, BalldontliePlaysTypeId,
    ::testing::Values(
        TypeIdCase{"Incompletion", u"Pass Incompletion"_s, u"pass incomplete short left"_s, u"3"_s},
        TypeIdCase{"RushWhateverTheText", u"Rush"_s, u"fumbles, recovered by own team"_s, u"5"_s},
        TypeIdCase{"RushWithoutText", u"Rush"_s, std::nullopt, u"5"_s},
        TypeIdCase{"Sack", u"Sack"_s, u"sacked at 30"_s, u"7"_s},
        TypeIdCase{"Reception", u"Pass Reception"_s, u"pass short right to x"_s, u"24"_s},
        TypeIdCase{"Interception", u"Pass Interception Return"_s, u"pass intercepted by y"_s, u"26"_s},
        TypeIdCase{"InterceptionWithoutTheWord", u"Pass Interception Return"_s, u"pass picked off"_s, QString()},
        TypeIdCase{"FumbleRecovery", u"Fumble Recovery (Opponent)"_s, u"FUMBLES, recovered"_s, u"29"_s},
        TypeIdCase{"FumbleRecoveryWithoutTheWord", u"Fumble Recovery (Opponent)"_s, u"loose ball"_s, QString()},
        TypeIdCase{"Muff", u"Muffed Punt Recovery (Opponent)"_s, u"muffs catch"_s, u"30"_s},
        TypeIdCase{"PickSix", u"Interception Return Touchdown"_s, u"INTERCEPTED, TOUCHDOWN"_s, u"36"_s},
        TypeIdCase{"FumbleTouchdown", u"Fumble Return Touchdown"_s, u"fumble returned for TD"_s, u"39"_s},
        TypeIdCase{"SackFumble", u"Sack Opp Fumble Recovery"_s, u"sacked, FUMBLES"_s, u"80"_s},
        TypeIdCase{"NoPlayRush", u"Rush"_s, u"run up the middle. PENALTY, No Play."_s, QString()},
        TypeIdCase{"NoPlayInterception", u"Pass Interception Return"_s, u"INTERCEPTED. NO PLAY."_s, QString()},
        TypeIdCase{"UnknownType", u"Punt"_s, u"punts 45 yards"_s, QString()},
        TypeIdCase{"TypeInOtherCase", u"rush"_s, u"run"_s, QString()},
        TypeIdCase{"NoType", std::nullopt, u"INTERCEPTED"_s, QString()}),
    [](const auto &info) { return std::string(info.param.name); });
