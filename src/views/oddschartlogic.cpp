/*
 * Works out everything the odds chart shows from a game, its per-market price histories and the
 * current time, without any widget. Window picks the time span and the slice of the blended line
 * inside it, then derives the y range, the x ticks and their scale from that span. frame() bundles
 * a Window with the two sides, the shown point and the leader, and the text helpers read from
 * those parts. The caller blends once with blendedLine() and passes that line to frame() on every
 * hover, while hoverTime() turns a pointer x back into a time. Formatters are cached in a static
 * map used from the main thread.
 */
#include "oddschartlogic.h"

#include "platform/clockformatter.h"
#include "platform/gui/bidi.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace OddsChart {

namespace {

// Seconds shown before the game's start in a game window.
constexpr qint64 gameLead = 900;
constexpr qint64 day = 86400;
// Seconds a finished game's chart keeps after its first decisive price.
constexpr qint64 decidedTail = 120;
// An away price at or above this, or at or below decisiveLow, marks the game as decided.
constexpr double decisiveHigh = 0.98;
constexpr double decisiveLow = 0.02;

/**
 * One formatter per skeleton and locale, built on first use: building one asks ICU's
 * pattern generator, far too slow for every hover move. Main thread only.
 */
const ClockFormatter &formatter(const QString &skeleton, const QLocale &locale)
{
    // Entries are never removed, so a returned reference stays valid for the rest of the program.
    static std::map<std::pair<QString, QString>, std::unique_ptr<ClockFormatter>> s_formatters;
    // operator[] inserts an empty slot on the first lookup of a key; it is filled just below.
    std::unique_ptr<ClockFormatter> &slot = s_formatters[{skeleton, locale.name()}];
    if (!slot)
        slot = std::make_unique<ClockFormatter>(skeleton, locale);
    return *slot;
}

double seconds(const QDateTime &time)
{
    // Kept as a double so milliseconds survive as fractions of a second.
    return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
}

constexpr double sixHours = 21600;
/** The longest window ticked on the clock: six-hour steps give at most six ticks across it. */
constexpr double longestClockSpan = 6 * sixHours;
/** Longer windows step whole days, months or years, at most this many in a window. */
constexpr double calendarTicks = 5;
constexpr double dayLength = 86400;
// The mean lengths in the Gregorian calendar; a step is only chosen by them.
constexpr double monthLength = 30.436875 * dayLength;
constexpr double yearLength = 365.2425 * dayLength;

// A 2,000 s span falls in the second band and steps every 900 s; the longest span handled here,
// 129,600 s, gives six steps of 21,600 s.
double tickStep(double span)
{
    if (span < 1500)
        return 300;
    if (span < 3000)
        return 900;
    if (span < 9000)
        return 1800;
    if (span < 21600)
        return 3600;
    return sixHours;
}

struct CalendarStep
{
    TickScale scale = TickScale::Days;
    // How many units one step covers, such as 7 days or 3 months.
    qint64 count = 1;
};

/** The shortest whole step of days, months or years that puts at most `calendarTicks` in `span`. */
CalendarStep calendarStep(double span)
{
    // A 40-day span passes over 1, 2 and 7 days (5, 10 and 35 days of ticks) and takes 14 days.
    for (qint64 days : {1, 2, 7, 14}) {
        if (double(days) * dayLength * calendarTicks >= span)
            return {TickScale::Days, days};
    }
    for (qint64 months : {1, 2, 3, 6}) {
        if (double(months) * monthLength * calendarTicks >= span)
            return {TickScale::Months, months};
    }
    // 1, 2, 5, 10, 20, 50, ... years; a QDateTime spans less than 300 million years.
    for (qint64 decade = 1;; decade *= 10) {
        // A 12-year span passes over 1 and 2 years (5 and 10 years of ticks) and takes 5 years.
        for (qint64 years : {decade, 2 * decade, 5 * decade}) {
            if (double(years) * yearLength * calendarTicks >= span)
                return {TickScale::Years, years};
        }
    }
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward negative infinity rather than zero, so indexes before the origin fall in the
    // right unit: floorDiv(-7, 12) is -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

/** Years counted with a year 0, as QDate counts them without one (-1 is followed by 1). */
qint64 countedYear(int year)
{
    // QDate year -1 becomes 0, so neighbouring years always differ by one.
    return year < 0 ? year + 1 : year;
}

int dateYear(qint64 counted)
{
    // The inverse of countedYear: counted year 0 goes back to QDate year -1.
    return int(counted <= 0 ? counted - 1 : counted);
}

/** The number of the day, month or year that `date` lies in, counted on from a fixed origin. */
qint64 unitIndex(const QDate &date, TickScale scale)
{
    switch (scale) {
    case TickScale::Days:
        return date.toJulianDay();
    case TickScale::Months:
        // March 2024 becomes 2024 × 12 + 2 = 24290.
        return countedYear(date.year()) * 12 + date.month() - 1;
    case TickScale::Years:
    // Clock has no calendar unit; ticks() only passes the scales that calendarStep returns.
    case TickScale::Clock:
        break;
    }
    return countedYear(date.year());
}

/** The first date of day, month or year number `index`. */
QDate unitStart(qint64 index, TickScale scale)
{
    switch (scale) {
    case TickScale::Days:
        return QDate::fromJulianDay(index);
    case TickScale::Months: {
        // Index -1 is counted year -1, month 12, which dateYear turns into QDate year -2.
        const qint64 year = floorDiv(index, 12);
        return QDate(dateYear(year), int(index - year * 12) + 1, 1);
    }
    case TickScale::Years:
    case TickScale::Clock:
        break;
    }
    return QDate(dateYear(index), 1, 1);
}

} // namespace

Window::Window(const Game &game, const QDateTime &now, const std::vector<OddsPoint> &points)
    : start(OddsWindow::isGame(game, now) ? game.date.addSecs(-gameLead) : now.addSecs(-day))
    , end(now)
    , isGame(OddsWindow::isGame(game, now))
{
    // Only a finished game is cut short, at the first point after the start whose away price is
    // decisive; prices from before the start are ignored.
    if (game.state == GameState::Post) {
        // Prices freeze near 0 or 1 once a game is decided; the chart stops shortly after.
        for (const OddsPoint &point : points) {
            if (point.time > game.date && (point.away >= decisiveHigh || point.away <= decisiveLow)) {
                const QDateTime decided = point.time.addSecs(decidedTail);
                // A decisive point 60 s ago would give a cut-off 60 s in the future, so end stays
                // at now.
                if (decided < now)
                    end = decided;
                break;
            }
        }
    }
    // Both ends are inclusive and the input order is kept, so the slice stays ascending when the
    // input is.
    std::copy_if(points.begin(), points.end(), std::back_inserter(line),
                 [this](const OddsPoint &point) { return start <= point.time && point.time <= end; });
}

std::optional<OddsPoint> Window::point(const QDateTime &at) const
{
    return pointAt(line, at);
}

Range Window::range() const
{
    double distance = 0;
    for (const OddsPoint &point : line) {
        const double d = std::abs(point.away - 0.5);
        // A NaN stops the scan and makes half NaN below, which the !(half >= 0.1) test turns into
        // 0.1; std::max alone would skip it.
        if (std::isnan(d)) {
            distance = d;
            break;
        }
        distance = std::max(distance, d);
    }
    // A farthest point of 0.8 gives distance 0.3, then 0.33 × 20 = 6.6, rounded up to 7, half
    // 0.35, range 0.15 to 0.85; an empty line gets 0.55, clamped to the full 0 to 1.
    double half = line.empty() ? 0.55 : std::ceil((distance + 0.03) * 20) / 20;
    if (!(half >= 0.1))
        half = 0.1;
    else if (half > 0.5)
        half = 0.5;
    return Range{0.5 - half, 0.5 + half};
}

std::vector<QDateTime> Window::ticks(const QTimeZone &zone) const
{
    const double first = seconds(start);
    const double last = seconds(end);
    const double span = last - first;
    const double margin = 0.08 * span;
    std::vector<QDateTime> out;
    // An invalid window or one with no positive span yields no ticks.
    if (!start.isValid() || !end.isValid() || !(span > 0))
        return out;

    if (span <= longestClockSpan) {
        const double step = tickStep(span);
        // One offset, taken at start, serves the whole window.
        const double offset = zone.isValid() ? zone.offsetFromUtc(start) : 0;
        // Shifts into local seconds, rounds up to the step and shifts back: with 3600 s steps and
        // offset 7200, a start at 10:20 UTC (12:20 local) first ticks at 11:00 UTC.
        for (double t = std::ceil((first + offset) / step) * step - offset; t <= last; t += step) {
            // Ticks within the margin of either end are dropped.
            if (t - first >= margin && last - t >= margin)
                out.push_back(QDateTime::fromMSecsSinceEpoch(std::llround(t * 1000), QTimeZone::utc()));
        }
        return out;
    }

    // Far dates (a feed's placeholder start) make windows of years; fixed clock steps
    // across them would be millions of ticks.
    const QTimeZone local = zone.isValid() ? zone : QTimeZone::utc();
    const CalendarStep step = calendarStep(span);
    const qint64 from = unitIndex(start.toTimeZone(local).date(), step.scale);
    // Starts at a multiple of the step at or before start's unit: a 3-month step from March 2024
    // (24290) begins at 24288, January, which the margin then drops.
    for (qint64 index = floorDiv(from, step.count) * step.count;; index += step.count) {
        const QDateTime tick(unitStart(index, step.scale), QTime(0, 0), local);
        // Stops at the first tick past end or one QDateTime cannot represent.
        if (!tick.isValid() || tick > end)
            break;
        const double t = seconds(tick);
        if (t - first >= margin && last - t >= margin)
            out.push_back(tick.toUTC());
    }
    return out;
}

TickScale Window::tickScale() const
{
    const double span = seconds(end) - seconds(start);
    // Uses the same thresholds as ticks(), so the scale matches how the ticks were placed.
    return span <= longestClockSpan ? TickScale::Clock : calendarStep(span).scale;
}

std::array<Side, 2> sides(const Game &game, const std::pair<Color, Color> &colors)
{
    return {Side{game.away.team, colors.first, true}, Side{game.home.team, colors.second, false}};
}

std::vector<Odds::Source> sources(const History &series)
{
    std::vector<Odds::Source> out;
    // Walks Odds::allSources rather than the map, so the result follows that list's order.
    for (Odds::Source source : Odds::allSources) {
        if (series.contains(source))
            out.push_back(source);
    }
    return out;
}

std::vector<OddsPoint> blendedLine(const History &series, const std::vector<Odds::Source> &sources)
{
    std::vector<std::vector<OddsPoint>> lists;
    lists.reserve(sources.size());
    for (Odds::Source source : sources) {
        // A source absent from the series adds no list.
        if (const auto it = series.find(source); it != series.end())
            lists.push_back(it->second);
    }
    return OddsPoint::blended(lists);
}

std::optional<OddsPoint> pointAt(const std::vector<OddsPoint> &series, const QDateTime &at)
{
    if (series.empty())
        return std::nullopt;
    // upper_bound finds the first point strictly after `at` in an ascending series; the one before
    // it is the last at or before.
    const auto after = std::upper_bound(series.begin(), series.end(), at,
                                        [](const QDateTime &time, const OddsPoint &point) { return time < point.time; });
    return after == series.begin() ? series.front() : *std::prev(after);
}

Frame frame(const Game &game, const History &series, const std::vector<OddsPoint> &blended, const QDateTime &now,
            const std::optional<QDateTime> &hover, const std::pair<Color, Color> &colors)
{
    Frame out{sources(series), Window(game, now, blended), sides(game, colors), std::nullopt, std::nullopt};
    if (hover)
        out.shown = out.window.point(*hover);
    // Reached with a hover only when the line is empty, since a hover over a non-empty line always
    // finds a point.
    if (!out.shown && !out.window.line.empty())
        out.shown = out.window.line.back();
    // At exactly 0.5 the away side leads.
    if (out.shown)
        out.leader = out.shown->away >= 0.5 ? out.sides[0] : out.sides[1];
    return out;
}

QString percent(double x)
{
    const double rounded = std::round(x * 100);
    // Far beyond any chance; only a broken value gets here.
    if (!std::isfinite(rounded) || std::abs(rounded) > 1e15)
        return u"–%"_s;
    // The 1e15 bound keeps the cast to qint64 in range.
    return QString::number(static_cast<qint64>(rounded)) + u'%';
}

QString caption(const std::optional<QDateTime> &hover, const std::optional<Side> &leader, const History &series,
                const std::vector<Odds::Source> &sources)
{
    // With two markets and leader BOS, the text reads each market's name, "BOS" and its own price,
    // joined by " · ".
    if (hover && leader && sources.size() >= 2) {
        QStringList parts;
        // The feed's abbreviation cannot move the percentage and the next market after it.
        const QString team = Bidi::isolated(leader->team.abbreviation);
        for (Odds::Source source : sources) {
            const auto it = series.find(source);
            if (it == series.end())
                continue;
            // A market whose series is empty is left out.
            if (const std::optional<OddsPoint> point = pointAt(it->second, *hover))
                parts << toString(source) + u' ' + team + u' ' + percent(leader->chance(*point));
        }
        return parts.join(u" · "_s);
    }
    if (sources.empty())
        return {};
    QStringList names;
    for (Odds::Source source : sources)
        names << toString(source);
    // One market reads "From" and its name; more are listed after "Average of", joined with "and".
    if (names.size() == 1)
        return u"From "_s + names.front();
    return u"Average of "_s + names.join(u" and "_s);
}

QString legendTitle(const Window &window, const std::optional<QDateTime> &hover, const QLocale &locale)
{
    if (hover)
        return formatter(u"EEEjmm"_s, locale).format(*hover);
    return window.isGame ? u"Win chance · this game"_s : u"Win chance · 24h"_s;
}

QString axisLabel(const QDateTime &tick, const QLocale &locale)
{
    // Minutes are tested in local time: 14:00 local prints the hour alone and 14:30 adds the
    // minutes.
    const bool onTheHour = tick.toLocalTime().time().minute() == 0;
    return formatter(onTheHour ? u"j"_s : u"jmm"_s, locale).format(tick);
}

QString axisLabel(const QDateTime &tick, TickScale scale, const QLocale &locale)
{
    switch (scale) {
    case TickScale::Clock:
        break;
    case TickScale::Days:
        return formatter(u"MMMd"_s, locale).format(tick);
    case TickScale::Months:
        return formatter(u"yMMM"_s, locale).format(tick);
    case TickScale::Years: {
        // The year the tick was placed in; ICU would count years before 1582 in the Julian calendar.
        QLocale numbers = locale;
        // Without a group separator a year such as 2024 prints as four digits.
        numbers.setNumberOptions(QLocale::OmitGroupSeparator);
        return numbers.toString(tick.toLocalTime().date().year());
    }
    }
    // Clock ticks take the one-argument overload.
    return axisLabel(tick, locale);
}

QString accessibilityText(const Window &window, const std::array<Side, 2> &sides)
{
    const QString phrase = window.isGame ? u"during this game"_s : u"over the last 24 hours"_s;
    // An empty line gives the period phrase alone.
    if (window.line.empty())
        return u"Win chances "_s + phrase;
    QStringList parts;
    for (const Side &side : sides) {
        // Away going from 0.4 to 0.7 reads "40% to 70%" after its name, and home "60% to 30%".
        parts << side.team.displayName + u' ' + percent(side.chance(window.line.front())) + u" to "_s
                     + percent(side.chance(window.line.back()));
    }
    return parts.join(u", "_s) + u", "_s + phrase;
}

std::optional<QDateTime> hoverTime(double x, const std::optional<QRectF> &plotArea, const Window &window)
{
    // The !(width > 0) form also rejects a NaN width.
    if (!plotArea || !(plotArea->width() > 0) || x < plotArea->left() || x > plotArea->right())
        return std::nullopt;
    // 0 at the left edge and 1 at the right: halfway across a 2-hour window gives start plus one
    // hour.
    const double fraction = (x - plotArea->left()) / plotArea->width();
    const qint64 span = window.start.msecsTo(window.end);
    // The offset is rounded to whole milliseconds.
    return window.start.addMSecs(std::llround(fraction * static_cast<double>(span)));
}

} // namespace OddsChart
