#include "views/oddschartview.h"

#include "services/scoremodel.h"
#include "support/awaittask.h"
#include "support/eventloop.h"
#include "support/fakeoddssource.h"
#include "support/fakescoressource.h"
#include "support/samplegames.h"
#include "support/screenshots.h"
#include "views/elidedlabel.h"
#include "views/oddschartplot.h"
#include "views/teamcolor.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

/** 13 December 2026, UTC. */
QDateTime at(int hour, int minute, int second = 0)
{
    return Sample::utc(2026, 12, 13, hour, minute).addSecs(second);
}

Team team(const QString &id, const QString &abbreviation, const QString &name, const QString &color)
{
    return Team{id, abbreviation, name, abbreviation, color, std::nullopt, std::nullopt};
}

/** Boston (green) at Miami (red). */
Game celticsAtHeat(GameState state, const QDateTime &start)
{
    Game game;
    game.id = u"401"_s;
    game.leagueId = u"nba"_s;
    game.date = start;
    game.state = state;
    game.away = Competitor{team(u"2"_s, u"BOS"_s, u"Boston Celtics"_s, u"007A33"_s), std::nullopt, false};
    game.home = Competitor{team(u"14"_s, u"MIA"_s, u"Miami Heat"_s, u"98002E"_s), std::nullopt, true};
    return game;
}

/** A point a minute from `from` to `to`, the away chance drifting along `curve`. */
std::vector<OddsPoint> minutes(const QDateTime &from, const QDateTime &to, const std::function<double(int)> &curve)
{
    std::vector<OddsPoint> out;
    int i = 0;
    for (QDateTime time = from; time <= to; time = time.addSecs(60), ++i)
        out.push_back(OddsPoint{time, curve(i)});
    return out;
}

/** Delivers what is posted, layout requests included, so geometry and pixels are current. */
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class OddsChartViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clock texts as a user in the United States reads them.
        QLocale::setDefault(QLocale(u"en_US"_s));
        model = std::make_unique<ScoreModel>(scores, std::vector<OddsSource *>{&kalshi, &polymarket}, nullptr,
                                             std::nullopt, clock);
        host = std::make_unique<QWidget>();
        host->setAutoFillBackground(true);
        // As wide as a game card in the popover.
        host->setFixedWidth(316);
        new QVBoxLayout(host.get());
        host->layout()->setContentsMargins(0, 0, 0, 0);
    }

    void TearDown() override
    {
        host.reset();
        // Let loads that were cut off run out before the model goes.
        spin(30ms);
        QLocale::setDefault(QLocale::c());
    }

    ViewServices services()
    {
        ViewServices out;
        out.clock = &clock;
        return out;
    }

    /** A chart of `game` in the host, shown. */
    OddsChartView &show(const Game &game, std::optional<ScoreModel::OddsHistory> preloaded = std::nullopt)
    {
        auto *view = new OddsChartView(*model, game, std::move(preloaded), services(), host.get());
        host->layout()->addWidget(view);
        host->adjustSize();
        host->show();
        settle();
        return *view;
    }

    template<typename T = QLabel>
    T *child(const OddsChartView &view, const QString &name)
    {
        T *found = view.findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    bool isShown(const OddsChartView &view, const QString &name) { return child<QWidget>(view, name)->isVisibleTo(host.get()); }
    QString text(const OddsChartView &view, const QString &name)
    {
        // Feed text and the caption are drawn by our own label, the rest by a plain one.
        if (const auto *label = view.findChild<ElidedLabel *>(name))
            return label->text();
        return child(view, name)->text();
    }
    size_t historyCalls() const { return kalshi.historyCalls().size() + polymarket.historyCalls().size(); }

    /** Moves the pointer over the plot to `x` in the plot's coordinates. */
    void hoverAt(OddsChartPlot &plot, double x)
    {
        const QPointF local(x, plot.height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, local, plot.mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &move);
        settle();
    }

    /** Runs the event loop until `name` shows, then lets the layout follow. */
    bool runUntilShown(const OddsChartView &view, const QString &name)
    {
        const bool shown = waitUntil([&] { return isShown(view, name); });
        settle();
        return shown;
    }

    FixedClock clock{at(20, 40)};
    FakeScoresSource scores;
    FakeOddsSource kalshi{Odds::Source::Kalshi};
    FakeOddsSource polymarket{Odds::Source::Polymarket};
    std::unique_ptr<ScoreModel> model;
    std::unique_ptr<QWidget> host;
};

