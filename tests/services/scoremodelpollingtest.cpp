/*
 * Exercises the score model's polling loop through the engine fixture. Its fake scores source,
 * clock, network, sleep events, presence and pause let each test script answers, move time, and
 * await one poll or one tick. The tests pin down what a poll asks for, which games it keeps and in
 * what order, and how failures back off the interval and name leagues in the error. They also
 * cover how offline and sleep states hold polls back, and how team schedules fill the upcoming
 * list. Answers queued on the source serve one poll each, and a delay on an answer lets a test
 * choose which request finishes first.
 */
#include "enginefixture.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Engine::followedTeam;
using Engine::game;
using Engine::ids;
using Operation = FakeScoresSource::Operation;

namespace {

// One connection failure shared by several tests, so the log lines they expect can be rebuilt from
// the same error's description.
UrlError offlineError()
{
    return UrlError::make(UrlError::Code::CannotConnect, u"no route"_s);
}

} // namespace

// What a poll asks for

TEST_F(EngineTest, WithNothingFollowedAPollAsksNothingAndWaitsTheIdleInterval)
{
    build({});
    // The error and games are preset so the test can show that a poll with nothing to ask leaves
    // both as they were instead of clearing them.
    model->setError(u"Can't reach the scores server"_s);
    model->setGames({game("nfl", "old", GameState::Live)});

    poll();

    EXPECT_TRUE(source.calls().empty());
    EXPECT_TRUE(model->games().empty());
    EXPECT_EQ(model->error(), u"Can't reach the scores server"_s);
    // With nothing followed there is no game to watch, so the next poll waits the idle interval of
    // 300 seconds.
    EXPECT_EQ(secondsToNextPoll(), 300);
}

TEST_F(EngineTest, ALeagueFollowedWholeAndThroughATeamIsAskedOnce)
{
    // The nfl league is followed through two teams and also whole, nba only through a team, and
    // nhl only whole, so the union of league ids has three members.
    build({followedTeam("nfl", "1", "AWY"), followedTeam("nfl", "2", "HOM"), followedTeam("nba", "9", "BOS")});
    model->setFollowedLeagues({u"nfl"_s, u"nhl"_s});
    source.setScoreboard(u"nfl"_s, std::vector<Game>{});
    source.setScoreboard(u"nba"_s, std::vector<Game>{});
    source.setScoreboard(u"nhl"_s, std::vector<Game>{});

    poll();

    // The two nfl teams and the whole-league entry share one scoreboard request instead of three.
    EXPECT_EQ(source.calls(Operation::Scoreboard, u"nfl"_s).size(), 1u);
    EXPECT_EQ(source.calls(Operation::Scoreboard, u"nba"_s).size(), 1u);
    EXPECT_EQ(source.calls(Operation::Scoreboard, u"nhl"_s).size(), 1u);
    EXPECT_EQ(source.calls(Operation::Scoreboard).size(), 3u);
}

TEST_F(EngineTest, UnknownLeagueIdsAreNeitherPolledNorLookedUp)
{
    // Neither xfl nor cfl resolves to a known league, so nothing is requested and the idle
    // interval applies, as if nothing were followed.
    build({followedTeam("xfl", "1", "AWY")});
    model->setFollowedLeagues({u"cfl"_s});

    poll();
    // A whole tick is awaited as well, so the schedule path is checked too, not only the poll.
    awaitTask(model->tick());

    EXPECT_TRUE(source.calls(Operation::Scoreboard).empty());
    EXPECT_TRUE(source.calls(Operation::Schedule).empty());
    EXPECT_EQ(secondsToNextPoll(), 300);
}

TEST_F(EngineTest, OnlyGamesOfFollowedTeamsAndWholeLeaguesAreKept)
{
    build({followedTeam("nfl", "1", "AWY")});
    model->setFollowedLeagues({u"nhl"_s});
    // A game between teams 7 and 8 involves no followed team, so the nfl feed's copy is dropped.
    Game other = game("nfl", "other", GameState::Live);
    other.away.team.id = u"7"_s;
    other.home.team.id = u"8"_s;
    // A feed that answers with another league's game for the followed team: not checked here.
    Game wrongLeague = game("nba", "wrong", GameState::Live);
    source.queueScoreboard(u"nfl"_s, std::vector<Game>{game("nfl", "mine", GameState::Live), other, wrongLeague});
    // The same game served from the followed nhl scoreboard still carries league nfl, so it is not
    // kept either, and the first poll keeps only mine.
    source.queueScoreboard(u"nhl"_s, std::vector<Game>{other});

    poll();

    EXPECT_EQ(ids(model->games()), (std::vector<QString>{u"mine"_s}));
    // Relabelled as an nhl game, it is kept on the second poll because that league is followed
    // whole, while the empty nfl answer removes mine.
    Game hockey = other;
    hockey.leagueId = u"nhl"_s;
    source.queueScoreboard(u"nfl"_s, std::vector<Game>{});
    source.queueScoreboard(u"nhl"_s, std::vector<Game>{hockey});
    poll();
    EXPECT_EQ(ids(model->games()), (std::vector<QString>{u"other"_s}));
}

