// The popover as assistive tools reach it through the status item: the item's press opens
// it as a window of the application, with the keyboard on its first row when a tool listens.

#include "menubar/statuscontroller.h"
#include "menubar/statustest.h"
#include "platform/gui/popoverwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class PopoverAccessibilityTest : public StatusTest
{
protected:
    void SetUp() override
    {
        build();
        Game live = Engine::game("nfl", "11", GameState::Live, 14, 7);
        live.shortDetail = u"5:00 - 2nd"_s;
        live.period = 2;
        live.link = QUrl(u"https://www.espn.com/nfl/game/_/gameId/11"_s);
        model->setGames({live});
        model->setCurrent(live);
    }

    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(PopoverAccessibilityTest, ThePressOfTheItemOpensAWindowWithTheKeyboardOnItsFirstRow)
{
    StatusEnvironment listened = environment();
    listened.views.assistiveToolListens = [] { return true; };
    StatusController controller(*model, false, listened);
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(&controller.item());
    ASSERT_NE(item, nullptr);
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    ASSERT_TRUE(controller.popover().isShown());

    // A window of the application, named as the application is.
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&controller.popover());
    ASSERT_GE(application->indexOfChild(window), 0);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), u"Quenzo"_s);
    EXPECT_EQ(window->parent(), application);

    // The keyboard is on the game, which a reader says as it lands there.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(controller.popover().isAncestorOf(focused));
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(focused);
    EXPECT_EQ(row->role(), QAccessible::Button);
    EXPECT_EQ(row->text(QAccessible::Name), u"AWY 14, HOM 7, 2nd 5:00, NFL"_s);
    EXPECT_TRUE(row->state().focused);

    // Pressed again, it closes: no window of the application any more.
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(application->indexOfChild(window), -1);
}

} // namespace