/** A live game 70 minutes in with both markets, Boston pulling ahead then fading. */
class LiveChartTest : public OddsChartViewTest
{
protected:
    const Game game = celticsAtHeat(GameState::Live, at(19, 30));
    const std::vector<OddsPoint> kalshiSeries = minutes(at(19, 0), at(20, 40), [](int i) {
        return 0.52 + 0.18 * std::sin(i / 18.0) + 0.03 * std::sin(i / 2.5);
    });
    const std::vector<OddsPoint> polymarketSeries = minutes(at(19, 0).addSecs(30), at(20, 39, 30), [](int i) {
        return 0.5 + 0.17 * std::sin(i / 18.0 - 0.1) + 0.02 * std::cos(i / 3.0);
    });
    const ScoreModel::OddsHistory history{{Odds::Source::Kalshi, kalshiSeries}, {Odds::Source::Polymarket, polymarketSeries}};
};

} // namespace

TEST_F(OddsChartViewTest, PreloadedWithOnePointShowsTheEmptyTextAtOnceWithoutARequest)
{
    const Game game = celticsAtHeat(GameState::Live, at(20, 30));
    OddsChartView &view = show(game, ScoreModel::OddsHistory{{Odds::Source::Kalshi, {OddsPoint{at(20, 35), 0.625}}}});

    EXPECT_TRUE(isShown(view, u"emptyText"_s));
    EXPECT_EQ(text(view, u"emptyText"_s), u"No price history for this game yet."_s);
    EXPECT_FALSE(isShown(view, u"spinner"_s));
    EXPECT_FALSE(isShown(view, u"chart"_s));
    EXPECT_FALSE(isShown(view, u"caption"_s));
    // The legend still gives the one point's chances.
    EXPECT_EQ(text(view, u"awayChance"_s), u"63%"_s);
    EXPECT_EQ(text(view, u"homeChance"_s), u"38%"_s);
    EXPECT_EQ(text(view, u"legendTitle"_s), u"Win chance · this game"_s);

    spin(50ms);
    EXPECT_EQ(historyCalls(), 0u);
    for (const QTimer *timer : view.findChildren<QTimer *>())
        EXPECT_FALSE(timer->isActive());

    saveScreenshot(*host, u"chart-empty"_s);
}

TEST_F(OddsChartViewTest, TheSpinnerShowsUntilTheFirstLoadThenTheEmptyText)
{
    const Game game = celticsAtHeat(GameState::Pre, at(23, 0));
    // Long enough that the first checks run before the answer, even on a busy machine.
    kalshi.setHistory(game.id, {}, 500ms);
    polymarket.setHistory(game.id, {}, 500ms);
    OddsChartView &view = show(game);

    EXPECT_TRUE(isShown(view, u"spinner"_s));
    EXPECT_FALSE(isShown(view, u"emptyText"_s));
    EXPECT_FALSE(isShown(view, u"awayChance"_s));
    EXPECT_EQ(text(view, u"legendTitle"_s), u"Win chance · 24h"_s);
    EXPECT_EQ(kalshi.historyCalls().size(), 1u);
    saveScreenshot(*host, u"chart-loading"_s);

    ASSERT_TRUE(runUntilShown(view, u"emptyText"_s));
    EXPECT_FALSE(isShown(view, u"spinner"_s));
    EXPECT_FALSE(isShown(view, u"chart"_s));
}