TEST_F(EngineTest, FinalsAreDroppedEighteenHoursAfterTheirStart)
{
    build();
    // Builds a finished nfl game that started secondsAgo in the past; a negative value puts the
    // start in the future.
    const auto final = [this](const char *id, qint64 secondsAgo) {
        Game game = Engine::game("nfl", id, GameState::Post, 20, 17);
        game.date = clock.now().addSecs(-secondsAgo);
        return game;
    };
    // Started 30 hours ago but still live, so the 18-hour cut for finals must not drop it.
    Game oldLive = final("old-live", 30 * 3600);
    oldLive.state = GameState::Live;
    // 17h59m ago is kept, exactly 64800 seconds ago is dropped, and a final with a future start
    // stays.
    pollWith("nfl", {final("17h59", 17 * 3600 + 59 * 60), final("18h", 18 * 3600), final("future", -3600), oldLive});

    // The live game comes first, then the two finals that survive the cut.
    EXPECT_EQ(ids(model->games()), (std::vector<QString>{u"old-live"_s, u"17h59"_s, u"future"_s}));
}

TEST_F(EngineTest, DetailsAreAskedForTheKeptGamesAndTheirAnswerIsKept)
{
    build();
    Game other = game("nfl", "other", GameState::Live);
    other.away.team.id = u"7"_s;
    other.home.team.id = u"8"_s;
    // The details answer rewrites every short detail, so the kept game must carry the details
    // answer and not the scoreboard's copy.
    source.setDetails([](std::vector<Game> games) {
        for (Game &game : games)
            game.shortDetail = u"detailed"_s;
        return games;
    });

    // Only mine involves the fixture's followed team, so other is dropped before details are
    // asked.
    pollWith("nfl", {game("nfl", "mine", GameState::Live), other});

    const auto details = source.calls(Operation::Details);
    ASSERT_EQ(details.size(), 1u);
    // Details are asked once, and only for the ids that survived filtering.
    EXPECT_EQ(details[0].gameIds, (std::vector<QString>{u"mine"_s}));
    ASSERT_EQ(model->games().size(), 1u);
    EXPECT_EQ(model->games()[0].shortDetail, u"detailed"_s);
}

TEST_F(EngineTest, TheListAFeedSharesStaysAsItWasHandedOut)
{
    build();
    model->setFollowedLeagues({u"nfl"_s});
    source.setDetails([](std::vector<Game> games) {
        for (Game &game : games)
            game.shortDetail = u"detailed"_s;
        return games;
    });
    // Out of display order, so the poll reorders what it keeps, and the details change it.
    const GameList handedOut(std::vector<Game>{game("nfl", "final", GameState::Post, 1, 2), game("nfl", "pre", GameState::Pre),
                                               game("nfl", "live", GameState::Live, 3, 4)});
    // A copy of the games as handed out. After each poll it is compared with the list, to show
    // that sorting and details work on the poll's own copy and never change the shared list.
    const std::vector<Game> asHandedOut = handedOut.games();

    // The same list twice, as a feed hands out an unchanged body, then a shorter one.
    for (int poll = 0; poll < 2; ++poll) {
        // The GameList itself is queued, so each poll is handed the same list object.
        source.queueSharedScoreboard(u"nfl"_s, handedOut);
        // The explicit this-> is needed because the loop counter named poll hides the fixture's
        // method.
        this->poll();
        // Kept in display order: live, then pre, then final, although the list arrived as final,
        // pre, live.
        EXPECT_EQ(ids(model->games()), (std::vector<QString>{u"live"_s, u"pre"_s, u"final"_s}));
        ASSERT_EQ(model->games().size(), 3u);
        EXPECT_EQ(model->games()[0].shortDetail, u"detailed"_s);
        EXPECT_EQ(handedOut.games(), asHandedOut);
    }
    // A different answer afterwards replaces all three games and still leaves the first list
    // untouched.
    pollWith("nfl", {game("nfl", "next", GameState::Pre)});
    EXPECT_EQ(ids(model->games()), (std::vector<QString>{u"next"_s}));
    EXPECT_EQ(handedOut.games(), asHandedOut);
}

// Failures, back-off and the network

