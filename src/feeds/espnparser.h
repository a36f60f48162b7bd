#pragma once

#include "model/game.h"
#include "model/team.h"
#include "platform/error.h"

#include <QByteArray>
#include <QString>

#include <vector>

/**
 * Reads the responses of ESPN's public site API (scoreboard, team schedule and team list)
 * into games and teams. Every listed key is checked strictly: a missing required key or a
 * value of the wrong type anywhere fails the whole response with its key path. Inside a
 * well-formed response, an event that cannot be mapped is left out silently.
 */
namespace EspnParser {

/**
 * The games of a scoreboard or schedule response ({"events": [...]}) in response order,
 * stamped with `leagueId`. An event maps only with a first competition holding an exact
 * "away" and "home" competitor and an ISO 8601 date (seconds may be missing before "Z").
 */
[[nodiscard]] Result<std::vector<Game>> events(const QByteArray &body, const QString &leagueId);

/**
 * The teams of the first league of the first sport of a team-list response, sorted by
 * display name in code-point order after canonical normalisation; equal names keep their
 * response order. No sport or no league gives an empty list.
 */
[[nodiscard]] Result<std::vector<Team>> teams(const QByteArray &body);

} // namespace EspnParser
