/*
 * Shows an alert title in a panel at the top of the first screen, either as an island hanging from
 * the notch or as a floating capsule under the menu bar. frames turns the title's measured size
 * and the screen geometry into a start and an end rectangle. show gives the view its title, form
 * and band height, keeps the start rectangle in m_hiddenFrame, and animates the panel to the end.
 * update retitles a pill that is up, and hide animates back to m_hiddenFrame and orders the panel
 * out afterwards. m_hiding is shared by all three so a leaving pill is not taken for one that is
 * up.
 */
#include "alertpill.h"

#include "platform/gui/color.h"
#include "platform/gui/panelwindow.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// The largest y of the frame; frames uses it as the screen's top edge and subtracts heights from
// it to place the pill.
double maxY(const QRectF &frame)
{
    return frame.y() + frame.height();
}

/**
 * `frame` moved across into the x range of `visible`, and narrowed to it when wider: a
 * pill centred on a screen narrower than itself would otherwise be cut by the edges.
 */
QRectF insideAcross(QRectF frame, const QRectF &visible)
{
    // With no width there is no range to clamp into: right - frame.width() would fall below
    // visible.x(), and std::clamp needs low <= high.
    if (visible.width() <= 0)
        return frame;
    frame.setWidth(std::min(frame.width(), visible.width()));
    const double right = visible.x() + visible.width();
    // Example: visible x from 0 to 1000 and a 300-wide frame at x = -50 gives clamp(-50, 0, 700) =
    // 0.
    frame.moveLeft(std::clamp(frame.x(), visible.x(), right - frame.width()));
    return frame;
}

QSizeF sizeOf(const AttributedText &title)
{
    const TextMetrics metrics = title.measure();
    return {metrics.width, metrics.height};
}

} // namespace

PillView::PillView(QWidget *parent)
    : QWidget(parent)
{
    // Without a translucent background the corners outside the painted path would show the
    // widget's fill.
    setAttribute(Qt::WA_TranslucentBackground);
    // The pill is always dark, whatever the desktop's theme.
    setPalette(darkPalette());
}

void PillView::setTitle(const AttributedText &title)
{
    m_title = title;
    update();
}

void PillView::setIsland(bool island)
{
    m_island = island;
    update();
}

void PillView::setContentHeight(double height)
{
    m_contentHeight = height;
    update();
}

QPainterPath PillView::shape(const QRectF &bounds, bool island)
{
    QPainterPath path;
    if (!island) {
        // The capsule's radius is half its height, so its ends are full semicircles.
        const double radius = bounds.height() / 2;
        path.addRoundedRect(bounds, radius, radius);
        return path;
    }
    // Square at the top, where the island meets the notch; round below.
    const double r = std::min(bounds.height() / 2, 14.0);
    const double left = bounds.x();
    const double right = bounds.x() + bounds.width();
    const double top = bounds.y();
    const double bottom = bounds.y() + bounds.height();
    // The outline runs down the left side, round both bottom corners, up the right side, and
    // closes straight across the top.
    path.moveTo(left, top);
    path.lineTo(left, bottom - r);
    path.arcTo(QRectF(left, bottom - 2 * r, 2 * r, 2 * r), 180, 90);
    path.lineTo(right - r, bottom);
    path.arcTo(QRectF(right - 2 * r, bottom - 2 * r, 2 * r, 2 * r), 270, 90);
    path.lineTo(right, top);
    path.closeSubpath();
    return path;
}

void PillView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QPalette &colours = palette();
    if (m_island) {
        painter.fillPath(shape(bounds, true), Color::black().resolved(colours));
    } else {
        const double radius = bounds.height() / 2;
        QPainterPath capsule;
        // Inset by half a pixel so the 1-pixel stroke falls wholly inside the widget instead of
        // being half cut off at its edges.
        capsule.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.fillPath(capsule, Color::black().withAlpha(0.88).resolved(colours));
        painter.strokePath(capsule, QPen(Color::white().withAlpha(0.15).resolved(colours), 1));
    }

    // Centred across, and in the band at the bottom (below the notch in the island); a pill
    // narrowed to its screen cuts the title rather than its ends.
    const AttributedText title = m_title.elided(bounds.width() - 2 * titleMargin);
    const TextMetrics metrics = title.measure();
    // Example: bounds 62 high, content height 30 and a title 18 high give fromBottom 6 and a top y
    // of 62 - 6 - 18 = 38, so in an island the title stays below the bar.
    const double band = std::min(bounds.height(), m_contentHeight);
    const double fromBottom = (band - metrics.height) / 2;
    title.draw(painter, QPointF(bounds.center().x() - metrics.width / 2, bounds.height() - fromBottom - metrics.height),
               colours);
}

void PillView::mousePressEvent(QMouseEvent *event)
{
    // Accepted so the press does not go on to a parent.
    event->accept();
    if (m_onClick)
        m_onClick();
}

