#pragma once

#include "model/team.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

/** The phase of a game. */
enum class GameState { Pre, Live, Post };

/** "pre", "live" or "post". */
[[nodiscard]] QString toString(GameState state);
/** Exactly "pre", "live" or "post" (case-sensitive); anything else is absent. */
[[nodiscard]] std::optional<GameState> gameStateFromString(QStringView text);

/** One side of a game. */
struct Competitor
{
    Team team;
    /** Points, goals or runs; absent before the game or when the feed gives none. */
    std::optional<qint64> score;
    bool isHome = false;

    bool operator==(const Competitor &) const = default;
};

size_t qHash(const Competitor &competitor, size_t seed = 0) noexcept;

/** The latest play of a game, as far as the feed tells it. */
struct Play
{
    QString id;
    /** The ESPN play-type id; empty when unknown. */
    QString typeId;
    QString typeText;
    QString text;
    /** The team that had the ball when the play began. */
    std::optional<QString> startTeamId;
    /** The team that had the ball when the play ended. */
    std::optional<QString> endTeamId;

    bool operator==(const Play &) const = default;
};

size_t qHash(const Play &play, size_t seed = 0) noexcept;

/** A change of possession on the last play of a football game. */
struct Turnover
{
    /** The team that gained the ball. */
    QString teamId;
    QString label;

    bool operator==(const Turnover &) const = default;
};

/** One game. Odds, histories and highlights are keyed by its id. */
struct Game
{
    /** The ESPN event id, or "bdl-nfl-"/"bdl-nba-" and the balldontlie game id. */
    QString id;
    QString leagueId;
    /** Scheduled start. */
    QDateTime date;
    GameState state = GameState::Pre;
    /** The feed's one-line status; empty when there is none. */
    QString shortDetail;
    /** Counted from 1; 0 when unknown. */
    int period = 0;
    QString displayClock;
    Competitor away;
    Competitor home;
    /** The team with the ball (football). */
    std::optional<QString> possessionTeamId;
    /** The game's web page; only ESPN games carry one. */
    std::optional<QUrl> link;
    std::optional<Play> lastPlay;
    /** The game's id in the balldontlie API, used to fetch its plays. */
    std::optional<QString> sourceId;

    bool operator==(const Game &) const = default;

    /** The status of a popover row: start time, period and clock, or the final mark. */
    [[nodiscard]] QString compactStatus(const QDateTime &now) const;
    [[nodiscard]] QString compactStatus() const;
    /** The terse status of the menu-bar title. */
    [[nodiscard]] QString menuBarStatus(const QDateTime &now) const;
    [[nodiscard]] QString menuBarStatus() const;
    /** A close game late in play, by the thresholds of its league's kind. */
    [[nodiscard]] bool isCrunchTime() const;
    /** The team that gained the ball on the last play and a label, for football. */
    [[nodiscard]] std::optional<Turnover> turnover() const;

    /** Replaces the shared time and weekday-and-time formatters (the session locale is read once, at start). */
    static void resetClockFormatters(const QLocale &locale);
};

size_t qHash(const Game &game, size_t seed = 0) noexcept;
