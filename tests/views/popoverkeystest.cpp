// The popover's keys as a Linux user presses them: Return and Enter press the control that
// has the keyboard, an open drop-down keeps its keys, and Down leads from the search into
// the list.

#include "platform/gui/popoverwindow.h"
#include "views/pickerwidgets.h"
#include "views/popoverview.h"
#include "views/settingsview.h"
#include "views/viewfixture.h"
#include "views/viewtesting.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using PopoverLogic::Screen;

namespace {

const League &nfl()
{
    return *League::byId(u"nfl");
}

/** The popover as the status item opens it, on the scores with a troubled connection (Retry shows). */
class PopoverKeyboardTest : public ViewTest
{
protected:
    void SetUp() override
    {
        model.setFailureStreak(2);
        source.setTeams(u"nfl"_s, std::vector<Team>{Teams::bills, Teams::chiefs, Teams::cowboys, Teams::eagles});
        source.setTeams(u"nba"_s, std::vector<Team>{Teams::celtics, Teams::heat});
        view = new PopoverView(model, services());
        window = std::make_unique<PopoverWindow>(view);
        window->showBelow(QRect(600, 0, 100, 22));
        settle();
    }

    /** Opens a screen from the scores with a click, as the pointer would. */
    void open(Screen screen)
    {
        if (screen == Screen::TeamPicker)
            click(*view->findChild<QWidget *>(u"teams"_s));
        else if (screen == Screen::Settings)
            click(*view->findChild<QWidget *>(u"settings"_s));
        ASSERT_EQ(view->screen(), screen);
        // The picker's list comes from the model, which answers at once.
        settle();
    }

    void press(Qt::Key key)
    {
        QTest::keyClick(window->windowHandle(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        settle();
    }

    PopoverView *view = nullptr;
    std::unique_ptr<PopoverWindow> window;
    UrlRecorder urls;
};

/** A focused control, the screen it is on, and the screen that shows once it is pressed. */
struct KeyedControl
{
    const char *name;
    Screen screen;
    /** Found by object name, by text, by accessible name, or by kind ("chip", "league row", "team row"). */
    const char16_t *key;
    Screen after;
};

void PrintTo(const KeyedControl &value, std::ostream *out)
{
    *out << value.name;
}

QAbstractButton *controlOn(QWidget &view, const KeyedControl &control)
{
    const QString key = QString::fromUtf16(control.key);
    if (key == u"chip"_s)
        return view.findChildren<FollowChip *>().value(0);
    if (key == u"league row"_s)
        return view.findChildren<LeagueRow *>().value(0);
    if (key == u"team row"_s)
        return view.findChildren<TeamRow *>().value(0);
    if (auto *named = view.findChild<QAbstractButton *>(key))
        return named;
    if (auto *shown = findByText(view, key))
        return shown;
    return findByAccessibleName<QAbstractButton>(view, key);
}

class ReturnKeyTest : public PopoverKeyboardTest, public testing::WithParamInterface<std::tuple<KeyedControl, Qt::Key>>
{
};

TEST_P(ReturnKeyTest, PressesTheFocusedControlAsSpaceDoes)
{
    const auto &[control, key] = GetParam();
    if (control.screen != Screen::Scores)
        open(control.screen);
    QAbstractButton *button = controlOn(*view, control);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    button->setFocus(Qt::TabFocusReason);
    QSignalSpy pressed(button, &QAbstractButton::clicked);

    press(key);
    EXPECT_EQ(pressed.count(), 1);
    // Pressed in place of Done, which would have left the screen.
    EXPECT_EQ(view->screen(), control.after);
    EXPECT_TRUE(window->isShown());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ReturnKeyTest,
    testing::Combine(testing::Values(KeyedControl{"Retry", Screen::Scores, u"retry", Screen::Scores},
                                     KeyedControl{"Teams", Screen::Scores, u"teams", Screen::TeamPicker},
                                     KeyedControl{"Gear", Screen::Scores, u"settings", Screen::Settings},
                                     KeyedControl{"Quit", Screen::Scores, u"quit", Screen::Scores},
                                     KeyedControl{"PrivacyPolicy", Screen::Settings, u"Privacy Policy", Screen::Settings},
                                     KeyedControl{"Contact", Screen::Settings, u"Contact", Screen::Settings},
                                     KeyedControl{"QuitQuenzo", Screen::Settings, u"Quit Quenzo", Screen::Settings},
                                     KeyedControl{"FollowedChip", Screen::TeamPicker, u"chip", Screen::TeamPicker},
                                     KeyedControl{"LeagueSegment", Screen::TeamPicker, u"NBA", Screen::TeamPicker},
                                     KeyedControl{"LeagueRow", Screen::TeamPicker, u"league row", Screen::TeamPicker},
                                     KeyedControl{"TeamRow", Screen::TeamPicker, u"team row", Screen::TeamPicker}),
                     testing::Values(Qt::Key_Return, Qt::Key_Enter)),
    [](const testing::TestParamInfo<std::tuple<KeyedControl, Qt::Key>> &info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Qt::Key_Return ? "Return" : "Enter");
    });

TEST_F(PopoverKeyboardTest, AnOpenDropDownKeepsReturnAndEscape)
{
    model.setRotateEvery(7);
    open(Screen::Settings);
    // The screen would go with Done.
    const QPointer<QComboBox> menu = view->findChild<QComboBox *>();
    ASSERT_NE(menu, nullptr);
    menu->setFocus(Qt::TabFocusReason);
    QSignalSpy done(view->findChild<SettingsView *>(), &SettingsView::done);

    // Up and Return choose the entry above, and only that.
    menu->showPopup();
    settle();
    ASSERT_TRUE(menu->view()->isVisible());
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->view()->isVisible());
    EXPECT_EQ(model.rotateEvery(), 5);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(view->screen(), Screen::Settings);
    EXPECT_TRUE(window->isShown());
    EXPECT_EQ(QApplication::focusWidget(), menu);

    // Esc closes the drop-down alone, and chooses nothing.
    menu->showPopup();
    settle();
    ASSERT_TRUE(menu->view()->isVisible());
    press(Qt::Key_Down);
    press(Qt::Key_Escape);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->view()->isVisible());
    EXPECT_EQ(model.rotateEvery(), 5);
    EXPECT_EQ(view->screen(), Screen::Settings);
    EXPECT_TRUE(window->isShown());
    EXPECT_EQ(QApplication::focusWidget(), menu);

    // Closed, the menu takes no Return: Done does.
    press(Qt::Key_Return);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(view->screen(), Screen::Scores);
}

TEST_F(PopoverKeyboardTest, DownInTheSearchGoesToTheFirstEntryOfTheList)
{
    open(Screen::TeamPicker);
    auto *search = view->findChild<QLineEdit *>();
    ASSERT_NE(search, nullptr);
    search->setFocus(Qt::TabFocusReason);

    // The whole league comes first while nothing is searched for.
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), view->findChild<LeagueRow *>());

    search->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->windowHandle(), 'p');
    QTest::keyClick(window->windowHandle(), 'h');
    settle();
    press(Qt::Key_Down);
    auto *first = qobject_cast<TeamRow *>(QApplication::focusWidget());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->team().abbreviation, u"PHI"_s);
    // Space follows it from there, and Up leads back.
    press(Qt::Key_Space);
    EXPECT_TRUE(model.isFollowing(Teams::eagles, nfl()));
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), search);
}

} // namespace