AlertPill::AlertPill(const Clock &clock, ScreenList screens, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_screens(std::move(screens))
    , m_panel(std::make_unique<PanelWindow>())
    , m_view(new PillView)
{
    m_panel->setContentView(m_view);
    // The shape is read from the view's island flag each time it is computed, which is why show
    // calls updateShape after setIsland.
    m_panel->setShape([view = m_view](const QRectF &bounds) { return PillView::shape(bounds, view->isIsland()); });
    // The QPointer turns a click after the pill is destroyed into a no-op; otherwise the link,
    // when set, is opened and the pill hides.
    m_view->setOnClick([pill = QPointer<AlertPill>(this)] {
        if (!pill)
            return;
        if (pill->m_link)
            QDesktopServices::openUrl(*pill->m_link);
        pill->hide();
    });
}

AlertPill::~AlertPill() = default;

AlertPill::Frames AlertPill::frames(QSizeF size, const Screen &screen)
{
    const QRectF &sf = screen.frame;
    const double top = maxY(sf);
    const double midX = sf.center().x();
    // The menu bar's height is the gap between the screen's top and its visible frame's top, at
    // least 22.
    const double bar = std::max(top - maxY(screen.visibleFrame), statusBarThickness);
    // Example: a title of 100.3 x 16 gives a pill of 101 + 32 = 133 wide and 16 + 12 = 28 high.
    const QSizeF pill(std::ceil(size.width()) + 2 * PillView::titleMargin, std::ceil(size.height()) + 12);

    if (screen.safeAreaTopInset > 0 && screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea) {
        // Example: a screen 1512 wide with top areas of 650 on each side gives a notch 212 wide,
        // and the island is max(133, 252) = 252 wide.
        const double notchWidth =
            std::max(0.0, sf.width() - screen.auxiliaryTopLeftArea->width() - screen.auxiliaryTopRightArea->width());
        const double width = std::max(pill.width(), notchWidth + 40);
        const double height = pill.height() + bar;
        // The island starts as a bar-high strip the width of the notch and ends hanging from the
        // screen's top, one bar taller than the pill.
        return {QRectF(midX - notchWidth / 2, top - bar, notchWidth, bar),
                insideAcross(QRectF(midX - width / 2, top - height, width, height), screen.visibleFrame), true};
    }
    const QRectF end =
        insideAcross(QRectF(midX - pill.width() / 2, top - bar - pill.height() - 6, pill.width(), pill.height()),
                     screen.visibleFrame);
    // The floating pill sits 6 beyond the bar, and its start is the same rectangle offset by 12 in
    // y.
    return {end.translated(0, 12), end, false};
}

std::vector<Screen> AlertPill::screens() const
{
    // The injected list when one was given, else Screen::all().
    return m_screens ? m_screens() : Screen::all();
}

std::optional<Screen> AlertPill::panelScreen() const
{
    const QRectF frame = m_panel->frame();
    const std::vector<Screen> all = screens();
    for (const Screen &screen : all) {
        // A frame touching no screen still counts for a screen that holds its centre.
        if (screen.frame.intersects(frame) || screen.frame.contains(frame.center()))
            return screen;
    }
    return std::nullopt;
}

void AlertPill::show(const AttributedText &title, const std::optional<QUrl> &link)
{
    m_link = link;
    // The deadline is set before the screen check, so it is set even when there is no screen; the
    // default 6 s holds it for 6000 ms.
    m_hideAt = m_clock.now().addMSecs(qint64(std::llround(m_holdFor * 1000)));
    const std::vector<Screen> all = screens();
    if (all.empty())
        return;
    // A pill in the middle of hiding does not count as showing, so a new show restarts the full
    // show animation from the start frame.
    const bool wasShowing = m_panel->isVisible() && !m_hiding;
    const QSizeF size = sizeOf(title);
    const Frames target = frames(size, all.front());

    m_view->setTitle(title);
    m_view->setIsland(target.island);
    m_view->setContentHeight(size.height() + 12);
    m_hiddenFrame = target.start;
    // Clearing m_hiding makes the completion callback of a hide still running leave the panel up.
    m_hiding = false;
    m_panel->updateShape();

    if (wasShowing) {
        // Already up: jump to the new frame without animating, above whatever came up since.
        m_panel->setFrame(target.end);
        m_panel->orderFrontRegardless();
        m_view->update();
        return;
    }
    // The island grows out of the notch at full strength; the floating pill slides down as it fades in.
    m_panel->setFrame(target.start);
    // The island appears at full opacity; the floating pill starts from 0 and fades in as it
    // moves.
    m_panel->setAlphaValue(target.island ? 1 : 0);
    m_panel->orderFrontRegardless();
    m_panel->animate(target.end, 1.0, showSeconds, PanelWindow::Curve::EaseOut);
}

void AlertPill::update(const AttributedText &title)
{
    if (!m_panel->isVisible() || m_hiding)
        return;
    const QSizeF size = sizeOf(title);
    // Only a title more than half a point wider moves the frame; a narrower one keeps the current
    // frame, so the pill never shrinks.
    if (size.width() > m_view->title().measure().width + 0.5) {
        // The screen is the one the panel is on, not the first; on none the frame stays as it is.
        if (const std::optional<Screen> screen = panelScreen())
            m_panel->setFrame(frames(size, *screen).end);
    }
    m_view->setTitle(title);
}

void AlertPill::hide()
{
    // The deadline is cleared even when nothing is up.
    m_hideAt.reset();
    if (!m_panel->isVisible() || m_hiding)
        return;
    m_hiding = true;
    // The island shrinks back into the notch without fading.
    const std::optional<double> alpha = m_view->isIsland() ? std::nullopt : std::optional<double>(0.0);
    m_panel->animate(m_hiddenFrame, alpha, hideSeconds, PanelWindow::Curve::EaseIn, [pill = QPointer<AlertPill>(this)] {
        // A show during the animation keeps the panel.
        if (!pill || !pill->m_hiding)
            return;
        pill->m_panel->orderOut();
        pill->m_hiding = false;
    });
}
