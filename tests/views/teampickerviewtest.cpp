/*
 * Tests TeamPickerView, the widget for choosing teams and leagues to follow, against a real
 * ScoreModel fed by a FakeScoresSource whose team lists, errors and delays each test scripts. Each
 * test sets up the source, and sometimes the model's follows, before make() builds and shows the
 * view; team lists arrive asynchronously, so tests wait for rows with waitUntil or spin before
 * checking. The static helpers read what the view shows by finding children by type or text and
 * keeping only visible ones. Model changes, made through the view or directly, are checked in both
 * the model and the view's chips, title and buttons.
 */
#include "views/teampickerview.h"

#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/userdefaults.h"
#include "services/scoremodel.h"
#include "support/fakeloginitems.h"
#include "support/fakescoressource.h"
#include "support/temporaryhome.h"
#include "support/screenshots.h"
#include "views/pickerwidgets.h"
#include "views/viewfixture.h"
#include "views/viewtesting.h"
#include "views/viewwidgets.h"

#include <QKeyEvent>
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// Pinned instant for the FixedClock, so nothing the model dates depends on when the tests run.
const QDateTime s_now(QDate(2025, 1, 4), QTime(12, 0), Qt::UTC);

// Dereferences League::byId's result unchecked, so the id must name a league the program knows.
const League &nfl()
{
    return *League::byId(u"nfl");
}

const League &nba()
{
    return *League::byId(u"nba");
}

// Dereferences constFind unchecked, so leagueId must be a key of the built-in team map.
const std::vector<Team> &builtIn(const QString &leagueId)
{
    return *Team::builtIn().constFind(leagueId);
}

// Linear search of a league's built-in teams by abbreviation; the first match wins.
const Team &teamOf(const QString &leagueId, const QString &abbreviation)
{
    for (const Team &team : builtIn(leagueId)) {
        if (team.abbreviation == abbreviation)
            return team;
    }
    // Throwing inside a test body makes gtest report the test as failed, so a mistyped
    // abbreviation cannot pass silently.
    throw std::logic_error("no such built-in team");
}

/** A picker over a model without a store and a scripted feed. */
class TeamPickerViewTest : public testing::Test
{
protected:
    // Builds the picker over the fixture's model with no updater. It is sized to width 340 and to
    // the height its size hint asks for at that moment, then shown. Showing is required because
    // every helper below filters on isVisible, which stays false for widgets never shown.
    std::unique_ptr<TeamPickerView> make()
    {
        auto view = std::make_unique<TeamPickerView>(
            model, ViewServices{&clock, LaunchAtLogin::Context{bundle, defaults, loginItems}, nullptr});
        view->resize(340, view->sizeHint().height());
        view->show();
        return view;
    }

    // Order follows findChildren, so tests comparing whole vectors depend on the order the view
    // creates rows in. Rows hidden by the search filter are left out.
    static std::vector<QString> shownTeams(const TeamPickerView &view)
    {
        std::vector<QString> out;
        for (const TeamRow *row : view.findChildren<TeamRow *>()) {
            if (row->isVisible())
                out.push_back(row->team().abbreviation);
        }
        return out;
    }

    // Looks only at the first Spinner child; false both when there is none and when it is hidden.
    static bool showsSpinner(const TeamPickerView &view)
    {
        const Spinner *spinner = view.findChild<Spinner *>();
        return spinner && spinner->isVisible();
    }

    // Recognises only the two message texts the tests expect and returns an empty string
    // otherwise, so tests use isEmpty to mean that no message shows.
    static QString visibleMessage(const TeamPickerView &view)
    {
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->isVisible() && (label->text() == u"Couldn't load teams."_s || label->text() == u"No matches."_s))
                return label->text();
        }
        return {};
    }

    // Returns null both when no league row exists and when it is hidden, so the tests cannot tell
    // those cases apart.
    static LeagueRow *leagueRow(const TeamPickerView &view)
    {
        LeagueRow *row = view.findChild<LeagueRow *>();
        return row && row->isVisible() ? row : nullptr;
    }

    static std::vector<QString> chipTexts(const TeamPickerView &view)
    {
        std::vector<QString> out;
        for (const FollowChip *chip : view.findChildren<FollowChip *>()) {
            if (chip->isVisible())
                out.push_back(chip->chip().text);
        }
        return out;
    }

    // Unlike the other helpers, this does not check visibility; it returns the first label holding
    // either title text.
    static QString title(const TeamPickerView &view)
    {
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->text() == u"Following"_s || label->text() == u"Pick teams or leagues"_s)
                return label->text();
        }
        return {};
    }

    // Members are built in declaration order: defaults reads a path from home, and the model,
    // built last, uses source and clock, so these must stay above it. The model starts with
    // nothing followed, as the first test checks.
    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    Bundle bundle;
    FakeLoginItems loginItems;
    FakeScoresSource source;
    FixedClock clock{s_now};
    ScoreModel model{source, {}, nullptr, std::nullopt, clock};
};

