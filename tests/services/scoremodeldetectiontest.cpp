/*
 * Checks how the score model turns successive polls of a followed game into alerts and highlights:
 * sport-specific score labels, quiet two-point conversions, turnover labels, period breaks, muting
 * during calls, the highlight's hold, and the rotation of shown games. `live()` and `play()` build
 * a game with id "g" and a last play. `DetectionTest::twoPolls` follows the away team and polls
 * twice, 15 s apart. The first poll only sets the baseline, and the second can raise an alert.
 * Each test shares the fixture's `clock`, `model` and `log`, and `alertLines()` reads back the
 * alerts logged so far. `RotationTest` moves the next poll and schedule a year ahead, so its ticks
 * only rotate and age highlights.
 */
#include "enginefixture.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;
using Engine::followedTeam;
using Engine::game;
using Engine::ids;
using Highlight = ScoreModel::Highlight;

namespace {

/** A live game "g" of the sample teams with these scores and, optionally, a last play. */
Game live(const char *leagueId, qint64 away, qint64 home, std::optional<Play> play = std::nullopt)
{
    // Every game made here sits in period 2. Two polls built with `live()` therefore never differ
    // in period, so score tests see no period break.
    Game made = game(leagueId, "g", GameState::Live, away, home);
    made.period = 2;
    // An empty optional leaves the game with no last play.
    made.lastPlay = std::move(play);
    return made;
}

// The defaults make a "Rush" play that starts and ends with team "1", so there is no change of
// possession. Turnover tests pass a start team of "2" and an end team of "1".
Play play(const char *id, const char *typeId = "5", const char *typeText = "Rush", const char *startTeam = "1", const char *endTeam = "1")
{
    // The fourth member is left default-constructed.
    return Play{QString::fromLatin1(id), QString::fromLatin1(typeId), QString::fromLatin1(typeText), {}, QString::fromLatin1(startTeam),
                QString::fromLatin1(endTeam)};
}

class DetectionTest : public EngineTest
{
protected:
    /** Follows the sample away team in `leagueId`, polls `first`, then `second` 15 s later. */
    void twoPolls(const char *leagueId, Game first, Game second)
    {
        // Only team "1" is followed, under the abbreviation "AWY". The expected lines name the
        // scoring side as "AWY" or "HOM".
        build({followedTeam(leagueId, "1", "AWY")});
        pollWith(leagueId, {std::move(first)});
        // The second poll comes at a later time, so a highlight it raises starts at the clock's
        // new `now()`.
        clock.advance(15);
        pollWith(leagueId, {std::move(second)});
    }

    // Every log line that begins with "alert" is returned in order, which also includes
    // muted-alert lines.
    std::vector<QString> alertLines() const { return Engine::linesStartingWith(log, u"alert"_s); }
};

// One row of the score-jump table. `before` and `after` are the (away, home) scores of the two
// polls.
struct ScoreCase
{
    const char *name;
    const char *league;
    std::pair<qint64, qint64> before;
    std::pair<qint64, qint64> after;
    /** The last play's type text of the second poll; nullptr: no play. */
    const char *playType;
    /** The expected log line; nullptr: no alert. */
    const char *line;
};
QUENZO_PRINT_CASE_BY_NAME(ScoreCase)

class ScoreJump : public DetectionTest, public ::testing::WithParamInterface<ScoreCase>
{
};

} // namespace