TEST_F(EngineTest, AFailedLeagueKeepsItsGamesAndIsNamedInTheOrderFailuresArrive)
{
    // No teams are followed and all four leagues are followed whole, so each failure maps to
    // exactly one league.
    build({});
    model->setFollowedLeagues({u"nfl"_s, u"nhl"_s, u"mlb"_s, u"nba"_s});
    source.queueScoreboard(u"nfl"_s, std::vector<Game>{game("nfl", "n1", GameState::Live)});
    source.queueScoreboard(u"nhl"_s, std::vector<Game>{game("nhl", "h1", GameState::Live)});
    source.queueScoreboard(u"mlb"_s, std::vector<Game>{game("mlb", "m1", GameState::Live)});
    source.queueScoreboard(u"nba"_s, std::vector<Game>{game("nba", "b1", GameState::Live)});
    // A first round of successes gives every league a game to keep when it later fails.
    poll();
    // The preset streak of 2 shows that one league's success in a round resets the streak even
    // while others fail.
    model->setFailureStreak(2);
    // Cleared so that only this round's failure lines are compared.
    log.clear();

    // NFL fails last although it was asked first.
    source.queueScoreboard(u"nfl"_s, UrlError::make(UrlError::Code::TimedOut, u"slow"_s), 40ms);
    // nhl fails after 5 ms and nfl after 40 ms, so nhl is named first although nfl was asked
    // first. mlb succeeds after 20 ms, and nba answers at once with no games.
    source.queueScoreboard(u"nhl"_s, offlineError(), 5ms);
    source.queueScoreboard(u"mlb"_s, std::vector<Game>{game("mlb", "m2", GameState::Live)}, 20ms);
    source.queueScoreboard(u"nba"_s, std::vector<Game>{});
    const QDateTime before = clock.now();
    // 30 seconds pass so the new success time can be told apart from the first round's.
    clock.advance(30);
    poll();

    EXPECT_EQ(model->error(), u"Couldn't reach NHL, NFL"_s);
    // The empty prefix takes every log line, so exactly the two failure lines are expected, the
    // first at error level.
    const auto failures = Engine::linesStartingWith(log, QString());
    EXPECT_EQ(failures, (std::vector<QString>{u"nhl scoreboard failed: "_s + Error(offlineError()).description(),
                                              u"nfl scoreboard failed: "_s + Error(UrlError::make(UrlError::Code::TimedOut, u"slow"_s)).description()}));
    EXPECT_EQ(log.lines()[0].level, Log::Level::Error);
    // The failed leagues keep their earlier games h1 and n1, mlb's answer replaces m1 with m2, and
    // nba's empty answer removes b1. The ids are sorted because display order is not under test.
    auto kept = ids(model->games());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<QString>{u"h1"_s, u"m2"_s, u"n1"_s}));
    // Two leagues answered, so the round counts as a success: the streak resets and both
    // timestamps take the new time.
    EXPECT_EQ(model->failureStreak(), 0);
    EXPECT_EQ(model->lastSuccess(), clock.now());
    EXPECT_EQ(model->lastUpdated(), clock.now());
    EXPECT_NE(model->lastUpdated(), before);
}

TEST_F(EngineTest, FailedPollsBackOffAndOneSuccessResetsTheInterval)
{
    build();
    // A live game sets the 15-second live interval as the base that failures back off from.
    pollWith("nfl", {game("nfl", "live", GameState::Live, 0, 0)});
    ASSERT_EQ(secondsToNextPoll(), 15);
    // The time of this success, which the failed polls that follow must not move.
    const auto updated = model->lastUpdated();

    std::vector<int> streaks;
    std::vector<qint64> intervals;
    for (int i = 0; i < 6; ++i) {
        clock.advance(10);
        source.queueScoreboard(u"nfl"_s, offlineError());
        poll();
        streaks.push_back(model->failureStreak());
        intervals.push_back(secondsToNextPoll());
    }
    EXPECT_EQ(streaks, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Each failure doubles the 15-second base: 30, 60, 120 and 240. The fifth failure would give
    // 480 and is capped at the idle interval of 300, as is the sixth.
    EXPECT_EQ(intervals, (std::vector<qint64>{30, 60, 120, 240, 300, 300}));
    // A plain connection failure gives the generic server message, and the live game from the last
    // success stays on show.
    EXPECT_EQ(model->error(), u"Can't reach the scores server"_s);
    EXPECT_EQ(model->lastUpdated(), updated);
    EXPECT_EQ(ids(model->games()), (std::vector<QString>{u"live"_s}));

    clock.advance(10);
    // One success resets the streak and the error, and brings back the live interval.
    pollWith("nfl", {game("nfl", "live", GameState::Live, 0, 0)});
    EXPECT_EQ(model->failureStreak(), 0);
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_EQ(secondsToNextPoll(), 15);
}

// Without the network library no request goes out: the poll says what is wrong rather than
// blame the server, and the log keeps the transport's own words.
TEST_F(EngineTest, AMissingNetworkLibraryIsNotAnUnreachableServer)
{
    // One followed team plus one whole league, so each poll makes two requests that fail the same
    // way.
    build({followedTeam("nfl", "1", "AWY")});
    model->setFollowedLeagues({u"nba"_s});
    // The description is exactly the text given here, and the log lines are checked to repeat it
    // in full.
    const UrlError missing{UrlError::Code::TransportUnavailable,
                           u"the request failed: the transfer could not start: libcurl could not be loaded: "
                           u"libcurl.so.4: cannot open shared object file: No such file or directory"_s};
    for (int i = 0; i < 2; ++i) {
        source.queueScoreboard(u"nfl"_s, missing);
        source.queueScoreboard(u"nba"_s, missing);
        poll();
        clock.advance(400);
    }
    // After two failing rounds the model reports the transport as unavailable and keeps counting
    // the streak. Its message points at the network library instead of the server.
    EXPECT_TRUE(model->isTransportUnavailable());
    EXPECT_EQ(model->failureStreak(), 2);
    EXPECT_EQ(model->error(), u"Can't load the network library (libcurl); reinstall Quenzo"_s);
    // Sorted because the two requests of a round may log in either order.
    std::vector<QString> messages = log.messages();
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<QString>{u"nba scoreboard failed: "_s + missing.description,
                                              u"nba scoreboard failed: "_s + missing.description,
                                              u"nfl scoreboard failed: "_s + missing.description,
                                              u"nfl scoreboard failed: "_s + missing.description}));

    // The server's own failures are the server's again.
    source.queueScoreboard(u"nfl"_s, offlineError());
    // A plain connection failure on both leagues clears the transport flag and brings back the
    // server message.
    source.queueScoreboard(u"nba"_s, offlineError());
    poll();
    EXPECT_FALSE(model->isTransportUnavailable());
    EXPECT_EQ(model->error(), u"Can't reach the scores server"_s);
}

