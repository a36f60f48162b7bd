#pragma once

#include <QEasingCurve>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QParallelAnimationGroup;

/**
 * A borderless panel over every other window, full-screen ones included, on every
 * desktop, that never takes the focus and is in no taskbar. It bypasses the window manager
 * (which keeps a focused full-screen window above every layer it manages) and is raised
 * each time it is ordered front. Its frame is in y-up global coordinates, and frame and
 * opacity can be animated. Its outline is cut with a window mask, so a rounded shape looks
 * right whether or not a compositor draws the translucent pixels.
 */
class PanelWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelWindow)

public:
    /** The timing curves of the panel's animations. */
    enum class Curve {
        /** Cubic Bézier (0, 0)-(0.58, 1): fast, then slowing. */
        EaseOut,
        /** Cubic Bézier (0.42, 0)-(1, 1): slow, then speeding. */
        EaseIn,
    };

    explicit PanelWindow(QWidget *parent = nullptr);
    ~PanelWindow() override;

    /** The widget that fills the panel; the panel takes ownership. */
    void setContentView(QWidget *view);
    [[nodiscard]] QWidget *contentView() const { return m_contentView; }

    /** The outline to keep of the panel's rectangle (local coordinates, y down); none keeps it all. */
    void setShape(std::function<QPainterPath(const QRectF &bounds)> shape);
    /** Cuts the outline again, for when what the shape depends on changed. */
    void updateShape();

    /** Moves the panel at once, ending any animation where it was headed. */
    void setFrame(const QRectF &frame);
    [[nodiscard]] QRectF frame() const;
    void setAlphaValue(double alpha);
    [[nodiscard]] double alphaValue() const;

    /** Shows the panel, or keeps it shown, above everything, without activating the application. */
    void orderFrontRegardless();
    void orderOut();

    /**
     * Moves the panel to `frame` and, when given, fades it to `alpha` over `seconds` on
     * `curve`, replacing any running animation (whose completion is then dropped). Calls
     * `completion` when the animation has run to its end.
     */
    void animate(const QRectF &frame, std::optional<double> alpha, double seconds, Curve curve,
                 std::function<void()> completion = {});
    [[nodiscard]] bool isAnimating() const;

    [[nodiscard]] static QEasingCurve easing(Curve curve);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /** Stops the running animation and puts every property at its end value. */
    void finishAnimation();

    QWidget *m_contentView = nullptr;
    std::function<QPainterPath(const QRectF &)> m_shape;
    QPointer<QParallelAnimationGroup> m_animation;
};
