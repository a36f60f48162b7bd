// The popover on screens of every height: always just below the status item and ending within
// the screen, what scrolls in it giving up height so that its header and footer stay in view.
// The same cases run again at the scale factors of high-density screens (CMakeLists.txt).

#include "platform/gui/popoverwindow.h"
#include "views/gamelistview.h"
#include "views/popoverview.h"
#include "views/settingsview.h"
#include "views/teampickerview.h"
#include "views/viewfixture.h"
#include "views/viewtesting.h"
#include "views/viewwidgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
using PopoverLogic::Screen;

namespace {

constexpr int itemHeight = 22;

/** A screen the popover opens on, in logical pixels. */
struct ShortScreen
{
    const char *name;
    int height;
    /** Another panel's height above the status item; 0: the item is at the top. */
    int panel;
    /** The connection banner takes its line above the list. */
    bool banner;
};

void PrintTo(const ShortScreen &value, std::ostream *out)
{
    *out << value.name;
}

/** Twenty live games with odds: a list taller than any short screen, each row opening a chart. */
class LongDayTest : public ViewTest
{
protected:
    void fillALongDay()
    {
        std::vector<Game> games;
        ScoreModel::OddsMap odds;
        for (int i = 0; i < 20; ++i) {
            games.push_back(matchup(u"g"_s + QString::number(i), u"nba"_s, GameState::Live, Teams::heat, Teams::celtics, i, 50,
                                    u"5:30 - 2nd"_s, 2));
            odds.insert(games.back().id, {Odds{Odds::Source::Kalshi, 0.4, 0.6, std::nullopt}});
        }
        model.setGames(games);
        model.setOdds(odds);
        model.setLastUpdated(clock.now().addSecs(-12));
    }
};

class PopoverFitTest : public LongDayTest, public testing::WithParamInterface<ShortScreen>
{
protected:
    void SetUp() override
    {
        // A long day: twenty live games with odds, and a league of thirty teams in the picker.
        fillALongDay();
        if (GetParam().banner)
            model.setFailureStreak(2);
        std::vector<Team> teams;
        for (int i = 0; i < 30; ++i)
            teams.push_back(Teams::make(QByteArray::number(100 + i).constData(), "TM", "Team", "00338D"));
        source.setTeams(u"nfl"_s, teams);
    }

    /** The status item, below the panel when there is one. */
    static QRect item() { return {600, GetParam().panel, 100, itemHeight}; }

    /** What the window manager leaves to windows: the screen below the panel and the item's own strip. */
    static QRect area()
    {
        const int top = GetParam().panel + itemHeight;
        return {0, top, 1024, GetParam().height - top};
    }

    /**
     * The window lies just below the item and ends within the screen, and `controls` show
     * whole inside it; where it ends short of the screen's end, `scrolling` took all it wanted.
     */
    static void expectFits(PopoverWindow &window, const std::vector<QWidget *> &controls, bool atItsLimit)
    {
        EXPECT_EQ(window.y(), item().y() + item().height()) << "covers the item, or leaves a gap below it";
        EXPECT_LE(window.y() + window.height(), area().y() + area().height()) << "ends past the screen";
        // At a fractional scale a pixel is kept in hand for Qt's rounding to device pixels.
        const qreal scale = window.devicePixelRatioF();
        const int inHand = scale == std::floor(scale) ? 0 : 1;
        EXPECT_TRUE(atItsLimit || window.y() + window.height() == area().y() + area().height() - inHand)
            << "what scrolls gave up more height than it had to";
        for (QWidget *control : controls) {
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->isVisibleTo(&window));
            EXPECT_TRUE(window.rect().contains(QRect(control->mapTo(&window, QPoint()), control->size())))
                << control->objectName().toStdString() << " " << control->metaObject()->className() << " lies outside";
        }
    }

    /** The popover as the status item opens it. */
    struct Opened
    {
        PopoverWindow window;
        PopoverView *view;
    };
    std::unique_ptr<Opened> open()
    {
        auto *view = new PopoverView(model, services());
        auto opened = std::unique_ptr<Opened>(new Opened{PopoverWindow(view), view});
        settle();
        opened->window.showBelow(item(), area());
        settle();
        return opened;
    }
};

TEST_P(PopoverFitTest, TheScoresKeepQuitInView)
{
    auto popover = open();
    PopoverWindow &window = popover->window;
    auto *list = window.findChild<GameListView *>(u"gameList"_s);
    ASSERT_NE(list, nullptr);
    expectFits(window, {window.findChild<QWidget *>(u"teams"_s), window.findChild<QWidget *>(u"settings"_s),
                        window.findChild<QWidget *>(u"quit"_s)},
               list->height() == GameListView::heightLimit);
    EXPECT_LE(list->height(), GameListView::heightLimit);
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "twenty games and nothing scrolls";
    if (GetParam().banner) {
        QWidget *retry = window.findChild<QWidget *>(u"retry"_s);
        EXPECT_TRUE(window.rect().contains(QRect(retry->mapTo(&window, QPoint()), retry->size())));
    }
}

