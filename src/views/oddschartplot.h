#pragma once

#include "views/oddschartlogic.h"

#include <QDateTime>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

/**
 * The odds chart's plot: one line per team, the shown point's marks, the hover and start
 * rules and both axes, painted by hand. Reports the time under the pointer.
 */
class OddsChartPlot : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OddsChartPlot)

public:
    explicit OddsChartPlot(QWidget *parent = nullptr);

    /** What to draw; `gameStart` places the dashed start rule when it lies inside the window. */
    void setFrame(OddsChart::Frame frame, std::optional<QDateTime> hover, QDateTime gameStart);

    /** Where the lines are drawn, in the widget's coordinates; none before it has a size. */
    [[nodiscard]] std::optional<QRectF> plotArea() const;

Q_SIGNALS:
    /** The pointer moved to a time in the plot area, or left it (none). */
    void hoverChanged(std::optional<QDateTime> time);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool showsStart() const;
    /** The hover at the pointer's place, on the screen and on the plot as it lies there now. */
    void hoverAt(QPointF global, QPointF local);

    OddsChart::Frame m_frame;
    std::optional<QDateTime> m_hover;
    QDateTime m_gameStart;
    /** Where the pointer last was over the plot, on the screen; none once it left. */
    std::optional<QPointF> m_pointer;
    /** The widgets around the plot: when one moves, the plot moves under the pointer. */
    std::vector<QPointer<QWidget>> m_around;
};