TEST_F(EngineTest, TheBackOffNeverExceedsTheCapWhileIdle)
{
    build();
    // With one failure already counted and no game to watch, the next failure makes the streak 2.
    // The backed-off wait stays at the 300-second cap rather than growing past it.
    model->setFailureStreak(1);
    source.queueScoreboard(u"nfl"_s, offlineError());
    poll();
    EXPECT_EQ(model->failureStreak(), 2);
    EXPECT_EQ(secondsToNextPoll(), 300);
}

TEST_F(EngineTest, OfflinePollsWaitAMinuteAndTheReturnPollsAtOnce)
{
    build();
    // A success with a live game, then a preset streak of 3 and the idle loop, so the offline path
    // can be seen not to touch any of them.
    pollWith("nfl", {game("nfl", "live", GameState::Live, 0, 0)});
    model->setFailureStreak(3);
    startIdle();
    source.clearCalls();
    log.clear();

    // Two offline reports in a row log one line, so a repeated report of the same state is not
    // logged again.
    network.deliver(false);
    network.deliver(false);
    EXPECT_TRUE(model->isOffline());
    EXPECT_EQ(log.messages(), (std::vector<QString>{u"network offline"_s}));

    // While offline a poll sends no request and shows the offline message. It keeps the games and
    // the streak, and waits 60 seconds instead of a backed-off interval.
    poll();
    EXPECT_TRUE(source.calls().empty());
    EXPECT_EQ(model->error(), u"No internet connection"_s);
    EXPECT_EQ(ids(model->games()), (std::vector<QString>{u"live"_s}));
    EXPECT_EQ(model->failureStreak(), 3);
    EXPECT_EQ(secondsToNextPoll(), 60);

    // A far schedule time is set first, to show that coming back online resets the streak and
    // forces both a poll and a schedule fetch by moving both times to the distant past.
    model->setNextScheduleAt(clock.now().addSecs(1000));
    network.deliver(true);
    EXPECT_FALSE(model->isOffline());
    EXPECT_EQ(model->failureStreak(), 0);
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    EXPECT_EQ(model->nextScheduleAt(), Clock::distantPast());
    EXPECT_EQ(log.messages(), (std::vector<QString>{u"network offline"_s, u"network online"_s}));
}