TEST_P(PopoverFitTest, TheSettingsKeepQuitQuenzoInViewAndScrollTheirSections)
{
    auto popover = open();
    PopoverWindow &window = popover->window;
    click(*window.findChild<QWidget *>(u"settings"_s));
    ASSERT_EQ(popover->view->screen(), Screen::Settings);
    auto *settings = window.findChild<SettingsView *>();
    auto *sections = settings->findChild<QScrollArea *>(u"settingsSections"_s);
    ASSERT_NE(sections, nullptr);
    const bool scrolls = sections->verticalScrollBar()->maximum() > 0;
    expectFits(window, {findButton(*settings, u"Done"_s), findButton(*settings, u"Privacy Policy"_s),
                        findButton(*settings, u"Quit Quenzo"_s)},
               !scrolls);

    // The last switch that can be used, reached with the keyboard, scrolls into view.
    SwitchButton *last = nullptr;
    for (SwitchButton *each : settings->findChildren<SwitchButton *>()) {
        if (each->isEnabled())
            last = each;
    }
    ASSERT_NE(last, nullptr);
    last->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), last);
    EXPECT_TRUE(sections->viewport()->rect().contains(QRect(last->mapTo(sections->viewport(), QPoint()), last->size())));
}

TEST_P(PopoverFitTest, ThePickerKeepsItsSearchInViewAndScrollsItsTeams)
{
    auto popover = open();
    PopoverWindow &window = popover->window;
    click(*window.findChild<QWidget *>(u"teams"_s));
    ASSERT_EQ(popover->view->screen(), Screen::TeamPicker);
    auto *picker = window.findChild<TeamPickerView *>();
    auto *teams = picker->findChild<QScrollArea *>(u"teamList"_s);
    ASSERT_NE(teams, nullptr);
    ASSERT_TRUE(teams->isVisibleTo(picker)) << "the teams have not loaded";
    constexpr int listHeight = 320;
    expectFits(window, {findButton(*picker, u"Done"_s), picker->findChild<QLineEdit *>(), teams},
               teams->height() == listHeight);
    EXPECT_GT(teams->verticalScrollBar()->maximum(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PopoverFitTest,
    // 450: a 1440 x 900 screen at scale 2; 600: a netbook's; 768: a common laptop's.
    testing::Values(ShortScreen{"Of450", 450, 0, false}, ShortScreen{"Of450UnderAPanel", 450, 30, false},
                    ShortScreen{"Of450UnderAPanelWithTheBanner", 450, 30, true}, ShortScreen{"Of600", 600, 0, false},
                    ShortScreen{"Of600UnderAPanel", 600, 30, true}, ShortScreen{"Of768", 768, 0, false},
                    ShortScreen{"Of768UnderAPanel", 768, 30, true}),
    [](const testing::TestParamInfo<ShortScreen> &info) { return std::string(info.param.name); });

/** The popover on a long day, for where its list shows from. */
class ListTopTest : public LongDayTest
{
protected:
    void SetUp() override
    {
        // Each row opens a chart, so the keyboard stops at it.
        fillALongDay();
    }

    std::unique_ptr<PopoverWindow> open(ViewServices with)
    {
        auto window = std::make_unique<PopoverWindow>(new PopoverView(model, std::move(with)));
        settle();
        window->showBelow(item);
        settle();
        list = window->findChild<GameListView *>(u"gameList"_s);
        EXPECT_NE(list, nullptr);
        return window;
    }

    /** The "LIVE" heading shows whole, the list scrolled to its very top. */
    void expectTheTop(const char *when) const
    {
        EXPECT_EQ(list->verticalScrollBar()->value(), 0) << when;
        const ElidedLabel *live = nullptr;
        for (const ElidedLabel *label : list->widget()->findChildren<ElidedLabel *>()) {
            if (label->text() == u"LIVE"_s)
                live = label;
        }
        ASSERT_NE(live, nullptr);
        const QRect shown(live->mapTo(list->viewport(), QPoint()), live->size());
        EXPECT_TRUE(list->viewport()->rect().contains(shown)) << when;
    }

    const QRect item{600, 0, 100, 22};
    GameListView *list = nullptr;
};

TEST_F(ListTopTest, ThePopoverReopensAtTheTopOfTheList)
{
    ViewServices listened = services();
    listened.assistiveToolListens = [] { return true; };
    for (const bool reader : {false, true}) {
        auto window = open(reader ? listened : services());
        const char *who = reader ? "with a screen reader" : "with the pointer";
        ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
        // Scrolled down to the last game, closed, and opened again.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        settle();
        window->close();
        settle();
        window->showBelow(item);
        settle();
        expectTheTop(who);
    }
}

TEST_F(ListTopTest, TabComingRoundToTheFirstRowShowsTheTopOfTheList)
{
    auto window = open(services());
    // Back from "Teams…" to the last row, at the bottom of the list; on round from "Quit" to the first.
    window->findChild<QWidget *>(u"teams"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->windowHandle(), Qt::Key_Backtab);
    settle();
    ASSERT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    window->findChild<QWidget *>(u"quit"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    settle();
    ASSERT_EQ(QApplication::focusWidget()->objectName(), u"rowButton"_s);
    expectTheTop("Tab from Quit");

    // Down a few rows and back up with Shift+Tab: the first row brings the heading too.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    settle();
    ASSERT_GT(list->verticalScrollBar()->value(), 0);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(window->windowHandle(), Qt::Key_Backtab);
    settle();
    expectTheTop("Shift+Tab up to the first row");
}

} // namespace
