/*
 * A page that follows and unfollows teams and whole leagues for one selected league. From top to
 * bottom it stacks a header, a sideways-scrolling strip of chips for what is followed, a league
 * control with a search field, and the list. ScoreModel holds the follow state, and its change
 * signals drive showFollowed, which rebuilds the chips and refreshes the check marks. load and the
 * search text drive showList, which rebuilds the rows from PickerContent::list. Chips and rows are
 * made anew rather than updated, so m_leagueRow and m_teamRows are reset on each rebuild, and the
 * Tab order is read from the current widgets each time.
 */
#include "teampickerview.h"

#include "services/scoremodel.h"
#include "views/pickercontent.h"
#include "views/pickerwidgets.h"
#include "views/symbolbutton.h"
#include "views/viewwidgets.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using PickerContent::List;

namespace {

// Header: title and Done.
constexpr int s_headerPadding = 12;
// The followed strip.
constexpr int s_stripSpacing = 6;
constexpr int s_stripHorizontal = 12;
constexpr int s_stripBottom = 10;
// League control and search.
constexpr int s_controlsSpacing = 8;
constexpr int s_controlsHorizontal = 12;
constexpr int s_controlsBottom = 8;
// The list and its two stand-ins.
constexpr int s_listHeight = 320;
constexpr int s_listVertical = 4;
// The least height for the spinner and the message; setRoom lowers it when space is short.
constexpr int s_placeholderMinimumHeight = 200;
constexpr int s_leagueDividerInset = 12;
constexpr qreal s_segmentFocusRadius = 3;

/** A wheel turn along the other axis: (x, y) becomes (y, x). */
QPoint transposed(const QPoint &point)
{
    return {point.y(), point.x()};
}

/** Takes a widget out of the tree now and frees it once the event that may be running in it is over. */
void discard(QWidget *widget)
{
    widget->hide();
    // Unparenting also takes the widget's item out of its layout, so each round of the clearing
    // loops in showChips and showList lowers count().
    widget->setParent(nullptr);
    // Not deleted at once: the chip or row being removed may still be running its own click
    // handler.
    widget->deleteLater();
}

/** A segment of the league control, with the keyboard's mark while it has it. */
class Segment : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QToolButton::paintEvent(event);
        // The focus outline is drawn over the finished standard painting, so nothing covers it.
        if (hasFocus()) {
            QPainter painter(this);
            drawFocusOutline(painter, palette(), QRectF(rect()), s_segmentFocusRadius);
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!pressesOnReturn(event, *this))
            QToolButton::keyPressEvent(event);
    }
};

} // namespace

TeamPickerView::TeamPickerView(ScoreModel &model, ViewServices, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_league(League::offered().front())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildStrip());
    layout->addWidget(buildControls());
    layout->addWidget(new Divider(0, 0, this));
    layout->addWidget(buildList());

    connect(&m_model, &ScoreModel::followedChanged, this, &TeamPickerView::showFollowed);
    connect(&m_model, &ScoreModel::followedLeaguesChanged, this, &TeamPickerView::showFollowed);
    // showFollowed and load use widgets that the build steps created, so they run last.
    // showFollowed sets the first title and visibility before any signal arrives.
    showFollowed();
    // The returned task is not kept: the coroutine starts now and shows the spinner, and the rest
    // resumes when the teams arrive.
    load();
}

TeamPickerView::~TeamPickerView() = default;

