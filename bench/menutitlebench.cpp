// The status controller's render of the title, four times a second: build the title of every
// game of a rotation of ten live games, compare each with its previous title, and measure its
// width to find the widest.

#include "menubar/menutitle.h"
#include "support/samplegames.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int s_rotation = 10;

/** Ten live games over the leagues, with colours, scores, clocks and a football possession. */
std::vector<Game> rotation()
{
    static const QString leagues[] = {u"nfl"_s, u"nba"_s, u"nhl"_s, u"mlb"_s, u"eng.1"_s};
    static const QString details[] = {u"10:25 - 2nd Quarter"_s, u"5:12 - 3rd Quarter"_s, u"12:01 - 2nd Period"_s,
                                      u"Top 7th"_s, u"67' - 2nd Half"_s};
    static const QString colours[] = {u"E31837"_s, u"00338D"_s, u"002244"_s, u"FFB612"_s, u"000000"_s, u"FFFFFF"_s};
    std::vector<Game> games;
    for (int i = 0; i < s_rotation; ++i) {
        Game game = Sample::game(leagues[i % 5], GameState::Live, details[i % 5], 2 + i % 3, 10 + i, 7 + 2 * i);
        game.id = QString::number(401000 + i);
        game.away.team.color = colours[i % 6];
        game.away.team.altColor = colours[(i + 3) % 6];
        game.home.team.color = colours[(i + 1) % 6];
        game.possessionTeamId = game.home.team.id;
        games.push_back(std::move(game));
    }
    return games;
}

long residentKiB()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0; // pages of 4 KiB
}

/** One render: every title of the rotation, one of them blinking, built, compared and measured. */
double render(const std::vector<Game> &games, std::vector<AttributedText> &previous, int tick, const QDateTime &now)
{
    double widest = 0;
    for (size_t i = 0; i < games.size(); ++i) {
        std::optional<MenuTitle::Flash> flash;
        if (i == 0)
            flash = MenuTitle::Flash{games[i].home.team.id, tick % 2 == 0, u"TD"_s};
        AttributedText title = MenuTitle::build(games[i], flash, true, now);
        if (title != previous[i])
            previous[i] = std::move(title);
        widest = std::max(widest, previous[i].measure().width);
    }
    return widest;
}

void BM_MenuTitleRenderOfTenLiveGames(benchmark::State &state)
{
    const std::vector<Game> games = rotation();
    const QDateTime now = Sample::utc(2026, 12, 13, 20, 0);
    std::vector<AttributedText> previous(games.size());
    int tick = 0;
    render(games, previous, tick++, now); // fonts and formatters built once, outside the timing

    const long before = residentKiB();
    for (auto _ : state)
        benchmark::DoNotOptimize(render(games, previous, tick++, now));
    const long after = residentKiB();

    state.counters["us_per_render"] = benchmark::Counter(double(state.iterations()) / 1e6,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rss_before_KiB"] = double(before);
    state.counters["rss_after_KiB"] = double(after);
}
BENCHMARK(BM_MenuTitleRenderOfTenLiveGames)->Unit(benchmark::kMicrosecond);
// Memory stays flat: resident size before and after exactly 10,000 renders.
BENCHMARK(BM_MenuTitleRenderOfTenLiveGames)->Name("BM_MenuTitleTenThousandRenders")->Iterations(10000)->Unit(benchmark::kMicrosecond);

} // namespace
