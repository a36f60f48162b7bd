#include "popoverview.h"

#include "platform/gui/pendinglayout.h"
#include "views/gamelistview.h"
#include "views/scoresscreen.h"
#include "views/settingsview.h"
#include "views/teampickerview.h"

#include <QEvent>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

/** Hides a screen and lets it go once its own signal, which may have closed it, has returned. */
void dismiss(QWidget *&screen)
{
    screen->hide();
    screen->deleteLater();
    screen = nullptr;
}

} // namespace

PopoverView::PopoverView(ScoreModel &model, ViewServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_scores(new ScoresScreen(model, m_services, fixedWidth, this))
{
    setFixedWidth(fixedWidth);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *screens = new QVBoxLayout(this);
    screens->setContentsMargins(0, 0, 0, 0);
    screens->setSpacing(0);
    screens->addWidget(m_scores);

    connect(m_scores, &ScoresScreen::teamsRequested, this, [this] { setPicking(true); });
    connect(m_scores, &ScoresScreen::settingsRequested, this, [this] { setSettings(true); });
    connect(m_scores->gameList(), &GameListView::chartToggled, this, &PopoverView::toggleChart);
    connect(&m_model, &ScoreModel::followedChanged, this, &PopoverView::showScreen);
    connect(&m_model, &ScoreModel::followedLeaguesChanged, this, &PopoverView::showScreen);

    showScreen();
    fitHeight();
}

PopoverView::~PopoverView() = default;

void PopoverView::setPicking(bool picking)
{
    m_picking = picking;
    showScreen();
}

void PopoverView::setSettings(bool settings)
{
    m_settings = settings;
    m_settingsFromPicker = m_settingsFromPicker && settings;
    showScreen();
}

void PopoverView::toggleChart(const QString &gameId)
{
    if (m_charted == gameId)
        m_charted.reset();
    else
        m_charted = gameId;
    m_scores->gameList()->setCharted(m_charted);
}

void PopoverView::showScreen()
{
    const PopoverLogic::Screen screen =
        PopoverLogic::screen(m_picking, m_settings, !m_model.followed().empty(), !m_model.followedLeagues().empty(),
                             m_settingsFromPicker);
    const PopoverLogic::Screen previous = m_screen;
    m_screen = screen;
    // The control that led off the scores takes the keyboard back when they return.
    if (previous == PopoverLogic::Screen::Scores && screen != previous) {
        QWidget *focus = focusWidget();
        m_scoresFocus = focus && m_scores->isAncestorOf(focus) ? focus : nullptr;
    }
    auto *screens = static_cast<QVBoxLayout *>(layout());

    // The picker and the settings start afresh each time they open, as the user would expect.
    if (screen == PopoverLogic::Screen::TeamPicker && !m_picker) {
        auto *picker = new TeamPickerView(m_model, m_services, this);
        connect(picker, &TeamPickerView::done, this, [this] { setPicking(false); });
        // Offered only while nothing is followed; the settings' Done comes back to the picker.
        connect(picker, &TeamPickerView::settingsRequested, this, [this] {
            m_picking = false;
            m_settingsFromPicker = true;
            setSettings(true);
        });
        m_picker = picker;
        screens->addWidget(m_picker);
    } else if (screen != PopoverLogic::Screen::TeamPicker && m_picker) {
        dismiss(m_picker);
    }
    if (screen == PopoverLogic::Screen::Settings && !m_settingsView) {
        auto *settings = new SettingsView(m_model, m_services, this);
        connect(settings, &SettingsView::done, this, [this] { setSettings(false); });
        m_settingsView = settings;
        screens->addWidget(m_settingsView);
    } else if (screen != PopoverLogic::Screen::Settings && m_settingsView) {
        dismiss(m_settingsView);
    }
    m_scores->setVisible(screen == PopoverLogic::Screen::Scores);
    if (screen != previous)
        moveFocus();
}

void PopoverView::moveFocus()
{
    // Otherwise the keyboard stays with the control that was clicked, now hidden. A screen
    // just added shows only once the event loop gets to it, and a hidden widget cannot take
    // the keyboard: it is shown first.
    switch (m_screen) {
    case PopoverLogic::Screen::TeamPicker:
        m_picker->show();
        m_picker->setFocus(Qt::OtherFocusReason);
        break;
    case PopoverLogic::Screen::Settings:
        m_settingsView->show();
        m_settingsView->setFocus(Qt::OtherFocusReason);
        break;
    case PopoverLogic::Screen::Scores:
        if (m_scoresFocus && m_scoresFocus->isVisibleTo(m_scores))
            m_scoresFocus->setFocus(Qt::OtherFocusReason);
        else
            m_scores->takeFocus();
        break;
    }
}

void PopoverView::takeFocus(QWidget *hadFocus)
{
    // Each opening shows the scores from the top, their first heading whole.
    m_scores->gameList()->scrollToTop();
    if (m_screen == PopoverLogic::Screen::Scores)
        m_scores->takeFocus();
    else if (hadFocus && isAncestorOf(hadFocus))
        hadFocus->setFocus(Qt::PopupFocusReason);
    else
        moveFocus();
}

bool PopoverView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        // Part of one change may still wait in later requests: the banner gone, say, and the
        // list not yet grown by the empty text. Measured now, the window would shrink and grow
        // back; the X server forgets what its bottom strip showed, and Qt, whose copy of that
        // strip never changed, does not draw it again: the footer stays blank. Everything laid
        // out first, the window takes one height.
        layOutPending(*this);
        fitHeight();
    }
    return handled;
}

void PopoverView::setRoom(int height)
{
    m_room = height;
    fitHeight();
}

void PopoverView::fitHeight()
{
    // What scrolls gives up height first, so that the header and the footer stay in view.
    const QSize room(fixedWidth, m_room);
    m_scores->setRoom(room);
    if (auto *settings = qobject_cast<SettingsView *>(m_settingsView))
        settings->setRoom(room);
    if (auto *picker = qobject_cast<TeamPickerView *>(m_picker))
        picker->setRoom(room);
    QLayout *screens = layout();
    const int height = screens->hasHeightForWidth() ? screens->totalHeightForWidth(fixedWidth) : screens->totalSizeHint().height();
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}
