#pragma once

#include "model/game.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <optional>
#include <vector>

/** The win chances of one game as one market prices them; away + home = 1. */
struct Odds
{
    /** Which market a value comes from. */
    enum class Source { Kalshi, Polymarket };

    /** Every source, in the order of a game's odds list and of the chart. */
    static constexpr std::array<Source, 2> allSources = {Source::Kalshi, Source::Polymarket};

    Source source = Source::Kalshi;
    double away = 0.5;
    double home = 0.5;
    /** The market's page for the game. */
    std::optional<QUrl> url;

    bool operator==(const Odds &) const = default;

    /**
     * The one way a feed builds odds: the two sides' prices rescaled to sum to 1, or 0.5
     * each when their sum is not positive (NaN included).
     */
    [[nodiscard]] static Odds normalised(Source source, double awayPrice, double homePrice, std::optional<QUrl> url);
};

/** "Kalshi" or "Polymarket": the shown name and the stored form. */
[[nodiscard]] QString toString(Odds::Source source);
/** Exactly "Kalshi" or "Polymarket" (case-sensitive); anything else is absent. */
[[nodiscard]] std::optional<Odds::Source> oddsSourceFromString(QStringView text);

size_t qHash(const Odds &odds, size_t seed = 0) noexcept;

/** One point of an away-side win-chance history; a series is ascending in time. */
struct OddsPoint
{
    QDateTime time;
    double away = 0.5;

    bool operator==(const OddsPoint &) const = default;

    /**
     * A market's price at whole seconds since the epoch; absent when those make no valid
     * date (a time far outside the calendar), so no such point reaches a chart.
     */
    [[nodiscard]] static std::optional<OddsPoint> atEpochSeconds(qint64 seconds, double away);

    /**
     * The latest point of each bucket of `every` seconds, buckets aligned to whole
     * multiples of `every` since the epoch; ascending. Of equal latest times, the one given
     * last wins. Points keep their own times.
     */
    [[nodiscard]] static std::vector<OddsPoint> thinned(std::vector<OddsPoint> points, double every);

    /**
     * One series from several ascending ones: at every distinct time of any series, the
     * mean of the latest values of the series that have started by then (a series' last
     * value is carried forward). A time at which no series has started is left out.
     */
    [[nodiscard]] static std::vector<OddsPoint> blended(const std::vector<std::vector<OddsPoint>> &series);
};

size_t qHash(const OddsPoint &point, size_t seed = 0) noexcept;

/** How finely a price history is asked for and thinned, by the length of its window. */
struct HistoryBuckets
{
    /** Bucket length for OddsPoint::thinned: 60 or 300. */
    double seconds = 60;
    /** Polymarket's price-history fidelity in minutes: 1 or 5. */
    int fidelity = 1;

    bool operator==(const HistoryBuckets &) const = default;

    /** 300-second buckets when the window from `start` to `now` is longer than six hours. */
    [[nodiscard]] static HistoryBuckets forWindow(const QDateTime &start, const QDateTime &now);
};

namespace OddsWindow {

/**
 * Whether a game's odds window is the game itself (it has left `pre` and its start is at
 * or before `now`) rather than the last 24 hours.
 */
[[nodiscard]] bool isGame(const Game &game, const QDateTime &now);

} // namespace OddsWindow