// Each row runs two polls of the same game and checks the single alert line, or that nothing was
// raised.
TEST_P(ScoreJump, RaisesTheLabelOfItsSport)
{
    const ScoreCase &row = GetParam();
    // When a play type is given, both polls carry the same play "p1" with type id "20". The play
    // is therefore not new, and only its text can pick a label. For example, away 7→9 with "Pass
    // Reception" gives "AWY 2PT", and home 3→5 with "SAFETY" gives "HOM SAFETY".
    std::optional<Play> last;
    if (row.playType)
        last = play("p1", "20", row.playType);
    twoPolls(row.league, live(row.league, row.before.first, row.before.second, last),
             live(row.league, row.after.first, row.after.second, last));

    // A row without a line expects neither a highlight nor any alert line.
    if (!row.line) {
        EXPECT_EQ(model->highlight(), std::nullopt);
        EXPECT_TRUE(alertLines().empty());
        return;
    }
    EXPECT_EQ(alertLines(), (std::vector<QString>{QString::fromUtf8(row.line)}));
    ASSERT_TRUE(model->highlight().has_value());
    EXPECT_EQ(model->highlight()->gameId, u"g"_s);
    // The highlight starts at the second poll's time, 15 s after the first.
    EXPECT_EQ(model->highlight()->start, clock.now());
}

