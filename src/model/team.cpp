/*
 * Converts Team and FollowedTeam to and from JSON and hashes them. toJson writes the stored form.
 * The Json::Value overload of fromJson reads fields through the platform's Json accessors. The
 * QJsonObject overload serialises the object to compact text and decodes it with Json::decode, so
 * a stored record passes the same checks as raw bytes would. FollowedTeam nests a Team's JSON
 * under "team" and reuses Team's conversions both ways.
 */
#include "team.h"

#include "platform/hashing.h"
#include "platform/json.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

/** A stored record, decoded under the same strict rules as its bytes would be. */
template<typename T>
Result<T> decodeStored(const QJsonObject &object)
{
    // The round trip through compact text lets Json::decode, which takes bytes, wrap T::fromJson
    // and yield its Result.
    return Json::decode(QJsonDocument(object).toJson(QJsonDocument::Compact),
                        [](const Json::Value &value) { return T::fromJson(value); });
}

} // namespace

QJsonObject Team::toJson() const
{
    QJsonObject object{
        {u"id"_s, id},
        {u"abbreviation"_s, abbreviation},
        {u"displayName"_s, displayName},
        {u"shortName"_s, shortName},
    };
    // Absent optionals write no key at all, not a null value.
    if (color)
        object.insert(u"color"_s, *color);
    if (altColor)
        object.insert(u"altColor"_s, *altColor);
    if (logo)
        object.insert(u"logo"_s, *logo);
    return object;
}

Team Team::fromJson(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    // Aggregate initialisation follows member order, so these reads must stay in the order of
    // Team's fields.
    return Team{
        object.string("id"_L1),
        object.string("abbreviation"_L1),
        object.string("displayName"_L1),
        object.string("shortName"_L1),
        object.optString("color"_L1),
        object.optString("altColor"_L1),
        object.optString("logo"_L1),
    };
}

Result<Team> Team::fromJson(const QJsonObject &object)
{
    return decodeStored<Team>(object);
}

size_t qHash(const Team &team, size_t seed) noexcept
{
    // Hashes all seven fields that operator== compares.
    return qHashMulti(seed, team.id, team.abbreviation, team.displayName, team.shortName, qHashOptional(team.color),
                      qHashOptional(team.altColor), qHashOptional(team.logo));
}

QJsonObject FollowedTeam::toJson() const
{
    // The nested team goes through Team::toJson, so its absent optional keys are left out the same
    // way.
    return QJsonObject{{u"leagueId"_s, leagueId}, {u"team"_s, team.toJson()}};
}

FollowedTeam FollowedTeam::fromJson(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    return FollowedTeam{object.string("leagueId"_L1), Team::fromJson(object.required("team"_L1))};
}

Result<FollowedTeam> FollowedTeam::fromJson(const QJsonObject &object)
{
    return decodeStored<FollowedTeam>(object);
}

size_t qHash(const FollowedTeam &followed, size_t seed) noexcept
{
    // Reuses qHash(Team) for the nested team, matching the fields the defaulted operator==
    // compares.
    return qHashMulti(seed, followed.leagueId, followed.team);
}
