// One poll's main-thread work once the responses are in: merge, filter, details, detection,
// sort and the odds merge, for every league and 600 games.

#include "services/scoremodel.h"
#include "support/awaittask.h"
#include "support/fakeoddssource.h"
#include "support/fakescoressource.h"
#include "support/samplegames.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int totalGames = 600;

void BM_PollOfNineLeagues(benchmark::State &state)
{
    FakeScoresSource source;
    FakeOddsSource kalshi(Odds::Source::Kalshi);
    FakeOddsSource polymarket(Odds::Source::Polymarket);
    FixedClock clock(Sample::utc(2026, 12, 13, 20, 0));
    const std::vector<League> &leagues = League::all();

    QHash<QString, std::vector<Game>> boards;
    std::vector<FollowedTeam> followed;
    QStringList wholeLeagues;
    QHash<QString, Odds> prices;
    const int perLeague = totalGames / int(leagues.size()) + 1;
    int made = 0;
    for (const League &league : leagues) {
        wholeLeagues << league.id;
        std::vector<Game> games;
        for (int i = 0; i < perLeague && made < totalGames; ++i, ++made) {
            const GameState phase = i % 3 == 0 ? GameState::Live : i % 3 == 1 ? GameState::Pre : GameState::Post;
            Game game = Sample::game(league.id, phase, u"Q2 5:00"_s, 2, phase == GameState::Pre ? std::nullopt : std::optional<qint64>(i),
                                     phase == GameState::Pre ? std::nullopt : std::optional<qint64>(i + 3));
            game.id = league.id + u"-"_s + QString::number(i);
            game.away.team = Sample::team(QString::number(2 * i), u"A"_s + QString::number(i));
            game.home.team = Sample::team(QString::number(2 * i + 1), u"H"_s + QString::number(i));
            game.date = clock.now().addSecs(3600 * (i % 5 - 2));
            if (i % 10 == 0)
                followed.push_back(FollowedTeam{league.id, game.home.team});
            if (phase != GameState::Post)
                prices.insert(game.id, Odds{Odds::Source::Kalshi, 0.4, 0.6, std::nullopt});
            games.push_back(std::move(game));
        }
        boards.insert(league.id, std::move(games));
    }
    kalshi.setOdds(prices);
    polymarket.setOdds(prices);

    // The answers are queued untimed: making them is the feeds' work, not the poll's.
    const auto queueAnswers = [&] {
        for (auto it = boards.cbegin(); it != boards.cend(); ++it)
            source.queueScoreboard(it.key(), it.value());
    };

    ScoreModel model(source, {&kalshi, &polymarket}, nullptr, followed, clock);
    model.setFollowedLeagues(wholeLeagues);
    queueAnswers();
    awaitTask(model.poll()); // the first poll sets the detection baselines
    for (auto _ : state) {
        queueAnswers();
        source.clearCalls();
        kalshi.clearCalls();
        polymarket.clearCalls();
        clock.advance(15);
        // Timed by hand: pausing the benchmark's own timer costs more than a poll here.
        const auto start = std::chrono::steady_clock::now();
        awaitTask(model.poll());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["games"] = double(model.games().size());
}

} // namespace

BENCHMARK(BM_PollOfNineLeagues)->UseManualTime()->Unit(benchmark::kMicrosecond);