QWidget *TeamPickerView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(s_headerPadding, s_headerPadding, s_headerPadding, s_headerPadding);
    m_title = new TextLabel({}, Fonts::headline, Color::semantic(Color::Role::Label), header);
    row->addWidget(m_title);
    row->addStretch(1);
    m_done = new FocusMarkedButton(tr("Done"), header);
    // keyPressEvent hands keys to pressesDefault with this button.
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &TeamPickerView::done);
    row->addWidget(m_done);

    // Where Done will be, small, so the screen still reads as a question to answer. With the
    // team list out of reach (offline, say) they are the ways to "Open at login" and out.
    const Color secondary = Color::semantic(Color::Role::SecondaryLabel);
    // Sized by the caption font's pixel size, so it matches the Quit text beside it.
    auto *gear = new SymbolButton(u"gearshape"_s, Fonts::caption.pixelSize, secondary, header);
    gear->setObjectName(u"settings"_s);
    gear->setToolTip(tr("Settings"));
    gear->setAccessibleName(tr("Settings"));
    auto *quit = new TextButton(tr("Quit"), Fonts::caption, secondary, header);
    quit->setObjectName(u"quit"_s);
    connect(gear, &QAbstractButton::clicked, this, &TeamPickerView::settingsRequested);
    connect(quit, &QAbstractButton::clicked, this, [] { QCoreApplication::quit(); });
    row->addWidget(gear, 0, Qt::AlignVCenter);
    row->addWidget(quit, 0, Qt::AlignVCenter);
    // Kept as plain widgets, because showFollowed only changes whether they are shown.
    m_gear = gear;
    m_quit = quit;
    return header;
}

QWidget *TeamPickerView::buildStrip()
{
    m_strip = new QWidget(this);
    auto *column = new QVBoxLayout(m_strip);
    column->setContentsMargins(0, 0, 0, s_stripBottom);
    m_stripArea = bareScrollArea(m_strip);
    m_stripArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Vertical wheel turns over the strip are caught in eventFilter and resent as horizontal ones.
    m_stripArea->viewport()->installEventFilter(this);
    m_chips = new QWidget(m_stripArea);
    m_chips->setAutoFillBackground(false);
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(s_stripHorizontal, 0, s_stripHorizontal, 0);
    chips->setSpacing(s_stripSpacing);
    // The stretch stays the layout's last item. showChips inserts chips in front of it and clears
    // down to it, so the chips sit at the left.
    chips->addStretch(1);
    m_stripArea->setWidget(m_chips);
    column->addWidget(m_stripArea);
    return m_strip;
}

QWidget *TeamPickerView::buildControls()
{
    auto *controls = new QWidget(this);
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(s_controlsHorizontal, 0, s_controlsHorizontal, s_controlsBottom);
    row->setSpacing(s_controlsSpacing);

    // The segmented control: one checkable button per offered league, touching.
    auto *segments = new QHBoxLayout();
    segments->setSpacing(0);
    m_leagues = new QButtonGroup(this);
    // Exclusive: checking one segment unchecks the others, so only one league appears selected.
    m_leagues->setExclusive(true);
    for (const League &league : League::offered()) {
        auto *segment = new Segment(controls);
        segment->setText(league.name);
        segment->setCheckable(true);
        segment->setChecked(league == m_league);
        m_leagues->addButton(segment);
        // Clicking the segment that is already checked still calls selectLeague, which ignores an
        // unchanged league.
        connect(segment, &QToolButton::clicked, this, [this, league] { selectLeague(league); });
        segments->addWidget(segment);
    }
    row->addLayout(segments);

    m_search = new QLineEdit(controls);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search"));
    // Given the keyboard, the picker hands it to the search: typing filters at once.
    setFocusProxy(m_search);
    // Down goes on to the list, as from a search field anywhere.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Kept so that a list rebuilt later by load filters with the same text.
        m_query = text;
        showList();
    });
    row->addWidget(m_search, 1);
    return controls;
}

QWidget *TeamPickerView::buildList()
{
    auto *list = new QWidget(this);
    m_list = list;
    auto *stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_spinner = new QWidget(list);
    m_spinner->setMinimumHeight(s_placeholderMinimumHeight);
    auto *spinnerBox = new QVBoxLayout(m_spinner);
    spinnerBox->addWidget(new Spinner(m_spinner), 0, Qt::AlignCenter);
    stack->addWidget(m_spinner);

    m_scroll = bareScrollArea(list);
    m_scroll->setObjectName(u"teamList"_s);
    // This is the tallest the list gets; setRoom can only lower it.
    m_scroll->setFixedHeight(s_listHeight);
    m_rows = new QWidget(m_scroll);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, s_listVertical, 0, s_listVertical);
    rows->setSpacing(0);
    // The same trailing stretch as in the strip: rows go in front of it, and clearing stops at it.
    rows->addStretch(1);
    m_scroll->setWidget(m_rows);
    stack->addWidget(m_scroll);

    m_message = new TextLabel({}, Fonts::body, Color::semantic(Color::Role::SecondaryLabel), list);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMinimumHeight(s_placeholderMinimumHeight);
    stack->addWidget(m_message);
    return list;
}

