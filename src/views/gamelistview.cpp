#include "gamelistview.h"

#include "views/elidedlabel.h"
#include "views/gamerow.h"
#include "views/popoverlogic.h"
#include "views/viewwidgets.h"

#include <QApplication>
#include <QEvent>
#include <QMultiHash>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int listPadding = 12;
constexpr int listSpacing = 14;
constexpr int sectionSpacing = 6;
constexpr int emptyTextTopPadding = 8;

const Font sectionTitleFont = Fonts::weighted(Fonts::caption2, QFont::DemiBold);

} // namespace

GameListView::GameListView(ScoreModel &model, ViewServices services, int width, QWidget *parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_content(new QWidget)
    , m_emptyText(new ElidedLabel(Fonts::body, Color::semantic(Color::Role::SecondaryLabel), m_content))
{
    setFixedWidth(width);
    setFrameShape(QFrame::NoFrame);
    // The rows take the keyboard, one by one, and scroll into view as they do; the area
    // itself would only take it from where a click left it.
    setFocusPolicy(Qt::NoFocus);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_content->isAncestorOf(now))
            reveal(focusArea(*now));
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_settling)
            return;
        // Scrolled by the user: a chart just opened need come into view no more.
        m_reveal = nullptr;
        noteAnchor();
    });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // The popover's own background shows through.
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    auto *list = new QVBoxLayout(m_content);
    list->setContentsMargins(listPadding, listPadding, listPadding, listPadding);
    list->setSpacing(listSpacing);
    const std::array<QString, 4> titles = {PopoverLogic::liveTitle(), PopoverLogic::todayTitle(), PopoverLogic::finalTitle(),
                                           PopoverLogic::comingUpTitle()};
    for (size_t i = 0; i < m_sections.size(); ++i) {
        Section &section = m_sections[i];
        if (i == 3) {
            m_emptyText->setObjectName(u"emptyText"_s);
            m_emptyText->setText(PopoverLogic::emptyText());
            m_emptyText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            m_emptyText->setContentsMargins(0, emptyTextTopPadding, 0, 0);
            list->addWidget(m_emptyText);
        }
        section.layout = new QVBoxLayout;
        section.layout->setSpacing(sectionSpacing);
        section.title = new ElidedLabel(sectionTitleFont, Color::semantic(Color::Role::SecondaryLabel), m_content);
        section.title->setText(titles[i]);
        section.title->hide();
        section.layout->addWidget(section.title);
        list->addLayout(section.layout);
    }
    list->addStretch(1);
    setWidget(m_content);
    m_content->installEventFilter(this);

    connect(&m_model, &ScoreModel::gamesChanged, this, &GameListView::refresh);
    connect(&m_model, &ScoreModel::upcomingChanged, this, &GameListView::refresh);
    connect(&m_model, &ScoreModel::lastUpdatedChanged, this, &GameListView::refresh);
    refresh();
    fitHeight();
}

GameListView::~GameListView() = default;

void GameListView::setRoom(int height)
{
    m_room = std::max(0, height);
    fitHeight();
}

void GameListView::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

void GameListView::setCharted(const std::optional<QString> &gameId)
{
    // The row clicked keeps its place on screen, whatever a chart closing above it takes
    // away, and the chart it opens comes into view.
    const std::optional<QString> clicked = gameId ? gameId : m_charted;
    m_charted = gameId;
    for (GameRow *row : rows()) {
        if (row->game().id == clicked) {
            m_anchor = Anchor{row, row->y() - verticalScrollBar()->value()};
            m_reveal = gameId ? row : nullptr;
        }
        row->setCharted(m_charted == row->game().id);
    }
}

void GameListView::refreshTimes()
{
    for (const Section &section : m_sections) {
        for (GameRow *row : section.rows)
            row->refreshTimes();
    }
}

std::vector<GameRow *> GameListView::rows() const
{
    std::vector<GameRow *> all;
    for (const Section &section : m_sections)
        all.insert(all.end(), section.rows.begin(), section.rows.end());
    return all;
}

std::vector<QWidget *> GameListView::keyboardControls() const
{
    std::vector<QWidget *> controls;
    for (GameRow *row : rows()) {
        const std::vector<QWidget *> own = row->keyboardControls();
        controls.insert(controls.end(), own.begin(), own.end());
    }
    return controls;
}

