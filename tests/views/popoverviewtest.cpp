/*
 * Drives a real PopoverView, alone or in a PopoverWindow, against the test model, clock and
 * sources, and checks what shows: sections and rows, banner and header marks, screen changes, row
 * charts, scrolling and heights, keyboard order and rings, the accessibility tree and name
 * elision. showPopover shows a bare view; makeWindow builds the view before any game is known and
 * wraps it in the window that a test opens with showBelow, as the status item does. Most tests
 * change the model, call settle(), then find parts by object name. Parameterized suites list
 * screens, controls, openings or polls as named cases.
 */
#include "views/popoverview.h"

#include "platform/gui/popoverwindow.h"
#include "support/screenshots.h"
#include "views/gamelistview.h"
#include "views/gamerow.h"
#include "views/oddschartplot.h"
#include "views/oddschartview.h"
#include "views/pickerwidgets.h"
#include "views/scoresscreen.h"
#include "views/settingsview.h"
#include "views/teampickerview.h"
#include "views/viewwidgets.h"
#include "views/viewfixture.h"
#include "views/viewtesting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace Qt::Literals::StringLiterals;
using PopoverLogic::Screen;

namespace {

// Adds to the base fixture the two ways of opening the popover, part lookup by name, and the
// sample days the tests fill the model with.
class PopoverViewTest : public ViewTest
{
protected:
    // A bare view without a window: good for what it shows and its own size, but window height and
    // focus on opening need makeWindow.
    std::unique_ptr<PopoverView> showPopover()
    {
        auto view = std::make_unique<PopoverView>(model, services());
        view->show();
        settle();
        return view;
    }

    // Defaults to QWidget so most lookups need no type.
    template<typename T = QWidget>
    static T *part(QWidget &root, const QString &name)
    {
        T *found = root.findChild<T *>(name);
        // EXPECT_NE records a failure naming the missing part but does not stop the test; the null
        // is still returned, so a caller that dereferences it next relies on the part being there.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // The rows of the list named gameList, in the order they show;
    // TheScoresScreenShowsEverySectionInOrder checks that order.
    static std::vector<GameRow *> rows(PopoverView &view) { return part<GameListView>(view, u"gameList"_s)->rows(); }

    // Collects the links the view opens, in order; the Tab test reads them from urls.opened after
    // pressing the chips.
    UrlRecorder urls;

    /** A day with a game in every section and odds from both markets. */
    void fillDay()
    {
        // Game 401 is live football with the ball, a last play and a link; 403 is basketball later
        // today; 404 is a final with a link; 405 is next week and only upcoming.
        Game buffalo = matchup(u"401"_s, u"nfl"_s, GameState::Live, Teams::chiefs, Teams::bills, 21, 24, u"4:12 - 4th"_s, 4);
        buffalo.possessionTeamId = Teams::bills.id;
        buffalo.lastPlay = Play{u"77"_s, u"24"_s, u"Pass Reception"_s,
                                u"J.Allen pass short right to D.Kincaid to KC 31 for 12 yards (N.Bolton)."_s, u"2"_s, u"2"_s};
        buffalo.link = QUrl(u"https://www.espn.com/nfl/game/_/gameId/401"_s);
        Game sanFrancisco = matchup(u"403"_s, u"nba"_s, GameState::Pre, Teams::lakers, Teams::warriors);
        sanFrancisco.date = Sample::utc(2026, 12, 13, 23, 30);
        Game philadelphia = matchup(u"404"_s, u"nfl"_s, GameState::Post, Teams::cowboys, Teams::eagles, 17, 27, u"Final"_s, 4);
        philadelphia.link = QUrl(u"https://www.espn.com/nfl/game/_/gameId/404"_s);
        Game dallas = matchup(u"405"_s, u"nfl"_s, GameState::Pre, Teams::bills, Teams::cowboys);
        dallas.date = Sample::utc(2026, 12, 20, 18, 0);

        // 403 is both today's game and the next one, so the scores screen must list it once, under
        // TODAY.
        model.setGames({buffalo, sanFrancisco, philadelphia});
        model.setUpcoming({dallas, sanFrancisco});
        ScoreModel::OddsMap odds;
        // 401 has both markets with a page each, 403 and 405 one market without a page, and 404
        // none; a chip is reachable by Tab only where there is a page.
        odds.insert(u"401"_s, {Odds{Odds::Source::Kalshi, 0.38, 0.62, QUrl(u"https://kalshi.com/markets/kxnflgame"_s)},
                               Odds{Odds::Source::Polymarket, 0.35, 0.65, QUrl(u"https://polymarket.com/event/nfl-kc-buf"_s)}});
        odds.insert(u"403"_s, {Odds{Odds::Source::Polymarket, 0.45, 0.55, std::nullopt}});
        odds.insert(u"405"_s, {Odds{Odds::Source::Kalshi, 0.52, 0.48, std::nullopt}});
        model.setOdds(odds);
        // Twelve seconds back, which the header shows as "12 sec ago".
        model.setLastUpdated(clock.now().addSecs(-12));
    }

    /**
     * The popover as the status item opens it: the view in its window, built before any
     * game is known, opened below an item at the top of the screen.
     */
    struct Opened
    {
        PopoverWindow window;
        // The same widget the window was built from, kept so tests reach the view without going
        // through the window.
        PopoverView *view;
    };
    // The view is built before the model has games, as the status item builds it; the Opened is
    // heap-held so the window keeps one address for the whole test, and nothing shows it until a
    // test calls showBelow.
    std::unique_ptr<Opened> makeWindow()
    {
        auto *view = new PopoverView(model, services());
        auto opened = std::unique_ptr<Opened>(new Opened{PopoverWindow(view), view});
        settle();
        return opened;
    }

    /**
     * The window shows all of the view: the view fills it, the screen shown fills the view
     * with its own measure of its content, the list is as tall as its rows up to its limit,
     * and the footer ends inside the window.
     */
    static void expectWholeContent(PopoverWindow &window)
    {
        // The window's content must be the PopoverView itself, filling the window exactly.
        auto *view = qobject_cast<PopoverView *>(window.content());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->geometry(), window.rect());
        // The screen is taken as the last direct child visible to the view; the other screens are
        // hidden or deleted, so this should be the only one.
        QWidget *screen = nullptr;
        for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(view))
                screen = child;
        }
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->geometry(), view->rect());
        QLayout *layout = screen->layout();
        // A layout with height-for-width (such as a wrapping banner) is measured at
        // PopoverView::fixedWidth, the width the popover always has; otherwise its size hint's
        // height is used.
        const int content = layout->hasHeightForWidth() ? layout->totalHeightForWidth(PopoverView::fixedWidth)
                                                        : layout->totalSizeHint().height();
        // Equality, not "at least": the window is neither cut short nor padded below its content.
        EXPECT_EQ(window.height(), content);
        // Only the scores screen has the list, so the list and footer checks are skipped on the
        // other screens.
        if (auto *list = screen->findChild<GameListView *>(u"gameList"_s)) {
            QLayout *rows = list->widget()->layout();
            const int width = list->maximumViewportSize().width();
            // The rows are measured at the viewport's width, which leaves out the scroll bar when
            // it shows.
            const int listed = rows->hasHeightForWidth() ? rows->totalHeightForWidth(width) : rows->totalSizeHint().height();
            // The list is as tall as its rows up to heightLimit; past that it keeps heightLimit
            // and scrolls.
            EXPECT_EQ(list->height(), std::min(listed, GameListView::heightLimit));
            auto *quit = screen->findChild<QWidget *>(u"quit"_s);
            ASSERT_NE(quit, nullptr);
            // Quit sits in the footer at the bottom, so if its whole rect maps inside the window,
            // nothing below the list is cut off.
            EXPECT_TRUE(window.rect().contains(QRect(quit->mapTo(&window, QPoint()), quit->size())));
        }
    }

    /** The popover opened on `count` live games that all have odds, so that every row opens a chart. */
    std::unique_ptr<Opened> openOnGamesWithOdds(int count)
    {
        const std::vector<Game> games = manyGames(count);
        ScoreModel::OddsMap odds;
        for (const Game &game : games)
            odds.insert(game.id, {Odds{Odds::Source::Kalshi, 0.4, 0.6, std::nullopt}});
        model.setGames(games);
        model.setOdds(odds);
        auto popover = makeWindow();
        // The same status item rect, 100 by 22 at x 600 at the top of the screen, is used by every
        // windowed test.
        popover->window.showBelow(QRect(600, 0, 100, 22));
        settle();
        return popover;
    }

    /** `count` live games, ids "g0", "g1", .... */
    static std::vector<Game> manyGames(int count)
    {
        std::vector<Game> games;
        for (int i = 0; i < count; ++i)
            games.push_back(matchup(u"g"_s + QString::number(i), u"nba"_s, GameState::Live, Teams::heat, Teams::celtics, i, 50,
                                    u"5:30 - 2nd"_s, 2));
        return games;
    }
};

/** Whether `area`, in `widget`'s coordinates, lies wholly in the list's view. */
bool wholeInView(const GameListView &list, const QWidget &widget, const QRect &area)
{
    // The area's top-left is mapped into the viewport and the whole rect must fit in the
    // viewport's rect, so a row cut by the top or bottom edge counts as out of view.
    return list.viewport()->rect().contains(QRect(widget.mapTo(list.viewport(), area.topLeft()), area.size()));
}

TEST_F(PopoverViewTest, TheScoresScreenShowsEverySectionInOrder)
{
    fillDay();
    auto view = showPopover();
    EXPECT_EQ(view->screen(), Screen::Scores);
    // The bare view already takes the popover's fixed width of 340.
    EXPECT_EQ(view->width(), 340);
    saveScreenshot(*view, u"popover-live"_s);

    QStringList titles;
    for (const QString &text : shownTexts(*view)) {
        // Section titles are told apart from other shown texts by being upper case, longer than
        // three characters and starting with a letter, which keeps out three-letter leagues and
        // abbreviations and scores.
        if (text == text.toUpper() && text.size() > 3 && text.at(0).isLetter())
            titles << text;
    }
    EXPECT_EQ(titles, (QStringList{u"LIVE"_s, u"TODAY"_s, u"FINAL"_s, u"COMING UP"_s}));
    // The game that is both today's and the next one is listed once.
    std::vector<QString> ids;
    for (GameRow *row : rows(*view))
        ids.push_back(row->game().id);
    // 403 appears once although it is in both today's and the upcoming games.
    EXPECT_EQ(ids, (std::vector<QString>{u"401"_s, u"403"_s, u"404"_s, u"405"_s}));
    EXPECT_FALSE(part(*view, u"emptyText"_s)->isVisible());
    EXPECT_FALSE(part(*view, u"connectionBanner"_s)->isVisible());
    // The twelve seconds set by fillDay.
    EXPECT_EQ(part<ElidedLabel>(*view, u"updated"_s)->text(), u"12 sec ago"_s);
    EXPECT_FALSE(part(*view, u"mutedBell"_s)->isVisible());
    EXPECT_FALSE(part(*view, u"errorMark"_s)->isVisible());
    // The text ends in a real ellipsis character, not three dots.
    EXPECT_EQ(part<QAbstractButton>(*view, u"teams"_s)->text(), u"Teams\u2026"_s);
    EXPECT_EQ(part(*view, u"settings"_s)->toolTip(), u"Settings"_s);
    EXPECT_EQ(part<QAbstractButton>(*view, u"quit"_s)->text(), u"Quit"_s);
}