TEST_F(TeamPickerViewTest, NothingFollowedAsksToPickWithoutDoneOrStrip)
{
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s));
    auto view = make();
    // The view asks the source for the shown league's teams after construction, so rows appear
    // only once that answer is delivered.
    ASSERT_TRUE(waitUntil([&] { return !shownTeams(*view).empty(); }));

    EXPECT_EQ(title(*view), u"Pick teams or leagues"_s);
    EXPECT_FALSE(findButton(*view, u"Done"_s)->isVisible());
    EXPECT_TRUE(chipTexts(*view).empty());
    ASSERT_NE(leagueRow(*view), nullptr);
    EXPECT_EQ(leagueRow(*view)->text(), u"All NFL games"_s);
    EXPECT_EQ(shownTeams(*view).size(), builtIn(u"nfl"_s).size());
    // Pins the team list's height at the width and size-hint height make() chose.
    EXPECT_EQ(view->findChild<QScrollArea *>(u"teamList"_s)->height(), 320);
    saveScreenshot(*view, u"picker-empty"_s);
}

TEST_F(TeamPickerViewTest, FollowingAFirstTeamBringsTitleDoneAndChip)
{
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s));
    auto view = make();
    ASSERT_TRUE(waitUntil([&] { return !shownTeams(*view).empty(); }));

    TeamRow *patriots = nullptr;
    for (TeamRow *row : view->findChildren<TeamRow *>()) {
        if (row->team().abbreviation == u"NE"_s)
            patriots = row;
    }
    ASSERT_NE(patriots, nullptr);
    EXPECT_FALSE(patriots->isChecked());
    // Clicking the row follows the team through the model; the following checks confirm the view
    // then updates its title, Done button and chip strip.
    patriots->click();

    EXPECT_TRUE(model.isFollowing(patriots->team(), nfl()));
    EXPECT_TRUE(patriots->isChecked());
    EXPECT_EQ(title(*view), u"Following"_s);
    EXPECT_TRUE(findButton(*view, u"Done"_s)->isVisible());
    EXPECT_EQ(chipTexts(*view), std::vector<QString>{u"NE"_s});

    int done = 0;
    QObject::connect(view.get(), &TeamPickerView::done, view.get(), [&done] { ++done; });
    // Sent straight to the view, not through its window, so the view itself must handle Return and
    // emit done exactly once.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &press);
    EXPECT_EQ(done, 1);
}

TEST_F(TeamPickerViewTest, SwitchingLeagueShowsTheSpinnerThenThatLeaguesTeams)
{
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s));
    // NBA answers after 100 ms, so right after the click the spinner shows and the old NFL rows
    // are already gone.
    source.setTeams(u"nba"_s, builtIn(u"nba"_s), 100ms);
    auto view = make();
    ASSERT_TRUE(waitUntil([&] { return !shownTeams(*view).empty(); }));

    QToolButton *nbaSegment = findByText<QToolButton>(*view, u"NBA"_s);
    ASSERT_NE(nbaSegment, nullptr);
    nbaSegment->click();
    EXPECT_TRUE(showsSpinner(*view));
    EXPECT_TRUE(shownTeams(*view).empty());

    ASSERT_TRUE(waitUntil([&] { return !shownTeams(*view).empty(); }));
    EXPECT_FALSE(showsSpinner(*view));
    EXPECT_EQ(shownTeams(*view).size(), builtIn(u"nba"_s).size());
    EXPECT_EQ(shownTeams(*view).front(), builtIn(u"nba"_s).front().abbreviation);
    ASSERT_NE(leagueRow(*view), nullptr);
    EXPECT_EQ(leagueRow(*view)->text(), u"All NBA games"_s);

    // The league row follows the whole league shown.
    leagueRow(*view)->click();
    // Following the league leaves no team follows, so it is the only chip.
    EXPECT_EQ(model.followedLeagues(), QStringList{u"nba"_s});
    EXPECT_TRUE(leagueRow(*view)->isChecked());
    EXPECT_EQ(chipTexts(*view), std::vector<QString>{u"NBA"_s});
}

