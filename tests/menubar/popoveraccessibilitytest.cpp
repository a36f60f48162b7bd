// The popover as assistive tools reach it through the status item: the item's press opens
// it as a window of the application, with the keyboard on its first row when a tool listens.

#include "menubar/statuscontroller.h"
#include "menubar/statustest.h"
#include "platform/gui/popoverwindow.h"
#include "views/gamerow.h"
#include "views/oddschartplot.h"
#include "views/popoverview.h"
#include "views/viewwidgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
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

    /** Clicks the middle of `widget` through its window, as the pointer would. */
    static void click(QWidget &widget)
    {
        QWidget *window = widget.window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget.mapTo(window, widget.rect().center()));
        settle();
    }

    /** Opens the popover as an assistive tool does, with the item's press. */
    static void open(StatusController &controller)
    {
        QAccessible::queryAccessibleInterface(&controller.item())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
        ASSERT_TRUE(controller.popover().isShown());
    }

    /** What assistive tools see of the row of `gameId`. */
    static QAccessibleInterface *rowOf(StatusController &controller, const QString &gameId)
    {
        for (GameRow *row : controller.popover().findChildren<GameRow *>()) {
            if (row->game().id == gameId)
                return QAccessible::queryAccessibleInterface(row->findChild<QAbstractButton *>(u"rowButton"_s));
        }
        return nullptr;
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

TEST_F(PopoverAccessibilityTest, ARowSaysWhetherItsChartIsOpenAndTheChartTellsHowTheChancesMoved)
{
    Game live = model->games().front();
    live.link.reset();
    Game final = Engine::game("nfl", "12", GameState::Post, 0, 38);
    final.shortDetail = u"Final"_s;
    model->setGames({live, final});
    ScoreModel::OddsMap odds;
    odds.insert(live.id, {Odds{Odds::Source::Kalshi, 0.2, 0.8, QUrl(u"https://kalshi.com/markets/kxnflgame"_s)}});
    model->setOdds(odds);
    kalshi.setHistory(live.id, {OddsPoint{Sample::utc(2026, 12, 13, 19, 35), 0.49}, OddsPoint{Sample::utc(2026, 12, 13, 19, 55), 0.2}});
    StatusController controller(*model, false, environment());
    open(controller);

    // A row whose press opens the chart says it is closed, and opens it.
    QAccessibleInterface *row = rowOf(controller, live.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::Button);
    EXPECT_TRUE(row->state().expandable);
    EXPECT_TRUE(row->state().collapsed);
    EXPECT_FALSE(row->state().expanded);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_TRUE(row->state().expanded);
    EXPECT_FALSE(row->state().collapsed);
    EXPECT_EQ(row->text(QAccessible::Description), u"Hide the odds chart"_s);

    // Tab reaches the chart after the row's chip, and it reads as a chart of how the chances moved.
    auto *plot = controller.popover().findChild<OddsChartPlot *>();
    ASSERT_TRUE(plot && plot->isVisible());
    QAccessibleInterface *chart = QAccessible::queryAccessibleInterface(plot);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name), u"AWY Team 49% to 20%, HOM Team 51% to 80%, during this game"_s);
    EXPECT_TRUE(chart->state().focusable);
    controller.popover().findChild<QWidget *>(u"oddsChip"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(controller.popover().windowHandle(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), plot);

    // A row that does nothing reads as text: nothing to press, nothing to focus.
    QAccessibleInterface *idle = rowOf(controller, final.id);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->role(), QAccessible::StaticText);
    EXPECT_EQ(idle->text(QAccessible::Name), u"AWY 0, HOM 38, Final, NFL"_s);
    EXPECT_TRUE(idle->actionInterface() == nullptr || idle->actionInterface()->actionNames().isEmpty());
    EXPECT_FALSE(idle->state().focusable);
    EXPECT_FALSE(idle->state().expandable);
}

/** A row of the settings and what a reader says of its control. */
struct SpokenSetting
{
    const char *name;
    const char16_t *title;
    QAccessible::Role role;
    const char16_t *description;
};

void PrintTo(const SpokenSetting &value, std::ostream *out)
{
    *out << value.name;
}

class SpokenSettingTest : public PopoverAccessibilityTest, public testing::WithParamInterface<SpokenSetting>
{
};

TEST_P(SpokenSettingTest, EachControlIsNamedByItsTitleAndDescribedByItsDetail)
{
    model->setRotateEvery(7);
    StatusController controller(*model, false, environment());
    open(controller);
    click(*controller.popover().findChild<QWidget *>(u"settings"_s));
    QAccessibleInterface *control = nullptr;
    for (QWidget *widget : controller.popover().findChildren<QWidget *>()) {
        QAccessibleInterface *candidate = QAccessible::queryAccessibleInterface(widget);
        if (widget->isVisible() && candidate && candidate->role() == GetParam().role
            && candidate->text(QAccessible::Name) == QString::fromUtf16(GetParam().title))
            control = candidate;
    }
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->text(QAccessible::Description), QString::fromUtf16(GetParam().description));
    if (GetParam().role == QAccessible::ComboBox) {
        // What it is set to, as its value.
        EXPECT_EQ(control->text(QAccessible::Value), u"7 seconds"_s);
        ASSERT_NE(control->actionInterface(), nullptr);
        EXPECT_TRUE(control->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SpokenSettingTest,
    testing::Values(SpokenSetting{"ScoringPlays", u"Scoring plays", QAccessible::CheckBox, u"Touchdowns and field goals"},
                    SpokenSetting{"Turnovers", u"Turnovers", QAccessible::CheckBox, u"Interceptions, fumbles, turnovers on downs"},
                    SpokenSetting{"QuarterBreaks", u"Quarter breaks", QAccessible::CheckBox, u"NBA end of quarter, halftime and final"},
                    SpokenSetting{"HoldDuringCalls", u"Hold during calls", QAccessible::CheckBox,
                                  u"While your mic is on or your screen is mirrored"},
                    SpokenSetting{"Rotation", u"Switch games every", QAccessible::ComboBox, u""}),
    [](const testing::TestParamInfo<SpokenSetting> &info) { return std::string(info.param.name); });

} // namespace