TEST_F(PopoverViewTest, NoGamesTodayShowsTheEmptyTextAndStillTheComingGames)
{
    model.setUpcoming({matchup(u"405"_s, u"nfl"_s, GameState::Pre, Teams::bills, Teams::cowboys)});
    model.setLastUpdated(clock.now());
    auto view = showPopover();
    const QStringList texts = shownTexts(*view);
    const qsizetype empty = texts.indexOf(u"No games today for your teams."_s);
    ASSERT_GE(empty, 0);
    // The coming-up title follows the empty text at once, with no live or today section between
    // them.
    EXPECT_EQ(texts.indexOf(u"COMING UP"_s), empty + 1);
    EXPECT_FALSE(texts.contains(u"LIVE"_s));
    // The one row is the upcoming game; no row stands for the empty day.
    EXPECT_EQ(rows(*view).size(), 1u);
}

TEST_F(PopoverViewTest, TheEmptyTextWaitsForTheFirstPollThatSucceeds)
{
    // The first answer is out, and then the server cannot be reached: nothing is known of today.
    model.setFailureStreak(2);
    auto view = showPopover();
    EXPECT_TRUE(part(*view, u"connectionBanner"_s)->isVisible());
    EXPECT_FALSE(part(*view, u"emptyText"_s)->isVisible());
    EXPECT_TRUE(rows(*view).empty());
    // The header's update time also stays hidden while nothing has been received.
    EXPECT_FALSE(part(*view, u"updated"_s)->isVisible());

    model.setFailureStreak(0);
    model.setLastUpdated(clock.now());
    // The empty text needs both a zero failure streak and a known update.
    settle();
    EXPECT_TRUE(part(*view, u"emptyText"_s)->isVisible());
}

TEST_F(PopoverViewTest, HeaderShowsTheMutedBellAndTheErrorWithEscapedTooltips)
{
    model.setPresence(Presence::State{true, false});
    model.setError(u"Couldn't reach <b>NFL</b>, NBA"_s);
    auto view = showPopover();
    ASSERT_TRUE(part(*view, u"mutedBell"_s)->isVisible());
    // The muted bell's tooltip comes from mutedBellTooltip for a microphone that holds.
    EXPECT_EQ(toolTipText(*part(*view, u"mutedBell"_s)),
              u"Alerts paused while you're on a call or presenting (microphone). Turn off \u201CHold during calls\u201D in "
              u"Settings (\u2699) to allow them."_s);
    ASSERT_TRUE(part(*view, u"errorMark"_s)->isVisible());
    // The error's <b> tags are expected back as written in the tooltip.
    EXPECT_EQ(toolTipText(*part(*view, u"errorMark"_s)), u"Couldn't reach <b>NFL</b>, NBA"_s);

    model.setAlertsDuringCalls(true);
    model.setError(std::nullopt);
    // No settle here: both marks hide as soon as the model changes.
    EXPECT_FALSE(part(*view, u"mutedBell"_s)->isVisible());
    EXPECT_FALSE(part(*view, u"errorMark"_s)->isVisible());
}

TEST_F(PopoverViewTest, TheBannerOffersRetryWhenTheServerFailsAndRetryPollsAtOnce)
{
    auto view = showPopover();
    // One failure is below the banner's threshold of two.
    model.setFailureStreak(1);
    EXPECT_FALSE(part(*view, u"connectionBanner"_s)->isVisible());

    model.setFailureStreak(2);
    // The banner text then ends with the age of the last success: 300 s reads "5 min ago".
    model.setLastSuccess(clock.now().addSecs(-300));
    settle();
    ASSERT_TRUE(part(*view, u"connectionBanner"_s)->isVisible());
    EXPECT_EQ(part<ElidedLabel>(*view, u"bannerText"_s)->text(), u"Can't reach the scores server \u00B7 scores from 5 min ago"_s);
    QWidget *retry = part(*view, u"retry"_s);
    ASSERT_TRUE(retry->isVisible());

    // A poll set 15 s ahead first, so that the change made by Retry can be seen.
    model.setNextPollAt(clock.now().addSecs(15));
    click(*retry);
    // Retry moves the next poll to Clock::distantPast(), which puts it in the past so it is due at
    // once.
    EXPECT_EQ(model.nextPollAt(), Clock::distantPast());
}

TEST_F(PopoverViewTest, OfflineBannerHasNoRetry)
{
    fillDay();
    model.setOffline(true);
    // Two hours back, shown as "2 hr ago".
    model.setLastSuccess(clock.now().addSecs(-2 * 3600));
    auto view = showPopover();
    saveScreenshot(*view, u"popover-offline"_s);
    ASSERT_TRUE(part(*view, u"connectionBanner"_s)->isVisible());
    EXPECT_EQ(part<ElidedLabel>(*view, u"bannerText"_s)->text(), u"Offline \u00B7 scores from 2 hr ago"_s);
    EXPECT_FALSE(part(*view, u"retry"_s)->isVisible());

    model.setLastSuccess(std::nullopt);
    // Without settle, the text changes at once to the waiting form when the last success is
    // cleared.
    EXPECT_EQ(part<ElidedLabel>(*view, u"bannerText"_s)->text(), u"Offline \u00B7 waiting for a connection"_s);
}

TEST_F(PopoverViewTest, AMissingNetworkLibraryIsNamedAndOffersNoRetry)
{
    auto view = showPopover();
    model.setFailureStreak(2);
    // The error mark keeps the raw error with its semicolon, while the banner uses its own text
    // with a middle dot.
    model.setError(u"Can't load the network library (libcurl); reinstall Quenzo"_s);
    model.setTransportUnavailable(true);
    settle();
    saveScreenshot(*view, u"popover-no-network-library"_s);
    ASSERT_TRUE(part(*view, u"connectionBanner"_s)->isVisible());
    EXPECT_EQ(part<ElidedLabel>(*view, u"bannerText"_s)->text(),
              u"Can't load the network library (libcurl) \u00B7 reinstall Quenzo"_s);
    EXPECT_FALSE(part(*view, u"retry"_s)->isVisible());
    EXPECT_EQ(toolTipText(*part(*view, u"errorMark"_s)), u"Can't load the network library (libcurl); reinstall Quenzo"_s);

    // Once requests go out again the banner is the usual one.
    model.setTransportUnavailable(false);
    EXPECT_EQ(part<ElidedLabel>(*view, u"bannerText"_s)->text(), u"Can't reach the scores server \u00B7 retrying"_s);
    EXPECT_TRUE(part(*view, u"retry"_s)->isVisible());
}

TEST_F(PopoverViewTest, TheRelativeTimesTickOnlyWhileShown)
{
    model.setLastUpdated(clock.now());
    auto view = showPopover();
    auto *updated = part<ElidedLabel>(*view, u"updated"_s);
    EXPECT_EQ(updated->text(), u"0 sec ago"_s);

    // The fake clock is moved 90 s; the real 1.2 s wait gives the view's periodic refresh time to
    // read it, and 90 s floors to "1 min ago".
    clock.advance(90);
    QTest::qWait(1200);
    EXPECT_EQ(updated->text(), u"1 min ago"_s);

    view->hide();
    clock.advance(3600);
    // Hidden, an hour passes and the wait changes nothing: the refresh does not run for a hidden
    // view.
    QTest::qWait(1200);
    EXPECT_EQ(updated->text(), u"1 min ago"_s);
    view->show();
    // Shown again, the text is brought up to date at once, without waiting: 3690 s reads "1 hr
    // ago".
    EXPECT_EQ(updated->text(), u"1 hr ago"_s);
}

TEST_F(PopoverViewTest, ScreensFollowThePickerTheSettingsAndWhatIsFollowed)
{
    auto view = showPopover();
    EXPECT_EQ(view->screen(), Screen::Scores);

    // The gear replaces the scores with the settings, which are built on demand.
    click(*part(*view, u"settings"_s));
    EXPECT_EQ(view->screen(), Screen::Settings);
    ASSERT_NE(view->findChild<SettingsView *>(), nullptr);
    EXPECT_TRUE(view->findChild<SettingsView *>()->isVisible());
    EXPECT_FALSE(part(*view, u"gameList"_s)->isVisible());

    // Nothing followed: the picker, even over the settings.
    model.setFollowed({});
    // Emptying what is followed forces the picker and deletes the settings widget, since nothing
    // followed wins over the settings.
    settle();
    EXPECT_EQ(view->screen(), Screen::TeamPicker);
    EXPECT_EQ(view->findChild<SettingsView *>(), nullptr);
    ASSERT_NE(view->findChild<TeamPickerView *>(), nullptr);
    EXPECT_TRUE(view->findChild<TeamPickerView *>()->isVisible());

    // Following a whole league brings back what was open, without Done.
    model.setFollowedLeagues({u"nba"_s});
    settle();
    EXPECT_EQ(view->screen(), Screen::Settings);
    EXPECT_EQ(view->findChild<TeamPickerView *>(), nullptr);

    // Done on the settings returns to the scores and deletes the settings widget.
    click(*findButton(*view->findChild<SettingsView *>(), u"Done"_s));
    EXPECT_EQ(view->screen(), Screen::Scores);
    EXPECT_EQ(view->findChild<SettingsView *>(), nullptr);
    EXPECT_TRUE(part(*view, u"gameList"_s)->isVisible());
}

TEST_F(PopoverViewTest, WithNothingFollowedThePickersGearOpensTheSettingsWhoseDoneComesBack)
{
    source.setTeams(u"nfl"_s, UrlError::make(UrlError::Code::CannotConnect, u"offline"_s));
    model.setFollowed({});
    auto view = showPopover();
    ASSERT_EQ(view->screen(), Screen::TeamPicker);
    ASSERT_TRUE(waitUntil([&] { return findByText<QLabel>(*view, u"Couldn't load teams."_s) != nullptr; }));

    click(*part(*view->findChild<TeamPickerView *>(), u"settings"_s));
    EXPECT_EQ(view->screen(), Screen::Settings);
    EXPECT_EQ(view->findChild<TeamPickerView *>(), nullptr);
    auto *settings = view->findChild<SettingsView *>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_NE(findByText<QAbstractButton>(*settings, u"Quit Quenzo"_s), nullptr);

    click(*findButton(*settings, u"Done"_s));
    EXPECT_EQ(view->screen(), Screen::TeamPicker);
    EXPECT_EQ(view->findChild<SettingsView *>(), nullptr);
    ASSERT_NE(view->findChild<TeamPickerView *>(), nullptr);
    EXPECT_TRUE(view->findChild<TeamPickerView *>()->isVisible());
}

TEST_F(PopoverViewTest, TeamsOpensThePickerUntilItsDone)
{
    auto view = showPopover();
    click(*part(*view, u"teams"_s));
    EXPECT_EQ(view->screen(), Screen::TeamPicker);
    // While picking, following a league does not leave the picker: picking wins until Done.
    model.setFollowedLeagues({u"nba"_s});
    EXPECT_EQ(view->screen(), Screen::TeamPicker);

    click(*findButton(*view->findChild<TeamPickerView *>(), u"Done"_s));
    EXPECT_EQ(view->screen(), Screen::Scores);
    EXPECT_EQ(view->findChild<TeamPickerView *>(), nullptr);
}

