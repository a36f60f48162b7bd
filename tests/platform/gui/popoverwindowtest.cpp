// Where the popover opens and what size it takes.

#include "platform/gui/popoverwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

/** Delivers the posted layout work, as the event loop would. */
void settle()
{
    // Several passes, since handling one posted layout request can post another, for example for a
    // parent widget.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

/** A 340 x `height` block. */
QWidget *block(int height)
{
    // A fixed size makes the block's size hint exactly 340 × height; the caller takes ownership.
    auto *widget = new QWidget;
    widget->setFixedSize(340, height);
    return widget;
}

/** Runs the event loop for `ms` milliseconds. */
void runFor(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Each processEvents call is capped at 10 ms so the elapsed time is checked often.
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

/** Counts the timer events that reach the objects it watches. */
class TimerEvents : public QObject
{
public:
    /** Watches the helper objects a widget keeps for itself, such as a line edit's cursor. */
    void watchHelpersOf(QWidget &widget)
    {
        // Only direct children that are not widgets are watched, which is where a line edit keeps
        // the objects whose timers blink its cursor.
        for (QObject *child : widget.children()) {
            if (!child->isWidgetType())
                child->installEventFilter(this);
        }
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        // Returning false lets every event through; the filter only counts.
        return false;
    }
};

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
    // Rows trace as follows: anchor centre 650 minus half of 340 gives x 480, y at the anchor's
    // bottom 22; at the right edge 1060 + 340 would pass 1280, so x becomes 940; at the left edge
    // -150 becomes 0; low on the screen y stays 722 even though 722 + 400 passes 800.
    EXPECT_EQ(PopoverWindow::placement(GetParam().anchor, QSize(340, 400), QRect(0, 0, 1280, 800)), GetParam().topLeft);
}

INSTANTIATE_TEST_SUITE_P(Rows, PopoverPlacement,
                         ::testing::Values(PlacementCase{"CentredBelowTheAnchor", QRect(600, 0, 100, 22), QPoint(480, 22)},
                                           PlacementCase{"PushedLeftAtTheRightEdge", QRect(1180, 0, 100, 22), QPoint(940, 22)},
                                           PlacementCase{"PushedRightAtTheLeftEdge", QRect(0, 0, 40, 22), QPoint(0, 22)},
                                           PlacementCase{"StaysBelowTheAnchorWhereItDoesNotFit", QRect(600, 700, 100, 22),
                                                         QPoint(480, 722)}),
                         [](const auto &info) { return std::string(info.param.name); });

struct RoomCase
{
    const char *name;
    QRect anchor;
    /** The screen's available area. */
    QRect area;
    int room;
    qreal scale = 1;
};
QUENZO_PRINT_CASE_BY_NAME(RoomCase)

class PopoverRoom : public ::testing::TestWithParam<RoomCase>
{
};

TEST_P(PopoverRoom, IsWhatLiesBetweenTheAnchorAndTheEndOfTheScreen)
{
    // Rows trace as area bottom minus anchor bottom: 450 - 22 = 428, 600 - 52 = 548, 728 - 22 =
    // 706, 768 - 22 = 746, and an anchor ending at 812 on an 800-high area gives 0.
    EXPECT_EQ(PopoverWindow::room(GetParam().anchor, GetParam().area, GetParam().scale), GetParam().room);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PopoverRoom,
    ::testing::Values(RoomCase{"TheWholeScreenBelowTheItem", QRect(600, 0, 100, 22), QRect(0, 0, 720, 450), 428},
                      // The item reserves its own strip: the area starts below it.
                      RoomCase{"BelowAPanelAndTheItemsStrip", QRect(600, 30, 100, 22), QRect(0, 52, 1024, 548), 548},
                      RoomCase{"AboveAPanelAtTheBottom", QRect(600, 0, 100, 22), QRect(0, 22, 1366, 706), 706},
                      RoomCase{"OnTheRightOfTwoScreens", QRect(1900, 0, 100, 22), QRect(1280, 0, 1024, 768), 746},
                      RoomCase{"NoneForAnItemAtTheScreensEnd", QRect(600, 790, 100, 22), QRect(0, 0, 1280, 800), 0},
                      RoomCase{"AllOfItAtScale2", QRect(600, 0, 100, 22), QRect(0, 0, 720, 450), 428, 2},
                      // 1440 x 900 at 1.5, under an item 32 device pixels high (21 logical): 579
                      // would be 869 device pixels below 32, one past the screen.
                      RoomCase{"APixelInHandAtScale1Point5", QRect(600, 0, 100, 21), QRect(0, 0, 960, 600), 578, 1.5}),
    [](const auto &info) { return std::string(info.param.name); });

/** Content with a part that scrolls: as tall as it would be, up to the room it is given. */
class FittingBlock : public QWidget, public PopoverContent
{
public:
    // Fitting at once gives the wanted height, since the room starts unbounded.
    explicit FittingBlock(int height) : m_wanted(height)
    {
        setFixedWidth(340);
        fit();
    }
    void grow(int height)
    {
        m_wanted = height;
        fit();
    }
    [[nodiscard]] int room() const { return m_room; }
    void takeFocus(QWidget *) override { }
    // The popover calls this with the height available; the block shrinks to it at once.
    void setRoom(int height) override
    {
        m_room = height;
        fit();
    }

private:
    // The block is never taller than both what it wants and what it is given.
    void fit() { setFixedHeight(std::min(m_wanted, m_room)); }

    int m_wanted;
    int m_room = QWIDGETSIZE_MAX;
};

} // namespace

