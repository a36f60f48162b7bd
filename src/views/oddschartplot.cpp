#include "oddschartplot.h"

#include "platform/gui/color.h"
#include "platform/gui/fonts.h"
#include "views/viewwidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Font axisFont{10, QFont::Normal};
constexpr Font startFont{8, QFont::Normal};
constexpr double lineWidth = 2;
constexpr double tickLength = 3;
constexpr double tickLabelGap = 2;
constexpr double axisLabelGap = 4;
constexpr double startLabelGap = 1;
// Point marks are sized by area, as the chart framework they follow does.
constexpr double markArea = 24;
constexpr double hoveredMarkArea = 36;

Color secondary(double opacity = 1)
{
    return Color::semantic(Color::Role::SecondaryLabel).withOpacity(opacity);
}

QAccessibleInterface *plotFactory(const QString &className, QObject *object)
{
    if (className == "OddsChartPlot"_L1)
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Chart);
    return nullptr;
}

double lineHeight(const Font &font)
{
    const Fonts::LineMetrics &metrics = Fonts::lineMetrics(font);
    return metrics.ascent + metrics.descent;
}

} // namespace

OddsChartPlot::OddsChartPlot(QWidget *parent)
    : QWidget(parent)
{
    // A chart to assistive tools, named by what it shows. Qt keeps one interface per widget
    // from the first time it is asked for.
    static const bool accessible = (QAccessible::installFactory(plotFactory), true);
    Q_UNUSED(accessible);
    // The whole plot widget is the hover surface; the pointer needs no button pressed.
    setMouseTracking(true);
    // Reached with Tab after its row, for a screen reader to read how the chances moved.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::attach(this);
}

void OddsChartPlot::setFrame(OddsChart::Frame frame, std::optional<QDateTime> hover, QDateTime gameStart)
{
    m_frame = std::move(frame);
    m_hover = std::move(hover);
    m_gameStart = std::move(gameStart);
    update();
}

bool OddsChartPlot::showsStart() const
{
    return m_frame.window.contains(m_gameStart);
}

