#pragma once

#include "model/game.h"
#include "model/odds.h"
#include "platform/gui/color.h"
#include "services/scoremodel.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

/** What a game row shows and does, as plain values of the game, the odds and the alert. */
namespace GameRowLogic {

/**
 * Whether this side leads: the game has begun, both sides have a score, the scores differ
 * and this side has the larger one.
 */
[[nodiscard]] bool isLeading(const Game &game, const Competitor &side);
/** Whether the current alert is about this side of this game. */
[[nodiscard]] bool isAlerting(const Game &game, const Competitor &side, bool isHighlighting,
                              const std::optional<ScoreModel::Highlight> &highlight);
/** Whether the ball symbol shows beside this side: a live game (of any league) in which it has the ball. */
[[nodiscard]] bool hasPossession(const Game &game, const Competitor &side);

/** The game's odds list in the map; empty when it has none. */
[[nodiscard]] const std::vector<Odds> &oddsOf(const ScoreModel::OddsMap &odds, const QString &gameId);

/** What a click on the row does. */
enum class Action { ToggleChart, OpenLink, Nothing };

/** The chart when the game has odds, else its page when it has one, else nothing. */
[[nodiscard]] Action action(bool hasOdds, const Game &game);
/** "Hide the odds chart", "Show how the win odds have moved", "Open on ESPN" or empty (no tooltip). */
[[nodiscard]] QString tooltip(bool hasOdds, bool charted, const Game &game);
/** The chart shows only while it is open and the game has odds. */
[[nodiscard]] bool showsChart(bool hasOdds, bool charted);

/** The side's short name. Like every feed text a row draws, it comes as a bidirectional isolate. */
[[nodiscard]] QString teamName(const Competitor &side);

/** The status column's first line and its colour: orange in crunch time, else secondary. */
[[nodiscard]] QString status(const Game &game, const QDateTime &now);
[[nodiscard]] Color statusColor(const Game &game);
/** The league's name; empty for an unknown league. */
[[nodiscard]] QString leagueName(const Game &game);

/**
 * The row read out as words: each side's short name with its score, the status and the
 * league, the parts that are empty left out ("Chiefs 21, Bills 14, 3rd 8:12, NFL").
 */
[[nodiscard]] QString spokenGame(const Game &game, const QString &status, const QString &league);

/** The last play's text for a live football game that has one; absent otherwise. */
[[nodiscard]] std::optional<QString> lastPlayText(const Game &game);

/** x * 100 rounded to a whole number, halves away from zero; absent when not finite or too large for an int. */
[[nodiscard]] std::optional<int> percent(double chance);

/** One market's chip: its name, the leader and its chance, the tooltip and the market page. */
struct Chip
{
    Odds::Source source = Odds::Source::Kalshi;
    /** "Kalshi" or "Polymarket". */
    QString market;
    /** The leader's abbreviation and chance: "BOS 63%". */
    QString chance;
    /** "Implied win chance on Kalshi: BOS 63%, MIA 38%". */
    QString tooltip;
    std::optional<QUrl> url;

    bool operator==(const Chip &) const = default;
};

/**
 * One chip per market in the list's order; the away side leads a tie. A market whose
 * values cannot be shown as percentages gets no chip.
 */
[[nodiscard]] std::vector<Chip> chips(const Game &game, const std::vector<Odds> &odds);

/** The chart glyph: the accent while the chart is open, else the secondary colour at 0.6. */
[[nodiscard]] Color chartGlyphColor(bool charted);

} // namespace GameRowLogic
