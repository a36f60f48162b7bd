/*
 * Builds and reduces market odds. It names each source, normalises a pair of prices into Odds, and
 * turns price histories into chart series. atEpochSeconds makes points, and thinned keeps one
 * point per time bucket, with the bucket length chosen by HistoryBuckets::forWindow from the
 * window's length. blended merges several ascending series into one, and isGame decides which
 * window applies.
 */
#include "odds.h"

#include "platform/hashing.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;

QString toString(Odds::Source source)
{
    switch (source) {
    case Odds::Source::Kalshi:
        return u"Kalshi"_s;
    case Odds::Source::Polymarket:
        return u"Polymarket"_s;
    }
    // Reached only for a value outside the enum's listed members, which gets an empty name.
    return {};
}

std::optional<Odds::Source> oddsSourceFromString(QStringView text)
{
    if (text == u"Kalshi")
        return Odds::Source::Kalshi;
    if (text == u"Polymarket")
        return Odds::Source::Polymarket;
    return std::nullopt;
}

Odds Odds::normalised(Source source, double awayPrice, double homePrice, std::optional<QUrl> url)
{
    // Example: prices 0.40 and 0.50 sum to 0.90, giving away 0.444 and home 0.556.
    const double sum = awayPrice + homePrice;
    // Written so that a NaN sum fails the test too.
    if (sum > 0)
        return Odds{source, awayPrice / sum, homePrice / sum, std::move(url)};
    return Odds{source, 0.5, 0.5, std::move(url)};
}

size_t qHash(const Odds &odds, size_t seed) noexcept
{
    // Covers every field operator== compares; the optional url goes through qHashOptional.
    return qHashMulti(seed, static_cast<int>(odds.source), odds.away, odds.home, qHashOptional(odds.url));
}

std::optional<OddsPoint> OddsPoint::atEpochSeconds(qint64 seconds, double away)
{
    // An invalid time would count as the epoch itself in the buckets and on the axis.
    QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    if (!time.isValid())
        return std::nullopt;
    return OddsPoint{std::move(time), away};
}

std::vector<OddsPoint> OddsPoint::thinned(std::vector<OddsPoint> points, double every)
{
    // Stable, so points with equal times keep their given order, and below the last one given
    // overwrites the others in its bucket.
    std::stable_sort(points.begin(), points.end(),
                     [](const OddsPoint &a, const OddsPoint &b) { return a.time < b.time; });
    std::vector<OddsPoint> out;
    double previous = -std::numeric_limits<double>::infinity();
    for (OddsPoint &point : points) {
        // Example with every = 60: points at 125 s and 179 s both floor to bucket 2, so only the
        // 179 s point is kept, while 180 s starts bucket 3.
        const double bucket = std::floor(static_cast<double>(point.time.toMSecsSinceEpoch()) / 1000.0 / every);
        // `!=` is true for a NaN bucket, which therefore starts a bucket of its own. An
        // empty result always takes the point, even if a degenerate length gives -inf.
        if (out.empty() || bucket != previous) {
            out.push_back(std::move(point));
            previous = bucket;
        } else {
            out.back() = std::move(point);
        }
    }
    return out;
}

std::vector<OddsPoint> OddsPoint::blended(const std::vector<std::vector<OddsPoint>> &series)
{
    std::vector<QDateTime> times;
    for (const std::vector<OddsPoint> &one : series) {
        for (const OddsPoint &point : one)
            times.push_back(point.time);
    }
    std::sort(times.begin(), times.end());
    // The sorted, distinct times of all series; each yields at most one output point.
    times.erase(std::unique(times.begin(), times.end()), times.end());

    // cursor[i] counts the points of series i at or before the current time.
    std::vector<size_t> cursor(series.size(), 0);
    std::vector<OddsPoint> out;
    out.reserve(times.size());
    for (const QDateTime &time : times) {
        double sum = 0;
        int count = 0;
        for (size_t i = 0; i < series.size(); ++i) {
            const std::vector<OddsPoint> &one = series[i];
            // The cursors never move back, so each series is walked once in all, which relies on
            // every series being ascending.
            while (cursor[i] < one.size() && one[cursor[i]].time <= time)
                ++cursor[i];
            // Example: series A has 0.4 at t1 and B first has 0.6 at t2. At t1 only A counts,
            // giving 0.4; at t2 A's 0.4 carries forward, giving 0.5.
            if (cursor[i] > 0) {
                sum += one[cursor[i] - 1].away;
                ++count;
            }
        }
        if (count > 0)
            out.push_back(OddsPoint{time, sum / count});
    }
    return out;
}

size_t qHash(const OddsPoint &point, size_t seed) noexcept
{
    return qHashMulti(seed, point.time, point.away);
}

HistoryBuckets HistoryBuckets::forWindow(const QDateTime &start, const QDateTime &now)
{
    constexpr double sixHours = 21600;
    const double span = static_cast<double>(start.msecsTo(now)) / 1000.0;
    // A window of exactly six hours (21600 s) keeps the 60-second buckets, and a start after now
    // gives a negative span, so it also keeps them.
    if (span > sixHours)
        return HistoryBuckets{300, 5};
    return HistoryBuckets{60, 1};
}

namespace OddsWindow {

bool isGame(const Game &game, const QDateTime &now)
{
    return game.state != GameState::Pre && game.date <= now;
}

} // namespace OddsWindow