TEST_F(PopoverViewTest, TheHeightFollowsTheScreenShown)
{
    auto view = showPopover();
    // The height of the scores screen with nothing in it, to compare against once the settings are
    // closed.
    const int scores = view->height();
    click(*part(*view, u"settings"_s));
    auto *settings = view->findChild<SettingsView *>();
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(view->height(), scores);
    // The view takes the settings' own measure at the fixed width, and the settings fill it.
    EXPECT_EQ(view->height(), settings->hasHeightForWidth() ? settings->heightForWidth(PopoverView::fixedWidth) : settings->sizeHint().height());
    EXPECT_EQ(settings->geometry(), view->rect());
    click(*findButton(*settings, u"Done"_s));
    // Back on the scores, the height returns exactly to what it was.
    EXPECT_EQ(view->height(), scores);
}

TEST_F(PopoverViewTest, OneChartAtATime)
{
    fillDay();
    auto view = showPopover();
    const std::vector<GameRow *> shown = rows(*view);
    GameRow *first = shown[0];
    GameRow *second = shown[1];
    // Rows 0 and 1 are 401 and 403, the two games of fillDay with odds today.
    ASSERT_TRUE(first->hasOdds() && second->hasOdds());
    auto *firstButton = first->findChild<QAbstractButton *>(u"rowButton"_s);
    auto *secondButton = second->findChild<QAbstractButton *>(u"rowButton"_s);

    click(*firstButton);
    EXPECT_EQ(view->charted(), u"401"_s);
    EXPECT_NE(first->chart(), nullptr);
    // Opening another row's chart closes the first one, so charted() names one game at most.
    click(*secondButton);
    EXPECT_EQ(view->charted(), u"403"_s);
    EXPECT_EQ(first->chart(), nullptr);
    EXPECT_NE(second->chart(), nullptr);
    // Clicking the open row again closes its chart and leaves nothing charted.
    click(*secondButton);
    EXPECT_EQ(view->charted(), std::nullopt);
    EXPECT_EQ(second->chart(), nullptr);
}

TEST_F(PopoverViewTest, APollUpdatesRowsInPlaceKeepingTheOpenChart)
{
    fillDay();
    auto view = showPopover();
    const std::vector<GameRow *> before = rows(*view);
    click(*before[0]->findChild<QAbstractButton *>(u"rowButton"_s));
    OddsChartView *chart = before[0]->chart();
    ASSERT_NE(chart, nullptr);

    // The model's order is buffalo, sanFrancisco, philadelphia, so games[0] is 401 and games[1] is
    // 403.
    std::vector<Game> games = model.games();
    games[0].home.score = 31;
    games[0].shortDetail = u"3:40 - 4th"_s;
    games[1].state = GameState::Live; // tip-off: from today's section to the live one
    games[1].away.score = 2;
    games[1].home.score = 0;
    model.setGames(games);
    settle();

    const std::vector<GameRow *> after = rows(*view);
    ASSERT_EQ(after.size(), before.size());
    // Pointer equality: the poll updated the same row widget rather than building a new one, which
    // is what keeps its chart.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[0]->game().home.score, 31);
    EXPECT_EQ(after[0]->chart(), chart);
    EXPECT_EQ(after[1], before[1]); // moved sections, same row
    EXPECT_EQ(after[1]->game().state, GameState::Live);
    // 403 was the only game today, so TODAY disappears once it goes live.
    EXPECT_FALSE(shownTexts(*view).contains(u"TODAY"_s));
}

TEST_F(PopoverViewTest, TheChartStaysOpenForAGameThatLeavesAndComesBack)
{
    fillDay();
    auto view = showPopover();
    click(*rows(*view)[0]->findChild<QAbstractButton *>(u"rowButton"_s));
    const std::vector<Game> day = model.games();
    // A poll without 401: its row goes, but charted() still names 401.
    model.setGames({day.begin() + 1, day.end()});
    settle();
    EXPECT_EQ(view->charted(), u"401"_s);
    model.setGames(day);
    settle();
    // When 401 comes back its row opens with the chart, whether or not it is the same widget.
    EXPECT_NE(rows(*view)[0]->chart(), nullptr);
}

TEST_F(PopoverViewTest, ChangesTheViewDoesNotReadRepaintNothing)
{
    fillDay();
    auto view = showPopover();
    const std::vector<GameRow *> before = rows(*view);
    PaintCounter paints;
    // Paints are counted from here on, on the view and below it.
    paints.watch(view.get());

    model.setShowPill(false);
    model.setRotateEvery(12);
    model.setCurrent(model.games()[1]);
    model.setAlertScores(false);
    // The same games again: a poll that changes no value must not count as a change.
    model.setGames(model.games()); // a poll that changes nothing
    model.setNow(clock.now().addSecs(1));
    settle();
    // None of these fields reaches the screen, so nothing repaints, and the rows are the same
    // widgets.
    EXPECT_EQ(paints.total(), 0);
    EXPECT_EQ(rows(*view), before);
}

TEST_F(PopoverViewTest, APollThatChangesOneScoreRepaintsOnlyThatRow)
{
    fillDay();
    auto view = showPopover();
    const std::vector<GameRow *> shown = rows(*view);
    PaintCounter paints;
    for (GameRow *row : shown)
        paints.watch(row);

    std::vector<Game> games = model.games();
    // games[2] is 404, which is also shown[2]: the model's order and the shown order agree for
    // this index.
    games[2].home.score = 30;
    model.setGames(games);
    settle();
    EXPECT_GT(paints.count(shown[2]), 0);
    for (GameRow *row : shown) {
        if (row != shown[2]) {
            // The id tells which row repainted when it should not have.
            EXPECT_EQ(paints.count(row), 0) << row->game().id.toStdString();
        }
    }
}

TEST_F(PopoverViewTest, OpeningAChartBelowAnOpenOneKeepsTheClickedRowWhereItWas)
{
    // Eight rows, enough to scroll with a chart open.
    auto popover = openOnGamesWithOdds(8);
    auto *list = part<GameListView>(*popover->view, u"gameList"_s);
    const std::vector<GameRow *> shown = rows(*popover->view);
    click(*shown[0]->findChild<QAbstractButton *>(u"rowButton"_s));
    ASSERT_NE(shown[0]->chart(), nullptr);

    // Scrolled down past the open chart to a row below it, with room for its chart under it.
    GameRow *clicked = shown[2];
    // Scrolled to the bottom of row 0, its chart included, so row 0 has just left the top of the
    // view.
    list->verticalScrollBar()->setValue(shown[0]->geometry().bottom());
    settle();
    const int before = clicked->mapTo(list->viewport(), QPoint()).y();
    // The clicked row starts below the top edge, so keeping it where it was means something.
    ASSERT_GT(before, 0);
    // One click both closes row 0's chart, which would pull every row below it up by the chart's
    // height, and opens the clicked row's chart.
    click(*clicked->findChild<QAbstractButton *>(u"rowButton"_s));
    ASSERT_EQ(shown[0]->chart(), nullptr);
    ASSERT_NE(clicked->chart(), nullptr);
    // The list scrolls to make up for the closed chart, so the clicked row's top stays at the same
    // y in the viewport.
    EXPECT_EQ(clicked->mapTo(list->viewport(), QPoint()).y(), before);
    EXPECT_TRUE(wholeInView(*list, *clicked, clicked->rect()));
}

TEST_F(PopoverViewTest, TabReachesRowsAndChipsInReadingOrderAndSpaceOrReturnActsOnThem)
{
    fillDay();
    model.setFailureStreak(2); // the banner offers Retry
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    PopoverView &view = *popover->view;

    // Names a stop by the row it lies in: a row's button is "row" and the game id, a chip the
    // first part of its accessible name before ':' and the game id; a control outside the rows by
    // its object name.
    const auto named = [](QWidget *control) {
        for (QWidget *up = control; up; up = up->parentWidget()) {
            if (auto *row = qobject_cast<GameRow *>(up)) {
                const QString what = control->objectName() == u"oddsChip"_s ? control->accessibleName().section(u':', 0, 0)
                                                                           : u"row"_s;
                return what + u' ' + row->game().id;
            }
        }
        return control->objectName();
    };
    QStringList order;
    // tabWalk yields the stops of the window's Tab chain; the chain wraps, so its start depends on
    // where focus begins.
    for (QWidget *control : tabWalk(popover->window))
        order << named(control);
    // Round from the banner, as the screen reads. Rows without a market page have no chip to
    // reach; a final game's row opens its page.
    std::rotate(order.begin(), std::find(order.begin(), order.end(), u"retry"_s), order.end());
    // Only 401 has chips to reach, because only its markets have pages; 404, a final game, still
    // has its row button.
    EXPECT_EQ(order, (QStringList{u"retry"_s, u"row 401"_s, u"Implied win chance on Kalshi 401"_s,
                                  u"Implied win chance on Polymarket 401"_s, u"row 403"_s, u"row 404"_s, u"row 405"_s,
                                  u"teams"_s, u"settings"_s, u"quit"_s}));

    QWindow *window = popover->window.windowHandle();
    GameRow *buffalo = rows(view)[0];
    buffalo->findChild<QWidget *>(u"rowButton"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    // Space opens the chart of the focused row.
    settle();
    EXPECT_EQ(view.charted(), u"401"_s);
    QTest::keyClick(window, Qt::Key_Return);
    // Return on the same button toggles it closed again.
    settle();
    EXPECT_EQ(view.charted(), std::nullopt);
    const QList<QAbstractButton *> chips = buffalo->findChildren<QAbstractButton *>(u"oddsChip"_s);
    ASSERT_EQ(chips.size(), 2);
    chips[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    chips[1]->setFocus(Qt::TabFocusReason);
    // Space on the first chip and Return on the second each open its market page, in that order.
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(urls.opened, (std::vector<QUrl>{QUrl(u"https://kalshi.com/markets/kxnflgame"_s),
                                              QUrl(u"https://polymarket.com/event/nfl-kc-buf"_s)}));

    // A click opens a chart and leaves the keyboard where it was.
    click(*rows(view)[1]->findChild<QAbstractButton *>(u"rowButton"_s));
    EXPECT_EQ(view.charted(), u"403"_s);
    // A click opens 403's chart but does not move the keyboard off the second chip.
    EXPECT_EQ(QApplication::focusWidget(), chips[1]);
}

/** A popover as it opens, and where its first Tab goes. */
struct FirstTab
{
    const char *name;
    // Fills the day with fillDay.
    bool games;
    // Sets a failure streak of two, so the banner and Retry show.
    bool banner;
    /** The object name of the control reached; "rowButton" is the first row's. */
    const char16_t *reached;
};

void PrintTo(const FirstTab &value, std::ostream *out)
{
    *out << value.name;
}

class FirstTabTest : public PopoverViewTest, public testing::WithParamInterface<FirstTab>
{
};

TEST_P(FirstTabTest, TheKeyboardStartsAtTheTop)
{
    if (GetParam().games)
        fillDay();
    model.setLastUpdated(clock.now());
    if (GetParam().banner)
        model.setFailureStreak(2);
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    // Nothing is marked as the popover opens with the pointer.
    QWidget *focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && popover->window.isAncestorOf(focused));
    // & binds tighter than &&, so this reads: focused and its policy includes Tab focus. Focus
    // sits in the window on something that takes no Tab, so no control is marked.
    EXPECT_FALSE(focused && focused->focusPolicy() & Qt::TabFocus) << focused->metaObject()->className();

    QTest::keyClick(popover->window.windowHandle(), Qt::Key_Tab);
    settle();
    const QString reached = QString::fromUtf16(GetParam().reached);
    // "rowButton" names every row's button, so the first row's is looked up inside the first row
    // rather than by part.
    QWidget *expected = reached == u"rowButton"_s ? rows(*popover->view).front()->findChild<QWidget *>(reached)
                                                 : part(*popover->view, reached);
    EXPECT_EQ(QApplication::focusWidget(), expected) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
}

INSTANTIATE_TEST_SUITE_P(Openings, FirstTabTest,
                         testing::Values(FirstTab{"RetryWhileTheBannerShows", true, true, u"retry"},
                                         FirstTab{"TheFirstRow", true, false, u"rowButton"},
                                         FirstTab{"TeamsWithoutGames", false, false, u"teams"}),
                         [](const testing::TestParamInfo<FirstTab> &info) { return std::string(info.param.name); });

TEST_F(PopoverViewTest, EachOpeningStartsTheKeyboardAtTheTopOfTheScoresAndWhereItWasInThePicker)
{
    // With a screen reader, whose user hears where the keyboard lands.
    ViewServices listened = services();
    // With a listening assistive tool, opening puts the keyboard straight on a control so the user
    // hears where it is.
    listened.assistiveToolListens = [] { return true; };
    fillDay();
    auto *view = new PopoverView(model, listened);
    PopoverWindow window(view);
    const QRect item(600, 0, 100, 22);
    window.showBelow(item);
    settle();
    QWidget *first = rows(*view)[0]->findChild<QWidget *>(u"rowButton"_s);
    // The first row's button, since no banner shows yet.
    EXPECT_EQ(QApplication::focusWidget(), first);

    // Down to a chip, closed; meanwhile the server cannot be reached and Retry comes above.
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    settle();
    // A Tab from 401's row lands on its first chip.
    ASSERT_EQ(QApplication::focusWidget()->objectName(), u"oddsChip"_s);
    window.close();
    model.setFailureStreak(2);
    settle();
    // Reopened with the banner now above the list, focus starts at the top, on Retry, not on the
    // chip where it was left.
    window.showBelow(item);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), part(*view, u"retry"_s));

    // The picker keeps what was typed, and the keyboard where it was.
    click(*part(*view, u"teams"_s));
    auto *search = view->findChild<QLineEdit *>();
    ASSERT_NE(search, nullptr);
    search->setFocus(Qt::TabFocusReason);
    // A 'k' typed into the search.
    QTest::keyClick(window.windowHandle(), 'k');
    window.close();
    settle();
    window.showBelow(item);
    settle();
    // Unlike the scores, the picker keeps both its typed text and the keyboard in the search
    // across closing and opening.
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(search->text(), u"k"_s);
}

