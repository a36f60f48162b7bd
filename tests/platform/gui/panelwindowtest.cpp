// The pill panel's timing curves and animated frame.

#include "platform/gui/panelwindow.h"

#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

/** The y of the CSS-style cubic Bézier (0,0)-(x1,y1)-(x2,y2)-(1,1) where its x is `x`. */
double bezier(double x1, double y1, double x2, double y2, double x)
{
    // One coordinate of the cubic Bézier whose ends are 0 and 1 and whose control points are a and
    // b, at parameter t.
    const auto at = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double low = 0;
    double high = 1;
    // Bisection on t for the point whose x is x; this assumes x grows with t, as it does for
    // control x values in 0..1, and 60 halvings narrow the interval past double precision.
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        (at(x1, x2, middle) < x ? low : high) = middle;
    }
    return at(y1, y2, (low + high) / 2);
}

} // namespace

TEST(PanelWindow, EasesOutAndInOnTheStandardCurves)
{
    const QEasingCurve out = PanelWindow::easing(PanelWindow::Curve::EaseOut);
    const QEasingCurve in = PanelWindow::easing(PanelWindow::Curve::EaseIn);
    for (double x : {0.1, 0.25, 0.5, 0.75, 0.9}) {
        // EaseOut must match the curve (0, 0, 0.58, 1) and EaseIn (0.42, 0, 1, 1) to within 0.01
        // at each sample.
        EXPECT_NEAR(out.valueForProgress(x), bezier(0, 0, 0.58, 1, x), 0.01) << x;
        EXPECT_NEAR(in.valueForProgress(x), bezier(0.42, 0, 1, 1, x), 0.01) << x;
    }
    // At the midpoint the ease-out is already past half way and the ease-in not yet there.
    EXPECT_GT(out.valueForProgress(0.5), 0.5);
    EXPECT_LT(in.valueForProgress(0.5), 0.5);
}

TEST(PanelWindow, AnimatesFrameAndAlphaThenCallsBack)
{
    PanelWindow panel;
    panel.setFrame(QRectF(100, 200, 120, 30));
    panel.setAlphaValue(0);
    panel.orderFrontRegardless();
    bool done = false;
    // The callback is the completion; the test then waits up to 5000 for it to set done.
    panel.animate(QRectF(100, 188, 120, 30), 1.0, 0.28, PanelWindow::Curve::EaseOut, [&done] { done = true; });
    EXPECT_TRUE(panel.isAnimating());
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_EQ(panel.frame(), QRectF(100, 188, 120, 30));
    EXPECT_EQ(panel.alphaValue(), 1.0);
}

TEST(PanelWindow, AReplacedAnimationDropsItsCompletion)
{
    PanelWindow panel;
    panel.setFrame(QRectF(100, 200, 120, 30));
    panel.orderFrontRegardless();
    bool first = false;
    bool second = false;
    panel.animate(QRectF(100, 300, 120, 30), std::nullopt, 0.22, PanelWindow::Curve::EaseIn, [&first] { first = true; });
    // Starting a second animation replaces the first, whose completion must never run.
    panel.animate(QRectF(100, 100, 120, 30), std::nullopt, 0.22, PanelWindow::Curve::EaseIn, [&second] { second = true; });
    ASSERT_TRUE(waitUntil([&] { return second; }, 5000));
    EXPECT_FALSE(first);
    EXPECT_EQ(panel.frame(), QRectF(100, 100, 120, 30));
}

TEST(PanelWindow, SettingTheFrameEndsAnAnimationWhereItWasHeaded)
{
    PanelWindow panel;
    panel.setFrame(QRectF(100, 200, 120, 30));
    panel.setAlphaValue(0);
    panel.orderFrontRegardless();
    panel.animate(QRectF(100, 188, 120, 30), 1.0, 0.28, PanelWindow::Curve::EaseOut);
    // Setting the frame mid-animation stops it, lands the alpha on the animation's target of 1.0,
    // but takes the frame just given.
    panel.setFrame(QRectF(90, 188, 140, 30));
    EXPECT_FALSE(panel.isAnimating());
    EXPECT_EQ(panel.alphaValue(), 1.0);
    EXPECT_EQ(panel.frame(), QRectF(90, 188, 140, 30));
}

TEST(PanelWindow, IsCutToItsShape)
{
    PanelWindow panel;
    panel.setShape([](const QRectF &bounds) {
        QPainterPath path;
        path.addEllipse(bounds);
        return path;
    });
    panel.setFrame(QRectF(0, 0, 100, 40));
    // The mask follows the shape at the frame's size: the corner point lies outside the ellipse
    // and the centre inside.
    EXPECT_FALSE(panel.mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(panel.mask().contains(QPoint(50, 20)));
}
