/*
 * Turns model values into JSON objects with fixed key names, so a mapped response can be compared
 * field by field with an expected file. Absent optionals become JSON null rather than missing
 * keys, so every dump of a type has the same keys. A game nests its two competitors, each
 * competitor nests its team, and the game also nests its last play. QJsonObject stores keys
 * sorted, so the key order written here does not reach the output.
 */
#pragma once

// Canonical JSON dumps of model values, for comparing a mapped response with a checked-in
// ".expected.json". Header-only so that only tests that link the data library need it.

#include "model/game.h"
#include "model/team.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <vector>

namespace Dump {

// The present value goes through a QJsonValue constructor, so T must be something QJsonValue
// accepts, such as QString, int or bool.
template<typename T>
QJsonValue optional(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

inline QJsonObject team(const Team &team)
{
    return QJsonObject{
        {QStringLiteral("id"), team.id},
        {QStringLiteral("abbreviation"), team.abbreviation},
        {QStringLiteral("displayName"), team.displayName},
        {QStringLiteral("shortName"), team.shortName},
        {QStringLiteral("color"), optional(team.color)},
        {QStringLiteral("altColor"), optional(team.altColor)},
        {QStringLiteral("logo"), optional(team.logo)},
    };
}

inline QJsonObject competitor(const Competitor &competitor)
{
    return QJsonObject{
        {QStringLiteral("team"), team(competitor.team)},
        // Scores are small; a JSON number keeps them exact.
        {QStringLiteral("score"), competitor.score ? QJsonValue(*competitor.score) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("isHome"), competitor.isHome},
    };
}

// A missing play becomes null rather than an empty object, so the key is still present.
inline QJsonValue play(const std::optional<Play> &play)
{
    if (!play)
        return QJsonValue(QJsonValue::Null);
    return QJsonObject{
        {QStringLiteral("id"), play->id},
        {QStringLiteral("typeId"), play->typeId},
        {QStringLiteral("typeText"), play->typeText},
        {QStringLiteral("text"), play->text},
        {QStringLiteral("startTeamId"), optional(play->startTeamId)},
        {QStringLiteral("endTeamId"), optional(play->endTeamId)},
    };
}

inline QJsonObject game(const Game &game)
{
    // The date is converted to UTC in ISO form, so a dump does not depend on the time zone of the
    // machine running the tests. The state is dumped as text through the model's toString.
    return QJsonObject{
        {QStringLiteral("id"), game.id},
        {QStringLiteral("leagueId"), game.leagueId},
        {QStringLiteral("date"), game.date.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("state"), toString(game.state)},
        {QStringLiteral("shortDetail"), game.shortDetail},
        {QStringLiteral("period"), game.period},
        {QStringLiteral("displayClock"), game.displayClock},
        {QStringLiteral("away"), competitor(game.away)},
        {QStringLiteral("home"), competitor(game.home)},
        {QStringLiteral("possessionTeamId"), optional(game.possessionTeamId)},
        {QStringLiteral("link"), game.link ? QJsonValue(game.link->toString()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("lastPlay"), play(game.lastPlay)},
        {QStringLiteral("sourceId"), optional(game.sourceId)},
    };
}

// The array keeps the input order, so a change in how the mapper orders games shows up as a diff.
inline QJsonArray games(const std::vector<Game> &games)
{
    QJsonArray out;
    for (const Game &one : games)
        out.append(game(one));
    return out;
}

inline QJsonArray teams(const std::vector<Team> &teams)
{
    QJsonArray out;
    for (const Team &one : teams)
        out.append(team(one));
    return out;
}

} // namespace Dump