/** What an assistive tool reads below `node`, in order: the names of what shows, each button whole. */
QStringList readingOrder(QAccessibleInterface *node)
{
    QStringList read;
    for (int i = 0; i < node->childCount(); ++i) {
        // A child may be null, and invisible ones are read as absent.
        QAccessibleInterface *child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        const QString name = child->text(QAccessible::Name);
        if (child->role() == QAccessible::Button) {
            // A button is read by its name alone; its children are not read.
            read << name;
            continue;
        }
        if (!name.isEmpty())
            read << name;
        // Depth first, so a container's name comes before its contents, as a section title before
        // its rows.
        read << readingOrder(child);
    }
    return read;
}

TEST_F(PopoverViewTest, AssistiveToolsReadTheScoresFromTheTop)
{
    fillDay();
    model.setFailureStreak(2);
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    const auto spoken = [&](int row) {
        return rows(*popover->view)[size_t(row)]->findChild<QWidget *>(u"rowButton"_s)->accessibleName();
    };
    const auto chips = [&](int row) {
        QStringList names;
        for (QWidget *chip : rows(*popover->view)[size_t(row)]->findChildren<QWidget *>(u"oddsChip"_s))
            names << chip->accessibleName();
        return names;
    };
    // Header first: the title, the update time, then the banner text and Retry.
    QStringList expected{u"Quenzo"_s, u"12 sec ago"_s, u"Can't reach the scores server \u00B7 retrying"_s, u"Retry"_s};
    // 401 is read by its button's name, then its last play, which is a label of its own outside
    // the button, then its chips.
    expected << u"LIVE"_s << spoken(0) << model.games()[0].lastPlay->text << chips(0);
    expected << u"TODAY"_s << spoken(1) << chips(1);
    // The final game has no odds, so no chips follow it.
    expected << u"FINAL"_s << spoken(2);
    expected << u"COMING UP"_s << spoken(3) << chips(3);
    // The footer comes last.
    expected << u"Teams\u2026"_s << u"Settings"_s << u"Quit"_s;
    EXPECT_EQ(readingOrder(QAccessible::queryAccessibleInterface(popover->view)), expected);
}

/** Every interface below `node` that shows, depth first. */
void shownBelow(QAccessibleInterface *node, std::vector<QAccessibleInterface *> &shown)
{
    // Pre-order: each visible child is added, then everything visible below it; an invisible child
    // hides its whole subtree.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (child && !child->state().invisible) {
            shown.push_back(child);
            shownBelow(child, shown);
        }
    }
}

TEST_F(PopoverViewTest, AssistiveToolsFindTheOpenPopoverAmongTheApplicationsWindows)
{
    fillDay();
    model.setError(u"Couldn't reach NBA"_s);
    auto popover = makeWindow();
    popover->window.setWindowTitle(u"Quenzo"_s);
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->role(), QAccessible::Application);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&popover->window);
    ASSERT_NE(window, nullptr);
    // A closed popover is not among the application's children.
    EXPECT_EQ(application->indexOfChild(window), -1) << "a closed popover is no window of the application";

    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    // Once shown, it is found among them and the same interface is handed back by index.
    const int index = application->indexOfChild(window);
    ASSERT_GE(index, 0);
    EXPECT_EQ(application->child(index), window);
    EXPECT_EQ(window->role(), QAccessible::Window);
    // The window's accessible name is its title.
    EXPECT_EQ(window->text(QAccessible::Name), u"Quenzo"_s);
    EXPECT_TRUE(window->state().active);

    // A row's button, up to the application through the window.
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(rows(*popover->view)[0]->findChild<QWidget *>(u"rowButton"_s));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::Button);
    // A row is one button whose name reads away team and score, home team and score, period then
    // clock, and league.
    EXPECT_EQ(row->text(QAccessible::Name), u"Chiefs 21, Bills 24, 4th 4:12, NFL"_s);
    // The chips and last play are not inside the button, so it has no children.
    EXPECT_EQ(row->childCount(), 0);
    std::vector<QAccessibleInterface *> chain;
    // The walk stops after 20 steps in case a parent chain loops.
    for (QAccessibleInterface *up = row->parent(); up && chain.size() < 20; up = up->parent())
        chain.push_back(up);
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain.back()->role(), QAccessible::Application);
    EXPECT_NE(std::find(chain.begin(), chain.end(), window), chain.end());
    for (QAccessibleInterface *up : chain) {
        if (up != application) {
            // Every ancestor but the application must be found among its own parent's children, so
            // the tree reads the same going down as going up.
            EXPECT_GE(up->parent()->indexOfChild(up), 0) << up->object()->metaObject()->className();
        }
    }

    // Texts are labels, the error a named image, dividers separators; no filler has anything to say.
    std::vector<QAccessibleInterface *> shown;
    shownBelow(window, shown);
    QStringList labels;
    for (QAccessibleInterface *node : shown) {
        const QString name = node->text(QAccessible::Name);
        // A generic client node may exist only as a nameless filler.
        EXPECT_TRUE(node->role() != QAccessible::Client || name.isEmpty()) << name.toStdString();
        if (node->role() == QAccessible::StaticText)
            labels << name;
        // Dividers must not read as filler; they must be separators.
        if (qobject_cast<Divider *>(node->object())) {
            EXPECT_EQ(node->role(), QAccessible::Separator);
        }
    }
    EXPECT_TRUE(labels.contains(u"Quenzo"_s));
    EXPECT_TRUE(labels.contains(u"12 sec ago"_s));
    EXPECT_TRUE(labels.contains(u"LIVE"_s));
    QAccessibleInterface *error = QAccessible::queryAccessibleInterface(part(*popover->view, u"errorMark"_s));
    // The error mark is an image whose name is the error text.
    EXPECT_EQ(error->role(), QAccessible::Graphic);
    EXPECT_EQ(error->text(QAccessible::Name), u"Couldn't reach NBA"_s);

    // The row's press opens its chart, as a click does.
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(popover->view->charted(), u"401"_s);

    popover->window.close();
    settle();
    // Closed again, the window leaves the application's children.
    EXPECT_EQ(application->indexOfChild(window), -1);
}

TEST_F(PopoverViewTest, TheTimeSinceTheLastUpdateTellsAssistiveToolsAtMostOnceAMinute)
{
    model.setLastUpdated(clock.now());
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    auto *updated = part<ElidedLabel>(*popover->view, u"updated"_s);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(updated);
    // Two and a half minutes, a second at a time, with a poll after a minute and a half. The
    // header takes its time again on every change of the failure streak, as on every tick.
    QStringList drawn;
    QStringList names{spoken->text(QAccessible::Name)};
    // 150 simulated seconds, one per step, without settle, so only what the view does at once on a
    // model change counts.
    for (int second = 1; second <= 150; ++second) {
        clock.advance(1);
        // At 90 s a poll succeeds and the elapsed time drops back to zero.
        if (second == 90)
            model.setLastUpdated(clock.now());
        // The streak flips every second, and each flip makes the header read its time again.
        model.setFailureStreak(second % 2);
        if (drawn.isEmpty() || drawn.back() != updated->text())
            drawn << updated->text();
        if (names.back() != spoken->text(QAccessible::Name))
            names << spoken->text(QAccessible::Name);
    }

    // The drawn text changes with the clock: 0 to 59 sec alone is 60 texts.
    EXPECT_GE(drawn.size(), 59) << "the drawn text keeps its pace";
    // Each new name is announced; no two within a minute.
    EXPECT_EQ(names, (QStringList{u"0 sec ago"_s, u"1 min ago"_s, u"30 sec ago"_s}));
}

