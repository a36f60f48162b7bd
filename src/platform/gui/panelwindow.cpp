/*
 * A frameless, always-on-top tool window that refuses focus and bypasses the window manager. Its
 * geometry goes through the Screen conversions to and from y-up coordinates, and its outline is
 * cut again with a mask on each resize and on setFrame. Frame and opacity animate in one parallel
 * group held in m_animation. finishAnimation jumps that group to its end values, and setFrame and
 * orderOut call it first, so a running animation cannot override an immediate move or hide.
 */
#include "panelwindow.h"

#include "platform/gui/screen.h"
#include "platform/gui/x11window.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

PanelWindow::PanelWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                          | Qt::BypassWindowManagerHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // No margins or spacing, so the content view fills the whole panel.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The desktop hints must be on the native window before it is first mapped.
    winId();
    if (QWindow *window = windowHandle()) {
        // Unmanaged, so only compositors read these: they draw it as the bubble above everything it is.
        X11::setWindowType(*window, X11::WindowType::Notification);
        X11::setOnAllDesktops(*window);
        X11::keepAbove(*window);
    }
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::setContentView(QWidget *view)
{
    // The old view is deleted later, which also takes it out of the layout; adding the new one
    // makes the panel its parent.
    if (m_contentView)
        m_contentView->deleteLater();
    m_contentView = view;
    layout()->addWidget(view);
}

void PanelWindow::setShape(std::function<QPainterPath(const QRectF &)> shape)
{
    m_shape = std::move(shape);
    updateShape();
}

void PanelWindow::updateShape()
{
    // With no shape, or before the window has a size, the mask is cleared and the whole rectangle
    // is kept.
    if (!m_shape || width() <= 0 || height() <= 0) {
        clearMask();
        return;
    }
    const QPainterPath path = m_shape(QRectF(rect()));
    // toFillPolygon flattens the curves and toPolygon rounds to whole pixels, so rounded corners
    // are cut in pixel steps.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void PanelWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShape();
}

void PanelWindow::setFrame(const QRectF &frame)
{
    finishAnimation();
    setGeometry(Screen::toQt(frame).toRect());
    // A hidden window gets its resize event only when shown; the outline must be right before.
    updateShape();
}

QRectF PanelWindow::frame() const
{
    return Screen::fromQt(QRectF(geometry()));
}

void PanelWindow::setAlphaValue(double alpha)
{
    setWindowOpacity(alpha);
}

double PanelWindow::alphaValue() const
{
    return windowOpacity();
}

void PanelWindow::orderFrontRegardless()
{
    // Mapping does not restack: without a window manager, a window created after the panel
    // stays above it until the panel is raised.
    raise();
    show();
    raise();
}

void PanelWindow::orderOut()
{
    // Finishing first hides the panel at the animation's end state, which is where the next show
    // starts from.
    finishAnimation();
    hide();
}

void PanelWindow::animate(const QRectF &frame, std::optional<double> alpha, double seconds, Curve curve,
                          std::function<void()> completion)
{
    if (m_animation) {
        // A replaced animation stops where it is; its completion no longer applies.
        m_animation->disconnect(this);
        // Unlike finishAnimation, the replaced properties keep their current values and are not
        // jumped to their ends.
        m_animation->stop();
        m_animation->deleteLater();
    }
    // Seconds become milliseconds: 0.25 gives 250.
    const int duration = int(std::lround(seconds * 1000));
    auto *group = new QParallelAnimationGroup(this);
    auto *move = new QPropertyAnimation(this, "geometry", group);
    move->setDuration(duration);
    move->setEasingCurve(easing(curve));
    // Only end values are set, so each property animates from whatever it holds when the group
    // starts.
    move->setEndValue(Screen::toQt(frame).toRect());
    group->addAnimation(move);
    if (alpha) {
        auto *fade = new QPropertyAnimation(this, "windowOpacity", group);
        fade->setDuration(duration);
        fade->setEasingCurve(easing(curve));
        fade->setEndValue(*alpha);
        group->addAnimation(fade);
    }
    // The lambda clears m_animation only if it still points to this group, and it runs the
    // completion after that, so a completion that calls animate again finds no running animation.
    connect(group, &QAbstractAnimation::finished, this, [this, group, completion = std::move(completion)] {
        if (m_animation == group)
            m_animation.clear();
        group->deleteLater();
        if (completion)
            completion();
    });
    m_animation = group;
    group->start();
}

bool PanelWindow::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void PanelWindow::finishAnimation()
{
    if (!m_animation)
        return;
    QParallelAnimationGroup *group = m_animation;
    m_animation.clear();
    group->disconnect(this);
    group->stop();
    for (int i = 0; i < group->animationCount(); ++i) {
        auto *animation = qobject_cast<QPropertyAnimation *>(group->animationAt(i));
        if (animation)
            setProperty(animation->propertyName().constData(), animation->endValue());
    }
    group->deleteLater();
}

QEasingCurve PanelWindow::easing(Curve curve)
{
    QEasingCurve easing(QEasingCurve::BezierSpline);
    // The curve runs from (0, 0) to (1, 1), and the two control points given before the end point
    // shape it.
    if (curve == Curve::EaseOut)
        easing.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    else
        easing.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    return easing;
}
