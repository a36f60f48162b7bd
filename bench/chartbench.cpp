// The odds chart of a three-hour game with two markets at one point a minute: a full redraw
// (blend, window, ticks, paint) and a hover move, which repaints without blending again.

#include "services/scoremodel.h"
#include "support/fakescoressource.h"
#include "support/samplegames.h"
#include "views/oddschartlogic.h"
#include "views/oddschartplot.h"
#include "views/oddschartview.h"
#include "views/teamcolor.h"

#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// A fixed UTC start keeps every timestamp, and so the chart's window and ticks, the same on every
// run.
const QDateTime gameStart = Sample::utc(2026, 12, 13, 19, 0);
// The last Kalshi point falls exactly here: i = 195 gives -900 + 60 * 195 = 10800 seconds after
// the start.
const QDateTime now = gameStart.addSecs(3 * 3600);

Game threeHourGame()
{
    Game game = Sample::game(u"nba"_s, GameState::Live);
    game.date = gameStart;
    game.away.team.color = u"007A33"_s;
    game.home.team.color = u"98002E"_s;
    return game;
}

/** Kalshi on the minute, Polymarket half a minute later, from 15 minutes before the start. */
ScoreModel::OddsHistory threeHours()
{
    // i runs from 0 to 195, so each source gets 196 points. Kalshi's values stay within 0.2 to 0.8
    // and Polymarket's within 0.22 to 0.78, phase-shifted by 0.1.
    ScoreModel::OddsHistory history;
    for (int i = 0; i <= 195; ++i) {
        const QDateTime minute = gameStart.addSecs(-900 + 60 * i);
        history[Odds::Source::Kalshi].push_back(OddsPoint{minute, 0.5 + 0.3 * std::sin(i / 20.0)});
        history[Odds::Source::Polymarket].push_back(OddsPoint{minute.addSecs(30), 0.5 + 0.28 * std::sin(i / 20.0 + 0.1)});
    }
    return history;
}

void BM_ChartRedraw(benchmark::State &state)
{
    const Game game = threeHourGame();
    const ScoreModel::OddsHistory history = threeHours();
    OddsChartPlot plot;
    plot.resize(304, 124);
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    // The colours are worked out once, outside the timing, from the two team colours set in
    // threeHourGame.
    const auto colors = TeamColor::chartColors(game.away.team, game.home.team, false);

    for (auto _ : state) {
        // Sources, blended line and frame are rebuilt every iteration, so the derivation is timed
        // together with the paint.
        const std::vector<Odds::Source> sources = OddsChart::sources(history);
        const std::vector<OddsPoint> line = OddsChart::blendedLine(history, sources);
        OddsChart::Frame frame = OddsChart::frame(game, history, line, now, std::nullopt, colors);
        // Reading the ticks before the frame is moved into the plot keeps their computation inside
        // the measured work.
        benchmark::DoNotOptimize(frame.window.ticks());
        plot.setFrame(std::move(frame), std::nullopt, game.date);
        // Clearing the image first makes each render start from the same blank pixels.
        image.fill(Qt::transparent);
        plot.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // 196 Kalshi points plus 196 Polymarket points give 392.
    state.counters["points"] = double(history.at(Odds::Source::Kalshi).size() + history.at(Odds::Source::Polymarket).size());
}
BENCHMARK(BM_ChartRedraw)->Unit(benchmark::kMillisecond);

/** The redraw's plain part alone: blend, window and ticks, nothing painted. */
void BM_ChartDerive(benchmark::State &state)
{
    const Game game = threeHourGame();
    const ScoreModel::OddsHistory history = threeHours();
    for (auto _ : state) {
        const std::vector<OddsPoint> line = OddsChart::blendedLine(history, OddsChart::sources(history));
        // An empty colour set is enough here, since nothing is painted.
        const OddsChart::Frame frame = OddsChart::frame(game, history, line, now, std::nullopt, {});
        benchmark::DoNotOptimize(frame.window.ticks());
    }
}
BENCHMARK(BM_ChartDerive)->Unit(benchmark::kMicrosecond);

void BM_ChartHoverMove(benchmark::State &state)
{
    FakeScoresSource scores;
    FixedClock clock(now);
    // Both the model and the view services read the same FixedClock, so every hover sees one
    // unchanging time.
    ScoreModel model(scores, {}, nullptr, std::nullopt, clock);
    ViewServices services;
    services.clock = &clock;

    QWidget host;
    host.setFixedWidth(316);
    auto *layout = new QVBoxLayout(&host);
    // With zero margins the view takes the host's full fixed width of 316.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new OddsChartView(model, threeHourGame(), threeHours(), services, &host);
    layout->addWidget(view);
    // Layout, show and the pending events all run before the loop, so the first layout and paint
    // stay out of the timing.
    host.adjustSize();
    host.show();
    QCoreApplication::processEvents();
    auto *plot = view->findChild<OddsChartPlot *>();
    QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);

    int step = 0;
    for (auto _ : state) {
        // The x coordinate walks from 20 to 269 and then wraps; step 250 returns it to 20, while y
        // stays at 60.
        const QPointF at(20 + (step++ % 250), 60);
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers the move synchronously, so the plot's hover handling falls inside the
        // timed iteration.
        QCoreApplication::sendEvent(plot, &move);
        image.fill(Qt::transparent);
        // Rendering the host paints the whole view, not just the plot.
        host.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChartHoverMove)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // An explicitly set platform is kept, so the benchmark can still be run on screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