TEST_F(PopoverViewTest, TheBannerTellsANewStateOfTheConnectionAtOnce)
{
    model.setOffline(true);
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    QAccessibleInterface *banner = QAccessible::queryAccessibleInterface(part(*popover->view, u"bannerText"_s));
    // Offline with no success yet.
    EXPECT_EQ(banner->text(QAccessible::Name), u"Offline \u00B7 waiting for a connection"_s);
    clock.advance(5);
    model.setOffline(false);
    model.setFailureStreak(2);
    // No settle and no minute's wait: the banner's new text reaches its accessible name at once.
    EXPECT_EQ(banner->text(QAccessible::Name), u"Can't reach the scores server \u00B7 retrying"_s);
}

TEST_F(PopoverViewTest, ARowReachedWithTheKeyboardScrollsIntoView)
{
    // Twelve rows: the list scrolls and starts at the top.
    auto popover = openOnGamesWithOdds(12);
    auto *list = part<GameListView>(*popover->view, u"gameList"_s);
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    const auto inView = [list](QWidget *row) {
        const QRect shown(row->mapTo(list->viewport(), QPoint()), row->size());
        return list->viewport()->rect().contains(shown);
    };

    // Back from "Teams…" comes the last row, at the bottom of the list; on from "Quit", the first.
    part(*popover->view, u"teams"_s)->setFocus(Qt::TabFocusReason);
    // Backtab from the first control of the footer lands on the last row, which the list scrolls
    // down to show whole.
    QTest::keyClick(popover->window.windowHandle(), Qt::Key_Backtab);
    settle();
    GameRow *last = rows(*popover->view).back();
    EXPECT_EQ(QApplication::focusWidget(), last->findChild<QWidget *>(u"rowButton"_s));
    EXPECT_TRUE(inView(last));
    part(*popover->view, u"quit"_s)->setFocus(Qt::TabFocusReason);
    // Tab from Quit wraps to the top of the chain, and the list scrolls back so the first row
    // shows whole.
    QTest::keyClick(popover->window.windowHandle(), Qt::Key_Tab);
    settle();
    EXPECT_TRUE(inView(rows(*popover->view).front()));
}

TEST_F(PopoverViewTest, WhatTheKeyboardReachesShowsWholeWithItsMark)
{
    // Football rows with a last play of two lines under the teams and a market page each: Tab
    // stops at every row and its chip, and a card reaches well below its row's button.
    std::vector<Game> games = manyGames(12);
    ScoreModel::OddsMap odds;
    for (Game &game : games) {
        game.leagueId = u"nfl"_s;
        // Football with a two-line last play under the teams, so the card reaches well below its
        // row's button.
        game.lastPlay = Play{u"1"_s, u"24"_s, u"Pass Reception"_s,
                             u"J.Allen pass deep right to K.Coleman to KC 12 for 41 yards (T.McDuffie). Penalty on "
                             u"KC-T.McDuffie, Defensive Holding, declined."_s,
                             u"2"_s, u"2"_s};
        // A market page for each game, so every row has a chip that Tab reaches.
        odds.insert(game.id, {Odds{Odds::Source::Kalshi, 0.4, 0.6, QUrl(u"https://kalshi.com/markets/"_s + game.id)}});
    }
    model.setGames(games);
    model.setOdds(odds);
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    auto *list = part<GameListView>(*popover->view, u"gameList"_s);
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);

    const auto checkStop = [&](const char *way, int step) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Stops outside the list, such as the footer, are not checked.
        if (!list->widget()->isAncestorOf(focused))
            return;
        // A row shows the keyboard on its whole card; a chip in a ring around it.
        if (focused->objectName() == u"rowButton"_s)
            EXPECT_TRUE(wholeInView(*list, *focused->parentWidget(), focused->parentWidget()->rect())) << way << " " << step;
        else
            EXPECT_TRUE(wholeInView(*list, *focused, focused->rect().adjusted(-3, -3, 3, 3))) << way << " " << step;
    };
    // 26 steps: twelve rows with a chip each are 24 stops in the list, and two more go beyond it.
    for (int step = 0; step < 26; ++step) {
        QTest::keyClick(popover->window.windowHandle(), Qt::Key_Tab);
        settle();
        checkStop("Tab", step);
    }
    // The same stops again, in the other direction.
    for (int step = 0; step < 26; ++step) {
        QTest::keyClick(popover->window.windowHandle(), Qt::Key_Backtab);
        settle();
        checkStop("Backtab", step);
    }
}

/** How a chart is opened on the lowest row that shows. */
enum class OpenWith { Space, Return, Click };

struct ChartOpening
{
    const char *name;
    OpenWith way;
};

void PrintTo(const ChartOpening &value, std::ostream *out)
{
    *out << value.name;
}

class ChartOpeningTest : public PopoverViewTest, public testing::WithParamInterface<ChartOpening>
{
};

TEST_P(ChartOpeningTest, AChartOpenedOnTheLowestRowComesIntoViewWithItsRow)
{
    auto popover = openOnGamesWithOdds(12);
    auto *list = part<GameListView>(*popover->view, u"gameList"_s);
    // The fourth row ends at the bottom edge of the view. Its chart's history comes a moment
    // after the chart opens, and makes it taller.
    GameRow *row = rows(*popover->view)[3];
    using namespace std::chrono_literals;
    // The history for this row's game comes 100 ms after it is asked for, after the chart has
    // opened, and makes the chart taller.
    kalshi.setHistory(row->game().id, {OddsPoint{row->game().date, 0.4}, OddsPoint{row->game().date.addSecs(600), 0.45}}, 100ms);
    // geometry().bottom() is the last pixel row, so bottom + 1 - viewport height scrolls the row's
    // bottom to the viewport's bottom edge.
    list->verticalScrollBar()->setValue(row->geometry().bottom() + 1 - list->viewport()->height());
    settle();
    ASSERT_TRUE(wholeInView(*list, *row, row->rect()));
    auto *button = row->findChild<QAbstractButton *>(u"rowButton"_s);
    if (GetParam().way == OpenWith::Click) {
        click(*button);
    } else {
        button->setFocus(Qt::TabFocusReason);
        settle();
        QTest::keyClick(popover->window.windowHandle(), GetParam().way == OpenWith::Space ? Qt::Key_Space : Qt::Key_Return);
        settle();
    }
    ASSERT_NE(row->chart(), nullptr);
    // Right after opening, the row with its chart is still whole in view.
    EXPECT_TRUE(wholeInView(*list, *row, row->rect()));
    auto *plot = row->chart()->findChild<OddsChartPlot *>();
    // The plot shows only once the history has come.
    ASSERT_TRUE(waitUntil([&] { return plot->isVisible(); }));
    settle();
    // The row, chart included, must be shorter than the view, or whole in view could never hold.
    ASSERT_LT(row->height(), list->viewport()->height());
    // The list scrolls again for the taller chart.
    EXPECT_TRUE(wholeInView(*list, *row, row->rect()));
}

INSTANTIATE_TEST_SUITE_P(Ways, ChartOpeningTest,
                         testing::Values(ChartOpening{"Space", OpenWith::Space}, ChartOpening{"Return", OpenWith::Return},
                                         ChartOpening{"Click", OpenWith::Click}),
                         [](const testing::TestParamInfo<ChartOpening> &info) { return std::string(info.param.name); });

/** A poll that changes the list above the rows that show. */
struct ChangeAbove
{
    const char *name;
    // Changes the games and odds that fill produced; the test applies them in one poll.
    std::function<void(std::vector<Game> &games, ScoreModel::OddsMap &odds)> change;
};

void PrintTo(const ChangeAbove &value, std::ostream *out)
{
    *out << value.name;
}

class ChangeAboveTest : public PopoverViewTest, public testing::WithParamInterface<ChangeAbove>
{
protected:
    /** Twelve live football games; the second has a one-line last play, the third no odds. */
    void fill(std::vector<Game> &games, ScoreModel::OddsMap &odds)
    {
        games = manyGames(12);
        for (Game &game : games) {
            game.leagueId = u"nfl"_s;
            // g2 alone has no odds.
            if (game.id != u"g2"_s)
                odds.insert(game.id, {Odds{Odds::Source::Kalshi, 0.4, 0.6, std::nullopt}});
        }
        // g1 gets a one-line last play; the others have none.
        games[1].lastPlay = Play{u"1"_s, u"24"_s, u"Rush"_s, u"J.Cook up the middle for 3 yards."_s, u"2"_s, u"2"_s};
        model.setGames(games);
        model.setOdds(odds);
    }
};

