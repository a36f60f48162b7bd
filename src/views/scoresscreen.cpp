/*
 * Builds the scores screen: a header with the name, the muted-bell and error marks and the
 * last-update time, an orange connection banner, the game list, and a footer with Teams, Settings
 * and Quit. Model signals drive three refresh methods, which show or hide those parts from
 * PopoverLogic values. A one-second timer, running only while the screen is shown, reruns
 * refreshTimes so the "… ago" texts advance. The keyboard order is rebuilt on demand from Retry,
 * the list's controls and the footer. SpokenTime limits how often those changing times reach
 * assistive tools.
 */
#include "scoresscreen.h"

#include "views/elidedlabel.h"
#include "views/gamelistview.h"
#include "views/plaintooltip.h"
#include "views/popoverlogic.h"
#include "views/symbolbutton.h"
#include "views/symbolicon.h"
#include "views/viewwidgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The default spacing between the views of a row
constexpr int rowSpacing = 8;
constexpr QMargins headerPadding{12, 10, 12, 10};
constexpr QMargins bannerPadding{12, 6, 12, 6};
constexpr int bannerSpacing = 6;
constexpr double bannerTintOpacity = 0.12;
constexpr QMargins footerPadding{12, 8, 12, 8};
/** Icons beside body text take its size. */
constexpr double headerIconSize = Fonts::body.pixelSize;
// Matches the smallest unit of the "… ago" texts, one second.
constexpr std::chrono::seconds tick{1};

Color secondary()
{
    return Color::semantic(Color::Role::SecondaryLabel);
}

/** The banner's orange wash behind its row. */
class BannerBackground : public QWidget
{
public:
    explicit BannerBackground(QWidget *parent) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Resolved at each paint so the wash follows palette changes; at 0.12 opacity the orange
        // is a faint tint behind the caption.
        QPainter(this).fillRect(rect(), Color::semantic(Color::Role::SystemOrange).withOpacity(bannerTintOpacity).resolved(palette()));
    }
};

} // namespace

