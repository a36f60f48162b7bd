// Where the popover opens and what size it takes.

#include "platform/gui/popoverwindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

/** Delivers the posted layout work, as the event loop would. */
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

/** A 340 x `height` block. */
QWidget *block(int height)
{
    auto *widget = new QWidget;
    widget->setFixedSize(340, height);
    return widget;
}

struct PlacementCase
{
    const char *name;
    QRect anchor;
    QPoint topLeft;
};
QUENZO_PRINT_CASE_BY_NAME(PlacementCase)

class PopoverPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

// A 340 x 400 popover on a 1280 x 800 screen.
TEST_P(PopoverPlacement, KeepsThePopoverOnTheScreen)
{
    EXPECT_EQ(PopoverWindow::placement(GetParam().anchor, QSize(340, 400), QRect(0, 0, 1280, 800)), GetParam().topLeft);
}

INSTANTIATE_TEST_SUITE_P(Rows, PopoverPlacement,
                         ::testing::Values(PlacementCase{"CentredBelowTheAnchor", QRect(600, 0, 100, 22), QPoint(480, 22)},
                                           PlacementCase{"PushedLeftAtTheRightEdge", QRect(1180, 0, 100, 22), QPoint(940, 22)},
                                           PlacementCase{"PushedRightAtTheLeftEdge", QRect(0, 0, 40, 22), QPoint(0, 22)},
                                           PlacementCase{"MovedUpWhenItDoesNotFitBelow", QRect(600, 700, 100, 22), QPoint(480, 400)}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(PopoverWindow, TakesItsContentsSize)
{
    auto *content = new QWidget;
    content->setFixedSize(340, 250);
    PopoverWindow popover(content);
    popover.showBelow(QRect(300, 0, 80, 22));
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(popover.size(), QSize(340, 250));
    EXPECT_EQ(popover.y(), 22);

    content->setFixedSize(340, 300);
    popover.adjustSize();
    EXPECT_EQ(popover.size(), QSize(340, 300));
    popover.close();
    EXPECT_FALSE(popover.isShown());
}

TEST(PopoverWindow, OpensAtTheSizeOfWhatChangedInsideWhileItWasClosed)
{
    // Content > section > blocks: the section's own layout changes while the window is closed.
    auto *content = new QWidget;
    auto *section = new QWidget(content);
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(section);
    auto *blocks = new QVBoxLayout(section);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(0);
    blocks->addWidget(block(50));
    PopoverWindow popover(content);
    const QRect item(300, 0, 80, 22);
    popover.showBelow(item);
    settle();
    EXPECT_EQ(popover.size(), QSize(340, 50));
    popover.close();

    blocks->addWidget(block(70));
    settle();
    popover.showBelow(item);
    EXPECT_EQ(popover.size(), QSize(340, 120));
    EXPECT_EQ(section->geometry(), QRect(0, 0, 340, 120));
    popover.close();
}

TEST(PopoverWindow, StaysInsideTheScreenAsItsContentGrowsWhileOpen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(screen.height(), 400);
    auto *content = block(100);
    PopoverWindow popover(content);
    const QRect item(screen.center().x(), screen.bottom() - 200, 80, 22);
    popover.showBelow(item);
    settle();
    EXPECT_EQ(popover.y(), item.bottom() + 1);

    content->setFixedSize(340, 300);
    settle();
    EXPECT_EQ(popover.height(), 300);
    EXPECT_EQ(popover.geometry().bottom(), screen.bottom());

    content->setFixedSize(340, 100);
    settle();
    EXPECT_EQ(popover.geometry(), QRect(QPoint(popover.x(), item.bottom() + 1), QSize(340, 100)));
    popover.close();
}