void TeamPickerView::setRoom(QSize room)
{
    // The teams give up height, and so do their stand-ins while they load.
    const int listed = std::max(0, roomForPart(*this, *m_list, room.width(), room.height()));
    m_scroll->setFixedHeight(std::min(s_listHeight, listed));
    m_spinner->setMinimumHeight(std::min(s_placeholderMinimumHeight, listed));
    m_message->setMinimumHeight(std::min(s_placeholderMinimumHeight, listed));
}

QCoro::Task<> TeamPickerView::load()
{
    // A copy, to check after the wait whether this league is still selected.
    const League league = m_league;
    m_loading = true;
    // The old league's teams are dropped at once, so showList picks the spinner rather than stale
    // rows.
    m_teams.clear();
    showList();

    // QPointer becomes null if the view is destroyed while the model is still fetching.
    const QPointer<TeamPickerView> self(this);
    std::vector<Team> teams = co_await m_model.teams(league);
    // The picker may be gone, or showing another league whose own load fills the list.
    if (!self || !(m_league == league))
        co_return;
    m_teams = std::move(teams);
    // Cleared only here, so a run that ends early leaves the loading state to the load of the
    // current league.
    m_loading = false;
    showList();
}

void TeamPickerView::selectLeague(const League &league)
{
    // This also avoids a reload when the checked segment is clicked again.
    if (league == m_league)
        return;
    m_league = league;
    load();
}

void TeamPickerView::showFollowed()
{
    // With anything followed, the title, Done and the strip show. Otherwise the gear and Quit show
    // in place of Done.
    const bool anything = PickerContent::isAnythingFollowed(m_model.followed(), m_model.followedLeagues());
    m_title->setText(PickerContent::title(anything));
    m_done->setVisible(anything);
    m_gear->setVisible(!anything);
    m_quit->setVisible(!anything);
    m_strip->setVisible(anything);
    showChips();
    showMarks();
}

void TeamPickerView::showChips()
{
    // buildStrip gave m_chips a QHBoxLayout, so the cast holds.
    auto *row = static_cast<QHBoxLayout *>(m_chips->layout());
    // The chip being clicked may be the one that goes.
    while (row->count() > 1)
        discard(row->itemAt(0)->widget());
    // Chips are inserted at the front, in order, ahead of the stretch that the loop above left.
    int at = 0;
    for (PickerContent::Chip &chip : PickerContent::chips(m_model.followed(), m_model.followedLeagues())) {
        auto *button = new FollowChip(std::move(chip), m_chips);
        connect(button, &FollowChip::clicked, this, [this, button] {
            // The chip was moved into the button, so it is read back from there. A chip without a
            // league does nothing.
            const PickerContent::Chip &clicked = button->chip();
            if (!clicked.league)
                return;
            if (clicked.kind == PickerContent::Chip::Kind::League)
                m_model.toggle(*clicked.league);
            else if (clicked.team)
                m_model.toggle(clicked.team->team, *clicked.league);
        });
        row->insertWidget(at++, button);
        // Shown now rather than when the layout gets to it, so the strip is complete at once.
        button->show();
    }
    // The vertical scroll bar is off, so the strip is made exactly as tall as its chips.
    m_stripArea->setFixedHeight(m_chips->sizeHint().height());
}