TEST_F(EngineTest, AnOnlineReportWhileOnlineChangesNothing)
{
    build();
    startIdle();
    model->setFailureStreak(2);
    model->setNextPollAt(clock.now().addSecs(15));
    // Online while already online: streak, next poll and log stay as they were.
    network.deliver(true);
    EXPECT_EQ(model->failureStreak(), 2);
    EXPECT_EQ(secondsToNextPoll(), 15);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(EngineTest, TheScheduleWaitsAMinuteWhileOffline)
{
    build();
    startIdle();
    network.deliver(false);
    // The next poll lies 500 seconds away while the schedule is due, so this tick only reaches the
    // schedule path.
    model->setNextPollAt(clock.now().addSecs(500));
    model->setNextScheduleAt(Clock::distantPast());
    tick();
    EXPECT_TRUE(source.calls().empty());
    // Offline, the schedule sends no request and is put off by 60 seconds.
    EXPECT_EQ(clock.now().secsTo(model->nextScheduleAt()), 60);
}

namespace {

// One row: a name used as the test suffix, the seconds between the two successful polls, and
// whether the score change should raise a highlight.
struct GapCase
{
    const char *name;
    qint64 gap;
    bool alerts;
};
QUENZO_PRINT_CASE_BY_NAME(GapCase)

class GapReset : public EngineTest, public ::testing::WithParamInterface<GapCase>
{
};

} // namespace

TEST_P(GapReset, ALongGapBetweenSuccessesOnlySetsNewBaselines)
{
    build();
    // The first success sets the baseline score of 7 to 3.
    pollWith("nfl", {game("nfl", "g", GameState::Live, 7, 3)});
    // The failure lands 20 seconds before the second success, so the gap between the two successes
    // is exactly the row's gap.
    clock.advance(GetParam().gap - 20);
    source.queueScoreboard(u"nfl"_s, offlineError());
    poll();
    clock.advance(20);
    // The away score rises from 7 to 14. That raises a highlight only if the gap is 180 seconds or
    // less; at 181 the new score just becomes the baseline.
    pollWith("nfl", {game("nfl", "g", GameState::Live, 14, 3)});

    EXPECT_EQ(model->highlight().has_value(), GetParam().alerts);
}

// The rows straddle the limit: 179 and 180 still alert, 181 resets.
INSTANTIATE_TEST_SUITE_P(Polls, GapReset,
                         ::testing::Values(GapCase{"181s_resets", 181, false}, GapCase{"180s_keeps", 180, true},
                                           GapCase{"179s_keeps", 179, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Intervals and order

namespace {

// One row: the game's state, its start in seconds from now (negative means already started), and
// the expected seconds to the next poll.
struct IntervalCase
{
    const char *name;
    GameState state;
    qint64 startsIn;
    qint64 interval;
};
QUENZO_PRINT_CASE_BY_NAME(IntervalCase)

class PollInterval : public EngineTest, public ::testing::WithParamInterface<IntervalCase>
{
};

} // namespace

TEST_P(PollInterval, FollowsTheStateOfTheGames)
{
    build();
    // The single game alone decides the interval.
    Game only = game("nfl", "g", GetParam().state);
    only.date = clock.now().addSecs(GetParam().startsIn);
    pollWith("nfl", {only});
    EXPECT_EQ(secondsToNextPoll(), GetParam().interval);
}

// A live game polls every 15 seconds. A pre game that starts within 15 minutes, or is already
// overdue, polls every 30. One 900 seconds away or more, or a final, waits the idle 300.
INSTANTIATE_TEST_SUITE_P(Polls, PollInterval,
                         ::testing::Values(IntervalCase{"live", GameState::Live, -600, 15},
                                           IntervalCase{"pre_in_14_minutes", GameState::Pre, 14 * 60, 30},
                                           IntervalCase{"pre_in_15_minutes", GameState::Pre, 15 * 60, 300},
                                           IntervalCase{"pre_started_10_minutes_ago", GameState::Pre, -600, 30},
                                           IntervalCase{"final", GameState::Post, -3600, 300}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineTest, GamesSortByCrunchTimeLiveStartAndFollowedOrder)
{
    // Teams 1 and 5 are followed in that order, and nfl is followed whole, so unfollowed games are
    // kept as well.
    build({followedTeam("nfl", "1", "AWY"), followedTeam("nfl", "5", "FIV")});
    model->setFollowedLeagues({u"nfl"_s});
    // The away team sets whether a game is followed. The home id equals the game id, so no home
    // team matches a followed one. Period 4 marks the games expected first.
    const auto make = [this](const char *id, GameState state, const char *away, int period = 1, qint64 startsIn = 0) {
        Game made = game("nfl", id, state, 10, 14);
        made.away.team.id = QString::fromLatin1(away);
        made.home.team.id = QString::fromLatin1(id);
        made.period = period;
        made.date = clock.now().addSecs(startsIn);
        return made;
    };
    pollWith("nfl", {make("final-unfollowed", GameState::Post, "8"), make("final-1", GameState::Post, "1"),
                     make("pre-later-5", GameState::Pre, "5", 0, 7200), make("pre-soon-unfollowed", GameState::Pre, "8", 0, 3600),
                     make("live-unfollowed-a", GameState::Live, "8"), make("live-5", GameState::Live, "5"),
                     make("live-unfollowed-b", GameState::Live, "9"), make("live-1", GameState::Live, "1"),
                     make("crunch-unfollowed", GameState::Live, "9", 4), make("crunch-5", GameState::Live, "5", 4)});

    // Order: period-4 live games first, followed before unfollowed. Then other live games,
    // followed ones in followed order (1 before 5) and unfollowed ones in feed order. Then pre
    // games by start, whether followed or not. Finals come last, followed first.
    EXPECT_EQ(ids(model->games()),
              (std::vector<QString>{u"crunch-5"_s, u"crunch-unfollowed"_s, u"live-1"_s, u"live-5"_s, u"live-unfollowed-a"_s,
                                    u"live-unfollowed-b"_s, u"pre-soon-unfollowed"_s, u"pre-later-5"_s, u"final-1"_s,
                                    u"final-unfollowed"_s}));
}

TEST_F(EngineTest, GamesTheSortCannotTellApartKeepTheLeagueTableOrderWhateverAnswersFirst)
{
    // No teams are followed, so nothing separates the games but the leagues.
    build({});
    // Followed whole, in the other order than the table's: every game ranks the same.
    model->setFollowedLeagues({u"nba"_s, u"nfl"_s});
    // Each league's two games are queued b before a, and the delays choose which scoreboard
    // answers first.
    const auto pollAnswering = [this](std::chrono::milliseconds nflDelay, std::chrono::milliseconds nbaDelay) {
        source.queueScoreboard(u"nfl"_s, std::vector<Game>{game("nfl", "nfl-b", GameState::Live), game("nfl", "nfl-a", GameState::Live)},
                               nflDelay);
        source.queueScoreboard(u"nba"_s, std::vector<Game>{game("nba", "nba-b", GameState::Live), game("nba", "nba-a", GameState::Live)},
                               nbaDelay);
        poll();
        return ids(model->games());
    };

    // Every game ranks the same, so the order is nfl then nba as the league table has them, not as
    // followed, each feed in its own order, whichever answer arrived first.
    const std::vector<QString> expected{u"nfl-b"_s, u"nfl-a"_s, u"nba-b"_s, u"nba-a"_s};
    EXPECT_EQ(pollAnswering(5ms, 30ms), expected) << "NFL answered first";
    EXPECT_EQ(pollAnswering(30ms, 5ms), expected) << "NBA answered first";
}

TEST_F(EngineTest, GamesOfOneGroupFollowTheFirstFollowedEntryOfEitherTeamInTheirLeague)
{
    // Team ids repeat across leagues: "5" of the NHL is not "5" of the NFL.
    build({followedTeam("nhl", "5", "NHL"), followedTeam("nfl", "9", "NIN"), followedTeam("nfl", "5", "FIV"),
           followedTeam("nfl", "1", "ONE"), followedTeam("nfl", "9", "AGN")});
    model->setFollowedLeagues({u"nfl"_s});
    const auto make = [](const char *id, const char *away, const char *home) {
        Game made = game("nfl", id, GameState::Live, 0, 0);
        made.away.team.id = QString::fromLatin1(away);
        made.home.team.id = QString::fromLatin1(home);
        return made;
    };
    // Within nfl, team 9 first appears at index 1, team 5 at index 2 and team 1 at index 3; the
    // nhl 5 at index 0 does not count.
    pollWith("nfl", {make("unfollowed", "7", "8"), make("one", "1", "8"), make("five", "8", "5"), make("one-and-nine", "1", "9")});

    // one-and-nine ranks by team 9, five by team 5, one by team 1, and unfollowed comes last; the
    // duplicate 9 changes nothing.
    EXPECT_EQ(ids(model->games()), (std::vector<QString>{u"one-and-nine"_s, u"five"_s, u"one"_s, u"unfollowed"_s}));
}

// The schedule

TEST_F(EngineTest, UpcomingHoldsEachTeamsNextGameOnceByDate)
{
    // Three followed teams, each fetched for its own schedule.
    build({followedTeam("nfl", "1", "AWY"), followedTeam("nfl", "2", "HOM"), followedTeam("nba", "9", "BOS")});
    // Builds a game of the given league and state that starts startsIn seconds from now.
    const auto scheduled = [this](const char *league, const char *id, GameState state, qint64 startsIn) {
        Game made = game(league, id, state);
        made.date = clock.now().addSecs(startsIn);
        return made;
    };
    // Teams 1 and 2 meet next; the Celtics' next game is earlier.
    source.setSchedule(u"nfl"_s, u"1"_s,
                       std::vector<Game>{scheduled("nfl", "past", GameState::Post, -86400), scheduled("nfl", "later", GameState::Pre, 7 * 86400),
                                         scheduled("nfl", "meet", GameState::Pre, 86400), scheduled("nfl", "now", GameState::Pre, 0)});
    // Team 2's schedule holds the same meet game, which the upcoming list must show once.
    source.setSchedule(u"nfl"_s, u"2"_s, std::vector<Game>{scheduled("nfl", "meet", GameState::Pre, 86400)});
    source.setSchedule(u"nba"_s, u"9"_s, std::vector<Game>{scheduled("nba", "celtics", GameState::Pre, 3600)});
    // The next poll is set a minute ahead; only the schedule path is checked here.
    model->setNextPollAt(clock.now().addSecs(60));

    tick();

    // Team 1's next game is meet, because past is finished and now starts at this very second
    // rather than after it. meet is listed once for teams 1 and 2, and celtics, an hour away,
    // sorts before it by date.
    EXPECT_EQ(ids(model->upcoming()), (std::vector<QString>{u"celtics"_s, u"meet"_s}));
    // The next schedule fetch is expected 3600 seconds from now.
    EXPECT_EQ(clock.now().secsTo(model->nextScheduleAt()), 3600);
    // One after the other, in the followed order.
    const auto calls = source.calls(Operation::Schedule);
    // One request per team, team 1 first and team 9 last.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].teamId, u"1"_s);
    EXPECT_EQ(calls[2].teamId, u"9"_s);
}

TEST_F(EngineTest, AFailedScheduleKeepsTheTeamsNextGameOnlyWhileItLiesAhead)
{
    // The same team id 1 in two leagues makes two separate schedule entries.
    build({followedTeam("nfl", "1", "AWY"), followedTeam("nhl", "1", "AWY")});
    Game football = game("nfl", "football", GameState::Pre);
    football.date = clock.now().addSecs(600);
    Game hockey = game("nhl", "hockey", GameState::Pre);
    hockey.date = clock.now().addSecs(1200);
    source.queueSchedule(u"nfl"_s, u"1"_s, std::vector<Game>{football});
    source.queueSchedule(u"nhl"_s, u"1"_s, std::vector<Game>{hockey});
    model->setNextPollAt(clock.now().addSecs(5000));
    tick();
    ASSERT_EQ(ids(model->upcoming()), (std::vector<QString>{u"football"_s, u"hockey"_s}));

    // After 900 seconds the football game, due at 600, has started, while hockey, due at 1200,
    // still lies ahead.
    clock.advance(900);
    model->setNextScheduleAt(Clock::distantPast());
    source.queueSchedule(u"nfl"_s, u"1"_s, offlineError());
    source.queueSchedule(u"nhl"_s, u"1"_s, offlineError());
    log.clear();
    tick();

    // Both fetches fail, so each team keeps its last known next game only while that game still
    // lies ahead.
    EXPECT_EQ(ids(model->upcoming()), (std::vector<QString>{u"hockey"_s}));
    // A failed schedule round tries again in 300 seconds.
    EXPECT_EQ(clock.now().secsTo(model->nextScheduleAt()), 300);
    // Both failures are logged, in followed order.
    EXPECT_EQ(log.messages(), (std::vector<QString>{u"nfl schedule failed: "_s + Error(offlineError()).description(),
                                                    u"nhl schedule failed: "_s + Error(offlineError()).description()}));
}

// The loop

TEST_F(EngineTest, StartIsIdempotentAndEachPauseEndsInOneTick)
{
    build();
    source.setScoreboard(u"nfl"_s, std::vector<Game>{});
    source.setSchedule(u"nfl"_s, u"1"_s, std::vector<Game>{});

    // start called twice starts the pause, sleep events and network once each. It makes one first
    // tick, with one scoreboard request and one schedule request.
    model->start();
    model->start();
    ASSERT_TRUE(pause.isWaiting());
    EXPECT_EQ(pause.pauses(), 1);
    EXPECT_EQ(sleepEvents.starts, 1);
    EXPECT_EQ(network.starts, 1);
    EXPECT_EQ(source.calls(Operation::Scoreboard).size(), 1u);
    EXPECT_EQ(source.calls(Operation::Schedule).size(), 1u);

    clock.advance(1);
    // Releasing the pause runs one more tick, which takes the new time and pauses again without
    // asking the scoreboard a second time.
    pause.release();
    EXPECT_EQ(pause.pauses(), 2);
    EXPECT_EQ(model->now(), clock.now());
    EXPECT_EQ(source.calls(Operation::Scoreboard).size(), 1u);
}

TEST_F(EngineTest, ATickWaitsForItsPollAndKeepsItsTimeMeanwhile)
{
    build();
    // The scoreboard answers after 30 ms, so the timer fires while the request is still running.
    source.setScoreboard(u"nfl"_s, std::vector<Game>{game("nfl", "g", GameState::Live, 0, 0)}, 30ms);
    source.setSchedule(u"nfl"_s, u"1"_s, std::vector<Game>{});
    const QDateTime tickStart = clock.now();
    // While the request runs: the clock moves and something forces another poll.
    QTimer::singleShot(5ms, [this] {
        // Five milliseconds in, the clock jumps 4 seconds and the next poll is forced to the
        // distant past.
        clock.advance(4);
        model->setNextPollAt(Clock::distantPast());
    });

    model->start();
    EXPECT_EQ(pause.pauses(), 0);
    // Events are processed until the first tick finishes its poll and reaches the pause.
    while (!pause.isWaiting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    EXPECT_EQ(pause.pauses(), 1);
    // The tick's time stays at its start, though the clock moved during the request.
    EXPECT_EQ(model->now(), tickStart);
    // The poll's result replaces the forced time: the clock at the poll's end, 4 seconds after the
    // tick began, plus the live interval of 15.
    EXPECT_EQ(model->nextPollAt(), tickStart.addSecs(4 + 15));
    ASSERT_TRUE(model->current().has_value());
    EXPECT_EQ(model->current()->id, u"g"_s);
}

TEST_F(EngineTest, WhileAsleepTicksKeepTimeAndPresenceButNeitherPollNorRotate)
{
    build();
    source.setScoreboard(u"nfl"_s, std::vector<Game>{game("nfl", "g", GameState::Live, 0, 0)});
    source.setSchedule(u"nfl"_s, u"1"_s, std::vector<Game>{});
    model->start();
    ASSERT_TRUE(model->current().has_value());

    // While asleep, a past next poll and an empty game list would make an awake tick poll and
    // rotate.
    sleepEvents.sleep();
    model->setNextPollAt(Clock::distantPast());
    model->setGames({});
    presence.microphone = true;
    clock.advance(60);
    pause.release();

    EXPECT_EQ(model->now(), clock.now());
    EXPECT_TRUE(model->presence().microphone);
    EXPECT_EQ(source.calls(Operation::Scoreboard).size(), 1u);
    // current still holds the old game although the list is empty.
    EXPECT_TRUE(model->current().has_value()); // no rotation while asleep

    model->setNextPollAt(clock.now().addSecs(600));
    // Waking forces the next poll to the distant past, overriding the 600 seconds set just before.
    sleepEvents.wake();
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    clock.advance(1);
    pause.release();
    // The first tick after waking polls, while the schedule keeps its own time.
    EXPECT_EQ(source.calls(Operation::Scoreboard).size(), 2u);
    EXPECT_EQ(source.calls(Operation::Schedule).size(), 1u); // the schedule keeps its own time
}

TEST_F(EngineTest, PresenceChangesAreMeasuredEveryTickAndLoggedOnce)
{
    // Nothing followed, so only presence is exercised.
    build({});
    presence.microphone = true;
    tick();
    // A second tick with the same presence logs nothing more.
    tick();
    presence.mirroring = true;
    tick();
    presence = {};
    tick();
    // With presence checks off, the microphone flag set next is never measured, so presence stays
    // free and nothing is logged.
    model->setChecksPresence(false);
    presence.microphone = true;
    tick();

    // Three lines for three changes: microphone, then microphone plus mirroring, then free.
    EXPECT_EQ(Engine::linesStartingWith(log, u"presence"_s),
              (std::vector<QString>{u"presence: busy (microphone)"_s, u"presence: busy (microphone, mirroring)"_s, u"presence: free"_s}));
    EXPECT_FALSE(model->presence().microphone);
}

TEST_F(EngineTest, AChangeOfTheFollowedTeamsDuringTheRequestsCounts)
{
    build({followedTeam("nfl", "1", "AWY"), followedTeam("nfl", "7", "SEV")});
    Game mine = game("nfl", "mine", GameState::Live);
    Game theirs = game("nfl", "theirs", GameState::Live);
    theirs.away.team.id = u"7"_s;
    theirs.home.team.id = u"8"_s;
    // Team 7's game is inside the 20 ms answer.
    source.queueScoreboard(u"nfl"_s, std::vector<Game>{mine, theirs}, 20ms);
    // At 2 ms, while the request runs, team 7 is toggled and so unfollowed.
    QTimer::singleShot(2ms, [this] { model->toggle(Sample::team(u"7"_s, u"SEV"_s), Engine::league("nfl")); });

    poll();

    // The answer is filtered by the followed list as it stands when the answer arrives, not when
    // the request went out.
    EXPECT_EQ(ids(model->games()), (std::vector<QString>{u"mine"_s}));
}

TEST_F(EngineTest, APollThatFindsAnotherRunningReturnsAtOnce)
{
    build();
    source.setScoreboard(u"nfl"_s, std::vector<Game>{}, 20ms);
    // The first poll stays in flight for 20 ms. The second, awaited meanwhile, returns at once
    // without a request.
    QCoro::Task<> first = model->poll();
    awaitTask(model->poll());
    EXPECT_EQ(source.calls(Operation::Scoreboard).size(), 1u);
    awaitTask(std::move(first));
    // Once the first has finished, a new poll asks again.
    poll();
    EXPECT_EQ(source.calls(Operation::Scoreboard).size(), 2u);
}