TEST_F(TeamPickerViewTest, AFailedLoadSaysSoWithoutTheLeagueRowAndLoadsAgainLater)
{
    source.queueTeams(u"nfl"_s, UrlError::make(UrlError::Code::CannotConnect, u"offline"_s));
    source.setTeams(u"nba"_s, builtIn(u"nba"_s));
    auto view = make();
    ASSERT_TRUE(waitUntil([&] { return !visibleMessage(*view).isEmpty(); }));
    EXPECT_EQ(visibleMessage(*view), u"Couldn't load teams."_s);
    EXPECT_EQ(leagueRow(*view), nullptr);
    EXPECT_FALSE(showsSpinner(*view));

    // Away and back asks again.
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s));
    findByText<QToolButton>(*view, u"NBA"_s)->click();
    findByText<QToolButton>(*view, u"NFL"_s)->click();
    // Waits for the full NFL list rather than any rows, so a partly filled list does not pass.
    ASSERT_TRUE(waitUntil([&] { return shownTeams(*view).size() == builtIn(u"nfl"_s).size(); }));
    EXPECT_TRUE(visibleMessage(*view).isEmpty());
}

TEST_F(TeamPickerViewTest, WithNothingFollowedSmallWaysLeadToTheSettingsAndOutEvenWhenTheTeamsCannotLoad)
{
    // Every NFL request fails here, so the settings and quit controls must be reachable without
    // any team rows.
    source.setTeams(u"nfl"_s, UrlError::make(UrlError::Code::CannotConnect, u"offline"_s));
    auto view = make();
    ASSERT_TRUE(waitUntil([&] { return !visibleMessage(*view).isEmpty(); }));
    EXPECT_EQ(visibleMessage(*view), u"Couldn't load teams."_s);
    EXPECT_EQ(title(*view), u"Pick teams or leagues"_s);
    EXPECT_FALSE(findButton(*view, u"Done"_s)->isVisible());

    auto *gear = view->findChild<QAbstractButton *>(u"settings"_s);
    auto *quit = view->findChild<QAbstractButton *>(u"quit"_s);
    ASSERT_NE(gear, nullptr);
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(gear->isVisible());
    EXPECT_TRUE(quit->isVisible());
    EXPECT_EQ(gear->accessibleName(), u"Settings"_s);
    EXPECT_EQ(quit->text(), u"Quit"_s);
    // Small: in the header's trailing corner, lower than its title, in the caption's size.
    const QLabel *heading = findByText<QLabel>(*view, u"Pick teams or leagues"_s);
    ASSERT_NE(heading, nullptr);
    for (const QWidget *way : {static_cast<QWidget *>(gear), static_cast<QWidget *>(quit)}) {
        EXPECT_LE(way->height(), heading->height());
        // Each control must start right of the heading's right edge and above the search field.
        EXPECT_GT(way->mapTo(view.get(), QPoint()).x(), heading->mapTo(view.get(), QPoint()).x() + heading->width());
        EXPECT_LT(way->mapTo(view.get(), QPoint()).y(), view->findChild<QLineEdit *>()->mapTo(view.get(), QPoint()).y());
    }
    EXPECT_EQ(quit->font().pixelSize(), 10);
    EXPECT_LE(gear->height(), quit->height());
    // Gear sits left of Quit and is no taller than it.
    EXPECT_LT(gear->mapTo(view.get(), QPoint()).x(), quit->mapTo(view.get(), QPoint()).x());
    saveScreenshot(*view, u"picker-offline"_s);

    int settings = 0;
    QObject::connect(view.get(), &TeamPickerView::settingsRequested, view.get(), [&settings] { ++settings; });
    gear->click();
    EXPECT_EQ(settings, 1);

    // Quit ends the application's event loop.
    QTimer::singleShot(0, quit, &QAbstractButton::click);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(TeamPickerViewTest, OnceSomethingIsFollowedDoneTakesThePlaceOfTheWaysOut)
{
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s));
    auto view = make();
    ASSERT_TRUE(waitUntil([&] { return !shownTeams(*view).empty(); }));
    // Following the whole league counts as following something, so Done appears in place of the
    // settings and quit controls.
    leagueRow(*view)->click();

    EXPECT_TRUE(findButton(*view, u"Done"_s)->isVisible());
    EXPECT_FALSE(view->findChild<QWidget *>(u"settings"_s)->isVisible());
    EXPECT_FALSE(view->findChild<QWidget *>(u"quit"_s)->isVisible());
    // Unfollowing through the model directly shows that the view reacts to model changes, not only
    // to its own clicks.
    model.toggle(nfl());
    EXPECT_FALSE(findButton(*view, u"Done"_s)->isVisible());
    EXPECT_TRUE(view->findChild<QWidget *>(u"settings"_s)->isVisible());
    EXPECT_TRUE(view->findChild<QWidget *>(u"quit"_s)->isVisible());
}