TEST_P(ChangeAboveTest, TheRowsThatShowHoldStill)
{
    std::vector<Game> games;
    ScoreModel::OddsMap odds;
    fill(games, odds);
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    auto *list = part<GameListView>(*popover->view, u"gameList"_s);
    // Scrolled into the middle, the sixth row cut at the top of the view.
    list->verticalScrollBar()->setValue(rows(*popover->view)[5]->y() + 20);
    settle();
    std::map<QString, int> before;
    for (GameRow *row : rows(*popover->view)) {
        const int y = row->mapTo(list->viewport(), QPoint()).y();
        // A row shows, even in part, when its bottom is below the top edge and its top above the
        // bottom edge.
        if (y + row->height() > 0 && y < list->viewport()->height())
            before[row->game().id] = y;
    }
    // At least two rows must show for the check to mean something.
    ASSERT_GE(before.size(), 2u);

    GetParam().change(games, odds);
    model.setGames(games);
    model.setOdds(odds);
    settle();
    int held = 0;
    for (GameRow *row : rows(*popover->view)) {
        const auto shown = before.find(row->game().id);
        if (shown == before.end())
            continue;
        // Each row still there keeps its viewport y to the pixel.
        EXPECT_EQ(row->mapTo(list->viewport(), QPoint()).y(), shown->second) << row->game().id.toStdString();
        ++held;
    }
    // "TheRowCutAtTheTopGoes" deletes row 5 itself, so its entry is skipped and the others must
    // hold.
    EXPECT_GE(held, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Polls, ChangeAboveTest,
    testing::Values(ChangeAbove{"ALastPlayTakesTwoLines",
                                [](std::vector<Game> &games, ScoreModel::OddsMap &) {
                                    // A new play id, so the play counts as a new one; its longer
                                    // text takes two lines and makes row 1 taller.
                                    games[1].lastPlay->id = u"2"_s;
                                    games[1].lastPlay->text = u"J.Allen pass deep right to K.Coleman to KC 12 for 41 yards "
                                                              u"(T.McDuffie). Penalty on KC-T.McDuffie, Defensive Holding, "
                                                              u"declined."_s;
                                }},
                    ChangeAbove{"OddsComeToARow",
                                [](std::vector<Game> &, ScoreModel::OddsMap &odds) {
                                    // Odds come to g2, the one row without them.
                                    odds.insert(u"g2"_s, {Odds{Odds::Source::Kalshi, 0.4, 0.6, std::nullopt}});
                                }},
                    ChangeAbove{"ARowComes",
                                [](std::vector<Game> &games, ScoreModel::OddsMap &) {
                                    Game early = games[0];
                                    early.id = u"new"_s;
                                    // A copy of the first game under a new id goes above all
                                    // others.
                                    games.insert(games.begin(), early);
                                }},
                    ChangeAbove{"ARowGoes", [](std::vector<Game> &games, ScoreModel::OddsMap &) { games.erase(games.begin() + 1); }},
                    ChangeAbove{"TheRowCutAtTheTopGoes",
                                [](std::vector<Game> &games, ScoreModel::OddsMap &) { games.erase(games.begin() + 5); }}),
    [](const testing::TestParamInfo<ChangeAbove> &info) { return std::string(info.param.name); });

TEST_F(PopoverViewTest, AtTheTopOfTheListARowThatComesShows)
{
    auto popover = openOnGamesWithOdds(12);
    auto *list = part<GameListView>(*popover->view, u"gameList"_s);
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    std::vector<Game> games = model.games();
    Game early = games[0];
    early.id = u"new"_s;
    games.insert(games.begin(), early);
    model.setGames(games);
    settle();
    // At the very top the list does not scroll to hold the old rows: the new row shows.
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    EXPECT_EQ(rows(*popover->view).front()->game().id, u"new"_s);
}

TEST_F(PopoverViewTest, AChartScrolledAwayFromAStillPointerLosesItsHover)
{
    auto popover = openOnGamesWithOdds(12);
    auto *list = part<GameListView>(*popover->view, u"gameList"_s);
    GameRow *row = rows(*popover->view)[1];
    // The game's chances, minute by minute since its start.
    std::vector<OddsPoint> history;
    for (int minute = 0; minute < 120; ++minute)
        history.push_back(OddsPoint{row->game().date.addSecs(60 * minute), 0.4 + minute / 1000.0});
    kalshi.setHistory(row->game().id, history);
    click(*row->findChild<QAbstractButton *>(u"rowButton"_s));
    ASSERT_NE(row->chart(), nullptr);
    auto *chart = row->chart();
    auto *plot = chart->findChild<OddsChartPlot *>();
    ASSERT_NE(plot, nullptr);
    // The plot area is known only once the plot has laid out the history.
    ASSERT_TRUE(waitUntil([&] { return plot->isVisible() && plot->plotArea().has_value(); }));
    settle();

    auto *title = chart->findChild<QLabel *>(u"legendTitle"_s);
    ASSERT_NE(title, nullptr);
    // The legend title at rest; hovering the plot changes it.
    const QString resting = title->text();

    // The pointer near the bottom of the plot, over its middle.
    const QRectF area = *plot->plotArea();
    // Near the bottom of the plot, so that scrolling the list down a notch takes the plot out from
    // under the pointer.
    const QPoint local(int(area.center().x()), plot->height() - 8);
    const QPoint inWindow = plot->mapTo(&popover->window, local);
    QTest::mouseMove(popover->window.windowHandle(), inWindow);
    settle();
    ASSERT_NE(title->text(), resting) << "no hover";

    // The wheel, turned over the plot, scrolls the list: the plot goes up from under the still
    // pointer. Qt hands a wheel the plot leaves to the list only when it comes from the window
    // system; here it is handed on as Qt would.
    const QPoint global = plot->mapToGlobal(local);
    // A delta of -120 is one notch toward the user, which scrolls the list down.
    QWheelEvent wheel(QPointF(local), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    const int before = list->verticalScrollBar()->value();
    QCoreApplication::sendEvent(plot, &wheel);
    // The plot does not take the wheel.
    ASSERT_FALSE(wheel.isAccepted());
    // Sent again to the list's viewport at the same global point, as Qt would for a wheel from the
    // window system.
    QWheelEvent onList(QPointF(list->viewport()->mapFromGlobal(global)), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->viewport(), &onList);
    settle();
    ASSERT_GT(list->verticalScrollBar()->value(), before);
    // The pointer did not move, but the plot has left the point under it.
    ASSERT_FALSE(plot->rect().contains(plot->mapFrom(&popover->window, inWindow)));
    // The hover ended without any mouse move, and the title is back at rest.
    EXPECT_EQ(title->text(), resting);
}

TEST_F(PopoverViewTest, TheListGrowsWithItsContentUpToItsLimitThenScrolls)
{
    model.setGames(manyGames(2));
    auto view = showPopover();
    auto *list = part<GameListView>(*view, u"gameList"_s);
    const int shortList = list->height();
    const int shortPopover = view->height();
    EXPECT_LT(shortList, GameListView::heightLimit);
    // The list's content is as tall as the list, so nothing is hidden.
    EXPECT_EQ(list->widget()->height(), shortList);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());

    model.setGames(manyGames(3));
    settle();
    EXPECT_GT(list->height(), shortList);
    // The rest of the popover keeps its height; only the list grows.
    EXPECT_EQ(view->height() - list->height(), shortPopover - shortList);

    model.setGames(manyGames(20));
    settle();
    // Twenty rows pass the limit: the list stays at heightLimit and scrolls.
    EXPECT_EQ(list->height(), GameListView::heightLimit);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);

    // A poll keeps the scroll position.
    list->verticalScrollBar()->setValue(200);
    std::vector<Game> games = manyGames(20);
    // One score changes; the rows stay the same twenty.
    games[5].home.score = 51;
    model.setGames(games);
    settle();
    EXPECT_EQ(list->verticalScrollBar()->value(), 200);

    model.setGames(manyGames(2));
    settle();
    // Back to two rows, both the list and the popover return to their first heights.
    EXPECT_EQ(list->height(), shortList);
    EXPECT_EQ(view->height(), shortPopover);
}

TEST_F(PopoverViewTest, TheWindowOpensAtTheHeightOfWhatCameWhileItWasClosed)
{
    auto popover = makeWindow();
    // The day comes while the window is closed.
    fillDay();
    settle();
    // Shown at once at its full height, not grown a moment later.
    popover->window.showBelow(QRect(600, 0, 100, 22));
    // Checked right after showBelow, before settle, so the window must open at its full height
    // rather than grow a moment later.
    expectWholeContent(popover->window);
    settle();
    expectWholeContent(popover->window);
    EXPECT_EQ(rows(*popover->view).size(), 4u);
}

TEST_F(PopoverViewTest, TheOpenWindowFollowsAPollAChartAndTheOtherScreens)
{
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    expectWholeContent(popover->window);
    // The height with no games, to compare once the day comes.
    const int empty = popover->window.height();

    fillDay();
    settle();
    expectWholeContent(popover->window);
    EXPECT_GT(popover->window.height(), empty);

    model.setGames(manyGames(20));
    settle();
    expectWholeContent(popover->window);
    // Twenty rows fill the list to its limit, and the window still shows the footer.
    EXPECT_EQ(part<GameListView>(*popover->view, u"gameList"_s)->height(), GameListView::heightLimit);

    model.setGames(manyGames(1));
    settle();
    expectWholeContent(popover->window);

    fillDay();
    settle();
    // A chart opens under the first row of the day, and the window grows with it.
    click(*rows(*popover->view)[0]->findChild<QAbstractButton *>(u"rowButton"_s));
    ASSERT_NE(rows(*popover->view)[0]->chart(), nullptr);
    expectWholeContent(popover->window);

    click(*part(*popover->view, u"settings"_s));
    ASSERT_EQ(popover->view->screen(), Screen::Settings);
    expectWholeContent(popover->window);
    click(*findButton(*popover->view->findChild<SettingsView *>(), u"Done"_s));
    ASSERT_EQ(popover->view->screen(), Screen::Scores);
    expectWholeContent(popover->window);

    click(*part(*popover->view, u"teams"_s));
    ASSERT_EQ(popover->view->screen(), Screen::TeamPicker);
    expectWholeContent(popover->window);
    click(*findButton(*popover->view->findChild<TeamPickerView *>(), u"Done"_s));
    // Done leaves the picker and the window again fits the scores.
    expectWholeContent(popover->window);
}

TEST_F(PopoverViewTest, OneChangeOfTheModelGivesTheOpenWindowOneHeight)
{
    // Opened before the first answer; every poll fails, and the banner comes.
    auto popover = makeWindow();
    // Opened before the first answer.
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    model.setFailureStreak(2);
    settle();
    ASSERT_TRUE(part(*popover->view, u"connectionBanner"_s)->isVisible());

    // The server answers with no game: the banner goes and the empty text comes in one poll.
    // A window that shrank on the way and grew back would lose on the X server what its
    // bottom strip showed (the footer), with nothing in Qt to draw it again.
    struct Heights : QObject
    {
        std::vector<int> taken;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Every resize of the window is recorded, whatever its cause.
            if (event->type() == QEvent::Resize)
                taken.push_back(static_cast<QResizeEvent *>(event)->size().height());
            // false lets the window handle the resize as usual.
            return false;
        }
    } heights;
    popover->window.installEventFilter(&heights);
    model.setFailureStreak(0);
    model.setLastSuccess(clock.now());
    model.setLastUpdated(clock.now());
    // One settle, in which the banner goes and the empty text comes.
    settle();
    ASSERT_TRUE(part(*popover->view, u"emptyText"_s)->isVisible());
    expectWholeContent(popover->window);
    for (int height : heights.taken)
        EXPECT_EQ(height, popover->window.height());
}

TEST_F(PopoverViewTest, TheWindowOpensAtTheHeightOfWhatChangedSinceItLastShowed)
{
    auto popover = makeWindow();
    const QRect item(600, 0, 100, 22);
    popover->window.showBelow(item);
    settle();
    popover->window.close();

    // Polls while closed: games come, then more, then a row gains a last play and odds.
    model.setGames(manyGames(1));
    settle();
    model.setGames(manyGames(2));
    settle();
    std::vector<Game> games = manyGames(2);
    games[1].leagueId = u"nfl"_s;
    games[1].lastPlay = Play{u"9"_s, u"24"_s, u"Pass Reception"_s, u"J.Allen pass short right to D.Kincaid for 12 yards."_s,
                             u"12"_s, u"12"_s};
    model.setGames(games);
    ScoreModel::OddsMap odds;
    // Odds for g1 only, whose row also has the last play.
    odds.insert(u"g1"_s, {Odds{Odds::Source::Kalshi, 0.38, 0.62, std::nullopt}});
    model.setOdds(odds);
    settle();
    popover->window.showBelow(item);
    // Checked before settle: the window opens at the height of all that changed while it was
    // closed.
    expectWholeContent(popover->window);
    settle();
    expectWholeContent(popover->window);

    // And back to nothing: it shrinks to the empty text.
    popover->window.close();
    // A known update, so that the empty day shows the empty text.
    model.setLastUpdated(clock.now());
    model.setGames({});
    model.setOdds({});
    settle();
    popover->window.showBelow(item);
    // The window opens already shrunk to the empty text.
    expectWholeContent(popover->window);
    EXPECT_TRUE(part(*popover->view, u"emptyText"_s)->isVisible());
}

} // namespace

