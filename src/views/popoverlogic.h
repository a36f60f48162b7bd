#pragma once

#include "model/game.h"
#include "services/presence.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

/**
 * What the popover's scores screen shows, as plain values: the screen, the header's
 * marks, the connection banner and the game sections.
 */
namespace PopoverLogic {

/** The three screens that can fill the popover. */
enum class Screen { TeamPicker, Settings, Scores };

/**
 * The picker while it was opened or while nothing is followed at all, else the settings
 * while opened, else the scores. `settingsFromPicker`: the picker's own way to the settings,
 * offered while nothing is followed, was taken; they show until their Done.
 */
[[nodiscard]] Screen screen(bool picking, bool settings, bool followsTeams, bool followsLeagues,
                            bool settingsFromPicker = false);

/**
 * The time from `since` to `now` in its largest whole unit: "12 sec", "5 min", "1 hr",
 * "1 day", "3 days". A `since` after `now` counts as "0 sec".
 */
[[nodiscard]] QString elapsed(const QDateTime &since, const QDateTime &now);
/** elapsed() followed by " ago". */
[[nodiscard]] QString ago(const QDateTime &since, const QDateTime &now);

/** The tooltip of the muted bell; absent when the bell is not shown (alerts are not muted). */
[[nodiscard]] std::optional<QString> mutedBellTooltip(const Presence::State &presence, bool alertsDuringCalls);

/** The connection banner: its symbol, its one-line text and whether it offers "Retry". */
struct Banner
{
    QString symbol;
    QString text;
    bool retry = false;

    bool operator==(const Banner &) const = default;
};

/**
 * The banner while offline or after two failed polls in a row; absent otherwise. When the
 * polls failed because the network library could not be loaded (`transportUnavailable`) it
 * says so and offers no "Retry", which could never help.
 */
[[nodiscard]] std::optional<Banner> banner(bool isOffline, int failureStreak, const std::optional<QDateTime> &lastSuccess,
                                           const QDateTime &now, bool transportUnavailable);

/** "No games today for your teams." */
[[nodiscard]] QString emptyText();

/** The sections of the game list, each in the model's order; an empty section is not shown. */
struct GameList
{
    std::vector<Game> live;
    std::vector<Game> today;
    std::vector<Game> finals;
    /** No game today, as far as a poll has told: the empty text shows between "Final" and "Coming up". */
    bool showsEmptyText = false;
    /** The next games that are not among today's games. */
    std::vector<Game> comingUp;

    bool operator==(const GameList &) const = default;
};

/**
 * `polled`: a poll has succeeded since start (the model has a `lastUpdated`). Before that an
 * empty `games` says nothing about the day, and the empty text is not shown.
 */
[[nodiscard]] GameList gameList(const std::vector<Game> &games, const std::vector<Game> &upcoming, bool polled);

/** The titles as shown: "LIVE", "TODAY", "FINAL", "COMING UP". */
[[nodiscard]] QString liveTitle();
[[nodiscard]] QString todayTitle();
[[nodiscard]] QString finalTitle();
[[nodiscard]] QString comingUpTitle();

} // namespace PopoverLogic
