#pragma once

#include "platform/error.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace Json {
class Value;
}

/** One team, identified by its id in the ESPN site API's numbering. */
struct Team
{
    QString id;
    QString abbreviation;
    QString displayName;
    QString shortName;
    /** Six hexadecimal digits without "#", as delivered. */
    std::optional<QString> color;
    std::optional<QString> altColor;
    /** Address of the team's logo image. */
    std::optional<QString> logo;

    bool operator==(const Team &) const = default;

    /** The stored form: the four texts always, the optional keys only when present. */
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static Team fromJson(const Json::Value &value);
    [[nodiscard]] static Result<Team> fromJson(const QJsonObject &object);

    /** The NFL and NBA teams, by league id, each list ordered by display name. */
    static const QHash<QString, std::vector<Team>> &builtIn();
    /** By league id, the balldontlie team id of each built-in team's ESPN id. */
    static const QHash<QString, QHash<QString, qint64>> &balldontlieIds();
};

size_t qHash(const Team &team, size_t seed = 0) noexcept;

/** A team the user follows, with the league it was picked in. */
struct FollowedTeam
{
    QString leagueId;
    Team team;

    /** The identity: league id, ":" and team id. */
    [[nodiscard]] QString id() const { return leagueId + u':' + team.id; }

    bool operator==(const FollowedTeam &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static FollowedTeam fromJson(const Json::Value &value);
    [[nodiscard]] static Result<FollowedTeam> fromJson(const QJsonObject &object);
};

size_t qHash(const FollowedTeam &followed, size_t seed = 0) noexcept;