TEST_F(TeamPickerViewTest, SearchFiltersTheRowsAndHidesTheLeagueRow)
{
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s));
    auto view = make();
    ASSERT_TRUE(waitUntil([&] { return !shownTeams(*view).empty(); }));
    auto *search = view->findChild<QLineEdit *>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), u"Search"_s);
    // A reader names the field even once something is typed and the placeholder is gone.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(search)->text(QAccessible::Name), u"Search"_s);

    // Whitespace alone still hides the league row, yet matches every team as if no filter were
    // set.
    search->setText(u"   "_s);
    EXPECT_EQ(shownTeams(*view).size(), builtIn(u"nfl"_s).size());
    EXPECT_EQ(leagueRow(*view), nullptr);

    // NYG's abbreviation does not contain GIA, so the filter matches more than abbreviations.
    search->setText(u"GIA"_s);
    EXPECT_EQ(shownTeams(*view), std::vector<QString>{u"NYG"_s});

    search->setText(u"zzz"_s);
    EXPECT_TRUE(shownTeams(*view).empty());
    EXPECT_EQ(visibleMessage(*view), u"No matches."_s);
    EXPECT_EQ(leagueRow(*view), nullptr);
}

TEST_F(TeamPickerViewTest, ALoadForALeagueNoLongerShownLeavesTheListAlone)
{
    // NFL answers after 300 ms and NBA at once; clicking NBA before the NFL answer makes that
    // answer stale.
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s), 300ms);
    source.setTeams(u"nba"_s, builtIn(u"nba"_s));
    auto view = make();
    findByText<QToolButton>(*view, u"NBA"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !shownTeams(*view).empty(); }));
    // The first NFL request was made while NFL was still shown.
    ASSERT_EQ(source.calls(FakeScoresSource::Operation::Teams, u"nfl"_s).size(), 1u);

    // The NFL answer arrives after the NBA one; the NBA list stays, the model keeps the NFL one.
    spin(400ms);
    EXPECT_EQ(shownTeams(*view).front(), builtIn(u"nba"_s).front().abbreviation);
    EXPECT_EQ(shownTeams(*view).size(), builtIn(u"nba"_s).size());
    findByText<QToolButton>(*view, u"NFL"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return shownTeams(*view).size() == builtIn(u"nfl"_s).size(); }));
    // Still one NFL request: switching back shows the late answer the model kept rather than
    // asking again.
    EXPECT_EQ(source.calls(FakeScoresSource::Operation::Teams, u"nfl"_s).size(), 1u);
}

TEST_F(TeamPickerViewTest, ALoadEndingAfterThePickerIsGoneTouchesNothing)
{
    // The answer lands 50 ms after the view is destroyed; spinning 150 ms delivers it with no view
    // left to update.
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s), 50ms);
    auto view = make();
    view.reset();
    spin(150ms);
    // The model still stored what it fetched.
    ASSERT_EQ(source.calls(FakeScoresSource::Operation::Teams).size(), 1u);
    auto again = make();
    // No waitUntil: the rows are expected the moment the new view is made, because the model
    // already holds the NFL list.
    EXPECT_EQ(shownTeams(*again).size(), builtIn(u"nfl"_s).size());
    EXPECT_EQ(source.calls(FakeScoresSource::Operation::Teams).size(), 1u);
}

