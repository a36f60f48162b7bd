/*
 * Shows one game's win-chance history: a legend row with a title and each team's dot, abbreviation
 * and chance, the hand-painted plot, a one-line caption, and an empty state that holds a message
 * or a spinner in the plot's place. The series is either the preloaded history or the one fetched
 * from the model. Loads run only while the view is shown, and each carries the generation it
 * started under, so any stop makes a reply still in flight be dropped. Every change of series,
 * hover, game or palette ends in refresh(), which rebuilds the chart frame from the clock's
 * current time and pushes it to every child.
 */
#include "oddschartview.h"

#include "platform/gui/bidi.h"
#include "platform/gui/color.h"
#include "platform/gui/fonts.h"
#include "views/elidedlabel.h"
#include "views/oddschartplot.h"
#include "views/teamcolor.h"
#include "views/viewwidgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The layout's measures.
constexpr int stackSpacing = 6;
constexpr int leadingPadding = 12;
constexpr int topPadding = 2;
constexpr int legendSpacing = 10;
constexpr int legendEntrySpacing = 4;
constexpr int dotDiameter = 7;
constexpr int plotHeight = 124;
constexpr Font captionFont{9, QFont::Normal};
// Serves twice: as the delay after each reply and as the age reloadWhenDue() requires before it
// loads again.
constexpr auto reloadInterval = 60s;

const Color secondaryLabel = Color::semantic(Color::Role::SecondaryLabel);
const Color primaryLabel = Color::semantic(Color::Role::Label);

/** A filled circle in one colour: a team's legend dot. */
class Dot : public QWidget
{
public:
    // A fixed square, so the ellipse drawn into rect() is a circle of dotDiameter.
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(dotDiameter, dotDiameter); }

    void setColor(const QColor &color)
    {
        // refresh() sets the colour on every pass, each hover move included, so it repaints only
        // on a real change.
        if (color != m_color) {
            m_color = color;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

} // namespace

// Builds the children top to bottom in one vertical stack. Nothing is loaded here; the first load
// waits for showEvent().
OddsChartView::OddsChartView(ScoreModel &model, Game game, std::optional<ScoreModel::OddsHistory> preloaded,
                             ViewServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_game(std::move(game))
    , m_preloaded(std::move(preloaded))
    , m_services(services)
{
    // A child, so it goes with the chart.
    m_reload = new QTimer(this);
    // load() starts the timer again after each reply, and reloadWhenDue() may start it with the
    // remaining wait.
    m_reload->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, inside the minute the model answers from its cache.
    m_reload->setTimerType(Qt::PreciseTimer);
    connect(m_reload, &QTimer::timeout, this, &OddsChartView::reloadWhenDue);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(leadingPadding, topPadding, 0, 0);
    stack->setSpacing(stackSpacing);

    const Font legendFont = Fonts::weighted(Fonts::caption2, QFont::Medium);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(legendSpacing);
    m_title = new TextLabel({}, legendFont, secondaryLabel, this);
    m_title->setObjectName(u"legendTitle"_s);
    legend->addWidget(m_title);
    legend->addStretch(1);
    for (LegendEntry &entry : m_legend) {
        auto *row = new QHBoxLayout;
        // The first entry counts as the away team's. refresh() fills entry i from frame.sides[i],
        // so the two orders must agree.
        const bool away = &entry == &m_legend.front();
        row->setSpacing(legendEntrySpacing);
        entry.dot = new Dot(this);
        // Feed text: drawn by a label that lays an isolate out on its own.
        entry.abbreviation = new ElidedLabel(legendFont, secondaryLabel, this);
        // The abbreviation keeps its own width and is never squeezed by the legend.
        entry.abbreviation->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        entry.chance = new TextLabel({}, legendFont, primaryLabel, this);
        entry.chance->setObjectName(away ? u"awayChance"_s : u"homeChance"_s);
        row->addWidget(entry.dot);
        row->addWidget(entry.abbreviation);
        row->addWidget(entry.chance);
        legend->addLayout(row);
    }
    stack->addLayout(legend);

    m_plot = new OddsChartPlot(this);
    m_plot->setObjectName(u"chart"_s);
    // m_empty gets at least this height, so the view does not shrink when the plot gives way to
    // the empty state.
    m_plot->setFixedHeight(plotHeight);
    // Pointer moves over the plot come back through setHover(), which repaints everything from a
    // new frame.
    connect(m_plot, &OddsChartPlot::hoverChanged, this, &OddsChartView::setHover);
    stack->addWidget(m_plot);

    m_caption = new ElidedLabel(captionFont, secondaryLabel, this);
    m_caption->setObjectName(u"caption"_s);
    // One line that never widens the row, however many markets it names.
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    stack->addWidget(m_caption);

    m_empty = new QWidget(this);
    m_empty->setMinimumHeight(plotHeight);
    auto *emptyStack = new QVBoxLayout(m_empty);
    emptyStack->setContentsMargins(0, 0, 0, 0);
    m_emptyText = new TextLabel(u"No price history for this game yet."_s, Fonts::caption2, secondaryLabel, m_empty);
    m_emptyText->setObjectName(u"emptyText"_s);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_spinner = new Spinner(m_empty);
    m_spinner->setObjectName(u"spinner"_s);
    emptyStack->addWidget(m_emptyText, 0, Qt::AlignCenter);
    emptyStack->addWidget(m_spinner, 0, Qt::AlignCenter);
    stack->addWidget(m_empty);

    // The blend is worked out only when the series changes, here and after a load or a game
    // change.
    m_blended = OddsChart::blendedLine(series(), OddsChart::sources(series()));
    refresh();
}

OddsChartView::~OddsChartView() = default;

void OddsChartView::setGame(Game game)
{
    // A game with the same id keeps its history and hover and is only refreshed.
    const bool otherGame = game.id != m_game.id;
    m_game = std::move(game);
    if (otherGame) {
        // Bumps the generation, so a reply still coming for the old game is dropped.
        stopLoading();
        // Another game's prices must not show under these teams, not even until the first load.
        m_fetched.clear();
        m_loaded = false;
        m_hover.reset();
        m_blended = OddsChart::blendedLine(series(), OddsChart::sources(series()));
        // While hidden, showEvent() starts the load instead.
        if (isVisible())
            startLoading();
    }
    refresh();
}

QWidget *OddsChartView::keyboardControl() const
{
    return m_plot;
}

const ScoreModel::OddsHistory &OddsChartView::series() const
{
    // With a preloaded series, m_fetched stays empty, because startLoading() returns before any
    // load.
    return m_preloaded ? *m_preloaded : m_fetched;
}

void OddsChartView::refresh()
{
    // A fresh time on every pass, so the window moves with the clock even when nothing else
    // changed.
    const QDateTime now = m_services.clock->now();
    const bool dark = appearanceOf(*this) == Appearance::Dark;
    const auto colors = TeamColor::chartColors(m_game.away.team, m_game.home.team, dark);
    OddsChart::Frame frame = OddsChart::frame(m_game, series(), m_blended, now, m_hover, colors);
    // A line needs at least two points; with fewer, the empty state takes the plot's place.
    const bool drawn = frame.window.line.size() >= 2;
    if (!drawn && m_hover) {
        // The plot is going away under the pointer; it will not report leaving.
        m_hover.reset();
        // Rebuilt without the hover, so the legend title and chances show the latest values rather
        // than the vanished point.
        frame = OddsChart::frame(m_game, series(), m_blended, now, m_hover, colors);
    }

    m_title->setText(OddsChart::legendTitle(frame.window, m_hover));
    for (size_t i = 0; i < m_legend.size(); ++i) {
        const Side &side = frame.sides[i];
        LegendEntry &entry = m_legend[i];
        // entry.dot is always the Dot made in the constructor. The colour is resolved against the
        // current palette.
        static_cast<Dot *>(entry.dot)->setColor(side.color.resolved(palette()));
        entry.abbreviation->setText(Bidi::isolated(side.team.abbreviation));
        entry.chance->setVisible(frame.shown.has_value());
        // With no shown point, the chance is hidden and its text is emptied.
        entry.chance->setText(frame.shown ? OddsChart::percent(side.chance(*frame.shown)) : QString());
    }

    m_plot->setVisible(drawn);
    m_caption->setVisible(drawn);
    m_empty->setVisible(!drawn);
    if (drawn) {
        m_caption->setText(OddsChart::caption(m_hover, frame.leader, series(), frame.sources));
        m_plot->setAccessibleName(OddsChart::accessibilityText(frame.window, frame.sides));
        // The frame is moved last, after the caption and the accessible name have read from it.
        m_plot->setFrame(std::move(frame), m_hover, m_game.date);
    } else {
        // The spinner shows until a load has come back; a preloaded series goes straight to the
        // message.
        const bool settled = m_loaded || m_preloaded;
        m_emptyText->setVisible(settled);
        m_spinner->setVisible(!settled);
    }
}

void OddsChartView::setHover(std::optional<QDateTime> hover)
{
    // Repeated reports of the same time rebuild nothing.
    if (hover == m_hover)
        return;
    m_hover = std::move(hover);
    refresh();
}

void OddsChartView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each show restarts loading: the previous load is stopped and a fresh one begins.
    startLoading();
    refresh();
}

void OddsChartView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A reply that arrives while hidden is dropped, and the reload timer is stopped.
    stopLoading();
}