// In football, a jump of 6 or 7 gives "TD", 3 gives "FG", and 1 stays quiet. A jump of 2 takes its
// label from the play text, 4 or 5 give a plain "score", and a fall raises nothing. In baseball, 1
// gives "RUN" and 3 gives "3 RUNS". Basketball jumps raise nothing. The last two rows go from -1
// to the 64-bit maximum (a rise of one past the range) and back down to -2.
INSTANTIATE_TEST_SUITE_P(
    Detection, ScoreJump,
    ::testing::Values(ScoreCase{"football_touchdown", "nfl", {7, 3}, {14, 3}, nullptr, "alert g: AWY TD"},
                      ScoreCase{"football_extra_point_is_quiet", "nfl", {7, 3}, {8, 3}, nullptr, nullptr},
                      ScoreCase{"football_field_goal", "nfl", {7, 3}, {7, 6}, nullptr, "alert g: HOM FG"},
                      ScoreCase{"football_two_points", "nfl", {7, 3}, {9, 3}, "Pass Reception", "alert g: AWY 2PT"},
                      ScoreCase{"football_safety_any_case", "nfl", {7, 3}, {7, 5}, "SAFETY", "alert g: HOM SAFETY"},
                      ScoreCase{"football_jump_of_four", "nfl", {7, 3}, {11, 3}, nullptr, "alert g: AWY score"},
                      ScoreCase{"football_jump_of_five", "cfb", {7, 3}, {7, 8}, nullptr, "alert g: HOM score"},
                      ScoreCase{"football_correction", "nfl", {14, 3}, {7, 3}, nullptr, nullptr},
                      ScoreCase{"hockey_goal", "nhl", {2, 1}, {3, 1}, nullptr, "alert g: AWY GOAL"},
                      ScoreCase{"soccer_goal", "epl", {0, 0}, {0, 1}, nullptr, "alert g: HOM GOAL"},
                      ScoreCase{"baseball_run", "mlb", {2, 0}, {3, 0}, nullptr, "alert g: AWY RUN"},
                      ScoreCase{"baseball_runs", "mlb", {2, 0}, {5, 0}, nullptr, "alert g: AWY 3 RUNS"},
                      ScoreCase{"basketball_scores_raise_nothing", "nba", {50, 50}, {53, 50}, nullptr, nullptr},
                      // Scores come from the feed unchecked; a difference past the 64-bit range keeps its direction.
                      ScoreCase{"rise_beyond_the_64_bit_range", "nhl", {-1, 0}, {std::numeric_limits<qint64>::max(), 0}, nullptr,
                                "alert g: AWY GOAL"},
                      ScoreCase{"fall_beyond_the_64_bit_range", "nhl", {std::numeric_limits<qint64>::max(), 0}, {-2, 0}, nullptr, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// The first poll already shows 14-3, yet no highlight appears because there is no earlier score.
// The 7-point rise at the second poll is the first alert.
TEST_F(DetectionTest, TheFirstPollOfAGameOnlySetsItsBaseline)
{
    build();
    pollWith("nfl", {live("nfl", 14, 3)});
    EXPECT_EQ(model->highlight(), std::nullopt);
    clock.advance(15);
    pollWith("nfl", {live("nfl", 21, 3)});
    // The highlight holds the game id, the scoring team's id ("1" is the away team), the label and
    // the start time.
    EXPECT_EQ(Engine::content(model->highlight()), (Highlight{u"g"_s, u"1"_s, u"TD"_s, clock.now()}));
}

// The scores go 7→14 (TD), 14→15 (an extra point, quiet) and 15→18 (FG), so only two lines are
// logged.
TEST_F(DetectionTest, TouchdownThenExtraPointThenFieldGoal)
{
    twoPolls("nfl", live("nfl", 7, 3), live("nfl", 14, 3));
    clock.advance(15);
    pollWith("nfl", {live("nfl", 15, 3)});
    clock.advance(15);
    pollWith("nfl", {live("nfl", 18, 3)});
    EXPECT_EQ(alertLines(), (std::vector<QString>{u"alert g: AWY TD"_s, u"alert g: AWY FG"_s}));
}

// After the fall to 7 is stored, the rise back to 14 is a new 7-point jump and alerts once. Had 14
// stayed as the baseline, the third poll would show no change.
TEST_F(DetectionTest, ACorrectionStoresTheLowerScores)
{
    twoPolls("nfl", live("nfl", 14, 3), live("nfl", 7, 3));
    clock.advance(15);
    pollWith("nfl", {live("nfl", 14, 3)});
    EXPECT_EQ(alertLines(), (std::vector<QString>{u"alert g: AWY TD"_s}));
}

// The jump to 14 comes with the game already in the `Post` state, so it raises nothing.
TEST_F(DetectionTest, OnlyLiveGamesAlertAndTheSwitchesSilenceTheirKind)
{
    Game final = live("nfl", 14, 3);
    final.state = GameState::Post;
    twoPolls("nfl", live("nfl", 7, 3), final);
    EXPECT_TRUE(alertLines().empty());

    // The rise to 21 is absorbed while score alerts are off. After they are turned back on, the
    // unchanged 21-3 raises nothing, so the jump is not replayed later.
    model->setAlertScores(false);
    clock.advance(15);
    pollWith("nfl", {live("nfl", 21, 3)});
    model->setAlertScores(true);
    clock.advance(15);
    pollWith("nfl", {live("nfl", 21, 3)});
    EXPECT_TRUE(alertLines().empty());
}

namespace {

// One conversion timing case. The home team scores the touchdown, 0→6.
struct ConversionCase
{
    const char *name;
    /** Seconds between the touchdown and the jump of two. */
    qint64 after;
    /** Which side scores the two: true for the team that scored the touchdown. */
    bool sameTeam;
    // Whether a "2PT" line is expected after the "TD" line.
    bool alerts;
};
QUENZO_PRINT_CASE_BY_NAME(ConversionCase)

class Conversion : public DetectionTest, public ::testing::WithParamInterface<ConversionCase>
{
};

} // namespace

TEST_P(Conversion, TwoPointsSoonAfterTheSameTeamsTouchdownStayQuiet)
{
    // The touchdown poll starts the timer that each case measures from.
    twoPolls("nfl", live("nfl", 0, 0), live("nfl", 0, 6));
    // Polls in between keep the detection memory from its gap reset.
    for (qint64 waited = 60; waited < GetParam().after; waited += 60) {
        clock.advance(60);
        pollWith("nfl", {live("nfl", 0, 6)});
    }
    // This step lands the total time after the touchdown poll exactly on `after`. For 299, the
    // loop advances 4 × 60 = 240 s and this step adds 299 − (298 / 60) × 60 = 59 s. For 120, the
    // loop advances 60 s and this step adds the other 60 s.
    clock.advance(GetParam().after - (GetParam().after - 1) / 60 * 60);
    // If the same team scores, home goes 6→8. Otherwise away goes 0→2.
    pollWith("nfl", {GetParam().sameTeam ? live("nfl", 0, 8) : live("nfl", 2, 6)});

    // The cases place the boundary at 300 s: at 299 s the same team's two points stay quiet, and
    // from 300 s they alert. The other team's two points alert even at 120 s.
    const std::vector<QString> expected = GetParam().alerts
        ? std::vector<QString>{u"alert g: HOM TD"_s, GetParam().sameTeam ? u"alert g: HOM 2PT"_s : u"alert g: AWY 2PT"_s}
        : std::vector<QString>{u"alert g: HOM TD"_s};
    EXPECT_EQ(alertLines(), expected);
}

INSTANTIATE_TEST_SUITE_P(Detection, Conversion,
                         ::testing::Values(ConversionCase{"same_team_after_2_minutes", 120, true, false},
                                           ConversionCase{"same_team_after_4m59", 299, true, false},
                                           ConversionCase{"same_team_after_5_minutes", 300, true, true},
                                           ConversionCase{"same_team_after_6_minutes", 360, true, true},
                                           ConversionCase{"other_team_after_2_minutes", 120, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Both teams score within one poll. The away TD is logged first, then the home FG, and the
// highlight left standing is the home team's.
TEST_F(DetectionTest, BothTeamsScoringGiveTwoAlertsAndTheHomeOneStays)
{
    twoPolls("nfl", live("nfl", 7, 3), live("nfl", 14, 6));
    EXPECT_EQ(alertLines(), (std::vector<QString>{u"alert g: AWY TD"_s, u"alert g: HOM FG"_s}));
    EXPECT_EQ(Engine::content(model->highlight()), (Highlight{u"g"_s, u"2"_s, u"FG"_s, clock.now()}));
}

namespace {

// `typeId` is the type id of the second poll's play. `lines` are the expected alerts in order, and
// `finalLabel` is the label of the highlight that remains.
struct TurnoverCase
{
    const char *name;
    const char *typeId;
    bool alertTurnovers;
    std::vector<const char *> lines;
    const char *finalLabel;
};
QUENZO_PRINT_CASE_BY_NAME(TurnoverCase)

class TurnoverMerge : public DetectionTest, public ::testing::WithParamInterface<TurnoverCase>
{
};

} // namespace

TEST_P(TurnoverMerge, AReturnTouchdownCarriesTheTurnoversLabel)
{
    const TurnoverCase &row = GetParam();
    build();
    model->setAlertTurnovers(row.alertTurnovers);
    // This play "p1" keeps possession with the away team and sets the baseline.
    pollWith("nfl", {live("nfl", 7, 3, play("p1"))});
    clock.advance(15);
    // The home team had the ball; the away team took it and scored.
    pollWith("nfl", {live("nfl", 13, 3, play("p2", row.typeId, "Return", "2", "1"))});

    std::vector<QString> expected;
    // The expected lines are converted from the row's byte strings so they can be compared with
    // the logged `QString` lines.
    for (const char *line : row.lines)
        expected.push_back(QString::fromUtf8(line));
    EXPECT_EQ(alertLines(), expected);
    EXPECT_EQ(Engine::content(model->highlight()), (Highlight{u"g"_s, u"1"_s, QString::fromUtf8(row.finalLabel), clock.now()}));
}

// Type id "26" gives an "INT" alert and then "INT TD". Types "36" and "39" use one label for both
// alerts. With turnover alerts off, only the score alert is logged, and it still carries the
// turnover's label.
INSTANTIATE_TEST_SUITE_P(
    Detection, TurnoverMerge,
    ::testing::Values(TurnoverCase{"interception", "26", true, {"alert g: AWY INT", "alert g: AWY INT TD"}, "INT TD"},
                      // The turnover and its score: two alerts with the same label, both logged.
                      TurnoverCase{"pick_six", "36", true, {"alert g: AWY PICK-6", "alert g: AWY PICK-6"}, "PICK-6"},
                      TurnoverCase{"fumble_touchdown", "39", true, {"alert g: AWY FUMBLE TD", "alert g: AWY FUMBLE TD"},
                                   "FUMBLE TD"},
                      TurnoverCase{"turnover_alerts_off", "26", false, {"alert g: AWY INT TD"}, "INT TD"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DetectionTest, ATurnoverNeedsANewPlayOfALiveGame)
{
    build();
    // The interception moves possession from team "2" to team "1".
    const Play interception = play("p2", "26", "Interception", "2", "1");
    pollWith("nfl", {live("nfl", 7, 3, interception)});
    clock.advance(15);
    // The same play id seen again on the second poll is not new, so it raises nothing. It was also
    // part of the baseline on the first poll.
    pollWith("nfl", {live("nfl", 7, 3, interception)});
    EXPECT_TRUE(alertLines().empty());

    // The other team's touchdown does not take the label.
    clock.advance(15);
    // The new play "p3" is another interception by the away team, but the points go to home
    // (3→10). The expected lines give away "INT" and home a plain "TD".
    pollWith("nfl", {live("nfl", 7, 10, play("p3", "26", "Interception", "2", "1"))});
    EXPECT_EQ(alertLines(), (std::vector<QString>{u"alert g: AWY INT"_s, u"alert g: HOM TD"_s}));
}

// Period breaks

namespace {

// One poll of a break sequence: the game state, period and short detail text, and the alert that
// poll should raise.
struct Step
{
    GameState state;
    int period;
    const char *detail;
    /** The alert of this step; nullptr: none. */
    const char *label;
};

} // namespace

TEST_F(DetectionTest, ABasketballGameRaisesEveryBreakOnce)
{
    build({followedTeam("nba", "1", "AWY")});
    // "End of 1st Quarter" and "HALFTIME" raise breaks from the detail text while the period is
    // unchanged. After "HALFTIME", the move to period 3 raises nothing, because that break was
    // already raised. Later period rises give "END Q3", "END Q4", "END OT" and "END 2OT", and the
    // final state gives "FINAL".
    const std::vector<Step> steps = {
        {GameState::Live, 1, "5:00 - 1st", nullptr},       {GameState::Live, 1, "End of 1st Quarter", "END Q1"},
        {GameState::Live, 2, "11:40 - 2nd", nullptr},      {GameState::Live, 2, "HALFTIME", "HALF"},
        {GameState::Live, 3, "3:00 - 3rd", nullptr},       {GameState::Live, 4, "11:00 - 4th", "END Q3"},
        {GameState::Live, 5, "4:00 - OT", "END Q4"},       {GameState::Live, 6, "4:00 - 2OT", "END OT"},
        {GameState::Live, 7, "4:00 - 3OT", "END 2OT"},     {GameState::Post, 7, "Final/3OT", "FINAL"},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        Game made = live("nba", 120, 118);
        made.state = steps[i].state;
        made.period = steps[i].period;
        made.shortDetail = QString::fromLatin1(steps[i].detail);
        // Each step is 15 s after the last, so a highlight raised by an earlier step has an older
        // start.
        clock.advance(15);
        pollWith("nba", {made});
        // A highlight counts as raised only if it started at this poll's time. This tells a new
        // highlight apart from one left over from an earlier step.
        const bool raised = model->highlight() && model->highlight()->start == clock.now();
        EXPECT_EQ(raised, steps[i].label != nullptr) << "step " << i;
        if (raised && steps[i].label) {
            EXPECT_EQ(model->highlight()->label, QString::fromLatin1(steps[i].label)) << "step " << i;
        }
    }
    // The final highlight carries team "1".
    EXPECT_EQ(Engine::content(model->highlight()), (Highlight{u"g"_s, u"1"_s, u"FINAL"_s, clock.now()}));
}

TEST_F(DetectionTest, CollegeBasketballCountsHalves)
{
    build({followedTeam("mcbb", "1", "AWY")});
    // College games count halves: period 1→2 gives "HALF", "End of 2nd Half" gives "END H2", and
    // "End of OT" gives "END OT".
    const std::vector<Step> steps = {
        {GameState::Live, 1, "10:00 - 1st Half", nullptr}, {GameState::Live, 2, "19:00 - 2nd Half", "HALF"},
        {GameState::Live, 2, "End of 2nd Half", "END H2"}, {GameState::Live, 3, "End of OT", "END OT"},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        Game made = live("mcbb", 70, 70);
        made.period = steps[i].period;
        made.shortDetail = QString::fromLatin1(steps[i].detail);
        clock.advance(15);
        pollWith("mcbb", {made});
        if (steps[i].label) {
            // With the score tied at 70, the expected highlights carry no team.
            EXPECT_EQ(Engine::content(model->highlight()), (Highlight{u"g"_s, std::nullopt, QString::fromLatin1(steps[i].label), clock.now()}))
                << "step " << i;
        }
    }
    // Where the team's abbreviation would go, an em dash (U+2014) appears in place of a side.
    EXPECT_EQ(alertLines(), (std::vector<QString>{u"alert g: \u2014 HALF"_s, u"alert g: \u2014 END H2"_s, u"alert g: \u2014 END OT"_s}));
}

TEST_F(DetectionTest, BreaksNeedAnEarlierCountAFollowedTeamAndTheSwitch)
{
    // Already final when first seen.
    Game final = live("nba", 100, 90);
    final.state = GameState::Post;
    // A game first seen already final has no earlier state, so it gives no "FINAL".
    build({followedTeam("nba", "1", "AWY")});
    pollWith("nba", {final});
    EXPECT_TRUE(alertLines().empty());

    // A league followed whole, but neither team followed.
    build({});
    model->setFollowedLeagues({u"nba"_s});
    Game early = live("nba", 10, 8);
    early.period = 1;
    pollWith("nba", {early});
    early.period = 2;
    pollWith("nba", {early});
    EXPECT_TRUE(alertLines().empty());

    // The switch off.
    build({followedTeam("nba", "1", "AWY")});
    // With the break switch off, a rise from 1 to 3 raises nothing. Each part calls `build` again,
    // so the part starts from a fresh model.
    model->setAlertBreaks(false);
    early.period = 1;
    pollWith("nba", {early});
    early.period = 3;
    pollWith("nba", {early});
    EXPECT_TRUE(alertLines().empty());
}

TEST_F(DetectionTest, AGameLeavingAnUnknownPeriodHasEndedNoPeriodYet)
{
    build({followedTeam("nba", "1", "AWY")});
    Game made = live("nba", 0, 0);
    made.period = 0;
    // Period 0 is taken as no period yet. Moving from 0 to 1 ends nothing, and only 1→2 gives "END
    // Q1".
    pollWith("nba", {made});
    made.period = 1;
    pollWith("nba", {made});
    EXPECT_TRUE(alertLines().empty());
    made.period = 2;
    pollWith("nba", {made});
    EXPECT_EQ(alertLines(), (std::vector<QString>{u"alert g: \u2014 END Q1"_s}));
}

TEST_F(DetectionTest, APeriodAtTheBottomOfTheIntegerRangeStillCountsUp)
{
    build({followedTeam("nba", "1", "AWY")});
    Game made = live("nba", 0, 0);
    // The starting period is the smallest `int`, and the move to 1 must still count as a rise.
    made.period = std::numeric_limits<int>::min();
    pollWith("nba", {made});
    made.period = 1;
    made.shortDetail = u"End of 1st Quarter"_s;
    clock.advance(15);
    pollWith("nba", {made});
    EXPECT_EQ(alertLines(), (std::vector<QString>{u"alert g: \u2014 END Q1"_s}));
}

// Muting and the highlight

TEST_F(DetectionTest, AlertsDuringACallAreDroppedAndLogged)
{
    // The away TD makes a highlight that is shown at once.
    twoPolls("nfl", live("nfl", 7, 3), live("nfl", 14, 3));
    const auto earlier = model->highlight();
    ASSERT_TRUE(model->isHighlighting());

    // With this presence set, highlighting stops. The next TD (14→21) leaves the earlier highlight
    // in place and logs a muted line naming the microphone.
    model->setPresence({true, false});
    EXPECT_FALSE(model->isHighlighting());
    clock.advance(15);
    pollWith("nfl", {live("nfl", 21, 3)});
    EXPECT_EQ(model->highlight(), earlier);
    EXPECT_EQ(log.messages().back(), u"alert muted (microphone): g TD"_s);

    // Allowed during calls: the next one comes through.
    model->setAlertsDuringCalls(true);
    EXPECT_TRUE(model->isHighlighting());
    clock.advance(15);
    pollWith("nfl", {live("nfl", 28, 3)});
    EXPECT_EQ(model->highlight()->start, clock.now());
}

TEST_F(DetectionTest, AHighlightCountsForItsHoldOfTickTime)
{
    twoPolls("nfl", live("nfl", 7, 3), live("nfl", 14, 3));
    // Moving the next poll and schedule a year ahead keeps `tick()` from polling, so only the
    // highlight's age changes.
    model->setNextPollAt(clock.now().addYears(1));
    model->setNextScheduleAt(clock.now().addYears(1));
    // After 29 s the highlight is still shown, and at 30 s it is not. The hold is 30 s of tick
    // time.
    clock.advance(29);
    tick();
    EXPECT_TRUE(model->isHighlighting());
    clock.advance(1);
    tick();
    EXPECT_FALSE(model->isHighlighting());
}

// Rotation

namespace {

class RotationTest : public DetectionTest
{
protected:
    // Each test starts from a fresh model whose poll and schedule are a year away. Ticks then only
    // rotate the shown game.
    void SetUp() override
    {
        build();
        model->setNextPollAt(clock.now().addYears(1));
        model->setNextScheduleAt(clock.now().addYears(1));
    }

    // The defaults give a live-period NFL game at 10-14. Period 4 marks the crunch-time games of
    // the first test.
    static Game make(const char *id, GameState state, int period = 1, qint64 away = 10, qint64 home = 14)
    {
        Game made = game("nfl", id, state, away, home);
        made.period = period;
        return made;
    }

    // An empty string stands for no current game, so the strings from several ticks can be joined.
    QString shown() const { return model->current() ? model->current()->id : QString(); }

    /** The ids shown by `ticks` ticks one second apart, as one text. */
    QString shownOverTicks(int ticks)
    {
        QString seen;
        // Each tick is read before the clock moves, so the first reading is at the starting time.
        for (int i = 0; i < ticks; ++i) {
            tick();
            seen += shown();
            clock.advance(1);
        }
        return seen;
    }
};

} // namespace

TEST_F(RotationTest, CrunchTimeGamesThenLiveThenAllThenTheNextUpcoming)
{
    // Live period-4 games push out every other game. Without them, only the live games rotate.
    model->setGames({make("pre", GameState::Pre), make("crunch-a", GameState::Live, 4), make("live-a", GameState::Live),
                     make("live-b", GameState::Live), make("crunch-b", GameState::Live, 4), make("live-c", GameState::Live)});
    EXPECT_EQ(ids(model->rotation()), (std::vector<QString>{u"crunch-a"_s, u"crunch-b"_s}));

    model->setGames({make("pre", GameState::Pre), make("live-a", GameState::Live), make("final", GameState::Post)});
    EXPECT_EQ(ids(model->rotation()), (std::vector<QString>{u"live-a"_s}));

    model->setGames({make("pre", GameState::Pre), make("final", GameState::Post)});
    // With no live game, every game rotates, in the order given.
    EXPECT_EQ(ids(model->rotation()), (std::vector<QString>{u"pre"_s, u"final"_s}));

    Game past = make("past", GameState::Pre);
    past.date = clock.now().addSecs(-60);
    Game next = make("next", GameState::Pre);
    next.date = clock.now().addSecs(3600);
    // With no games, the rotation falls back to the upcoming list. The game that started 60 s ago
    // is left out, and the one an hour ahead is shown.
    model->setGames({});
    model->setUpcoming({past, next});
    tick();
    EXPECT_EQ(ids(model->rotation()), (std::vector<QString>{u"next"_s}));
    EXPECT_EQ(shown(), u"next"_s);

    // With only a past upcoming game, the rotation is empty and nothing is current.
    model->setUpcoming({past});
    tick();
    EXPECT_TRUE(model->rotation().empty());
    EXPECT_EQ(model->current(), std::nullopt);
}

TEST_F(RotationTest, TheShownGameStepsEveryRotateEveryTicks)
{
    // The 15 readings show seven ticks of "b", then seven of "c", then "a". The game steps every 7
    // s, wrapping from the last game back to the first.
    model->setGames({make("a", GameState::Live), make("b", GameState::Live), make("c", GameState::Live)});
    // The first tick steps at once, so the second game shows first.
    EXPECT_EQ(shownOverTicks(15), u"bbbbbbbccccccca"_s);
}

namespace {

struct EndlessRotationCase
{
    const char *name;
    double rotateEvery;
};
QUENZO_PRINT_CASE_BY_NAME(EndlessRotationCase)

class EndlessRotation : public RotationTest, public ::testing::WithParamInterface<EndlessRotationCase>
{
};

} // namespace

TEST_P(EndlessRotation, NeverStepsPastTheFirstGame)
{
    // Each interval is too long, infinite or not a number, and each one leaves the first game
    // shown, even through the first tick.
    model->setRotateEvery(GetParam().rotateEvery);
    model->setGames({make("a", GameState::Live), make("b", GameState::Live), make("c", GameState::Live)});
    EXPECT_EQ(shownOverTicks(5), u"aaaaa"_s);
}

// The interval is a stored setting: it may be too long to count in milliseconds.
INSTANTIATE_TEST_SUITE_P(Rotation, EndlessRotation,
                         ::testing::Values(EndlessRotationCase{"beyond_the_millisecond_range", 1e300},
                                           EndlessRotationCase{"infinite", std::numeric_limits<double>::infinity()},
                                           EndlessRotationCase{"not_a_number", std::numeric_limits<double>::quiet_NaN()}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RotationTest, AHeldHighlightKeepsItsGameAndStopsTheRotation)
{
    // The first tick steps from "a" to "b".
    model->setGames({make("a", GameState::Live), make("b", GameState::Live), make("c", GameState::Live)});
    tick();
    ASSERT_EQ(shown(), u"b"_s);

    // The highlight on "c" starts now. Ticks at +1 s through +29 s show "c", and the one at +30 s
    // shows "b" again.
    model->setHighlight(Highlight{u"c"_s, u"1"_s, u"TD"_s, clock.now()});
    QStringList held;
    for (int i = 0; i < 30; ++i) {
        clock.advance(1);
        tick();
        held << shown();
    }
    EXPECT_EQ(held.count(u"c"_s), 29);
    // At 30 s the hold is over; the rotation goes on from where it stood.
    EXPECT_EQ(held.last(), u"b"_s);
    // Seven seconds more gives one rotation step, from "b" to "c".
    clock.advance(7);
    tick();
    EXPECT_EQ(shown(), u"c"_s);

    // A highlighted game that left the games is not held.
    model->setHighlight(Highlight{u"gone"_s, std::nullopt, u"TD"_s, clock.now()});
    tick();
    EXPECT_EQ(shown(), u"c"_s);
}
