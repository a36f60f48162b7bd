/*
 * Reads and writes the model's settings through a UserDefaults that may be null. Every reader
 * first checks for a store and falls back to the key's default, then narrows the stored Value to
 * the kind it wants. Each writer is one call to UserDefaults::set, so one write of the file;
 * saveFollowed batches its two keys into a single write.
 */
#include "modelsettings.h"

#include "platform/json.h"
#include "platform/userdefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace ModelSettings {

const FlagKey &flagKey(Flag flag)
{
    // Every Flag value has exactly one entry in flagKeys, so the search always finds one. A new
    // Flag needs its entry there, or this dereferences the end.
    return *std::find_if(flagKeys.begin(), flagKeys.end(), [flag](const FlagKey &key) { return key.flag == flag; });
}

SourceSet allSources()
{
    return SourceSet(Odds::allSources.begin(), Odds::allSources.end());
}

std::vector<FollowedTeam> followedTeams(const UserDefaults *defaults)
{
    // data() is absent for any kind other than bytes, so a hand-edited text or array here reads as
    // no followed teams.
    const std::optional<QByteArray> bytes = defaults ? defaults->data(followedTeamsKey) : std::nullopt;
    if (!bytes)
        return {};
    // One bad entry rejects the whole list: a partly read list would be saved back shorter.
    Result<std::vector<FollowedTeam>> decoded
        = Json::decode(*bytes, [](const Json::Value &root) { return root.toArray(qOverload<const Json::Value &>(&FollowedTeam::fromJson)); });
    return decoded ? std::move(decoded).value() : std::vector<FollowedTeam>{};
}

QStringList followedLeagues(const UserDefaults *defaults)
{
    // An absent key or one of another kind gives an empty list.
    return defaults ? defaults->stringArray(followedLeaguesKey).value_or(QStringList{}) : QStringList{};
}

bool flag(const UserDefaults *defaults, Flag flag)
{
    const FlagKey &key = flagKey(flag);
    if (!defaults)
        return key.fallback;
    // Example: a stored integer 1 reads true for alertsDuringCalls (Loose). For alertScores
    // (BooleanOnly), a stored integer 0 still reads true, its fallback, because only a stored
    // Boolean counts.
    if (key.reading == FlagReading::Loose)
        return defaults->boolValue(key.key);
    const std::optional<UserDefaults::Value> stored = defaults->object(key.key);
    if (const bool *value = stored ? std::get_if<bool>(&*stored) : nullptr)
        return *value;
    return key.fallback;
}

SourceSet oddsEnabled(const UserDefaults *defaults)
{
    const std::optional<QStringList> names = defaults ? defaults->stringArray(oddsEnabledKey) : std::nullopt;
    // Only an absent or wrongly typed key means every source. A stored empty array, or one naming
    // only unknown sources, gives an empty set: no sources at all.
    if (!names)
        return allSources();
    SourceSet sources;
    for (const QString &name : *names) {
        if (const std::optional<Odds::Source> source = oddsSourceFromString(name))
            sources.insert(*source);
    }
    return sources;
}

std::optional<double> rotateEvery(const UserDefaults *defaults)
{
    const std::optional<double> seconds = defaults ? defaults->doubleValue(rotateEveryKey) : std::nullopt;
    if (seconds && *seconds > 0) // also rejects not-a-number
        return seconds;
    return std::nullopt;
}

void saveFollowed(UserDefaults &defaults, const std::vector<FollowedTeam> &teams, const QStringList &leagues)
{
    QJsonArray array;
    for (const FollowedTeam &team : teams)
        array.append(team.toJson());
    // One write of the file for both lists, teams first.
    defaults.set({{followedTeamsKey, QJsonDocument(array).toJson(QJsonDocument::Compact)}, {followedLeaguesKey, leagues}});
}

void setFlag(UserDefaults &defaults, Flag flag, bool value)
{
    defaults.set(flagKey(flag).key, value);
}

void setOddsEnabled(UserDefaults &defaults, const SourceSet &sources)
{
    QStringList names;
    for (const Odds::Source source : sources)
        names << toString(source);
    // The set iterates in enum order; sorting the names gives the ascending order oddsEnabledKey
    // documents.
    names.sort();
    defaults.set(oddsEnabledKey, names);
}

void setRotateEvery(UserDefaults &defaults, double seconds)
{
    // Zero, negative or not-a-number values are stored as given; rotateEvery() ignores them on
    // reading.
    defaults.set(rotateEveryKey, seconds);
}

} // namespace ModelSettings