TEST_F(TeamPickerViewTest, ChipsUnfollowAndAChipOfAnUnknownLeagueDoesNothing)
{
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s));
    model.toggle(nba());
    model.toggle(teamOf(u"nfl"_s, u"KC"_s), nfl());
    // Keeps the first follow, KC in the NFL, and adds BUF under a league id the program does not
    // know.
    model.setFollowed({model.followed().front(), FollowedTeam{u"xfl"_s, teamOf(u"nfl"_s, u"BUF"_s)}});
    model.setFollowedLeagues({u"xfl"_s, u"nba"_s});
    auto view = make();

    // Leagues come before teams, and the unknown league in the followed leagues gets no chip, so
    // three chips show.
    EXPECT_EQ(chipTexts(*view), (std::vector<QString>{u"NBA"_s, u"KC"_s, u"BUF"_s}));
    const auto chips = view->findChildren<FollowChip *>();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0]->accessibleName(), u"Unfollow all NBA games"_s);
    EXPECT_EQ(chips[1]->accessibleName(), u"Unfollow Kansas City Chiefs"_s);

    // This is BUF's chip, under the unknown league; the follow count staying at two shows the
    // click changed nothing.
    chips[2]->click();
    EXPECT_EQ(model.followed().size(), 2u);
    chips[0]->click();
    EXPECT_EQ(model.followedLeagues(), QStringList{u"xfl"_s});
    EXPECT_EQ(chipTexts(*view), (std::vector<QString>{u"KC"_s, u"BUF"_s}));
    for (FollowChip *chip : view->findChildren<FollowChip *>()) {
        if (chip->chip().text == u"KC"_s)
            chip->click();
    }
    EXPECT_EQ(chipTexts(*view), std::vector<QString>{u"BUF"_s});
    EXPECT_EQ(model.followed(), (std::vector<FollowedTeam>{FollowedTeam{u"xfl"_s, teamOf(u"nfl"_s, u"BUF"_s)}}));
}

TEST_F(TeamPickerViewTest, TabReachesEveryControlInReadingOrderAndSpaceActsOnIt)
{
    // Only two teams are listed, so the expected tab order below stays short.
    source.setTeams(u"nfl"_s, std::vector<Team>{teamOf(u"nfl"_s, u"BUF"_s), teamOf(u"nfl"_s, u"KC"_s)});
    model.toggle(nba());
    model.toggle(teamOf(u"nfl"_s, u"KC"_s), nfl());
    auto view = make();
    ASSERT_TRUE(waitUntil([&] { return !shownTeams(*view).empty(); }));

    // Turns each reached control into a readable label; the QAbstractButton case comes after the
    // TeamRow and LeagueRow ones so those are still told apart.
    const auto named = [](QWidget *control) -> QString {
        if (auto *chip = qobject_cast<FollowChip *>(control))
            return u"chip "_s + chip->chip().text;
        if (auto *row = qobject_cast<TeamRow *>(control))
            return u"team "_s + row->team().abbreviation;
        if (qobject_cast<LeagueRow *>(control))
            return u"league row"_s;
        if (qobject_cast<QLineEdit *>(control))
            return u"search"_s;
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            return button->text();
        return QString::fromLatin1(control->metaObject()->className());
    };
    QStringList order;
    for (QWidget *control : tabWalk(*view))
        order << named(control);
    // The league control is one stop, at its chosen segment, as a group of radio buttons is.
    std::rotate(order.begin(), std::find(order.begin(), order.end(), u"Done"_s), order.end());
    EXPECT_EQ(order, (QStringList{u"Done"_s, u"chip NBA"_s, u"chip KC"_s, u"NFL"_s, u"search"_s, u"league row"_s,
                                  u"team BUF"_s, u"team KC"_s}));

    // Space follows the team that has the keyboard, and unfollows the chip's league.
    QWindow *window = view->windowHandle();
    for (TeamRow *row : view->findChildren<TeamRow *>()) {
        if (row->team().abbreviation == u"BUF"_s)
            row->setFocus(Qt::TabFocusReason);
    }
    // Sent through the window, so the key reaches whichever widget holds the keyboard, as a real
    // press would.
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(model.isFollowing(teamOf(u"nfl"_s, u"BUF"_s), nfl()));
    // The front chip is NBA, since league chips come first.
    view->findChildren<FollowChip *>().front()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(model.followedLeagues().isEmpty());
    // An arrow key chooses the next league.
    findByText<QToolButton>(*view, u"NFL"_s)->setFocus(Qt::TabFocusReason);
    // Right moves both the checked segment and the keyboard to NBA.
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_TRUE(findByText<QToolButton>(*view, u"NBA"_s)->isChecked());
    EXPECT_TRUE(findByText<QToolButton>(*view, u"NBA"_s)->hasFocus());
}

