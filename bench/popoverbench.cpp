// The popover's work for one poll: from the model's new games to a finished repaint of the
// list, for 40 games of which three change their score; and a poll that changes nothing.

#include "services/scoremodel.h"
#include "support/fakescoressource.h"
#include "support/paintcounter.h"
#include "support/samplegames.h"
#include "views/popoverview.h"

#include <QCoreApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

// Forty games cycle through three phases by index, so makeDay yields 14 live games (i = 0, 3, …,
// 39), 13 pre-game and 13 finished.
constexpr int gameCount = 40;
// How many live games afterScores changes. With 14 live games there are enough, so exactly three
// scores move per poll.
constexpr int changedScores = 3;

// One day's fixture: the games in index order, and the two odds quotes of every game that has not
// finished, keyed by game id.
struct Day
{
    std::vector<Game> games;
    ScoreModel::OddsMap odds;
};

Day makeDay()
{
    Day day;
    const std::vector<League> &leagues = League::all();
    // Leagues are taken round-robin, so game i belongs to League::all()[i mod count]. Pre-game
    // games get no scores; the others score i for away and i + 3 for home, so game 3 is live at
    // 3–6.
    for (int i = 0; i < gameCount; ++i) {
        const League &league = leagues[size_t(i) % leagues.size()];
        const GameState phase = i % 3 == 0 ? GameState::Live : i % 3 == 1 ? GameState::Pre : GameState::Post;
        const bool scored = phase != GameState::Pre;
        Game game = Sample::game(league.id, phase, u"5:00 - 2nd"_s, 2, scored ? std::optional<qint64>(i) : std::nullopt,
                                 scored ? std::optional<qint64>(i + 3) : std::nullopt);
        game.id = u"g"_s + QString::number(i);
        game.away.team = Sample::team(QString::number(2 * i), u"A"_s + QString::number(i));
        game.home.team = Sample::team(QString::number(2 * i + 1), u"H"_s + QString::number(i));
        game.away.team.color = u"E31837"_s;
        game.home.team.color = u"00338D"_s;
        // Only live football games carry a last play, so how many games get one depends on which
        // leagues League::all() returns.
        if (phase == GameState::Live && league.kind == League::Kind::Football)
            game.lastPlay = Play{u"1"_s, u"5"_s, u"Rush"_s, u"J.Cook run up the middle for 7 yards"_s, std::nullopt, std::nullopt};
        // Finished games get no odds, so 27 of the 40 games have entries.
        if (phase != GameState::Post)
            day.odds.insert(game.id, {Odds{Odds::Source::Kalshi, 0.4, 0.6, std::nullopt}, Odds{Odds::Source::Polymarket, 0.45, 0.55, std::nullopt}});
        day.games.push_back(std::move(game));
    }
    return day;
}

/** The same day after a poll in which three live games scored. */
std::vector<Game> afterScores(std::vector<Game> games)
{
    // Changes the copy taken by value: the first three live games in order (games 0, 3 and 6) each
    // gain two home points, so 3–6 becomes 3–8. Dereferencing the score relies on makeDay giving
    // every live game one.
    int changed = 0;
    for (Game &game : games) {
        if (game.state == GameState::Live && changed < changedScores) {
            *game.home.score += 2;
            ++changed;
        }
    }
    return games;
}

// Members are built in declaration order, so source and clock exist before the model that takes
// them. The view is made in the constructor only after the model holds the day.
struct Popover
{
    FakeScoresSource source;
    FixedClock clock{Sample::utc(2026, 12, 13, 20, 0)};
    ScoreModel model{source, {}, nullptr, std::vector<FollowedTeam>{FollowedTeam{u"nfl"_s, Sample::team(u"1"_s, u"A0"_s)}}, clock};
    Day day = makeDay();
    std::unique_ptr<PopoverView> view;

    Popover()
    {
        // The model is filled before the view exists, and settle runs once here, so the first
        // layout and paint happen before any benchmark starts counting.
        model.setOdds(day.odds);
        model.setGames(day.games);
        model.setLastUpdated(clock.now());
        ViewServices services;
        services.clock = &clock;
        view = std::make_unique<PopoverView>(model, services);
        view->show();
        settle();
    }

    /** Delivers the posted layout and repaint work. */
    static void settle()
    {
        // Posted events are delivered first and then other pending events are processed, so the
        // layout and repaint a poll causes fall inside the timed span.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

void BM_PollChangingThreeScores(benchmark::State &state)
{
    Popover popover;
    const std::vector<Game> before = popover.day.games;
    // Two snapshots that differ in three home scores. Alternating them makes each poll a real
    // change, since setting the same list twice is the no-change case measured below.
    const std::vector<Game> after = afterScores(before);
    PaintCounter counter;
    // The counter starts watching only after construction has settled, so the initial paint is not
    // counted in paintsPerPoll.
    counter.watch(popover.view.get());
    bool flip = false;
    for (auto _ : state) {
        // flip starts false, so the first poll applies after, which differs from the before the
        // model already holds.
        const std::vector<Game> &next = flip ? before : after;
        flip = !flip;
        const auto start = std::chrono::steady_clock::now();
        popover.model.setGames(next);
        Popover::settle();
        // Only setGames and settle are timed; choosing the snapshot falls outside the span.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["games"] = double(gameCount);
    // Paints divided by polls: for example, 600 paints over 200 iterations gives 3.
    state.counters["paintsPerPoll"] = benchmark::Counter(double(counter.total()) / double(state.iterations()));
}

void BM_PollChangingNothing(benchmark::State &state)
{
    Popover popover;
    // A copy equal to what the model already holds, so each poll brings nothing new, and the time
    // and paints measure a poll that changes nothing.
    const std::vector<Game> same = popover.day.games;
    PaintCounter counter;
    counter.watch(popover.view.get());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        popover.model.setGames(same);
        Popover::settle();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["paintsPerPoll"] = benchmark::Counter(double(counter.total()) / double(state.iterations()));
}

} // namespace

// With manual time, the reported figure is the sum of the spans passed to SetIterationTime, not
// the time of the whole loop.
BENCHMARK(BM_PollChangingThreeScores)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollChangingNothing)->UseManualTime()->Unit(benchmark::kMicrosecond);
