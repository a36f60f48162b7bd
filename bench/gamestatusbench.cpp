// Status texts and crunch time over many varied games: the work of every title render
// and popover redraw.

#include "model/game.h"
#include "model/league.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<Game> variedGames(int count)
{
    // Nine detail texts cycle over the games, mixing clocks, breaks and finals across sports.
    static const QString details[] = {u"10:25 - 2nd Quarter"_s, u"Halftime"_s, u"End of 3rd Quarter"_s, u"Top 7th"_s,
                                      u"Bot 9th"_s, u"67' - 2nd Half"_s, u"Final"_s, u"Final/OT"_s, u"Mid 4th"_s};
    const std::vector<League> &leagues = League::all();
    const QDateTime base(QDate(2026, 12, 13), QTime(17, 0), QTimeZone::utc());
    std::vector<Game> games;
    games.reserve(count);
    for (int i = 0; i < count; ++i) {
        Game game;
        game.id = QString::number(400000 + i);
        // Leagues repeat in the order of League::all().
        game.leagueId = leagues[i % leagues.size()].id;
        // 96 half-hour steps cover 48 hours from 17:00 UTC; for example, i = 2 gives 18:00, the
        // same as `now`.
        game.date = base.addSecs((i % 96) * 1800);
        // The state cycles through the GameState values 0, 1 and 2.
        game.state = static_cast<GameState>(i % 3);
        game.shortDetail = details[i % std::size(details)];
        game.period = i % 7;
        // The away score is i % 40 and the home score (i * 7) % 40; i = 3 gives 3 and 21.
        game.away = Competitor{Team{u"1"_s, u"AWY"_s, u"Away"_s, u"Away"_s, {}, {}, {}}, i % 40, false};
        game.home = Competitor{Team{u"2"_s, u"HOM"_s, u"Home"_s, u"Home"_s, {}, {}, {}}, (i * 7) % 40, true};
        games.push_back(std::move(game));
    }
    return games;
}

void statusOfTenThousandGames(benchmark::State &state)
{
    const std::vector<Game> games = variedGames(10000);
    const QDateTime now(QDate(2026, 12, 13), QTime(18, 0), QTimeZone::utc());
    // The formatters are reset to en_US before the loop, so the texts and their cost do not depend
    // on the machine's locale.
    Game::resetClockFormatters(QLocale(u"en_US"_s));
    for (auto _ : state) {
        for (const Game &game : games) {
            benchmark::DoNotOptimize(game.compactStatus(now));
            benchmark::DoNotOptimize(game.menuBarStatus(now));
            benchmark::DoNotOptimize(game.isCrunchTime());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(games.size()));
    // Inverting the rate of games per second gives the time per game.
    state.counters["ns_per_game"] = benchmark::Counter(
        static_cast<double>(state.iterations() * games.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(statusOfTenThousandGames)->Unit(benchmark::kMillisecond);

} // namespace
