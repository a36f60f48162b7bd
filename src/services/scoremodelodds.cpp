// The model's win odds: the refresh at the end of every poll and the chart's histories.

#include "scoremodel.h"

#include "model/oddssource.h"
#include "platform/async.h"

#include <QPointer>

#include <algorithm>
#include <map>

namespace {

struct FetchedOdds
{
    Odds::Source source;
    QHash<QString, Odds> odds;
};

QCoro::Task<FetchedOdds> fetchOdds(const OddsSource *feed, std::vector<Game> targets)
{
    const Odds::Source source = feed->source();
    QHash<QString, Odds> odds = co_await feed->odds(std::move(targets));
    co_return FetchedOdds{source, std::move(odds)};
}

struct FetchedHistory
{
    Odds::Source source;
    std::vector<OddsPoint> points;
};

QCoro::Task<FetchedHistory> fetchHistory(const OddsSource *feed, Game game, QDateTime since)
{
    const Odds::Source source = feed->source();
    std::vector<OddsPoint> points = co_await feed->history(std::move(game), std::move(since));
    co_return FetchedHistory{source, std::move(points)};
}

/** A game's own window opens this long before its start. */
constexpr qint64 gameWindowLead = 900;
constexpr qint64 dayWindow = 86400;
constexpr qint64 historyFresh = 60;
constexpr qint64 historyForgotten = 600;

ScoreModel::OddsHistory restricted(const ScoreModel::OddsHistory &series, const ScoreModel::SourceSet &enabled)
{
    ScoreModel::OddsHistory kept;
    for (const auto &[source, points] : series) {
        if (enabled.contains(source))
            kept.emplace(source, points);
    }
    return kept;
}

} // namespace

QCoro::Task<> ScoreModel::refreshOdds()
{
    const QPointer<ScoreModel> self(this);
    const auto notFinal = [](const Game &game) { return game.state != GameState::Post; };
    std::vector<Game> targets;
    // Sized once: growing a list of games moves every game each time.
    targets.reserve(size_t(std::count_if(m_games.begin(), m_games.end(), notFinal)));
    std::copy_if(m_games.begin(), m_games.end(), std::back_inserter(targets), notFinal);
    std::vector<const OddsSource *> active;
    std::copy_if(m_oddsSources.begin(), m_oddsSources.end(), std::back_inserter(active),
                 [this](const OddsSource *feed) { return m_oddsEnabled.contains(feed->source()); });
    if (targets.empty() || active.empty()) {
        setOdds({});
        co_return;
    }

    QStringList targetIds;
    targetIds.reserve(qsizetype(targets.size()));
    for (const Game &game : targets)
        targetIds << game.id;
    std::vector<QCoro::Task<FetchedOdds>> requests;
    requests.reserve(active.size());
    // Each feed takes its own list; the last one takes this one, saving a copy of every game.
    for (size_t i = 0; i < active.size(); ++i)
        requests.push_back(fetchOdds(active[i], i + 1 < active.size() ? targets : std::move(targets)));
    std::map<Odds::Source, QHash<QString, Odds>> fetched;
    // Should two feeds share a source, the later to finish wins.
    co_await Async::inCompletionOrder<FetchedOdds>(std::move(requests),
                                                   [&](FetchedOdds outcome) { fetched[outcome.source] = std::move(outcome.odds); });
    if (!self)
        co_return;

    // The settings may have changed while the feeds worked: read them, and `odds`, afresh.
    OddsMap merged;
    for (const QString &id : std::as_const(targetIds)) {
        std::vector<Odds> list;
        const auto previous = m_odds.constFind(id);
        for (const Odds::Source source : Odds::allSources) {
            if (!m_oddsEnabled.contains(source))
                continue;
            if (const auto feed = fetched.find(source); feed != fetched.end()) {
                if (const auto value = feed->second.constFind(id); value != feed->second.constEnd()) {
                    list.push_back(*value);
                    continue;
                }
            }
            // A feed that failed or did not price the game keeps its last value.
            if (previous != m_odds.constEnd()) {
                const auto kept = std::find_if(previous->begin(), previous->end(), [&](const Odds &odds) { return odds.source == source; });
                if (kept != previous->end())
                    list.push_back(*kept);
            }
        }
        if (!list.empty())
            merged.insert(id, std::move(list));
    }
    setOdds(std::move(merged));
}

QCoro::Task<ScoreModel::OddsHistory> ScoreModel::oddsHistory(Game game)
{
    const QPointer<ScoreModel> self(this);
    const SourceSet enabled = m_oddsEnabled;
    const QDateTime now = m_clock.now();
    const QDateTime since = OddsWindow::isGame(game, now) ? game.date.addSecs(-gameWindowLead) : now.addSecs(-dayWindow);

    // Answered by game alone: within its minute an entry serves even a window that moved.
    if (const auto cached = m_historyCache.constFind(game.id);
        cached != m_historyCache.constEnd() && cached->at.msecsTo(now) < historyFresh * 1000)
        co_return restricted(cached->series, enabled);

    std::vector<QCoro::Task<FetchedHistory>> requests;
    for (const OddsSource *feed : m_oddsSources) {
        if (enabled.contains(feed->source()))
            requests.push_back(fetchHistory(feed, game, since));
    }
    OddsHistory series;
    co_await Async::inCompletionOrder<FetchedHistory>(std::move(requests), [&](FetchedHistory fetched) {
        // A single point draws no line.
        if (fetched.points.size() > 1)
            series[fetched.source] = std::move(fetched.points);
    });
    if (!self)
        co_return series;

    const QDateTime stored = m_clock.now();
    if (!series.empty())
        m_historyCache.insert(game.id, CachedHistory{stored, series});
    m_historyCache.removeIf([&](const auto &entry) { return entry.value().at.msecsTo(stored) >= historyForgotten * 1000; });
    co_return series;
}