TEST_F(LiveChartTest, ALoadDrawsTheBlendedLineAndReloadsEveryMinuteWhileShown)
{
    kalshi.setHistory(game.id, kalshiSeries);
    polymarket.setHistory(game.id, polymarketSeries);
    OddsChartView &view = show(game);
    ASSERT_TRUE(runUntilShown(view, u"chart"_s));

    EXPECT_EQ(text(view, u"caption"_s), u"Average of Kalshi and Polymarket"_s);
    EXPECT_EQ(text(view, u"legendTitle"_s), u"Win chance · this game"_s);
    const double last = (kalshiSeries.back().away + polymarketSeries.back().away) / 2;
    EXPECT_EQ(text(view, u"awayChance"_s), OddsChart::percent(last));
    EXPECT_EQ(text(view, u"homeChance"_s), OddsChart::percent(1 - last));
    const QString described = child<QWidget>(view, u"chart"_s)->accessibleName();
    EXPECT_TRUE(described.startsWith(u"Boston Celtics "_s)) << described.toStdString();
    EXPECT_TRUE(described.endsWith(u", during this game"_s)) << described.toStdString();

    // The next load is a minute away; hiding the chart calls it off.
    QTimer *reload = view.findChild<QTimer *>();
    ASSERT_NE(reload, nullptr);
    EXPECT_TRUE(reload->isActive());
    EXPECT_EQ(reload->interval(), 60000);
    EXPECT_EQ(kalshi.historyCalls().size(), 1u);

    // Bring the minute forward: past the model's cache, so the feeds are asked again.
    clock.advance(61);
    reload->start(1);
    ASSERT_TRUE(waitUntil([&] { return kalshi.historyCalls().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return reload->isActive() && reload->interval() == 60000 && reload->remainingTime() > 1000; }));

    view.hide();
    EXPECT_FALSE(reload->isActive());
}