std::optional<QRectF> OddsChartPlot::plotArea() const
{
    double labelWidth = 0;
    for (double mark : m_frame.window.range().marks())
        labelWidth = std::max(labelWidth, Fonts::advance(axisFont, OddsChart::percent(mark)));
    // Room above for the start rule's label, else for half of the top y label.
    const double top = showsStart() ? lineHeight(startFont) + startLabelGap : lineHeight(axisFont) / 2;
    const double bottom = height() - tickLength - tickLabelGap - lineHeight(axisFont);
    // Half a line width keeps the round caps at the ends inside the widget.
    const double left = lineWidth / 2;
    const double right = width() - labelWidth - axisLabelGap;
    if (right <= left || bottom <= top)
        return std::nullopt;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void OddsChartPlot::paintEvent(QPaintEvent *)
{
    const std::optional<QRectF> area = plotArea();
    if (!area)
        return;
    const QRectF plot = *area;
    const OddsChart::Window &window = m_frame.window;
    const OddsChart::Range range = window.range();
    const qint64 startMSecs = window.start.toMSecsSinceEpoch();
    const double span = static_cast<double>(window.end.toMSecsSinceEpoch() - startMSecs);
    const auto xOf = [&](const QDateTime &time) {
        return plot.left() + static_cast<double>(time.toMSecsSinceEpoch() - startMSecs) / span * plot.width();
    };
    const auto yOf = [&](double value) {
        return plot.bottom() - (value - range.lower) / (range.upper - range.lower) * plot.height();
    };

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    const QColor labelColor = secondary().resolved(colors);
    const Fonts::LineMetrics &axisMetrics = Fonts::lineMetrics(axisFont);

    // Y axis on the trailing side: three marks, each with a faint grid line.
    const QPen gridPen(secondary(0.25).resolved(colors), 0.5);
    for (double mark : range.marks()) {
        const double y = yOf(mark);
        painter.setPen(gridPen);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(labelColor);
        const double baseline = y - lineHeight(axisFont) / 2 + axisMetrics.ascent;
        Fonts::drawText(painter, QPointF(plot.right() + axisLabelGap, baseline), axisFont, OddsChart::percent(mark));
    }

    // X axis: short ticks under the plot, labels hanging from them, no grid lines.
    const QPen tickPen(secondary(0.5).resolved(colors), 0.5);
    const OddsChart::TickScale tickScale = window.tickScale();
    for (const QDateTime &tick : window.ticks()) {
        const double x = xOf(tick);
        painter.setPen(tickPen);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + tickLength));
        const QString label = OddsChart::axisLabel(tick, tickScale);
        const double labelWidth = Fonts::advance(axisFont, label);
        const double left = std::clamp(x - labelWidth / 2, 0.0, std::max(0.0, width() - labelWidth));
        painter.setPen(labelColor);
        Fonts::drawText(painter, QPointF(left, plot.bottom() + tickLength + tickLabelGap + axisMetrics.ascent), axisFont, label);
    }

    if (span > 0) {
        for (const OddsChart::Side &side : m_frame.sides) {
            QPainterPath path;
            for (size_t i = 0; i < window.line.size(); ++i) {
                const QPointF at(xOf(window.line[i].time), yOf(side.chance(window.line[i])));
                if (i == 0)
                    path.moveTo(at);
                else
                    path.lineTo(at);
            }
            QPen pen(side.color.resolved(colors), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            pen.setMiterLimit(10);
            painter.strokePath(path, pen);
        }

        if (m_frame.shown) {
            const double radius = std::sqrt(m_hover ? hoveredMarkArea : markArea) / 2;
            const double x = xOf(m_hover ? *m_hover : m_frame.shown->time);
            painter.setPen(Qt::NoPen);
            for (const OddsChart::Side &side : m_frame.sides) {
                painter.setBrush(side.color.resolved(colors));
                painter.drawEllipse(QPointF(x, yOf(side.chance(*m_frame.shown))), radius, radius);
            }
            painter.setBrush(Qt::NoBrush);
        }

        if (m_hover) {
            const double x = xOf(*m_hover);
            painter.setPen(QPen(secondary(0.6).resolved(colors), 1));
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }

        if (showsStart()) {
            const double x = xOf(m_gameStart);
            QPen dashed(secondary(0.5).resolved(colors), 1, Qt::CustomDashLine, Qt::FlatCap);
            dashed.setDashPattern({2, 3});
            painter.setPen(dashed);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));

            const QString text = u"Start"_s;
            const double left = std::min(x, width() - Fonts::advance(startFont, text));
            painter.setPen(labelColor);
            Fonts::drawText(painter, QPointF(left, plot.top() - startLabelGap - Fonts::lineMetrics(startFont).descent), startFont, text);
        }
    }
}

void OddsChartPlot::mouseMoveEvent(QMouseEvent *event)
{
    hoverAt(event->globalPosition(), event->position());
}

void OddsChartPlot::wheelEvent(QWheelEvent *event)
{
    // The list around scrolls with it; the pointer stays where it is.
    m_pointer = event->globalPosition();
    event->ignore();
}

void OddsChartPlot::leaveEvent(QEvent *)
{
    m_pointer.reset();
    if (m_hover)
        Q_EMIT hoverChanged(std::nullopt);
}

void OddsChartPlot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Scrolling moves the list's content, not the plot within it, and the pointer does not
    // move: no widget hears of it but the ones that moved.
    for (QWidget *around = parentWidget(); around && !around->isWindow(); around = around->parentWidget()) {
        around->installEventFilter(this);
        m_around.emplace_back(around);
    }
}

void OddsChartPlot::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    for (const QPointer<QWidget> &around : m_around) {
        if (around)
            around->removeEventFilter(this);
    }
    m_around.clear();
    m_pointer.reset();
}

bool OddsChartPlot::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pointer && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        hoverAt(*m_pointer, mapFromGlobal(*m_pointer));
    return QWidget::eventFilter(watched, event);
}

void OddsChartPlot::hoverAt(QPointF global, QPointF local)
{
    // Over the plot only where nothing lies on it and nothing around cuts it off.
    QWidget *top = window();
    const QPoint inWindow = top->mapFromGlobal(global.toPoint());
    const bool over = top->rect().contains(inWindow) && top->childAt(inWindow) == this;
    m_pointer = over ? std::optional<QPointF>(global) : std::nullopt;
    const std::optional<QDateTime> time =
        over ? OddsChart::hoverTime(local.x(), plotArea(), m_frame.window) : std::nullopt;
    if (time != m_hover)
        Q_EMIT hoverChanged(time);
}