void OddsChartView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Team colours follow the appearance; the labels follow the palette themselves.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void OddsChartView::startLoading()
{
    if (m_preloaded)
        return;
    stopLoading();
    load();
}

void OddsChartView::reloadWhenDue()
{
    // The model serves a history from its cache for a minute after fetching it, by the same
    // clock; asked any sooner it would hand back the prices shown and this minute would pass
    // without new ones.
    const qint64 due = std::chrono::milliseconds(reloadInterval).count();
    // Example: a reply at t and the timer firing at t+58 s gives age 58000, so the timer waits
    // another 2000 ms. A negative age, with the clock moved back, loads at once.
    const qint64 age = m_loadedAt.msecsTo(m_services.clock->now());
    if (age >= 0 && age < due) {
        m_reload->start(int(due - age));
        return;
    }
    startLoading();
}

void OddsChartView::stopLoading()
{
    // Every load remembers the value it started with; a later bump makes its reply be ignored.
    ++m_generation;
    m_reload->stop();
}

QCoro::Task<> OddsChartView::load()
{
    // The coroutine resumes after the await, by which time the view may have been deleted; the
    // QPointer tells.
    const QPointer<OddsChartView> self(this);
    const quint64 generation = m_generation;
    ScoreModel *model = &m_model;
    ScoreModel::OddsHistory history = co_await model->oddsHistory(m_game);
    // The chart may have closed, changed game or gone while the request ran.
    if (!self || self->m_generation != generation)
        co_return;
    m_fetched = std::move(history);
    m_loaded = true;
    m_loadedAt = m_services.clock->now();
    m_blended = OddsChart::blendedLine(series(), OddsChart::sources(series()));
    refresh();
    // The next load is asked for a minute after this reply came back.
    m_reload->start(reloadInterval);
}
