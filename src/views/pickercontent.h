#pragma once

#include "model/league.h"
#include "model/team.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/**
 * What the team picker shows, worked out without widgets: its title, the chips of what is
 * followed, the search rule and which state the list is in.
 */
namespace PickerContent {

/** Whether any team or whole league is followed. */
[[nodiscard]] bool isAnythingFollowed(const std::vector<FollowedTeam> &followed, const QStringList &followedLeagues);

/** "Following" when anything is followed, else "Pick teams or leagues". */
[[nodiscard]] QString title(bool anythingFollowed);

/**
 * The teams the search keeps, in order: with the query's blanks (spaces and tabs) trimmed
 * and case ignored, those whose display name contains it or whose abbreviation starts
 * with it; every team for a blank query.
 */
[[nodiscard]] std::vector<Team> filtered(const std::vector<Team> &teams, const QString &query);

/** One chip of the followed strip. */
struct Chip
{
    /** A whole league (its chip shows the name) or a team (its abbreviation). */
    enum class Kind { League, Team };

    Kind kind = Kind::League;
    /** The league id, or the followed team's id (league id, ":" and team id). */
    QString id;
    QString text;
    /** Plain text; see plainToolTip() for showing it. */
    QString toolTip;
    /** The league to unfollow, or the team's league; absent when not in the league table. */
    std::optional<League> league;
    /** The followed team of a team chip. */
    std::optional<FollowedTeam> team;

    bool operator==(const Chip &) const = default;
};

/**
 * The league chips of the followed leagues found in the league table, then one chip per
 * followed team, each in its list's order.
 */
[[nodiscard]] std::vector<Chip> chips(const std::vector<FollowedTeam> &followed, const QStringList &followedLeagues);

/** "All NFL games": the league row's text. */
[[nodiscard]] QString leagueRowText(const League &league);

/** What the list area shows. */
struct List
{
    enum class State {
        /** Loading, nothing to show yet. */
        Spinner,
        /** The rows: the league row when `showsLeagueRow`, then `teams`. */
        Rows,
        /** One line of text: `message`. */
        Message,
    };

    State state = State::Spinner;
    bool showsLeagueRow = false;
    std::vector<Team> teams;
    QString message;

    bool operator==(const List &) const = default;
};

/**
 * The list for the loaded `teams`: the spinner while loading with nothing loaded; the
 * rows when the search keeps any, with the league row only for an empty query (untrimmed);
 * else "Couldn't load teams." when nothing is loaded, or "No matches.".
 */
[[nodiscard]] List list(const std::vector<Team> &teams, bool loading, const QString &query);


} // namespace PickerContent
