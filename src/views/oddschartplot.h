#pragma once

#include "views/oddschartlogic.h"

#include <QDateTime>
#include <QRectF>
#include <QWidget>

#include <optional>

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
    void leaveEvent(QEvent *event) override;

private:
    [[nodiscard]] bool showsStart() const;

    OddsChart::Frame m_frame;
    std::optional<QDateTime> m_hover;
    QDateTime m_gameStart;
};