void TeamPickerView::showList()
{
    // The state is chosen from the teams, the loading flag and the query.
    const List list = PickerContent::list(m_teams, m_loading, m_query);
    m_spinner->setVisible(list.state == List::State::Spinner);
    m_scroll->setVisible(list.state == List::State::Rows);
    m_message->setVisible(list.state == List::State::Message);
    // The text is set even when the message is hidden.
    m_message->setText(list.message);

    auto *rows = static_cast<QVBoxLayout *>(m_rows->layout());
    while (rows->count() > 1)
        discard(rows->itemAt(0)->widget());
    // The widgets these pointed to were just discarded.
    m_leagueRow = nullptr;
    m_teamRows.clear();
    // In the spinner and message states, the rows stay empty apart from the stretch.
    if (list.state != List::State::Rows)
        return;

    int at = 0;
    // The league row goes first, with an inset divider under it.
    if (list.showsLeagueRow) {
        m_leagueRow = new LeagueRow(m_league, m_rows);
        connect(m_leagueRow, &LeagueRow::clicked, this, [this] { m_model.toggle(m_league); });
        rows->insertWidget(at++, m_leagueRow);
        auto *divider = new Divider(s_leagueDividerInset, s_leagueDividerInset, m_rows);
        rows->insertWidget(at++, divider);
        m_leagueRow->show();
        divider->show();
    }
    for (const Team &team : list.teams) {
        auto *row = new TeamRow(team, m_rows);
        // The team is captured by value, while the league is read from m_league when the row is
        // clicked.
        connect(row, &TeamRow::clicked, this, [this, team] { m_model.toggle(team, m_league); });
        rows->insertWidget(at++, row);
        row->show();
        m_teamRows.push_back(row);
    }
    // The new rows take their checked state from the model here.
    showMarks();
    // Each rebuild starts at the top, including each keystroke in the search.
    m_scroll->verticalScrollBar()->setValue(0);
}

void TeamPickerView::showMarks()
{
    // A league counts as followed when its id is in followedLeagues.
    if (m_leagueRow)
        m_leagueRow->setChecked(m_model.followedLeagues().contains(m_league.id));
    for (TeamRow *row : m_teamRows)
        row->setChecked(m_model.isFollowing(row->team(), m_league));
}

bool TeamPickerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The first row is the league row when there is one, otherwise the first team row, and
        // nullptr when the list is empty.
        QWidget *first = m_leagueRow ? static_cast<QWidget *>(m_leagueRow)
                                     : m_teamRows.empty() ? nullptr : m_teamRows.front();
        // Down arrow from the keypad carries KeypadModifier, which is masked off. Shift+Down or
        // Ctrl+Down stay with the field.
        if (key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && first && first->isVisible()) {
            first->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // The strip only scrolls sideways: a mouse wheel's vertical turn moves it too.
    if (watched == m_stripArea->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint angle = wheel->angleDelta();
        // Only a mostly vertical turn is redirected: an angle delta of (0, 120) becomes (120, 0).
        // A mostly sideways turn passes through unchanged.
        if (std::abs(angle.y()) > std::abs(angle.x())) {
            QWheelEvent sideways(wheel->position(), wheel->globalPosition(), transposed(wheel->pixelDelta()), transposed(angle),
                                 wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
            // Sent directly to the horizontal bar. Returning true keeps the viewport from handling
            // the vertical turn.
            QCoreApplication::sendEvent(m_stripArea->horizontalScrollBar(), &sideways);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TeamPickerView::focusNextPrevChild(bool next)
{
    // Chips and rows are made again as the follows and the list change: the order is taken now.
    std::vector<QWidget *> controls{m_done, m_gear, m_quit};
    // The chip layout's last item is the stretch, whose widget() is nullptr. m_leagueRow is also
    // nullptr when no league row is shown, and both go into the list as they are. Hidden controls,
    // such as the gear while Done shows, are included too.
    const QLayout *chips = m_chips->layout();
    for (int i = 0; i < chips->count(); ++i)
        controls.push_back(chips->itemAt(i)->widget());
    for (QAbstractButton *segment : m_leagues->buttons())
        controls.push_back(segment);
    controls.push_back(m_search);
    controls.push_back(m_leagueRow);
    controls.insert(controls.end(), m_teamRows.begin(), m_teamRows.end());
    // When focusNextInOrder does not move the focus, Qt's own focus chain decides.
    return focusNextInOrder(controls, next) || QWidget::focusNextPrevChild(next);
}

void TeamPickerView::keyPressEvent(QKeyEvent *event)
{
    // Done is the default button, so pressesDefault sees the key first. Only a key it leaves
    // reaches the standard handling.
    if (!pressesDefault(event, m_done))
        QWidget::keyPressEvent(event);
}
