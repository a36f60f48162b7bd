#pragma once

// A score model over fake feeds, a fixed clock and a fake machine, for the engine's tests.

#include "platform/log.h"
#include "services/scoremodel.h"
#include "support/awaittask.h"
#include "support/enginefakes.h"
#include "support/fakeoddssource.h"
#include "support/fakescoressource.h"
#include "support/samplegames.h"

#include <gtest/gtest.h>

#include <memory>

namespace Engine {

inline FollowedTeam followedTeam(const char *leagueId, const char *teamId, const char *abbreviation)
{
    return FollowedTeam{QString::fromLatin1(leagueId), Sample::team(QString::fromLatin1(teamId), QString::fromLatin1(abbreviation))};
}

/** A game with the given id between the sample teams "1" (AWY) and "2" (HOM). */
inline Game game(const char *leagueId, const char *id, GameState state, std::optional<qint64> away = std::nullopt,
                 std::optional<qint64> home = std::nullopt)
{
    Game game = Sample::game(QString::fromLatin1(leagueId), state, {}, 0, away, home);
    game.id = QString::fromLatin1(id);
    return game;
}

inline const League &league(const char *id)
{
    return *League::byId(QString::fromLatin1(id));
}

/** The ids of the games, in order. */
inline std::vector<QString> ids(const std::vector<Game> &games)
{
    std::vector<QString> out;
    for (const Game &game : games)
        out.push_back(game.id);
    return out;
}

/** What an alert says, whichever raise made it. */
inline std::optional<ScoreModel::Highlight> content(std::optional<ScoreModel::Highlight> highlight)
{
    if (highlight)
        highlight->serial = 0;
    return highlight;
}

/** Every captured line that begins with `prefix`. */
inline std::vector<QString> linesStartingWith(const LogCapture &capture, const QString &prefix)
{
    std::vector<QString> out;
    for (const QString &line : capture.messages()) {
        if (line.startsWith(prefix))
            out.push_back(line);
    }
    return out;
}

/** The platform of a model that stays awake and online with nobody presenting, and its fakes. */
struct QuietPlatform
{
    FakeSleepEvents sleepEvents;
    FakeNetworkPath network;

    ModelPlatform platform()
    {
        ModelPlatform platform;
        platform.sleep = &sleepEvents;
        platform.network = &network;
        platform.presence = [] { return Presence::State{}; };
        return platform;
    }
};

} // namespace Engine

class EngineTest : public ::testing::Test
{
protected:
    /** A model following these teams (and no whole league) over the fakes. */
    ScoreModel &build(std::vector<FollowedTeam> followed = {Engine::followedTeam("nfl", "1", "AWY")})
    {
        ModelPlatform platform;
        platform.sleep = &sleepEvents;
        platform.network = &network;
        platform.presence = [this] { return presence; };
        platform.pause = [this] { return pause.wait(); };
        model = std::make_unique<ScoreModel>(source, std::vector<OddsSource *>{&kalshi, &polymarket}, nullptr,
                                             std::move(followed), clock, std::move(platform));
        return *model;
    }

    /** Starts the model without a poll or a schedule refresh; the loop then waits in its pause. */
    void startIdle()
    {
        model->setNextPollAt(clock.now().addYears(1));
        model->setNextScheduleAt(clock.now().addYears(1));
        model->start();
    }
    void poll() { awaitTask(model->poll()); }
    void tick() { awaitTask(model->tick()); }
    /** Queues one scoreboard answer and polls. */
    void pollWith(const char *leagueId, std::vector<Game> games)
    {
        source.queueScoreboard(QString::fromLatin1(leagueId), std::move(games));
        poll();
    }
    /** The seconds from the clock's time to the next poll. */
    qint64 secondsToNextPoll() const { return clock.now().secsTo(model->nextPollAt()); }

    // The capture first and the model last, so the model goes first and nothing it logs escapes.
    LogCapture log;
    ManualPause pause;
    FakeScoresSource source;
    FakeOddsSource kalshi{Odds::Source::Kalshi};
    FakeOddsSource polymarket{Odds::Source::Polymarket};
    FakeSleepEvents sleepEvents;
    FakeNetworkPath network;
    FixedClock clock{Sample::utc(2026, 12, 13, 20, 0)};
    Presence::State presence;
    std::unique_ptr<ScoreModel> model;
};