TEST_F(TeamPickerViewTest, ANameWithMarkupShowsAsWritten)
{
    Team odd = teamOf(u"nfl"_s, u"NE"_s);
    // The name contains tags and an ampersand, text Qt may read as rich text.
    odd.displayName = u"<b>Bold</b> & Co"_s;
    source.setTeams(u"nfl"_s, std::vector<Team>{odd});
    model.toggle(odd, nfl());
    auto view = make();
    ASSERT_TRUE(waitUntil([&] { return !shownTeams(*view).empty(); }));
    const FollowChip *chip = view->findChild<FollowChip *>();
    ASSERT_NE(chip, nullptr);
    // toolTipText renders the tooltip as Qt would, so getting the literal markup back means the
    // view escapes it rather than letting it format.
    EXPECT_EQ(toolTipText(*chip), u"Unfollow <b>Bold</b> & Co"_s);
    EXPECT_EQ(view->findChild<TeamRow *>()->accessibleName(), u"<b>Bold</b> & Co"_s);
}

TEST_F(TeamPickerViewTest, TheFollowedStripScrollsWithTheWheelAndStaysPutWhenAChipGoes)
{
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s));
    // Twelve followed teams give enough chips to overflow the strip, which the bar's positive
    // maximum confirms.
    for (size_t i = 0; i < 12; ++i)
        model.toggle(builtIn(u"nfl"_s)[i], nfl());
    auto view = make();
    // Delivers posted layout, paint and deferred deletion events several times, since each round
    // can post more work.
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    };
    settle();
    QScrollArea *strip = nullptr;
    for (QScrollArea *area : view->findChildren<QScrollArea *>()) {
        if (area->widget() && area->widget()->findChild<FollowChip *>())
            strip = area;
    }
    ASSERT_NE(strip, nullptr);
    QScrollBar *bar = strip->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);

    // A mouse wheel turns vertically; the strip moves sideways.
    const auto turn = [&](int delta) {
        // Aimed at the viewport's middle so the wheel event lands on the strip itself.
        const QPointF at(strip->viewport()->width() / 2.0, strip->viewport()->height() / 2.0);
        QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &wheel);
    };
    // A negative vertical delta, one notch down, must move the strip right but not to its end;
    // turning back returns it to zero.
    turn(-120);
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0);
    EXPECT_LT(scrolled, bar->maximum());
    turn(120);
    EXPECT_EQ(bar->value(), 0);
    turn(-120);
    ASSERT_EQ(bar->value(), scrolled);

    // Unfollowing a team by its chip, in the middle of the strip, leaves the strip where it was.
    FollowChip *middle = nullptr;
    // Picks the first chip lying wholly inside the visible part of the strip, so its removal
    // happens away from both ends.
    for (FollowChip *chip : strip->widget()->findChildren<FollowChip *>()) {
        const int left = chip->mapTo(strip->viewport(), QPoint()).x();
        if (!middle && left > 0 && left + chip->width() < strip->viewport()->width())
            middle = chip;
    }
    ASSERT_NE(middle, nullptr);
    const QString gone = middle->chip().text;
    // A real mouse click on the chip, then settle, so the deleted chip and the new layout are
    // applied before the bar is read.
    QTest::mouseClick(middle, Qt::LeftButton);
    settle();
    EXPECT_EQ(model.followed().size(), 11u);
    const std::vector<QString> left = chipTexts(*view);
    EXPECT_EQ(left.size(), 11u);
    EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0);
    // The bar must keep the same value, not snap back to the start.
    EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(TeamPickerViewTest, ScreenshotWithFollowedTeamsAndASearch)
{
    source.setTeams(u"nfl"_s, builtIn(u"nfl"_s));
    model.toggle(nfl());
    model.toggle(teamOf(u"nfl"_s, u"NE"_s), nfl());
    model.toggle(teamOf(u"nfl"_s, u"NYG"_s), nfl());
    auto view = make();
    ASSERT_TRUE(waitUntil([&] { return !shownTeams(*view).empty(); }));
    view->findChild<QLineEdit *>()->setText(u"new"_s);
    // Four rows match "new", so here too the filter matches more than abbreviations.
    EXPECT_EQ(shownTeams(*view), (std::vector<QString>{u"NE"_s, u"NO"_s, u"NYG"_s, u"NYJ"_s}));
    // Resized again after filtering, so the screenshot takes the height the shorter list asks for.
    view->resize(340, view->sizeHint().height());
    saveScreenshot(*view, u"picker-search"_s);
}

} // namespace
