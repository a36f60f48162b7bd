#pragma once

#include "model/game.h"
#include "model/gamelist.h"
#include "model/league.h"
#include "model/team.h"
#include "platform/error.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <vector>

/**
 * A scores feed. The requesting operations fail with the platform's URL errors for their
 * own checks and pass transport and decoding errors on; a record that cannot be mapped
 * inside a well-formed response is dropped silently.
 */
class ScoresSource
{
public:
    virtual ~ScoresSource() = default;

    /**
     * The league's current scoreboard, polled often: a feed may hand out the same shared
     * list again for a response that did not change.
     */
    virtual QCoro::Task<Result<GameList>> scoreboard(League league) = 0;
    /** The league's teams, sorted by display name. */
    virtual QCoro::Task<Result<std::vector<Team>>> teams(League league) = 0;
    /** The team's season schedule. */
    virtual QCoro::Task<Result<std::vector<Game>>> schedule(League league, QString teamId) = 0;
    /** One game for each game given, same order and ids, updatable fields filled in. */
    virtual QCoro::Task<std::vector<Game>> details(std::vector<Game> games) = 0;
};