ScoresScreen::ScoresScreen(ScoreModel &model, ViewServices services, int width, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
{
    // Made in the order they show, top to bottom and leading to trailing: assistive tools read
    // a widget's children in the order they were made.
    auto *screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(headerPadding);
    header->setSpacing(rowSpacing);
    auto *name = new ElidedLabel(Fonts::headline, Color::semantic(Color::Role::Label), this);
    name->setText(u"Quenzo"_s);
    // Fixed, so the stretch after it takes the header's spare width and pushes the marks and time
    // to the trailing edge.
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_bell = new SymbolIcon(u"bell.slash.fill"_s, headerIconSize, secondary(), this);
    m_errorMark = new SymbolIcon(u"exclamationmark.triangle.fill"_s, headerIconSize, Color::semantic(Color::Role::SystemOrange), this);
    m_updated = new ElidedLabel(Fonts::caption, secondary(), this);
    m_bell->setObjectName(u"mutedBell"_s);
    m_errorMark->setObjectName(u"errorMark"_s);
    m_updated->setObjectName(u"updated"_s);
    header->addWidget(name);
    header->addStretch(1);
    header->addWidget(m_bell, 0, Qt::AlignVCenter);
    header->addWidget(m_errorMark, 0, Qt::AlignVCenter);
    header->addWidget(m_updated, 0, Qt::AlignVCenter);
    screen->addLayout(header);
    screen->addWidget(new Divider(0, 0, this));

    m_banner = new BannerBackground(this);
    // Starts with the offline symbol; refreshTimes sets the banner's own symbol before the banner
    // is shown.
    m_bannerSymbol = new SymbolIcon(u"wifi.slash"_s, Fonts::caption.pixelSize, secondary(), m_banner);
    // The text beside it says it all.
    m_bannerSymbol->setAccessibilityHidden(true);
    m_bannerText = new ElidedLabel(Fonts::caption, secondary(), m_banner);
    m_retry = new TextButton(u"Retry"_s, Fonts::caption, Color::semantic(Color::Role::Accent), m_banner);
    m_banner->setObjectName(u"connectionBanner"_s);
    m_bannerText->setObjectName(u"bannerText"_s);
    m_retry->setObjectName(u"retry"_s);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(bannerPadding);
    banner->setSpacing(bannerSpacing);
    banner->addWidget(m_bannerSymbol, 0, Qt::AlignVCenter);
    // Two lines rather than lose the "… ago" at the end.
    m_bannerText->setMaxLines(2);
    banner->addWidget(m_bannerText, 0, Qt::AlignVCenter);
    banner->addStretch(1);
    banner->addWidget(m_retry, 0, Qt::AlignVCenter);
    screen->addWidget(m_banner);

    // The list is the part given a height limit later through setRoom.
    m_list = new GameListView(model, m_services, width, this);
    m_list->setObjectName(u"gameList"_s);
    screen->addWidget(m_list);
    screen->addWidget(new Divider(0, 0, this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(footerPadding);
    footer->setSpacing(rowSpacing);
    auto *teams = new TextButton(u"Teams\u2026"_s, Fonts::body, Color::semantic(Color::Role::Label), this);
    teams->setObjectName(u"teams"_s);
    auto *gear = new SymbolButton(u"gearshape"_s, headerIconSize, Color::semantic(Color::Role::Label), this);
    gear->setObjectName(u"settings"_s);
    gear->setToolTip(u"Settings"_s);
    gear->setAccessibleName(u"Settings"_s);
    auto *quit = new TextButton(u"Quit"_s, Fonts::body, Color::semantic(Color::Role::Label), this);
    quit->setObjectName(u"quit"_s);
    m_teams = teams;
    m_gear = gear;
    m_quit = quit;
    footer->addWidget(teams, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    footer->addWidget(gear, 0, Qt::AlignVCenter);
    footer->addWidget(quit, 0, Qt::AlignVCenter);
    screen->addLayout(footer);

    connect(teams, &QAbstractButton::clicked, this, &ScoresScreen::teamsRequested);
    connect(gear, &QAbstractButton::clicked, this, &ScoresScreen::settingsRequested);
    connect(quit, &QAbstractButton::clicked, this, [] { QCoreApplication::quit(); });
    // The model's next tick polls at once.
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_model.setNextPollAt(Clock::distantPast()); });

    connect(&m_model, &ScoreModel::presenceChanged, this, &ScoresScreen::refreshBell);
    connect(&m_model, &ScoreModel::alertsDuringCallsChanged, this, &ScoresScreen::refreshBell);
    connect(&m_model, &ScoreModel::errorChanged, this, &ScoresScreen::refreshError);
    // Every input of the updated time and of the banner goes to refreshTimes, which recomputes
    // both together.
    for (auto signal : {&ScoreModel::lastUpdatedChanged, &ScoreModel::isOfflineChanged, &ScoreModel::failureStreakChanged,
                        &ScoreModel::lastSuccessChanged, &ScoreModel::transportUnavailableChanged})
        connect(&m_model, signal, this, &ScoresScreen::refreshTimes);

    m_ticker.setInterval(tick);
    connect(&m_ticker, &QTimer::timeout, this, &ScoresScreen::refreshTimes);

    refreshBell();
    refreshError();
    refreshTimes();
}

ScoresScreen::~ScoresScreen() = default;

void ScoresScreen::showEvent(QShowEvent *event)
{
    // Refreshed before the timer starts, so a screen shown after a long hidden spell does not show
    // a stale time for its first second.
    refreshTimes();
    m_ticker.start();
    QWidget::showEvent(event);
}

void ScoresScreen::hideEvent(QHideEvent *event)
{
    m_ticker.stop();
    QWidget::hideEvent(event);
}

std::vector<QWidget *> ScoresScreen::keyboardControls() const
{
    // Rows come and go with every poll, so the order is taken when it is needed.
    std::vector<QWidget *> controls{m_retry};
    // Retry is listed even while the banner hides it; takeFocus skips controls that are hidden,
    // disabled or not reachable by Tab.
    const std::vector<QWidget *> listed = m_list->keyboardControls();
    controls.insert(controls.end(), listed.begin(), listed.end());
    controls.insert(controls.end(), {m_teams, m_gear, m_quit});
    return controls;
}

bool ScoresScreen::focusNextPrevChild(bool next)
{
    // When focusNextInOrder returns false, Qt's default tab chain decides.
    return focusNextInOrder(keyboardControls(), next) || QWidget::focusNextPrevChild(next);
}

void ScoresScreen::takeFocus()
{
    // With an assistive tool listening, the first control that can take Tab focus gets it, so
    // reading starts on something actionable. Otherwise, or when no control qualifies, the screen
    // itself holds focus.
    if (m_services.assistiveToolListens()) {
        for (QWidget *control : keyboardControls()) {
            if (control->isVisibleTo(this) && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus)) {
                control->setFocus(Qt::PopupFocusReason);
                return;
            }
        }
    }
    setFocus(Qt::PopupFocusReason);
}

void ScoresScreen::setRoom(QSize room)
{
    m_list->setRoom(roomForPart(*this, *m_list, room.width(), room.height()));
}

void ScoresScreen::refreshBell()
{
    const std::optional<QString> tooltip = PopoverLogic::mutedBellTooltip(m_model.presence(), m_model.alertsDuringCalls());
    // Cleared when the bell is absent, so a stale tooltip or name does not linger on the hidden
    // mark.
    m_bell->setToolTip(plainToolTip(tooltip.value_or(QString())));
    m_bell->setAccessibleName(tooltip.value_or(QString()));
    m_bell->setVisible(tooltip.has_value());
}

void ScoresScreen::refreshError()
{
    const std::optional<QString> &error = m_model.error();
    m_errorMark->setToolTip(plainToolTip(error.value_or(QString())));
    m_errorMark->setAccessibleName(error.value_or(QString()));
    m_errorMark->setVisible(error.has_value());
}

void ScoresScreen::refreshTimes()
{
    const QDateTime now = m_services.clock->now();
    const std::optional<QDateTime> &updated = m_model.lastUpdated();
    m_updated->setText(updated ? PopoverLogic::ago(*updated, now) : QString());
    m_updated->setVisible(updated.has_value());
    // A new "… ago" text alone is not news, so it may wait up to a minute before it is spoken.
    m_updatedSpoken.follow(*m_updated, now, false);

    const std::optional<PopoverLogic::Banner> banner =
        PopoverLogic::banner(m_model.isOffline(), m_model.failureStreak(), m_model.lastSuccess(), now,
                             m_model.isTransportUnavailable());
    if (banner) {
        m_bannerSymbol->setName(banner->symbol);
        m_bannerText->setText(banner->text);
        m_retry->setVisible(banner->retry);
        // Another state of the connection is news; only the time in it is not.
        const QString state = banner->symbol + (m_model.lastSuccess() ? u"+"_s : u"-"_s);
        m_bannerSpoken.follow(*m_bannerText, now, state != m_bannerState);
        m_bannerState = state;
    }
    // Hidden when there is no banner; its last texts stay in the widgets but are not shown.
    m_banner->setVisible(banner.has_value());
    m_list->refreshTimes();
}

void ScoresScreen::SpokenTime::follow(ElidedLabel &label, const QDateTime &now, bool news)
{
    // Each new name is announced: a reader that said "12 sec ago" every second would say
    // nothing else.
    if (label.accessibleName() == label.text())
        return;
    const qint64 since = spokenAt ? spokenAt->secsTo(now) : 0;
    // A routine change waits while the last spoken name is non-empty and under 60 seconds old. A
    // clock set backwards gives a negative `since` and lets it through. Spoken 45 seconds ago, a
    // new text waits; at 60 seconds it is spoken.
    if (!news && spokenAt && since >= 0 && since < 60 && !label.accessibleName().isEmpty())
        return;
    label.setAccessibleName(label.text());
    // The minute of silence is counted from this moment.
    spokenAt = now;
}