namespace {

Team longTeam(const char *id, const char *abbreviation, const char *name, const char *color)
{
    // The same text fills both name fields, and the last two fields stay empty.
    return Team{QString::fromUtf8(id), QString::fromUtf8(abbreviation), QString::fromUtf8(name), QString::fromUtf8(name),
                QString::fromUtf8(color), std::nullopt, std::nullopt};
}

// Sixty characters each, and one real name that is long enough with the ball and an alert beside it.
const Team blazers = longTeam("22", "POR", "Portland Trail Blazers of the Great Pacific Northwest Region", "E03A3E");
// Like blazers, sixty characters.
const Team goldenState = longTeam("9", "GS", "Golden State Warriors of San Francisco Bay and Oakland Areas", "1D428A");
// A real name, long enough with the ball and an alert beside it.
const Team wolves = longTeam("16", "MIN", "Minnesota Timberwolves", "0C2340");

// A last play long enough to wrap over several lines.
const QString longPlay = u"P.Mahomes pass deep left intended for T.Kelce INTERCEPTED by D.Hamlin at BUF 12. D.Hamlin to BUF "
                         u"45 for 33 yards (T.Kelce). FUMBLES (T.Kelce), recovered by KC-N.Bolton at BUF 44. N.Bolton to "
                         u"BUF 30 for 14 yards. Penalty on BUF-D.Hamlin, Unnecessary Roughness, 15 yards, enforced at BUF 30."_s;

/** A day of games whose team names are long, and which of them has its chart open. */
struct LongNameDay
{
    const char *name;
    // Fills the model for the day; now is the test clock's time.
    std::function<void(ScoreModel &model, const QDateTime &now)> fill;
    // The game whose chart is open as the popover opens.
    std::optional<QString> charted;
    /** The screenshot written for a reviewer; none for the other days. */
    const char *screenshot = nullptr;
};

void PrintTo(const LongNameDay &value, std::ostream *out)
{
    *out << value.name;
}

void bothMarkets(ScoreModel::OddsMap &odds, const QString &gameId)
{
    // Both markets, neither with a page.
    odds.insert(gameId, {Odds{Odds::Source::Kalshi, 0.38, 0.62, std::nullopt}, Odds{Odds::Source::Polymarket, 0.35, 0.65, std::nullopt}});
}

/** Live with the ball and an alert, live football with a long last play, tomorrow's game and a final. */
void everySection(ScoreModel &model, const QDateTime &now)
{
    Game basketball = matchup(u"501"_s, u"nba"_s, GameState::Live, wolves, goldenState, 108, 104, u"1:52 - 4th"_s, 4);
    basketball.possessionTeamId = wolves.id;
    // A live football game between basketball names, with the long play below.
    Game football = matchup(u"502"_s, u"nfl"_s, GameState::Live, blazers, goldenState, 21, 24, u"4:12 - 4th"_s, 4);
    football.possessionTeamId = goldenState.id;
    football.lastPlay = Play{u"77"_s, u"26"_s, u"Interception"_s, longPlay, goldenState.id, blazers.id};
    Game tomorrow = matchup(u"503"_s, u"nba"_s, GameState::Pre, goldenState, blazers);
    // A day after now, so the status shows another day.
    tomorrow.date = now.addDays(1);
    // A final in overtime with the third league.
    Game final = matchup(u"504"_s, u"mcbb"_s, GameState::Post, blazers, goldenState, 88, 90, u"Final/OT"_s, 3);
    model.setGames({basketball, football, tomorrow, final});
    ScoreModel::OddsMap odds;
    bothMarkets(odds, u"501"_s);
    bothMarkets(odds, u"502"_s);
    odds.insert(u"503"_s, {Odds{Odds::Source::Polymarket, 0.55, 0.45, std::nullopt}});
    model.setOdds(odds);
    // An alert for the wolves in 501, set now.
    model.setHighlight(ScoreModel::Highlight{u"501"_s, wolves.id, std::nullopt, now});
    // Five seconds back.
    model.setLastUpdated(now.addSecs(-5));
}

/** Enough long rows that the list scrolls and its scroll bar takes part of the width. */
void scrolling(ScoreModel &model, const QDateTime &)
{
    std::vector<Game> games;
    ScoreModel::OddsMap odds;
    for (int i = 0; i < 8; ++i) {
        const QString id = u"g"_s + QString::number(i);
        // The two long names swap sides on each row, so each shows on both sides.
        games.push_back(matchup(id, u"nba"_s, GameState::Live, i % 2 ? blazers : goldenState, i % 2 ? goldenState : blazers,
                                100 + i, 99, u"5:30 - 2nd"_s, 2));
        bothMarkets(odds, id);
    }
    model.setGames(games);
    model.setOdds(odds);
}

class LongNamesTest : public PopoverViewTest, public testing::WithParamInterface<LongNameDay>
{
};

/** The horizontal extent of `widget` in the list's viewport. */
std::pair<int, int> across(const QWidget &widget, const QWidget &viewport)
{
    const int left = widget.mapTo(&viewport, QPoint()).x();
    return {left, left + widget.width()};
}

TEST_P(LongNamesTest, EveryRowKeepsItsStatusChipsAndChartInsideThePopover)
{
    GetParam().fill(model, clock.now());
    ASSERT_TRUE(GetParam().charted || GetParam().screenshot || model.games().size() > 4);
    auto popover = makeWindow();
    if (GetParam().charted)
        popover->view->findChild<GameListView *>()->chartToggled(*GetParam().charted);
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    PopoverView &view = *popover->view;
    if (GetParam().screenshot)
        saveScreenshot(view, QString::fromUtf8(GetParam().screenshot));

    EXPECT_EQ(view.width(), PopoverView::fixedWidth);
    EXPECT_EQ(popover->window.width(), PopoverView::fixedWidth);
    auto *list = part<GameListView>(view, u"gameList"_s);
    const QWidget &viewport = *list->viewport();
    // The rows are no wider than the viewport, so nothing scrolls sideways, even with the scroll
    // bar taking its width in the scrolling day.
    EXPECT_LE(list->widget()->width(), viewport.width());

    const QStringList parts{u"status"_s, u"league"_s, u"name"_s, u"score"_s, u"possession"_s, u"lastPlay"_s, u"oddsChip"_s, u"chartGlyph"_s};
    for (GameRow *row : rows(view)) {
        const std::string game = row->game().id.toStdString();
        int checked = 0;
        for (QWidget *child : row->findChildren<QWidget *>()) {
            // Only parts visible in the row that are in the list above, or the chart itself, are
            // measured.
            if (!child->isVisibleTo(row) || !(parts.contains(child->objectName()) || qobject_cast<OddsChartView *>(child)))
                continue;
            const auto [left, right] = across(*child, viewport);
            EXPECT_GE(left, 0) << game << " " << child->objectName().toStdString();
            // Both edges of each part lie inside the viewport.
            EXPECT_LE(right, viewport.width()) << game << " " << child->objectName().toStdString();
            ++checked;
        }
        // At least six such parts per row, so a row that lost its parts cannot pass by checking
        // nothing.
        EXPECT_GE(checked, 6) << game;

        // The status column shows whole; the names give way.
        for (const char *name : {"status", "league"}) {
            auto *label = row->findChild<ElidedLabel *>(QString::fromUtf8(name));
            // The status and league show on one line, whole, with nothing elided.
            EXPECT_EQ(label->shownLines(), QStringList{label->text()}) << game << " " << name;
        }
        for (QWidget *line : {row->findChild<QWidget *>(u"awayLine"_s), row->findChild<QWidget *>(u"homeLine"_s)}) {
            auto *name = line->findChild<ElidedLabel *>(u"name"_s);
            // Only names of sixty characters or more are expected to be cut: one line ending in an
            // ellipsis.
            if (name->text().size() >= 60) {
                ASSERT_EQ(name->shownLines().size(), 1);
                EXPECT_TRUE(name->shownLines().front().endsWith(QChar(0x2026))) << game;
            }
        }
        // The chips keep their whole text.
        for (QWidget *chip : row->findChildren<QWidget *>(u"oddsChip"_s))
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << game;
    }
}

INSTANTIATE_TEST_SUITE_P(Days, LongNamesTest,
                         testing::Values(LongNameDay{"EverySection", everySection, std::nullopt, "popover-long-names"},
                                         LongNameDay{"OpenChartUnderALongLastPlay", everySection, u"502"_s,
                                                     "popover-long-names-chart"},
                                         LongNameDay{"ScrollingList", scrolling, std::nullopt, "popover-long-names-scrolling"}),
                         [](const testing::TestParamInfo<LongNameDay> &info) { return std::string(info.param.name); });

// Real names at the popover's real width, in a list long enough to scroll (its scroll bar
// takes part of the width): a name is cut only when the card has no room for it.

/** One row of the real day: its game, and which of its two names may be elided. */
struct RealNameRow
{
    const char *name;
    QString gameId;
    // Whether the away name may be shown elided.
    bool awayElided;
    // Whether the home name may be shown elided.
    bool homeElided;
};

void PrintTo(const RealNameRow &value, std::ostream *out)
{
    *out << value.name;
}

const Team timberwolves = Teams::make("16", "MIN", "Timberwolves", "266092");
const Team trailBlazers = Teams::make("22", "POR", "Trail Blazers", "E03A3E");
const Team commanders = Teams::make("28", "WSH", "Commanders", "5A1414");
const Team broncos = Teams::make("7", "DEN", "Broncos", "FB4F14");
// A sixty-character name that no card has room for.
const Team sixty = longTeam("30", "SIX", "Sixty Characters Of A Team Name That No Card Could Ever Hold", "002244");

/** The day of the try-out with real names: the ball, an alert's capsule, a last play, odds. */
void realDay(ScoreModel &model, const QDateTime &now)
{
    Game nba = matchup(u"601"_s, u"nba"_s, GameState::Live, timberwolves, trailBlazers, 88, 91, u"5:30 - 3rd"_s, 3);
    Game washington = matchup(u"602"_s, u"nfl"_s, GameState::Live, commanders, Teams::eagles, 17, 14, u"8:12 - 3rd"_s, 3);
    washington.possessionTeamId = commanders.id;
    washington.lastPlay = Play{u"1"_s, u"24"_s, u"Pass Reception"_s,
                               u"J.Daniels pass short right to T.McLaurin to PHI 32 for 14 yards (D.Slay)."_s, u"28"_s, u"28"_s};
    Game denver = matchup(u"603"_s, u"nfl"_s, GameState::Live, Teams::chiefs, broncos, 31, 24, u"2:00 - 4th"_s, 4);
    denver.possessionTeamId = broncos.id;
    Game longName = matchup(u"604"_s, u"nfl"_s, GameState::Live, sixty, Teams::chiefs, 3, 0, u"12:00 - 1st"_s, 1);
    Game boston = matchup(u"605"_s, u"nba"_s, GameState::Live, Teams::celtics, Teams::heat, 101, 99, u"1:10 - 4th"_s, 4);
    Game dallas = matchup(u"606"_s, u"nfl"_s, GameState::Pre, Teams::bills, Teams::cowboys);
    // Five hours from now.
    dallas.date = now.addSecs(5 * 3600);
    Game miami = matchup(u"607"_s, u"nba"_s, GameState::Post, Teams::heat, Teams::celtics, 110, 104, u"Final"_s, 4);
    // Seven games, enough to scroll, so the scroll bar takes part of the width.
    model.setGames({denver, boston, nba, washington, longName, dallas, miami});
    ScoreModel::OddsMap odds;
    for (const QString &id : {u"601"_s, u"602"_s, u"603"_s, u"604"_s, u"605"_s})
        bothMarkets(odds, id);
    model.setOdds(odds);
    // An alert with a capsule beside the chiefs in 603.
    model.setHighlight(ScoreModel::Highlight{u"603"_s, Teams::chiefs.id, u"TD"_s, now});
    model.setLastUpdated(now);
}

class RealNamesTest : public PopoverViewTest, public testing::WithParamInterface<RealNameRow>
{
};

TEST_P(RealNamesTest, NamesAreElidedOnlyWhereTheCardLacksRoom)
{
    realDay(model, clock.now());
    // The alert must still be on for the capsule to show.
    ASSERT_TRUE(model.isHighlighting());
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    auto *list = part<GameListView>(*popover->view, u"gameList"_s);
    // With the scroll bar showing, the card is at its narrowest.
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    if (GetParam().gameId == u"601"_s)
        saveScreenshot(*popover->view, u"popover-real-names"_s);

    GameRow *row = nullptr;
    for (GameRow *shown : rows(*popover->view)) {
        if (shown->game().id == GetParam().gameId)
            row = shown;
    }
    ASSERT_NE(row, nullptr);
    const auto elided = [row](const char *line) {
        const auto *name = row->findChild<QWidget *>(QString::fromUtf8(line))->findChild<ElidedLabel *>(u"name"_s);
        // A name counts as elided when what shows differs from its whole text on one line.
        return name->shownLines() != QStringList{name->text()};
    };
    EXPECT_EQ(elided("awayLine"), GetParam().awayElided);
    EXPECT_EQ(elided("homeLine"), GetParam().homeElided);
    for (const char *name : {"status", "league"}) {
        auto *label = row->findChild<ElidedLabel *>(QString::fromUtf8(name));
        EXPECT_EQ(label->shownLines(), QStringList{label->text()}) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RealNamesTest,
    testing::Values(RealNameRow{"TimberwolvesAtTrailBlazers", u"601"_s, false, false},
                    RealNameRow{"CommandersWithTheBall", u"602"_s, false, false},
                    RealNameRow{"ChiefsBesideTheAlertCapsule", u"603"_s, false, false},
                    RealNameRow{"SixtyCharactersBesideChiefs", u"604"_s, true, false}),
    [](const testing::TestParamInfo<RealNameRow> &info) { return std::string(info.param.name); });

TEST_F(PopoverViewTest, TheBannerWrapsRatherThanLoseHowLongAgo)
{
    fillDay();
    model.setFailureStreak(3);
    // 59 minutes, the longest age still read in minutes, which makes the banner too long for one
    // line.
    model.setLastSuccess(clock.now().addSecs(-59 * 60));
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    saveScreenshot(*popover->view, u"popover-banner"_s);

    auto *text = part<ElidedLabel>(*popover->view, u"bannerText"_s);
    ASSERT_EQ(text->text(), u"Can't reach the scores server \u00B7 scores from 59 min ago"_s);
    const QStringList lines = text->shownLines();
    // The text wraps to two lines rather than being elided.
    EXPECT_EQ(lines.size(), 2);
    // Joined with a space the lines give back the whole text, so the wrap lost nothing.
    EXPECT_EQ(lines.join(u' '), text->text());
    QWidget *retry = part(*popover->view, u"retry"_s);
    EXPECT_TRUE(retry->isVisible());
    for (QWidget *shown : {static_cast<QWidget *>(text), retry}) {
        const QRect area(shown->mapTo(popover->view, QPoint()), shown->size());
        // The text and Retry both lie inside the view.
        EXPECT_TRUE(popover->view->rect().contains(area)) << shown->objectName().toStdString();
    }
    expectWholeContent(popover->window);

    // A short text keeps to one line.
    model.setLastSuccess(std::nullopt);
    settle();
    // The short text stays on one line.
    EXPECT_EQ(text->shownLines(), QStringList{u"Can't reach the scores server \u00B7 retrying"_s});
}

TEST_F(PopoverViewTest, AStartTimeLosesItsWeekdayAtMidnightWhileTheListIsOpen)
{
    // A fixed locale, so the start time's format is known; it is put back at the end, and no
    // assertion comes before that.
    Game::resetClockFormatters(QLocale(u"en_US"_s));
    // Two seconds before midnight.
    clock.set(Sample::utc(2026, 12, 13, 23, 59).addSecs(58));
    Game tomorrow = matchup(u"403"_s, u"nba"_s, GameState::Pre, Teams::lakers, Teams::warriors);
    // Tomorrow's game, whose status still names its weekday before midnight.
    tomorrow.date = Sample::utc(2026, 12, 14, 19, 30);
    Game later = matchup(u"405"_s, u"nfl"_s, GameState::Pre, Teams::bills, Teams::cowboys);
    later.date = Sample::utc(2026, 12, 17, 18, 0);
    model.setGames({tomorrow, later});
    auto view = showPopover();
    auto *status = rows(*view)[0]->findChild<ElidedLabel *>(u"status"_s);
    auto *laterStatus = rows(*view)[1]->findChild<ElidedLabel *>(u"status"_s);
    // What the status reads before midnight, taken from the game itself.
    const QString beforeMidnight = tomorrow.compactStatus(clock.now());
    EXPECT_EQ(status->text(), beforeMidnight);

    // A tick that changes no text paints nothing.
    PaintCounter paints;
    paints.watch(view.get());
    QTest::qWait(1200);
    // A tick with no text changed paints nothing.
    EXPECT_EQ(paints.total(), 0);

    // Three seconds later it is past midnight, and tomorrow's game is now today's.
    clock.advance(3);
    QTest::qWait(1200);
    const QString afterMidnight = tomorrow.compactStatus(clock.now());
    EXPECT_NE(afterMidnight, beforeMidnight);
    // The later text is the earlier one without its weekday in front.
    EXPECT_TRUE(beforeMidnight.endsWith(afterMidnight)) << beforeMidnight.toStdString();
    EXPECT_EQ(status->text(), afterMidnight);
    // The button's accessible name follows the new text too.
    EXPECT_EQ(rows(*view)[0]->findChild<QAbstractButton *>(u"rowButton"_s)->accessibleName().contains(afterMidnight), true);
    EXPECT_GT(paints.count(status), 0);
    // Game 405 is days away and its status did not change, so it does not repaint.
    EXPECT_EQ(paints.count(laterStatus), 0);
    Game::resetClockFormatters(QLocale::system());
}

/** A control drawn as text or a symbol, on the screen it is on. */
struct MarkedControl
{
    const char *name;
    /** The settings' controls are found by their text, the others by their object name. */
    Screen screen;
    const char16_t *key;
};

void PrintTo(const MarkedControl &value, std::ostream *out)
{
    *out << value.name;
}

class FocusMarkTest : public PopoverViewTest, public testing::WithParamInterface<MarkedControl>
{
};

TEST_P(FocusMarkTest, TheKeyboardRingsTheControlAsStronglyAsARow)
{
    fillDay();
    model.setFailureStreak(2); // the banner offers Retry
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    // Settings controls are found by their text once the settings are open; the chip is the first
    // row's, and the others by object name.
    const QString key = QString::fromUtf16(GetParam().key);
    QWidget *control = nullptr;
    if (GetParam().screen == Screen::Settings) {
        click(*part(*popover->view, u"settings"_s));
        control = findButton(*popover->view, key);
    } else if (key == u"oddsChip"_s) {
        control = rows(*popover->view).front()->findChild<QWidget *>(key);
    } else {
        control = part(*popover->view, key);
    }
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(ringedWhenFocused(popover->window, *control));
}

INSTANTIATE_TEST_SUITE_P(Controls, FocusMarkTest,
                         testing::Values(MarkedControl{"Teams", Screen::Scores, u"teams"},
                                         MarkedControl{"Gear", Screen::Scores, u"settings"},
                                         MarkedControl{"Quit", Screen::Scores, u"quit"},
                                         MarkedControl{"Retry", Screen::Scores, u"retry"},
                                         MarkedControl{"OddsChip", Screen::Scores, u"oddsChip"},
                                         MarkedControl{"PrivacyPolicy", Screen::Settings, u"Privacy Policy"},
                                         MarkedControl{"Contact", Screen::Settings, u"Contact"},
                                         MarkedControl{"QuitQuenzo", Screen::Settings, u"Quit Quenzo"}),
                         [](const testing::TestParamInfo<MarkedControl> &info) { return std::string(info.param.name); });

/** A way off the scores screen, and what the keyboard does there. */
struct KeyWay
{
    const char *name;
    /** The control clicked on the scores screen. */
    const char16_t *opener;
    Screen screen;
    /** Typed there before Return. */
    const char *typed;
};

void PrintTo(const KeyWay &value, std::ostream *out)
{
    *out << value.name;
}

class PopoverKeysTest : public PopoverViewTest, public testing::WithParamInterface<KeyWay>
{
};

TEST_P(PopoverKeysTest, TheKeyboardFollowsTheScreenShown)
{
    auto popover = makeWindow();
    popover->window.showBelow(QRect(600, 0, 100, 22));
    settle();
    // The picker's teams, set after the window opens and before the picker is asked for them.
    source.setTeams(u"nfl"_s, std::vector<Team>{Teams::bills, Teams::chiefs});
    QWindow *window = popover->window.windowHandle();
    QWidget *scores = popover->view->findChild<ScoresScreen *>();
    ASSERT_NE(scores, nullptr);

    // The control clicked, kept to check that focus comes back to it.
    QWidget *opener = part(*popover->view, QString::fromUtf16(GetParam().opener));
    click(*opener);
    ASSERT_EQ(popover->view->screen(), GetParam().screen);

    // The typed keys go to whatever has focus on the new screen, which in the picker is the
    // search.
    for (const char *key = GetParam().typed; *key; ++key)
        QTest::keyClick(window, *key);
    settle();
    if (GetParam().screen == Screen::TeamPicker) {
        auto *picker = popover->view->findChild<TeamPickerView *>();
        auto *search = picker->findChild<QLineEdit *>();
        ASSERT_NE(search, nullptr);
        // The typed text landed in the search.
        EXPECT_EQ(search->text(), QString::fromUtf8(GetParam().typed));
        // Following a team the search found leaves the keyboard in the search field.
        ASSERT_TRUE(waitUntil([&] { return picker->findChild<TeamRow *>() != nullptr; }));
        click(*picker->findChild<TeamRow *>());
        // Following the row makes two followed teams.
        ASSERT_EQ(model.followed().size(), 2u);
        QTest::keyClick(window, Qt::Key_Backspace);
        settle();
        // Backspace takes off the last letter, so the keyboard is still in the search after the
        // click.
        EXPECT_EQ(search->text(), QString::fromUtf8(GetParam().typed).chopped(1));
    }

    // Return presses Done at once, and the keyboard is back on the scores, where it left them.
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(popover->view->screen(), Screen::Scores);
    QWidget *focus = popover->window.focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isVisible());
    EXPECT_TRUE(scores->isAncestorOf(focus)) << focus->metaObject()->className();
    // Focus returns to the very control that opened the screen.
    EXPECT_EQ(focus, opener);
}

INSTANTIATE_TEST_SUITE_P(Ways, PopoverKeysTest,
                         testing::Values(KeyWay{"Gear", u"settings", Screen::Settings, ""},
                                         KeyWay{"Teams", u"teams", Screen::TeamPicker, "kc"}),
                         [](const testing::TestParamInfo<KeyWay> &info) { return std::string(info.param.name); });

} // namespace
