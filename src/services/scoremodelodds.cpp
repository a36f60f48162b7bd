// The model's win odds: the refresh at the end of every poll and the chart's histories.

#include "scoremodel.h"

#include "data/oddssource.h"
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

} // namespace

QCoro::Task<> ScoreModel::refreshOdds()
{
    const QPointer<ScoreModel> self(this);
    std::vector<Game> targets;
    std::copy_if(m_games.begin(), m_games.end(), std::back_inserter(targets), [](const Game &game) { return game.state != GameState::Post; });
    std::vector<const OddsSource *> active;
    std::copy_if(m_oddsSources.begin(), m_oddsSources.end(), std::back_inserter(active),
                 [this](const OddsSource *feed) { return m_oddsEnabled.contains(feed->source()); });
    if (targets.empty() || active.empty()) {
        setOdds({});
        co_return;
    }

    std::vector<QCoro::Task<FetchedOdds>> requests;
    requests.reserve(active.size());
    for (const OddsSource *feed : active)
        requests.push_back(fetchOdds(feed, targets));
    std::map<Odds::Source, QHash<QString, Odds>> fetched;
    // Should two feeds share a source, the later to finish wins.
    co_await Async::inCompletionOrder<FetchedOdds>(std::move(requests),
                                                   [&](FetchedOdds outcome) { fetched[outcome.source] = std::move(outcome.odds); });
    if (!self)
        co_return;

    // The settings may have changed while the feeds worked: read them, and `odds`, afresh.
    OddsMap merged;
    for (const Game &game : targets) {
        std::vector<Odds> list;
        const auto previous = m_odds.constFind(game.id);
        for (const Odds::Source source : Odds::allSources) {
            if (!m_oddsEnabled.contains(source))
                continue;
            if (const auto feed = fetched.find(source); feed != fetched.end()) {
                if (const auto value = feed->second.constFind(game.id); value != feed->second.constEnd()) {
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
            merged.insert(game.id, std::move(list));
    }
    setOdds(std::move(merged));
}
