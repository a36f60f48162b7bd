// One poll's main-thread work once the responses are in: merge, filter, details, detection,
// sort and the odds merge, for every league and 600 games. Run in repetitions, it reports
// the worst one beside the median, and the page faults of a poll.

#include "services/scoremodel.h"
#include "support/awaittask.h"
#include "support/fakeoddssource.h"
#include "support/fakescoressource.h"
#include "support/samplegames.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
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

    // The answers are made untimed: decoding them is the feeds' work, not the poll's. As a
    // feed does, the benchmark holds each list it hands out until the next one replaces it.
    std::vector<GameList> handedOut;
    const auto queueAnswers = [&] {
        handedOut.clear();
        for (auto it = boards.cbegin(); it != boards.cend(); ++it) {
            handedOut.emplace_back(it.value());
            source.queueSharedScoreboard(it.key(), handedOut.back());
        }
    };
    const auto minorFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };

    ScoreModel model(source, {&kalshi, &polymarket}, nullptr, followed, clock);
    model.setFollowedLeagues(wholeLeagues);
    queueAnswers();
    awaitTask(model.poll()); // the first poll sets the detection baselines
    long faults = 0;
    for (auto _ : state) {
        queueAnswers();
        source.clearCalls();
        kalshi.clearCalls();
        polymarket.clearCalls();
        clock.advance(15);
        const long faultsBefore = minorFaults();
        // Timed by hand: pausing the benchmark's own timer costs more than a poll here.
        const auto start = std::chrono::steady_clock::now();
        awaitTask(model.poll());
        const auto end = std::chrono::steady_clock::now();
        faults += minorFaults() - faultsBefore;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["games"] = double(model.games().size());
    state.counters["page_faults_per_poll"] = double(faults) / double(state.iterations());
}

double worst(const std::vector<double> &repetitions)
{
    return repetitions.empty() ? 0 : *std::max_element(repetitions.begin(), repetitions.end());
}

} // namespace

BENCHMARK(BM_PollOfNineLeagues)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ComputeStatistics("max", worst)
    ->ReportAggregatesOnly(true);