TEST(PopoverWindow, TakesItsContentsSize)
{
    auto *content = new QWidget;
    content->setFixedSize(340, 250);
    PopoverWindow popover(content);
    popover.showBelow(QRect(300, 0, 80, 22));
    EXPECT_TRUE(popover.isShown());
    // The popover takes its content's fixed size and opens at the anchor's bottom, 22.
    EXPECT_EQ(popover.size(), QSize(340, 250));
    EXPECT_EQ(popover.y(), 22);

    content->setFixedSize(340, 300);
    // A size change made while open is picked up by adjustSize.
    popover.adjustSize();
    EXPECT_EQ(popover.size(), QSize(340, 300));
    popover.close();
    EXPECT_FALSE(popover.isShown());
}

TEST(PopoverWindow, BuildsItsContentWhenItFirstOpens)
{
    int built = 0;
    // With a factory the content is built lazily on the first showBelow and reused on later
    // openings, so built stays 1.
    PopoverWindow popover([&] {
        ++built;
        return block(120);
    });
    EXPECT_EQ(built, 0);
    EXPECT_EQ(popover.content(), nullptr);

    popover.showBelow(QRect(300, 0, 80, 22));
    EXPECT_EQ(built, 1);
    ASSERT_NE(popover.content(), nullptr);
    // The built content is parented to the popover, which therefore owns it.
    EXPECT_EQ(popover.content()->parentWidget(), &popover);
    EXPECT_EQ(popover.size(), QSize(340, 120)) << "opens at the size of what it just built";
    popover.close();
    popover.showBelow(QRect(300, 0, 80, 22));
    EXPECT_EQ(built, 1);
    popover.close();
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

    // The block is added while closed; settle delivers its layout requests so reopening measures
    // 50 + 70 = 120.
    blocks->addWidget(block(70));
    settle();
    popover.showBelow(item);
    EXPECT_EQ(popover.size(), QSize(340, 120));
    EXPECT_EQ(section->geometry(), QRect(0, 0, 340, 120));
    popover.close();
}

TEST(PopoverWindow, StaysBelowTheItemAndWithinTheScreenAsItsContentGrowsWhileOpen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(screen.height(), 400);
    auto *content = new FittingBlock(100);
    PopoverWindow popover(content);
    // The item sits 200 above the screen's bottom, so the room is screen.bottom() - item.bottom().
    const QRect item(screen.center().x(), screen.bottom() - 200, 80, 22);
    popover.showBelow(item);
    settle();
    EXPECT_EQ(popover.y(), item.bottom() + 1);
    EXPECT_EQ(content->room(), screen.bottom() - item.bottom());

    // Growing past the room clamps the height to the room, keeps the top just below the item and
    // ends at the screen's bottom.
    content->grow(300);
    settle();
    EXPECT_EQ(popover.height(), content->room());
    EXPECT_EQ(popover.y(), item.bottom() + 1) << "pushed up over the item";
    EXPECT_EQ(popover.geometry().bottom(), screen.bottom());

    content->grow(100);
    settle();
    // Shrinking back restores the wanted 100 without moving the popover.
    EXPECT_EQ(popover.geometry(), QRect(QPoint(popover.x(), item.bottom() + 1), QSize(340, 100)));
    popover.close();
}

TEST(PopoverWindow, OpensBelowTheItemEndingWithinTheAreaItIsGiven)
{
    // A 1440 x 900 screen at scale 2, with a 30-pixel panel above the item.
    const QRect item(500, 30, 100, 22);
    // The area runs from y 52 to 449; 398 is 450 - 52.
    const QRect area(0, 52, 720, 398);
    auto *content = new FittingBlock(601);
    PopoverWindow popover(content);
    popover.showBelow(item, area);
    settle();
    // The item ends at 51 and the area at 449, so the room is 449 - 51 = 398, less than the 601
    // wanted; x 380 is the item's centre 550 minus 170.
    EXPECT_EQ(content->room(), 398);
    EXPECT_EQ(popover.geometry(), QRect(380, 52, 340, 398));
    popover.close();

    // Opened again lower down: it is told its room again.
    popover.showBelow(QRect(500, 100, 100, 22), area);
    settle();
    // Lower down the item ends at 121, so the room is 449 - 121 = 328, with the top at 122.
    EXPECT_EQ(content->room(), 328);
    EXPECT_EQ(popover.geometry(), QRect(380, 122, 340, 328));
    popover.close();
}

TEST(PopoverWindow, LeavesNoCursorBlinkingWhileClosedAndFocusesItAgainOnOpening)
{
    // A zero flash time means no blinking, leaving nothing to observe.
    ASSERT_GT(QApplication::cursorFlashTime(), 0);
    auto *content = new QWidget;
    content->setFixedSize(340, 100);
    auto *search = new QLineEdit(content);
    PopoverWindow popover(content);
    const QRect item(300, 0, 80, 22);
    popover.showBelow(item);
    settle();
    search->setFocus();
    ASSERT_TRUE(search->hasFocus());
    TimerEvents blinks;
    // Watching starts only after focus, so the cursor's blinking is running on the helpers being
    // watched.
    blinks.watchHelpersOf(*search);
    // The cursor blinks twice in a flash time.
    runFor(QApplication::cursorFlashTime() + 200);
    ASSERT_GT(blinks.count, 0) << "the open popover's cursor does not blink: nothing to show";

    popover.close();
    settle();
    blinks.count = 0;
    runFor(QApplication::cursorFlashTime() + 200);
    // No timer events at all while closed shows the blink was stopped, not just left unseen.
    EXPECT_EQ(blinks.count, 0) << "a closed popover keeps waking the application";
    EXPECT_FALSE(search->hasFocus());

    popover.showBelow(item);
    settle();
    // Reopening must return focus to the line edit that had it.
    EXPECT_TRUE(search->hasFocus());
    popover.close();
}
