#pragma once

#include "model/odds.h"
#include "model/team.h"

#include <QLatin1StringView>
#include <QStringList>

#include <array>
#include <optional>
#include <set>
#include <vector>

class UserDefaults;

/**
 * The score model's settings in the user defaults: every key with its default and its
 * stored form, and the typed readers and writers the model uses. A reader answers the
 * default without a store, for an absent key and for a value of the wrong kind.
 */
namespace ModelSettings {

using SourceSet = std::set<Odds::Source>;

/** The Boolean settings. */
enum class Flag { AlertsDuringCalls, AlertScores, AlertTurnovers, AlertBreaks, ShowPill };

/** How a stored value reads as a Boolean. */
enum class FlagReading {
    /** The store's Boolean reading (numbers and "YES"/"true" texts count too; absent is false). */
    Loose,
    /** Only a stored Boolean counts; absent or any other kind gives the default. */
    BooleanOnly,
};

struct FlagKey
{
    Flag flag;
    QLatin1StringView key;
    bool fallback;
    FlagReading reading;
};

/** Bytes: the JSON array of the followed teams. */
inline constexpr QLatin1StringView followedTeamsKey{"followedTeams"};
/** Array of league ids. */
inline constexpr QLatin1StringView followedLeaguesKey{"followedLeagues"};
/** Array of source names, sorted ascending; absent or unreadable: every source. */
inline constexpr QLatin1StringView oddsEnabledKey{"oddsEnabled"};
/** Double, seconds; only values above zero are taken. */
inline constexpr QLatin1StringView rotateEveryKey{"rotateEvery"};
inline constexpr double rotateEveryDefault = 7;

inline constexpr std::array<FlagKey, 5> flagKeys = {{
    {Flag::AlertsDuringCalls, QLatin1StringView("alertsDuringCalls"), false, FlagReading::Loose},
    {Flag::AlertScores, QLatin1StringView("alertScores"), true, FlagReading::BooleanOnly},
    {Flag::AlertTurnovers, QLatin1StringView("alertTurnovers"), true, FlagReading::BooleanOnly},
    {Flag::AlertBreaks, QLatin1StringView("alertBreaks"), true, FlagReading::BooleanOnly},
    {Flag::ShowPill, QLatin1StringView("showPill"), true, FlagReading::BooleanOnly},
}};

[[nodiscard]] const FlagKey &flagKey(Flag flag);
/** Every odds source: the default of "oddsEnabled". */
[[nodiscard]] SourceSet allSources();

/** The followed teams; empty when the bytes are absent or do not decode. */
[[nodiscard]] std::vector<FollowedTeam> followedTeams(const UserDefaults *defaults);
[[nodiscard]] QStringList followedLeagues(const UserDefaults *defaults);
[[nodiscard]] bool flag(const UserDefaults *defaults, Flag flag);
/** The known sources named in the stored array; unknown names are skipped. */
[[nodiscard]] SourceSet oddsEnabled(const UserDefaults *defaults);
/** The stored interval when it is a number above zero. */
[[nodiscard]] std::optional<double> rotateEvery(const UserDefaults *defaults);

/** Writes both followed lists, the teams first. */
void saveFollowed(UserDefaults &defaults, const std::vector<FollowedTeam> &teams, const QStringList &leagues);
void setFlag(UserDefaults &defaults, Flag flag, bool value);
void setOddsEnabled(UserDefaults &defaults, const SourceSet &sources);
void setRotateEvery(UserDefaults &defaults, double seconds);

} // namespace ModelSettings
