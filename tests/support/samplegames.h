#pragma once

// Small builders for games in tests; header-only so only tests that link the data
// library depend on it.

#include "model/game.h"

#include <QTimeZone>

#include <array>
#include <limits>

namespace Sample {

inline Team team(const QString &id, const QString &abbreviation)
{
    return Team{id, abbreviation, abbreviation + QStringLiteral(" Team"), abbreviation, std::nullopt, std::nullopt, std::nullopt};
}

inline QDateTime utc(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

/** The instant `seconds` after 1970-01-01 00:00 UTC. */
inline QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

/** Seconds since the epoch that make no date: beyond what a date-time holds, either way. */
inline constexpr std::array<qint64, 4> secondsOutsideTheCalendar = {
    std::numeric_limits<qint64>::min(), -10'000'000'000'000'000, 10'000'000'000'000'000,
    std::numeric_limits<qint64>::max()};

/** A game between away team "1" (AWY) and home team "2" (HOM). */
inline Game game(const QString &leagueId, GameState state, const QString &shortDetail = {}, int period = 0,
                 std::optional<qint64> awayScore = std::nullopt, std::optional<qint64> homeScore = std::nullopt)
{
    Game game;
    game.id = QStringLiteral("401");
    game.leagueId = leagueId;
    game.date = utc(2026, 12, 13, 19, 30);
    game.state = state;
    game.shortDetail = shortDetail;
    game.period = period;
    game.away = Competitor{team(QStringLiteral("1"), QStringLiteral("AWY")), awayScore, false};
    game.home = Competitor{team(QStringLiteral("2"), QStringLiteral("HOM")), homeScore, true};
    return game;
}

/** A game between two teams named by their abbreviations (ids "1" and "2"), starting at `date`. */
inline Game matchup(const QString &id, const QString &leagueId, const QString &away, const QString &home,
                    const QDateTime &date, GameState state = GameState::Pre)
{
    Game game;
    game.id = id;
    game.leagueId = leagueId;
    game.date = date;
    game.state = state;
    game.away = Competitor{team(QStringLiteral("1"), away), std::nullopt, false};
    game.home = Competitor{team(QStringLiteral("2"), home), std::nullopt, true};
    return game;
}

/** Kansas City (KC) at Buffalo (BUF), NFL, 8:30 pm Eastern on 4 January 2025 (01:30 UTC on the 5th). */
inline Game kcAtBuf(const QString &id = QStringLiteral("401"))
{
    return matchup(id, QStringLiteral("nfl"), QStringLiteral("KC"), QStringLiteral("BUF"), utc(2025, 1, 5, 1, 30));
}

} // namespace Sample
