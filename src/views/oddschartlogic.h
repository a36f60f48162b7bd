#pragma once

#include "model/game.h"
#include "model/odds.h"
#include "model/team.h"
#include "platform/gui/color.h"

#include <QDateTime>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <QTimeZone>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

/** What the odds chart shows, worked out from its inputs without any widget. */
namespace OddsChart {

/** Price histories by market; the same type as ScoreModel::OddsHistory. */
using History = std::map<Odds::Source, std::vector<OddsPoint>>;

/** The y domain of the chart, symmetric around 0.5. */
struct Range
{
    double lower = 0;
    double upper = 1;

    /** The three y-axis marks: lower end, 0.5, upper end. */
    [[nodiscard]] std::array<double, 3> marks() const { return {lower, 0.5, upper}; }

    bool operator==(const Range &) const = default;
};

/** What the x-axis ticks of a window stand on: local clock times, or the starts of days, months or years. */
enum class TickScale { Clock, Days, Months, Years };

/** The chart's time window and the part of the blended line that falls in it. */
struct Window
{
    QDateTime start;
    QDateTime end;
    /** The game itself rather than the last 24 hours. */
    bool isGame = false;
    /** The points with start <= time <= end, ascending. */
    std::vector<OddsPoint> line;

    Window() = default;
    /**
     * From 900 s before the start once the game is under way, else the 24 hours up to
     * `now`; a final game ends 120 s after its first decisive point after the start,
     * never after `now`.
     */
    Window(const Game &game, const QDateTime &now, const std::vector<OddsPoint> &line);

    /** The last point at or before `at`, else the first; none for an empty line. */
    [[nodiscard]] std::optional<OddsPoint> point(const QDateTime &at) const;
    /** The line's largest distance from 0.5 plus 0.03, rounded up to 0.05, within 0.1...0.5. */
    [[nodiscard]] Range range() const;
    /**
     * Tick times, none closer than 8 % of the span to either end, on a step that grows with
     * the span so there are never more than six: up to 36 hours on whole local steps of
     * `zone` (its offset at `start`) of 5 minutes to 6 hours; beyond, at local midnight
     * starting whole days, months or years.
     */
    [[nodiscard]] std::vector<QDateTime> ticks(const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    /** What the ticks stand on, by the span. */
    [[nodiscard]] TickScale tickScale() const;
    /** Whether `time` lies strictly inside the window: the dashed start rule shows only then. */
    [[nodiscard]] bool contains(const QDateTime &time) const { return start < time && time < end; }
};

/** One team's line; away first. */
struct Side
{
    Team team;
    Color color;
    bool isAway = true;

    /** The side's win chance at a point: the away value, or one minus it for the home side. */
    [[nodiscard]] double chance(const OddsPoint &point) const { return isAway ? point.away : 1 - point.away; }
};

/** The away and home sides with the chart colours, away first. */
[[nodiscard]] std::array<Side, 2> sides(const Game &game, const std::pair<Color, Color> &colors);

/** The markets that have an entry, in market order; an empty entry counts. */
[[nodiscard]] std::vector<Odds::Source> sources(const History &series);
/** The one line drawn: the blend of the series of `sources`, in that order. */
[[nodiscard]] std::vector<OddsPoint> blendedLine(const History &series, const std::vector<Odds::Source> &sources);

/** The last point of an ascending series at or before `at`, else its first; none when empty. */
[[nodiscard]] std::optional<OddsPoint> pointAt(const std::vector<OddsPoint> &series, const QDateTime &at);

/** Everything one drawing shows besides the texts. */
struct Frame
{
    std::vector<Odds::Source> sources;
    Window window;
    std::array<Side, 2> sides;
    /** The hovered point, else the last one in the window. */
    std::optional<OddsPoint> shown;
    /** The side ahead at the shown point; a tie goes to the away side. */
    std::optional<Side> leader;
};

/**
 * The derived values of one drawing, `blended` being the blended line of `series` (kept
 * by the caller so a hover does not blend again).
 */
[[nodiscard]] Frame frame(const Game &game, const History &series, const std::vector<OddsPoint> &blended,
                          const QDateTime &now, const std::optional<QDateTime> &hover,
                          const std::pair<Color, Color> &colors);

/** x × 100 rounded half away from zero, and "%". */
[[nodiscard]] QString percent(double x);

/**
 * While hovering with two markets, each market's own price for the leader at that time;
 * else which markets the line comes from.
 */
[[nodiscard]] QString caption(const std::optional<QDateTime> &hover, const std::optional<Side> &leader,
                              const History &series, const std::vector<Odds::Source> &sources);

/** The hovered time as weekday, hour and minute in `locale`, else what the window covers. */
[[nodiscard]] QString legendTitle(const Window &window, const std::optional<QDateTime> &hover,
                                  const QLocale &locale = QLocale());

/** A tick's local hour, with its minutes only when they are not zero, in `locale`. */
[[nodiscard]] QString axisLabel(const QDateTime &tick, const QLocale &locale = QLocale());
/** A tick's label on its scale: the clock time as above, else its day, month and year, or year. */
[[nodiscard]] QString axisLabel(const QDateTime &tick, TickScale scale, const QLocale &locale = QLocale());

/** Each team's chance at the first and last point of the window, and the period. */
[[nodiscard]] QString accessibilityText(const Window &window, const std::array<Side, 2> &sides);

/**
 * The time under the pointer at `x` (in the chart's coordinates) when it lies within the
 * plot area's horizontal extent, ends included; none otherwise or without a plot area.
 */
[[nodiscard]] std::optional<QDateTime> hoverTime(double x, const std::optional<QRectF> &plotArea, const Window &window);

} // namespace OddsChart