void GameListView::refresh()
{
    const std::vector<GameRow *> before = rows();
    const PopoverLogic::GameList list =
        PopoverLogic::gameList(m_model.games(), m_model.upcoming(), m_model.lastUpdated().has_value());

    // The rows shown so far, by game id, for the new lists to take theirs back from.
    QMultiHash<QString, GameRow *> previous;
    for (const Section &section : m_sections) {
        for (GameRow *row : section.rows)
            previous.insert(row->game().id, row);
    }

    const std::array<const std::vector<Game> *, 4> games = {&list.live, &list.today, &list.finals, &list.comingUp};
    for (size_t i = 0; i < m_sections.size(); ++i) {
        Section &section = m_sections[i];
        std::vector<GameRow *> rows;
        rows.reserve(games[i]->size());
        for (const Game &game : *games[i]) {
            GameRow *row = previous.take(game.id);
            if (row) {
                row->setGame(game);
            } else {
                row = new GameRow(m_model, game, m_charted == game.id, std::nullopt, m_services, m_content);
                connect(row, &GameRow::toggleChart, this, [this, row] { Q_EMIT chartToggled(row->game().id); });
            }
            rows.push_back(row);
        }
        // Only a new order touches the layout; a poll that changes scores leaves it be.
        if (rows != section.rows) {
            for (GameRow *row : section.rows)
                section.layout->removeWidget(row);
            for (GameRow *row : rows) {
                section.layout->removeWidget(row); // it may come from another section
                section.layout->addWidget(row);
                row->show();
            }
            section.rows = std::move(rows);
        }
        section.title->setVisible(!section.rows.empty());
    }
    // A row that holds the list still and goes hands that to the next one that stays.
    const auto goes = [&](GameRow *row) { return std::find(previous.begin(), previous.end(), row) != previous.end(); };
    if (m_anchor.row && goes(m_anchor.row)) {
        auto next = std::find(before.begin(), before.end(), m_anchor.row.data());
        next = std::find_if(next, before.end(), [&](GameRow *row) { return !goes(row); });
        m_anchor = next == before.end() ? Anchor{} : Anchor{*next, (*next)->y() - verticalScrollBar()->value()};
    }
    qDeleteAll(previous);
    m_emptyText->setVisible(list.showsEmptyText);
    orderChildrenAsShown();
}

void GameListView::orderChildrenAsShown()
{
    // Assistive tools read a widget's children in the order of its list of them, the order
    // they were made in, which puts new rows after every section title. Raising a widget
    // moves it to the end of that list.
    std::vector<QWidget *> shown;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (i == 3)
            shown.push_back(m_emptyText);
        shown.push_back(m_sections[i].title);
        shown.insert(shown.end(), m_sections[i].rows.begin(), m_sections[i].rows.end());
    }
    std::vector<QWidget *> listed;
    for (QObject *child : m_content->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && std::find(shown.begin(), shown.end(), widget) != shown.end())
            listed.push_back(widget);
    }
    if (listed == shown)
        return;
    for (QWidget *widget : shown)
        widget->raise();
}

bool GameListView::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has laid the content out by the time its filters see the request.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        fitHeight();
        settleScroll();
    }
    return QScrollArea::eventFilter(watched, event);
}

bool GameListView::focusNextPrevChild(bool next)
{
    // The screen orders Tab; the scroll area's own handling would then scroll the row's
    // button, without its card, into view with a margin of its own.
    return QWidget::focusNextPrevChild(next);
}

void GameListView::settleScroll()
{
    m_settling = true;
    // The content's new height, and with it the scroll range, before anything is placed.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
    if (m_anchor.row)
        verticalScrollBar()->setValue(m_anchor.row->y() - m_anchor.offset);
    // Until the user scrolls: a chart grows again once its history is in.
    if (m_reveal)
        reveal(m_reveal->geometry());
    m_settling = false;
    noteAnchor();
}

void GameListView::noteAnchor()
{
    const int top = verticalScrollBar()->value();
    m_anchor = {};
    // At the very top nothing lies above: what comes there shows.
    if (top == 0)
        return;
    for (GameRow *row : rows()) {
        if (row->y() + row->height() > top) {
            m_anchor = Anchor{row, row->y() - top};
            return;
        }
    }
}

QRect GameListView::focusArea(QWidget &focused) const
{
    // A row's button shows the keyboard on its whole card, chart and all; the first row of a
    // section comes with the section's title, and the first of all with the list's top.
    for (const Section &section : m_sections) {
        for (GameRow *row : section.rows) {
            if (row->keyboardControls().front() == &focused)
                return row == section.rows.front() ? row->geometry().united(section.title->geometry()) : row->geometry();
        }
    }
    const QRect area(focused.mapTo(m_content, QPoint()), focused.size());
    return area.adjusted(-FocusRing::outset, -FocusRing::outset, FocusRing::outset, FocusRing::outset);
}

void GameListView::reveal(const QRect &area)
{
    const int shown = viewport()->height();
    // With room, a little of the list around it too.
    QRect wanted = area.adjusted(0, -listPadding, 0, listPadding);
    if (wanted.height() > shown)
        wanted = area;
    const int top = verticalScrollBar()->value();
    int scrolled = top;
    if (wanted.height() > shown || wanted.top() < top)
        scrolled = wanted.top();
    else if (wanted.bottom() >= top + shown)
        scrolled = wanted.bottom() + 1 - shown;
    verticalScrollBar()->setValue(scrolled);
}

void GameListView::fitHeight()
{
    const int width = maximumViewportSize().width();
    QLayout *list = m_content->layout();
    const int content = list->hasHeightForWidth() ? list->totalHeightForWidth(width) : list->totalSizeHint().height();
    const int height = std::min({content, heightLimit, m_room});
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}
