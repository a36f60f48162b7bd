#pragma once

#include "model/game.h"
#include "model/team.h"
#include "platform/error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

/**
 * Reads the balldontlie API's responses: pages of NFL and NBA games ("nfl/v1/games",
 * "v1/games") and of NFL plays ("nfl/v1/plays"), and maps game records onto the built-in,
 * ESPN-identified teams. Pages and game records are decoded strictly (one wrong value fails
 * the whole response with its key path); play records leniently, as the service fills them
 * unevenly. Exposed for the feed and its tests.
 */
namespace BalldontlieParser {

// The records' fields carry the names of their wire keys.

/** One response of a list endpoint. */
template<typename T>
struct Page
{
    struct Meta
    {
        /** The cursor of the next page; absent on the last page. */
        std::optional<qint64> next_cursor;

        bool operator==(const Meta &) const = default;
    };

    std::vector<T> data;
    std::optional<Meta> meta;

    /** The next page's cursor, when the page names one. */
    std::optional<qint64> nextCursor() const { return meta ? meta->next_cursor : std::nullopt; }

    bool operator==(const Page &) const = default;
};

/** A side of a game or of a play, as the service names it. */
struct BDLTeam
{
    std::optional<QString> abbreviation;
    /** Written like the built-in table's display names. */
    std::optional<QString> full_name;

    bool operator==(const BDLTeam &) const = default;

    /** The first team with the same display name, else the first with the same abbreviation. */
    [[nodiscard]] std::optional<Team> espn(const std::vector<Team> &teams) const;
};

/** One NFL game record. */
struct NFLGameDTO
{
    qint64 id = 0;
    std::optional<QString> date;
    std::optional<QString> status;
    std::optional<QString> status_state;
    BDLTeam home_team;
    BDLTeam visitor_team;
    std::optional<qint64> home_team_score;
    std::optional<qint64> visitor_team_score;

    bool operator==(const NFLGameDTO &) const = default;

    /**
     * A named "status_state" as its table says; without one (the public API sends none),
     * post for a status beginning with "Final", live for one whose nflPeriod() is 1 or more,
     * else pre.
     */
    [[nodiscard]] GameState state() const;

    /**
     * The game, "bdl-nfl-<id>", with its teams out of `teams`; absent (and logged) when a
     * team or the start time cannot be matched.
     */
    [[nodiscard]] std::optional<Game> game(const std::vector<Team> &teams) const;
};

/** One NBA game record. */
struct NBAGameDTO
{
    qint64 id = 0;
    std::optional<QString> datetime;
    std::optional<QString> status;
    std::optional<QString> status_state;
    std::optional<qint64> period;
    /** The game clock, possibly behind a period prefix ("Q3 5:32", "OT 1:05"). */
    std::optional<QString> time;
    std::optional<bool> postponed;
    BDLTeam home_team;
    BDLTeam visitor_team;
    std::optional<qint64> home_team_score;
    std::optional<qint64> visitor_team_score;

    bool operator==(const NBAGameDTO &) const = default;

    /**
     * A named "status_state" as its table says; without one (the public API sends none),
     * post when postponed or for a status beginning with "Final", pre for a status that is
     * the start time, for a period below 1 or without a status, else live.
     */
    [[nodiscard]] GameState state() const;

    /** As NFLGameDTO::game(), "bdl-nba-<id>". */
    [[nodiscard]] std::optional<Game> game(const std::vector<Team> &teams) const;
};

/** One NFL play. Only `id` is required; any other field that does not read is absent. */
struct PlayDTO
{
    using TeamDTO = BDLTeam;

    /** A JSON integer id is kept as its decimal text. */
    QString id;
    std::optional<QString> type_text;
    std::optional<QString> text;
    std::optional<qint64> period;
    std::optional<QString> clock_display;
    std::optional<TeamDTO> team;
    std::optional<QString> end_possession_text;

    bool operator==(const PlayDTO &) const = default;
};

[[nodiscard]] Result<Page<NFLGameDTO>> nflGames(const QByteArray &body);
[[nodiscard]] Result<Page<NBAGameDTO>> nbaGames(const QByteArray &body);
/** A page of plays; a body that is the JSON null is no page. */
[[nodiscard]] Result<std::optional<Page<PlayDTO>>> plays(const QByteArray &body);

/** The state a "status_state" names (exact words); absent for an absent or unknown word. */
[[nodiscard]] std::optional<GameState> namedState(const std::optional<QString> &statusState);

/**
 * An internet date-time with or without fractional seconds ("2024-09-08T17:00:00.000Z",
 * "2024-09-08T17:00:00-04:00"); absent for anything else.
 */
[[nodiscard]] std::optional<QDateTime> startTime(const QString &text);

/**
 * The quarter an NFL status line names: "half" anywhere 2, "...1st" to "...4th" (also with
 * " Quarter" after it), "...OT" 5; else 0.
 */
[[nodiscard]] int nflPeriod(const std::optional<QString> &status);

/** A decoded period as the model keeps it (an int); values beyond its range are clamped. */
[[nodiscard]] int clampedPeriod(qint64 period);

/** "1st" to "4th", "OT", then "2OT", "3OT", ...; empty below 1. */
[[nodiscard]] QString ordinal(qint64 period);

/** The status line and game clock of an NBA game. */
struct NbaDetail
{
    QString detail;
    QString clock;

    bool operator==(const NbaDetail &) const = default;
};

/** The NBA status line and clock for a state, status text, period and time text. */
[[nodiscard]] NbaDetail nbaDetail(GameState state, const std::optional<QString> &status, qint64 period,
                                  const std::optional<QString> &time);

} // namespace BalldontlieParser