TEST_F(LiveChartTest, HoverShowsTheHoveredTimeAndEachMarketWithoutLoadingAgain)
{
    kalshi.setHistory(game.id, kalshiSeries);
    polymarket.setHistory(game.id, polymarketSeries);
    OddsChartView &view = show(game);
    ASSERT_TRUE(runUntilShown(view, u"chart"_s));
    const size_t loads = historyCalls();
    auto *plot = child<OddsChartPlot>(view, u"chart"_s);
    const QRectF area = plot->plotArea().value();

    // Halfway along 19:15 ... 20:40.
    hoverAt(*plot, area.center().x());
    const QDateTime hovered = at(19, 57, 30);
    EXPECT_EQ(text(view, u"legendTitle"_s), OddsChart::legendTitle(OddsChart::Window(), hovered));
    const double away = (OddsChart::pointAt(kalshiSeries, hovered)->away + OddsChart::pointAt(polymarketSeries, hovered)->away) / 2;
    EXPECT_EQ(text(view, u"awayChance"_s), OddsChart::percent(away));
    const QString leader = away >= 0.5 ? u"BOS"_s : u"MIA"_s;
    const auto chance = [&](const std::vector<OddsPoint> &series) {
        const double value = OddsChart::pointAt(series, hovered)->away;
        return OddsChart::percent(away >= 0.5 ? value : 1 - value);
    };
    EXPECT_EQ(text(view, u"caption"_s),
              u"Kalshi "_s + leader + u' ' + chance(kalshiSeries) + u" · Polymarket "_s + leader + u' ' + chance(polymarketSeries));
    saveScreenshot(*host, u"chart-hover"_s);

    // Over the y labels, right of the plot: no hover.
    hoverAt(*plot, area.right() + 2);
    EXPECT_EQ(text(view, u"legendTitle"_s), u"Win chance · this game"_s);
    EXPECT_EQ(text(view, u"caption"_s), u"Average of Kalshi and Polymarket"_s);

    hoverAt(*plot, area.left());
    EXPECT_EQ(text(view, u"legendTitle"_s), OddsChart::legendTitle(OddsChart::Window(), at(19, 15)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(plot, &leave);
    EXPECT_EQ(text(view, u"legendTitle"_s), u"Win chance · this game"_s);

    EXPECT_EQ(historyCalls(), loads);
}

TEST_F(LiveChartTest, TheHomeLineMirrorsTheAwayLineInItsOwnColour)
{
    OddsChartView &view = show(game, history);
    const QImage image = saveScreenshot(*host, u"chart-live"_s);
    auto *plot = child<OddsChartPlot>(view, u"chart"_s);
    const QRectF area = plot->plotArea().value().translated(plot->mapTo(host.get(), QPoint(0, 0)));

    const bool dark = appearanceOf(view) == Appearance::Dark;
    const auto [awayColor, homeColor] = TeamColor::chartColors(game.away.team, game.home.team, dark);
    const QColor away = awayColor.resolved(view.palette());
    const QColor home = homeColor.resolved(view.palette());
    ASSERT_NE(away.rgb(), home.rgb());

    const auto rowsOf = [&](int x, const QColor &color) {
        std::vector<int> rows;
        for (int y = int(area.top()); y <= int(area.bottom()); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= 2 && std::abs(pixel.green() - color.green()) <= 2
                && std::abs(pixel.blue() - color.blue()) <= 2)
                rows.push_back(y);
        }
        return rows;
    };
    const auto middle = [](const std::vector<int> &rows) { return (rows.front() + rows.back()) / 2.0; };

    // Away from the marks at the right end, and where the lines do not meet near 50 %.
    int compared = 0;
    for (int x = int(area.left()) + 3; x < int(area.right()) - 8; ++x) {
        const std::vector<int> awayRows = rowsOf(x, away);
        const std::vector<int> homeRows = rowsOf(x, home);
        if (awayRows.empty() || homeRows.empty() || awayRows.back() - awayRows.front() > 3 || homeRows.back() - homeRows.front() > 3)
            continue;
        if (std::abs(middle(awayRows) - middle(homeRows)) < 6)
            continue;
        ++compared;
        EXPECT_NEAR((middle(awayRows) + middle(homeRows)) / 2, area.center().y(), 1.0) << "column " << x;
    }
    EXPECT_GT(compared, int(area.width() / 3));
}

TEST_F(OddsChartViewTest, ADayChartOfAGameNotYetStarted)
{
    const Game game = celticsAtHeat(GameState::Pre, at(23, 30));
    std::vector<OddsPoint> day;
    for (int i = 0; i <= 288; ++i)
        day.push_back(OddsPoint{at(20, 40).addSecs(-86400 + i * 300), 0.42 + 0.05 * std::sin(i / 30.0) + 0.01 * std::cos(i / 4.0)});
    OddsChartView &view = show(game, ScoreModel::OddsHistory{{Odds::Source::Polymarket, day}});

    EXPECT_TRUE(isShown(view, u"chart"_s));
    EXPECT_EQ(text(view, u"legendTitle"_s), u"Win chance · 24h"_s);
    EXPECT_EQ(text(view, u"caption"_s), u"From Polymarket"_s);
    EXPECT_TRUE(child<QWidget>(view, u"chart"_s)->accessibleName().endsWith(u", over the last 24 hours"_s));
    saveScreenshot(*host, u"chart-24h"_s);
}

TEST_F(LiveChartTest, ClosingTheChartWhileALoadIsPendingDropsTheReply)
{
    kalshi.setHistory(game.id, kalshiSeries, 300ms);
    OddsChartView &view = show(game);
    EXPECT_EQ(kalshi.historyCalls().size(), 1u);
    view.hide();

    spin(600ms);
    // The reply did come (the model answers from it without asking again)...
    EXPECT_EQ(awaitTask(model->oddsHistory(game)).size(), 1u);
    EXPECT_EQ(kalshi.historyCalls().size(), 1u);
    // ...after the chart closed: nothing drawn, nothing scheduled.
    EXPECT_FALSE(isShown(view, u"chart"_s));
    EXPECT_FALSE(view.findChild<QTimer *>()->isActive());
}

TEST_F(LiveChartTest, DestroyingTheChartWhileALoadIsPendingEndsCleanly)
{
    kalshi.setHistory(game.id, kalshiSeries, 100ms);
    polymarket.setHistory(game.id, polymarketSeries, 50ms);
    delete &show(game);
    EXPECT_EQ(kalshi.historyCalls().size(), 1u);

    // Both replies arrive for a chart that is gone; the model keeps them, so asking again
    // within the minute sends nothing.
    spin(400ms);
    EXPECT_EQ(awaitTask(model->oddsHistory(game)).size(), 2u);
    EXPECT_EQ(kalshi.historyCalls().size(), 1u);
}

TEST_F(LiveChartTest, AnotherGameRestartsTheLoadAndDropsTheOldGamesReply)
{
    kalshi.setHistory(game.id, kalshiSeries, 30ms);
    Game other = celticsAtHeat(GameState::Live, at(19, 30));
    other.id = u"402"_s;
    kalshi.setHistory(other.id, minutes(at(20, 0), at(20, 40), [](int) { return 0.3; }), 1000ms);

    OddsChartView &view = show(game);
    view.setGame(other);
    EXPECT_TRUE(isShown(view, u"spinner"_s));
    ASSERT_EQ(kalshi.historyCalls().size(), 2u);
    EXPECT_EQ(kalshi.historyCalls()[1].gameId, u"402"_s);

    // The first game's reply comes well before the second and is dropped.
    spin(300ms);
    EXPECT_TRUE(isShown(view, u"spinner"_s));
    ASSERT_TRUE(runUntilShown(view, u"chart"_s));
    EXPECT_EQ(text(view, u"awayChance"_s), u"30%"_s);
    EXPECT_EQ(text(view, u"caption"_s), u"From Kalshi"_s);
}

namespace {

/** How much earlier than its interval the chart's reload timer fires, by the clock the model's cache reads. */
struct ReloadTiming
{
    const char *name;
    qint64 earlyMs;
};

void PrintTo(const ReloadTiming &value, std::ostream *out)
{
    *out << value.name;
}

class ChartReloadTest : public LiveChartTest, public testing::WithParamInterface<ReloadTiming>
{
protected:
    /** Lets the reload timer fire `earlyMs` before its interval has passed on the clock, and the chart act on it. */
    void fire(QTimer &reload, qint64 earlyMs)
    {
        clock.advanceMSecs(reload.interval() - earlyMs);
        QSignalSpy fired(&reload, &QTimer::timeout);
        reload.start(0);
        ASSERT_TRUE(fired.wait());
        // It sets itself again, at once or once the load has come back.
        ASSERT_TRUE(waitUntil([&] { return reload.isActive(); }));
    }
};

} // namespace

TEST_P(ChartReloadTest, EachMinuteTheOpenChartAsksTheMarketsAgain)
{
    kalshi.setHistory(game.id, kalshiSeries);
    polymarket.setHistory(game.id, polymarketSeries);
    OddsChartView &view = show(game);
    ASSERT_TRUE(runUntilShown(view, u"chart"_s));
    ASSERT_EQ(kalshi.historyCalls().size(), 1u);
    QTimer *reload = view.findChild<QTimer *>();
    ASSERT_NE(reload, nullptr);
    const QDateTime opened = clock.now();

    for (size_t minute = 1; minute <= 3; ++minute) {
        ASSERT_TRUE(reload->isActive());
        fire(*reload, GetParam().earlyMs);
        // Should the chart wait for the rest of its minute, its timer then fires on time.
        for (int again = 0; again < 5 && kalshi.historyCalls().size() <= minute; ++again)
            fire(*reload, 0);
        ASSERT_EQ(kalshi.historyCalls().size(), minute + 1) << "minute " << minute;
        EXPECT_EQ(polymarket.historyCalls().size(), minute + 1) << "minute " << minute;
        // Asked within that minute, not a minute later.
        EXPECT_LE(opened.msecsTo(clock.now()), qint64(minute) * 60000) << "minute " << minute;
    }
}

INSTANTIATE_TEST_SUITE_P(Timers, ChartReloadTest,
                         testing::Values(ReloadTiming{"OnTime", 0}, ReloadTiming{"EarlyAsACoarseTimerMayFire", 3000},
                                         ReloadTiming{"AFewMillisecondsEarly", 5}),
                         [](const testing::TestParamInfo<ReloadTiming> &info) { return std::string(info.param.name); });
