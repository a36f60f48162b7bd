#include "statuscontroller.h"

#include "menubar/alertpill.h"
#include "platform/gui/panelwindow.h"
#include "platform/gui/popoverwindow.h"
#include "platform/log.h"
#include "services/scoremodel.h"
#include "views/popoverview.h"
#include "views/teamcolor.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

/** The shortest decimal that reads back as the same number, with ".0" for whole numbers. */
QString number(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

/** "(x, y, width, height)" */
QString describe(const QRectF &frame)
{
    return u"("_s + number(frame.x()) + u", "_s + number(frame.y()) + u", "_s + number(frame.width()) + u", "_s
        + number(frame.height()) + u")"_s;
}

bool encloses(const QRectF &outer, const QRectF &inner)
{
    return inner.x() >= outer.x() && inner.x() + inner.width() <= outer.x() + outer.width() && inner.y() >= outer.y()
        && inner.y() + inner.height() <= outer.y() + outer.height();
}

} // namespace

StatusController::StatusController(ScoreModel &model, bool forceHidden, StatusEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_environment(std::move(environment))
    , m_item(std::make_unique<StatusItemWindow>(TeamColor::lightBar(), TeamColor::darkBar()))
    // The popover's view waits for the first opening: the item goes up without waiting for it.
    , m_popover(std::make_unique<PopoverWindow>(
          PopoverWindow::ContentMaker([this] { return new PopoverView(m_model, m_environment.views); })))
    , m_forceHidden(forceHidden)
{
    // What assistive tools call the popover's window.
    m_popover->setWindowTitle(u"Quenzo"_s);
    connect(m_item.get(), &StatusItemWindow::clicked, this, &StatusController::togglePopover);
    m_item->show();
    // The pill and its window are built for the first alert (pill()), not before the item shows.

    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(renderInterval);
    connect(&m_timer, &QTimer::timeout, this, &StatusController::render);
    m_timer.start();

    render();
}

StatusController::~StatusController() = default;

std::vector<Screen> StatusController::screens() const
{
    return m_environment.screens ? m_environment.screens() : Screen::all();
}

bool StatusController::isDark() const
{
    return m_item->appearance() == Appearance::Dark;
}

void StatusController::render()
{
    const bool dark = isDark();
    updatePill();

    const std::optional<Game> &current = m_model.current();
    if (!current) {
        QString symbol;
        if (m_model.followed().empty() && m_model.followedLeagues().isEmpty())
            symbol = u"sportscourt"_s;
        else if (m_model.isOffline())
            symbol = u"wifi.slash"_s;
        else if (m_model.failureStreak() >= 2)
            symbol = u"exclamationmark.icloud"_s;
        else
            symbol = u"sportscourt.fill"_s;
        if (!m_lastTitle && m_item->hasImage() && m_iconSymbol == symbol)
            return;
        m_iconSymbol = symbol;
        m_item->setSymbol(symbol, u"Quenzo"_s);
        m_item->setAttributedTitle({});
        m_item->setLength(StatusItemWindow::variableLength);
        m_lastTitle.reset();
        m_widthKey.clear();
        return;
    }

    AttributedText title = MenuTitle::build(*current, flash(*current), dark);
    if (m_model.isOffline() || m_model.failureStreak() > 1)
        title = MenuTitle::stale(title, m_model.isOffline());
    updateWidth(title, dark);
    // Only a changed title touches the item, so an unchanged one costs no repaint.
    if (m_lastTitle && *m_lastTitle == title && !m_item->hasImage())
        return;
    m_item->clearImage();
    m_item->setAttributedTitle(title);
    m_lastTitle = title;
}

std::optional<MenuTitle::Flash> StatusController::flash(const Game &game) const
{
    const std::optional<ScoreModel::Highlight> &highlight = m_model.highlight();
    if (!m_model.isHighlighting() || !highlight || highlight->gameId != game.id)
        return std::nullopt;
    const double elapsed = double(highlight->start.msecsTo(m_environment.clock->now())) / 1000;
    // Lit during the even half-seconds of the blink, then plain.
    const bool inverted = elapsed < m_blinkDuration && qint64(std::trunc(elapsed * 2)) % 2 == 0;
    return MenuTitle::Flash{highlight->teamId, inverted, highlight->label};
}

void StatusController::updateWidth(const AttributedText &title, bool dark)
{
    const std::vector<Game> rotation = m_model.rotation();
    QStringList ids;
    for (const Game &game : rotation)
        ids << game.id;
    QString key = ids.join(u',');
    if (m_model.isHighlighting())
        key += u"+alert"_s;

    double width = title.measure().width;
    if (key != m_widthKey) {
        m_widthKey = key;
        m_fixedWidth = 0;
    }
    for (const Game &game : rotation)
        width = std::max(width, MenuTitle::build(game, std::nullopt, dark).measure().width);
    const double newWidth = std::max(m_fixedWidth, std::ceil(width));
    if (newWidth != m_fixedWidth) {
        m_fixedWidth = newWidth;
        m_item->setLength(newWidth + 8);
    }
}

std::optional<QString> StatusController::hiddenReason() const
{
    return hiddenReason(m_forceHidden, m_item->facts(), screens());
}

std::optional<QString> StatusController::hiddenReason(bool forceHidden, const StatusItemFacts &facts,
                                                      const std::vector<Screen> &screens)
{
    if (forceHidden)
        return u"forced"_s;
    if (!facts.hasWindow)
        return u"no window"_s;
    if (!facts.isVisible)
        return u"window not visible"_s;
    if (!facts.isExposed)
        return u"occluded"_s;

    const QRectF &frame = facts.frame;
    std::optional<Screen> screen = facts.screen;
    if (!screen) {
        const auto found = std::find_if(screens.begin(), screens.end(),
                                        [&](const Screen &candidate) { return candidate.frame.intersects(frame); });
        if (found == screens.end())
            return u"on no screen "_s + describe(frame);
        screen = *found;
    }
    if (!encloses(screen->frame.adjusted(-1, -1, 1, 1), frame))
        return u"off screen "_s + describe(frame) + u" vs "_s + describe(screen->frame);

    if (screen->safeAreaTopInset > 0 && screen->auxiliaryTopLeftArea && screen->auxiliaryTopRightArea) {
        const double lo = screen->frame.x() + screen->auxiliaryTopLeftArea->width();
        const double hi = screen->frame.x() + screen->frame.width() - screen->auxiliaryTopRightArea->width();
        // Touching the notch's span at one point counts.
        if (hi >= lo && frame.x() <= hi && frame.x() + frame.width() >= lo)
            return u"under notch "_s + describe(frame) + u" vs "_s + number(lo) + u"..."_s + number(hi);
    }
    // A title cut short has lost the status and scores the user looks for, like an item
    // that does not fit the menu bar and is left out of it.
    if (facts.isCrowdedOut)
        return u"crowded out"_s;
    return std::nullopt;
}

void StatusController::updatePill()
{
    const StatusItemFacts facts = m_item->facts();
    const std::optional<QString> reason = hiddenReason(m_forceHidden, facts, screens());
    const bool hidden = reason.has_value();
    // Until the window system has placed a newly shown item, whether it can be seen is
    // not known: nothing is logged and no alert is decided on a guess.
    const bool known = m_forceHidden || !facts.isVisible || facts.isStackingKnown;
    if (known && (!m_wasHidden || *m_wasHidden != hidden)) {
        m_wasHidden = hidden;
        Log::notice("status item %{public}s", hidden ? u"hidden: "_s + *reason : u"visible"_s);
    }

    [&] {
        if (!known)
            return;
        const std::optional<ScoreModel::Highlight> &highlight = m_model.highlight();
        if (!highlight || !m_model.isHighlighting())
            return;
        const std::vector<Game> &games = m_model.games();
        const auto game = std::find_if(games.begin(), games.end(), [&](const Game &g) { return g.id == highlight->gameId; });
        if (game == games.end())
            return;
        // The pill is always dark.
        const AttributedText title = MenuTitle::build(*game, flash(*game), true);
        if (m_pillHighlightStart != highlight->start) {
            // Each highlight opens the pill at most once, and only while the item cannot be seen.
            m_pillHighlightStart = highlight->start;
            if (hidden && m_model.showPill())
                pill().show(title, game->link);
        } else if (m_pill && m_pill->panel().isVisible() && !m_pill->isHiding()) {
            m_pill->update(title);
        }
    }();

    if (m_pill && m_pill->hideAt() && m_environment.clock->now() >= *m_pill->hideAt())
        m_pill->hide();
}

AlertPill &StatusController::pill() const
{
    if (!m_pill)
        m_pill = std::make_unique<AlertPill>(*m_environment.clock, m_environment.screens);
    return *m_pill;
}

void StatusController::togglePopover()
{
    if (m_popover->isShown()) {
        m_popover->close();
        return;
    }
    m_model.setNextPollAt(Clock::distantPast());
    m_popover->showBelow(m_item->geometry());
}
