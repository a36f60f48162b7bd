// Screens in y-up coordinates, from the offscreen platform's one 800 x 600 screen.

#include "platform/gui/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

TEST(Screen, ThePrimaryScreenStandsOnTheOrigin)
{
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    const std::vector<Screen> screens = Screen::all();
    ASSERT_FALSE(screens.empty());
    // In y-up coordinates the primary screen's frame starts at the origin and has Qt's screen
    // size.
    EXPECT_EQ(screens.front().frame, QRectF(0, 0, geometry.width(), geometry.height()));
    // Linux screens have no notch.
    EXPECT_EQ(screens.front().safeAreaTopInset, 0);
    EXPECT_FALSE(screens.front().auxiliaryTopLeftArea);
    EXPECT_FALSE(screens.front().auxiliaryTopRightArea);
}

TEST(Screen, AStripAtTheTopHasItsTopEdgeAtTheScreensHeight)
{
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    const QRectF strip(geometry.width() - 100, 0, 100, 22);
    const QRectF frame = Screen::fromQt(strip);
    // On the 800 × 600 screen a strip at Qt's y 0 and 22 high has its y-up origin at 600 - 22 =
    // 578; toQt maps it back exactly.
    EXPECT_EQ(frame, QRectF(geometry.width() - 100, geometry.height() - 22, 100, 22));
    EXPECT_EQ(Screen::toQt(frame), strip);
}
