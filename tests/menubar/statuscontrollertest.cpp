// The status controller over a model with fake feeds and a fixed clock, its windows offscreen.

#include "menubar/statuscontroller.h"

#include "menubar/alertpill.h"
#include "menubar/menutitle.h"
#include "menubar/statustest.h"
#include "platform/gui/panelwindow.h"
#include "platform/gui/popoverwindow.h"
#include "views/gamelistview.h"
#include "views/popoverview.h"
#include "views/scoresscreen.h"
#include "support/paintcounter.h"
#include "support/waituntil.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A screen with no notch: a 1440 x 900 frame whose visible area ends at 876, a zero third field
// and no auxiliary areas. The cases below put items in the 24-point band between 876 and 900.
Screen plainScreen()
{
    return Screen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 876), 0, std::nullopt, std::nullopt};
}

/** A MacBook-like screen: 1512 x 982 with a notch between 612 and 900. */
Screen notchedScreen(double left = 612, double right = 612)
{
    // The two auxiliary areas flank the top 37 points, and the notch is the gap between them. With
    // the defaults the left area ends at 612 and the right one starts at 1512 - 612 = 900, which
    // is the 612...900 span the messages quote. With 800 and 800 the left area ends at 800 and the
    // right one starts at 712, so together they are 1600 wide, more than the 1512 screen.
    return Screen{QRectF(0, 0, 1512, 982), QRectF(0, 0, 1512, 945), 37, QRectF(0, 945, left, 37),
                  QRectF(1512 - right, 945, right, 37)};
}

// Gives facts whose three flags are all true. The WindowNotVisible and Occluded rows flip the
// second and third of these flags, so here only the frame and its screen can decide the reason.
StatusItemFacts shown(QRectF frame, std::optional<Screen> screen)
{
    return StatusItemFacts{true, true, true, frame, std::move(screen)};
}

/** Notes, for each top-level window as its native window is made, whether a status item was on the screen by then. */
class WindowsMade : public QObject
{
public:
    // The filter goes on the application object so it sees events for every widget, including
    // windows the controller makes inside itself. The destructor removes it again.
    WindowsMade() { QCoreApplication::instance()->installEventFilter(this); }
    ~WindowsMade() override { QCoreApplication::instance()->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(WindowsMade)

    /** Class name of the window, and whether the item was shown before it was made. */
    std::vector<std::pair<QString, bool>> made;

protected:
    // WinIdChange arrives when a widget gets its native window. Status item windows are skipped
    // because they are what the others are checked against. For any other top-level window, the
    // record notes whether some status item window was already visible. Returning false lets every
    // event go on to its target.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::WinIdChange && widget && widget->isWindow() && !qobject_cast<StatusItemWindow *>(widget)) {
            const QWidgetList windows = QApplication::topLevelWidgets();
            const bool itemShown = std::any_of(windows.begin(), windows.end(), [](const QWidget *window) {
                return qobject_cast<const StatusItemWindow *>(window) && window->isVisible();
            });
            made.emplace_back(QString::fromLatin1(widget->metaObject()->className()), itemShown);
        }
        return false;
    }
};

} // namespace

// Each test sets up model state first and then calls makeController, so the controller's first
// render already sees that state.
class StatusControllerTest : public StatusTest
{
protected:
    void SetUp() override
    {
        build({Engine::followedTeam("nfl", "1", "AWY")});
        // The model's tick time starts equal to the fixed clock, so a highlight stamped with
        // clock.now() begins at elapsed zero.
        model->setNow(start);
    }

    StatusController &makeController(bool forceHidden = false)
    {
        // Assigning destroys any earlier controller before this one is kept. The controller's
        // first render happens here, as the tests that read the title without calling render rely
        // on.
        status = std::make_unique<StatusController>(*model, forceHidden, environment());
        return *status;
    }

    /** Sets the clock and the model's tick time to `seconds` after the start. */
    void at(double seconds)
    {
        // Seconds become milliseconds, truncated toward zero: at(0.6) sets 600 ms and at(31) sets
        // 31000 ms. The clock and the model's tick time move together so both readings agree.
        clock.set(start.addMSecs(qint64(seconds * 1000)));
        model->setNow(clock.now());
    }

    /** Two live games, 11 and 12, with 11 shown. */
    void twoLiveGames()
    {
        // Setting the games only lists them; setCurrent then picks game 11 as the one the title
        // shows.
        model->setGames({game11, game12});
        model->setCurrent(game11);
    }

    /** A touchdown alert for the away team of game 11, starting now. */
    ScoreModel::Highlight touchdown()
    {
        // Fields as the tests use them: game "11", team "1" (the away side, AWY), the label "TD",
        // and now as the start. FlashPhase expects the flash to carry the same team and label.
        ScoreModel::Highlight highlight{u"11"_s, u"1"_s, u"TD"_s, clock.now()};
        model->setHighlight(highlight);
        return highlight;
    }

    // Taken when the fixture is built, so at() measures every offset from this same instant.
    const QDateTime start = clock.now();
    Game game11 = Engine::game("nfl", "11", GameState::Live, 14, 7);
    Game game12 = Engine::game("nfl", "12", GameState::Live, 3, 0);
    // Kept in the fixture so the controller, and its timer, live until the test ends.
    std::unique_ptr<StatusController> status;
};

// --- The visibility rule ---

struct HiddenCase
{
    const char *name;
    bool forceHidden;
    StatusItemFacts facts;
    std::vector<Screen> screens;
    // nullopt means the item counts as seen. Otherwise it holds the exact reason text, which the
    // log prints after "status item hidden: ".
    std::optional<QString> reason;
};
QUENZO_PRINT_CASE_BY_NAME(HiddenCase)

class HiddenReason : public ::testing::TestWithParam<HiddenCase>
{
};

TEST_P(HiddenReason, NamesWhyTheItemCannotBeSeen)
{
    const HiddenCase &row = GetParam();
    // hiddenReason is called statically here, so the rule is checked with no window, model or
    // clock involved.
    EXPECT_EQ(StatusController::hiddenReason(row.forceHidden, row.facts, row.screens), row.reason);
}

// Together the rows fix the rule and the order of its checks. Forced wins even with empty facts
// and no screens. A frame whose screen is unknown is looked up among the screens: 1300..1390 lies
// in 0..1440. Up to one point of overhang is allowed: 1351 + 90 = 1441 and 877 + 24 = 901 pass,
// while 1400 + 90 = 1490 fails. A frame starting exactly at x 900 counts as under the notch, but
// one at 900.5 does not. Numbers print in shortest form, with at least one decimal.
INSTANTIATE_TEST_SUITE_P(
    Rows, HiddenReason,
    ::testing::Values(
        HiddenCase{"ForcedBeforeAnythingElse", true, StatusItemFacts{}, {}, u"forced"_s},
        HiddenCase{"NoWindow", false, StatusItemFacts{}, {plainScreen()}, u"no window"_s},
        HiddenCase{"WindowNotVisible", false, StatusItemFacts{true, false, true, QRectF(1300, 876, 90, 24), plainScreen()},
                   {plainScreen()}, u"window not visible"_s},
        HiddenCase{"Occluded", false, StatusItemFacts{true, true, false, QRectF(1300, 876, 90, 24), plainScreen()},
                   {plainScreen()}, u"occluded"_s},
        HiddenCase{"OnNoScreen", false, shown(QRectF(3000, 876, 90, 24), std::nullopt), {plainScreen()},
                   u"on no screen (3000.0, 876.0, 90.0, 24.0)"_s},
        HiddenCase{"ScreenFoundAmongTheScreens", false, shown(QRectF(1300, 876, 90, 24), std::nullopt), {plainScreen()},
                   std::nullopt},
        HiddenCase{"OffScreen", false, shown(QRectF(1400, 876, 90, 24), plainScreen()), {plainScreen()},
                   u"off screen (1400.0, 876.0, 90.0, 24.0) vs (0.0, 0.0, 1440.0, 900.0)"_s},
        HiddenCase{"FractionsInTheirShortestForm", false, shown(QRectF(-20.5, 0.1, 90.25, 24), plainScreen()),
                   {plainScreen()}, u"off screen (-20.5, 0.1, 90.25, 24.0) vs (0.0, 0.0, 1440.0, 900.0)"_s},
        HiddenCase{"WithinOnePointOfTheEdge", false, shown(QRectF(1351, 877, 90, 24), plainScreen()), {plainScreen()},
                   std::nullopt},
        HiddenCase{"UnderTheNotch", false, shown(QRectF(880, 875, 90, 24), notchedScreen()), {notchedScreen()},
                   u"under notch (880.0, 875.0, 90.0, 24.0) vs 612.0...900.0"_s},
        HiddenCase{"TouchingTheNotchAtOnePoint", false, shown(QRectF(900, 958, 90, 24), notchedScreen()), {notchedScreen()},
                   u"under notch (900.0, 958.0, 90.0, 24.0) vs 612.0...900.0"_s},
        HiddenCase{"JustRightOfTheNotch", false, shown(QRectF(900.5, 958, 90, 24), notchedScreen()), {notchedScreen()},
                   std::nullopt},
        HiddenCase{"AuxiliaryAreasWiderThanTheScreenAreNoNotch", false,
                   shown(QRectF(700, 958, 90, 24), notchedScreen(800, 800)), {notchedScreen(800, 800)}, std::nullopt},
        HiddenCase{"ATitleCutShortIsCrowdedOut", false,
                   StatusItemFacts{true, true, true, QRectF(720, 876, 720, 24), plainScreen(), true}, {plainScreen()},
                   u"crowded out"_s},
        HiddenCase{"NoSafeAreaIsNoNotch", false,
                   shown(QRectF(700, 958, 90, 24), Screen{QRectF(0, 0, 1512, 982), QRectF(0, 0, 1512, 945), 0,
                                                          QRectF(0, 945, 612, 37), QRectF(900, 945, 612, 37)}),
                   {}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Visibility in the log ---

TEST_F(StatusControllerTest, LogsTheVisibilityOnceThenOnlyItsChanges)
{
    // A second render with nothing changed must add no second line.
    StatusController &controller = makeController();
    controller.render();
    controller.render();
    EXPECT_EQ(Engine::linesStartingWith(log, u"status item"_s), std::vector<QString>{u"status item visible"_s});

    // Hiding the window directly, with the model unchanged, is enough for the next render to
    // report and log the change once.
    controller.item().hide();
    controller.render();
    controller.render();
    EXPECT_EQ(Engine::linesStartingWith(log, u"status item"_s),
              (std::vector<QString>{u"status item visible"_s, u"status item hidden: window not visible"_s}));
}

TEST_F(StatusControllerTest, AForcedHiddenItemSaysSoAtOnce)
{
    // No render call is made: constructing a forced-hidden controller writes its line at once.
    makeController(true);
    EXPECT_EQ(Engine::linesStartingWith(log, u"status item"_s), std::vector<QString>{u"status item hidden: forced"_s});
}

// --- The symbol ---

struct SymbolCase
{
    const char *name;
    bool followsSomething;
    bool offline;
    int failureStreak;
    const char *symbol;
};
QUENZO_PRINT_CASE_BY_NAME(SymbolCase)

class SymbolChoice : public StatusControllerTest, public ::testing::WithParamInterface<SymbolCase>
{
};

TEST_P(SymbolChoice, ShowsTheStateWithoutAGame)
{
    const SymbolCase &row = GetParam();
    // With nothing followed, the outline symbol wins over every connection state, even offline
    // with three failures.
    if (!row.followsSomething)
        model->setFollowed({});
    model->setOffline(row.offline);
    // A streak of 2 brings up the cloud warning, while a streak of 1 keeps the filled symbol, so a
    // single failed poll shows nothing.
    model->setFailureStreak(row.failureStreak);
    StatusController &controller = makeController();
    EXPECT_EQ(controller.iconSymbol(), QString::fromLatin1(row.symbol));
    // Without a current game there is no title, the item takes variable length, and its accessible
    // name is the app's name alone.
    EXPECT_FALSE(controller.lastTitle());
    EXPECT_TRUE(controller.item().attributedTitle().isEmpty());
    EXPECT_EQ(controller.item().length(), StatusItemWindow::variableLength);
    EXPECT_EQ(controller.item().accessibleName(), u"Quenzo"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SymbolChoice,
    ::testing::Values(SymbolCase{"NothingFollowedWhateverTheConnection", false, true, 3, "sportscourt"},
                      SymbolCase{"FollowingWhileOffline", true, true, 0, "wifi.slash"},
                      SymbolCase{"TwoFailedPolls", true, false, 2, "exclamationmark.icloud"},
                      SymbolCase{"OneFailedPollIsNoTrouble", true, false, 1, "sportscourt.fill"},
                      SymbolCase{"AllWell", true, false, 0, "sportscourt.fill"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StatusControllerTest, LeavingTheTitleStateShowsTheSymbolAgain)
{
    twoLiveGames();
    StatusController &controller = makeController();
    ASSERT_TRUE(controller.lastTitle());
    EXPECT_FALSE(controller.item().hasImage());

    // Clearing the current game on the same controller must drop the title, the width key and the
    // fixed length together, and bring the symbol back.
    model->setCurrent(std::nullopt);
    controller.render();
    EXPECT_EQ(controller.iconSymbol(), u"sportscourt.fill"_s);
    EXPECT_FALSE(controller.lastTitle());
    EXPECT_EQ(controller.widthKey(), QString());
    EXPECT_EQ(controller.item().length(), StatusItemWindow::variableLength);
}

// --- The title ---

struct StaleCase
{
    const char *name;
    bool offline;
    int failureStreak;
    bool stale;
};
QUENZO_PRINT_CASE_BY_NAME(StaleCase)

class StaleTitle : public StatusControllerTest, public ::testing::WithParamInterface<StaleCase>
{
};

TEST_P(StaleTitle, DimsTheTitleWhileTheConnectionIsTroubled)
{
    const StaleCase &row = GetParam();
    twoLiveGames();
    model->setOffline(row.offline);
    model->setFailureStreak(row.failureStreak);
    StatusController &controller = makeController();
    // Built with the controller's own dark setting, so the comparison matches whatever appearance
    // the offscreen item reports.
    const AttributedText plain = MenuTitle::build(game11, std::nullopt, controller.isDark());
    ASSERT_TRUE(controller.lastTitle());
    // Being offline, or a streak of at least two, dims the title through MenuTitle::stale, which
    // is also told whether being offline is the cause. One failure leaves the title plain.
    EXPECT_EQ(*controller.lastTitle(), row.stale ? MenuTitle::stale(plain, row.offline) : plain);
    EXPECT_EQ(controller.item().attributedTitle(), *controller.lastTitle());
}

INSTANTIATE_TEST_SUITE_P(Rows, StaleTitle,
                         ::testing::Values(StaleCase{"Offline", true, 0, true}, StaleCase{"TwoFailedPolls", false, 2, true},
                                           StaleCase{"OneFailedPoll", false, 1, false}, StaleCase{"AllWell", false, 0, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StatusControllerTest, AnUnchangedTitleCausesNoRepaint)
{
    twoLiveGames();
    StatusController &controller = makeController();
    PaintCounter counter;
    counter.watch(&controller.item());
    // Wait for the first paint, then pump events for 100 ms with a predicate that is never true,
    // so late paints land before the count restarts at zero.
    ASSERT_TRUE(waitUntil([&] { return counter.total() > 0; }));
    waitUntil([] { return false; }, 100); // let the first paints settle
    counter.reset();

    // Each render is followed by processEvents, so any update it scheduled would be painted and
    // counted.
    for (int i = 0; i < 3; ++i) {
        controller.render();
        QCoreApplication::processEvents();
    }
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(counter.total(), 0);

    // A new away score changes the title text, so this render must repaint. That proves the
    // counter was watching all along.
    game11.away.score = 21;
    model->setCurrent(game11);
    controller.render();
    EXPECT_TRUE(waitUntil([&] { return counter.total() > 0; }));
}

TEST_F(StatusControllerTest, TheTimerRendersFourTimesASecond)
{
    StatusController &controller = makeController();
    // 250 ms means four renders a second, enough to catch each half-second blink phase. A precise
    // timer is asked for so Qt does not coarsen the interval.
    EXPECT_EQ(controller.timer().interval(), 250);
    EXPECT_EQ(controller.timer().timerType(), Qt::PreciseTimer);
    twoLiveGames();
    // The games arrive after construction and nothing calls render, so the title can only appear
    // through the timer.
    EXPECT_TRUE(waitUntil([&] { return controller.lastTitle().has_value(); }, 2000));
}

// --- The blink ---

struct FlashCase
{
    const char *name;
    double elapsed;
    bool inverted;
};
QUENZO_PRINT_CASE_BY_NAME(FlashCase)

class FlashPhase : public StatusControllerTest, public ::testing::WithParamInterface<FlashCase>
{
};

TEST_P(FlashPhase, BlinksInHalfSecondPhasesForFourSeconds)
{
    twoLiveGames();
    touchdown();
    StatusController &controller = makeController();
    // The clock moves after the controller exists; flash reads the time when called, with no
    // render in between.
    at(GetParam().elapsed);
    EXPECT_EQ(controller.flash(game11), (MenuTitle::Flash{u"1"_s, GetParam().inverted, u"TD"_s}));
}

// Phases alternate every 0.5 s, starting inverted. 0.4 lies in [0, 0.5) and is inverted; 0.6 lies
// in [0.5, 1) and is plain; 1.2 lies in [1, 1.5) and is inverted; 3.9 lies in [3.5, 4) and is
// plain. From 4.0 on the blink rests plain, but the flash still carries the team and label, as the
// 4.2 row shows.
INSTANTIATE_TEST_SUITE_P(Rows, FlashPhase,
                         ::testing::Values(FlashCase{"AtTheStart", 0.0, true}, FlashCase{"At0_4", 0.4, true},
                                           FlashCase{"At0_6", 0.6, false}, FlashCase{"At1_2", 1.2, true},
                                           FlashCase{"At3_9", 3.9, false}, FlashCase{"At4_0", 4.0, false},
                                           FlashCase{"At4_2KeepsTheLabel", 4.2, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StatusControllerTest, AnotherGamesHighlightGivesNoFlash)
{
    twoLiveGames();
    touchdown();
    StatusController &controller = makeController();
    // Only the highlighted game gets a flash; game 12 is live too but does not blink.
    EXPECT_EQ(controller.flash(game12), std::nullopt);
}

TEST_F(StatusControllerTest, AnEndedHighlightGivesNoFlash)
{
    twoLiveGames();
    touchdown();
    StatusController &controller = makeController();
    // By 31 seconds after its start the highlight yields no flash at all.
    at(31);
    EXPECT_EQ(controller.flash(game11), std::nullopt);
}

TEST_F(StatusControllerTest, TheTitleShowsTheBlink)
{
    twoLiveGames();
    touchdown();
    StatusController &controller = makeController();
    const bool dark = controller.isDark();
    // Construction rendered once, so the title already shows the inverted phase. After at(0.6), a
    // render is needed before the plain phase shows.
    EXPECT_EQ(controller.item().attributedTitle(), MenuTitle::build(game11, MenuTitle::Flash{u"1"_s, true, u"TD"_s}, dark));
    at(0.6);
    controller.render();
    EXPECT_EQ(controller.item().attributedTitle(), MenuTitle::build(game11, MenuTitle::Flash{u"1"_s, false, u"TD"_s}, dark));
}

// --- The width ---

TEST_F(StatusControllerTest, TheWidthKeyNamesTheRotationAndTheAlert)
{
    twoLiveGames();
    StatusController &controller = makeController();
    // The key joins the rotation's game ids with commas.
    EXPECT_EQ(controller.widthKey(), u"11,12"_s);
    touchdown();
    controller.render();
    // An alert appends "+alert", so a change of alert state counts as a new key for the width.
    EXPECT_EQ(controller.widthKey(), u"11,12+alert"_s);
}

TEST_F(StatusControllerTest, TheWidthFitsTheWidestTitleOfTheRotation)
{
    // Three-digit scores make game 12's title the wider one, so the maximum is not simply
    // whichever game is current.
    game12.away.score = 100;
    game12.home.score = 99;
    twoLiveGames();
    StatusController &controller = makeController();
    const bool dark = controller.isDark();
    const double widest = std::max(MenuTitle::build(game11, std::nullopt, dark).measure().width,
                                   MenuTitle::build(game12, std::nullopt, dark).measure().width);
    // The widest title is rounded up to whole points; the item's length adds 8 more, and its
    // widget width is the integer of that sum. For example, 87.3 rounds to 88, giving a length of
    // 96.
    EXPECT_EQ(controller.fixedWidth(), std::ceil(widest));
    EXPECT_EQ(controller.item().length(), std::ceil(widest) + 8);
    EXPECT_EQ(controller.item().width(), int(std::ceil(widest)) + 8);
}

TEST_F(StatusControllerTest, TheWidthNeverShrinksWithinAKeyAndStartsAfreshWithANewOne)
{
    game11.away.score = 100;
    game11.home.score = 99;
    twoLiveGames();
    StatusController &controller = makeController();
    const double wide = controller.fixedWidth();

    // The same rotation with shorter titles keeps the width.
    game11.away.score = 1;
    game11.home.score = 0;
    // The rotation is still "11,12", so the width measured for the 100 to 99 title stays even
    // though the 1 to 0 title is narrower.
    model->setGames({game11, game12});
    model->setCurrent(game11);
    controller.render();
    EXPECT_EQ(controller.fixedWidth(), wide);
    EXPECT_EQ(controller.item().length(), wide + 8);

    // Another rotation measures afresh.
    model->setGames({game11});
    // Dropping game 12 makes the key "11", so the width is measured again from game 11's short
    // title alone.
    controller.render();
    const double narrow = std::ceil(MenuTitle::build(game11, std::nullopt, controller.isDark()).measure().width);
    ASSERT_LT(narrow, wide);
    EXPECT_EQ(controller.widthKey(), u"11"_s);
    EXPECT_EQ(controller.fixedWidth(), narrow);
    EXPECT_EQ(controller.item().length(), narrow + 8);
}

TEST_F(StatusControllerTest, AVeryLongTitleMakesTheItemHalfTheScreenWideAndCountsAsCrowdedOut)
{
    // 5000 characters make the title far wider than any screen.
    game11.away.team.abbreviation = QString(5000, u'W');
    game11.link = QUrl(u"https://example.com/game/11"_s);
    model->setGames({game11});
    model->setCurrent(game11);
    StatusController &controller = makeController();
    // Shown explicitly so the geometry checks below run on a visible window.
    controller.item().show();
    // The width rule is kept; the strip uses no more than half the screen of it.
    const double width = MenuTitle::build(game11, std::nullopt, controller.isDark()).measure().width;
    EXPECT_EQ(controller.fixedWidth(), std::ceil(width));
    EXPECT_EQ(controller.item().length(), std::ceil(width) + 8);
    const QScreen &screen = *QGuiApplication::primaryScreen();
    // The widget is limited to half the primary screen's width and kept at the right of its
    // available area, while the length keeps the full measured value.
    EXPECT_EQ(controller.item().width(), screen.geometry().width() / 2);
    EXPECT_EQ(controller.item().geometry().right(), screen.availableGeometry().right());
    // Cut short, the title has lost the scores and status: the item counts as hidden.
    EXPECT_EQ(controller.hiddenReason(), u"crowded out"_s);
    controller.render();
    EXPECT_EQ(Engine::linesStartingWith(log, u"status item"_s).back(), u"status item hidden: crowded out"_s);

    // So an alert brings up the pill, with the whole title.
    touchdown();
    controller.render();
    EXPECT_TRUE(controller.pill().panel().isVisible());
    // The pill's title is built dark whatever the item's appearance, in the blink's first,
    // inverted phase.
    EXPECT_EQ(controller.pill().view().title(), MenuTitle::build(game11, MenuTitle::Flash{u"1"_s, true, u"TD"_s}, true));
    EXPECT_EQ(controller.pill().link(), game11.link);
}

// --- The pill ---

TEST_F(StatusControllerTest, ANewHighlightWhileHiddenShowsThePill)
{
    twoLiveGames();
    // The link is put on the listed copy of game 11 after twoLiveGames, and the pill must carry
    // it.
    game11.link = QUrl(u"https://example.com/game/11"_s);
    model->setGames({game11, game12});
    // Forced hidden from the start, so any new highlight counts as unseen.
    StatusController &controller = makeController(true);
    EXPECT_FALSE(controller.pill().panel().isVisible());

    const ScoreModel::Highlight highlight = touchdown();
    controller.render();
    EXPECT_TRUE(controller.pill().panel().isVisible());
    // Recording the highlight's start is what stops the same highlight from opening the pill again
    // on later renders.
    EXPECT_EQ(controller.pillHighlightStart(), highlight.start);
    EXPECT_EQ(controller.pill().link(), game11.link);
    // The pill's title is the dark one with the blink.
    EXPECT_EQ(controller.pill().view().title(), MenuTitle::build(game11, MenuTitle::Flash{u"1"_s, true, u"TD"_s}, true));
}

TEST_F(StatusControllerTest, ThePillFollowsTheBlinkWhileItShows)
{
    twoLiveGames();
    StatusController &controller = makeController(true);
    touchdown();
    controller.render();
    ASSERT_TRUE(controller.pill().panel().isVisible());

    at(0.6);
    controller.render();
    EXPECT_EQ(controller.pill().view().title(), MenuTitle::build(game11, MenuTitle::Flash{u"1"_s, false, u"TD"_s}, true));
}

TEST_F(StatusControllerTest, ThePillHidesOnceItsHoldHasPassed)
{
    twoLiveGames();
    StatusController &controller = makeController(true);
    touchdown();
    controller.render();
    ASSERT_TRUE(controller.pill().hideAt());

    // At 5.9 s the pill is still held. At 6.0 its hide time is cleared and the hide begins. The
    // panel vanishes only later, so the test spins the event loop until it does.
    at(5.9);
    controller.render();
    EXPECT_FALSE(controller.pill().isHiding());
    at(6.0);
    controller.render();
    EXPECT_FALSE(controller.pill().hideAt());
    EXPECT_TRUE(controller.pill().isHiding());
    EXPECT_TRUE(waitUntil([&] { return !controller.pill().panel().isVisible(); }));
}

TEST_F(StatusControllerTest, AHighlightSeenWhileVisibleNeverOpensThePill)
{
    twoLiveGames();
    StatusController &controller = makeController();
    const ScoreModel::Highlight highlight = touchdown();
    controller.render();
    EXPECT_FALSE(controller.pill().panel().isVisible());
    // Seen while the item is visible, the highlight is still marked, and that mark keeps the pill
    // closed once the item hides.
    EXPECT_EQ(controller.pillHighlightStart(), highlight.start);

    // Hidden later, the same highlight still shows no pill.
    controller.item().hide();
    at(1);
    controller.render();
    // The controller has noticed the hide, yet the already-marked highlight opens nothing.
    EXPECT_EQ(controller.wasHidden(), true);
    EXPECT_FALSE(controller.pill().panel().isVisible());
}

TEST_F(StatusControllerTest, APillTurnedOffShowsNothingButMarksTheHighlight)
{
    twoLiveGames();
    model->setShowPill(false);
    StatusController &controller = makeController(true);
    const ScoreModel::Highlight highlight = touchdown();
    controller.render();
    EXPECT_FALSE(controller.pill().panel().isVisible());
    // With the pill turned off, the highlight is marked just as if the pill had been shown.
    EXPECT_EQ(controller.pillHighlightStart(), highlight.start);
}

TEST_F(StatusControllerTest, AHighlightOfAGameNoLongerListedShowsNoPill)
{
    twoLiveGames();
    StatusController &controller = makeController(true);
    // Game 99 is not among 11 and 12. No pill appears, and pillHighlightStart stays empty, so this
    // highlight is not marked.
    model->setHighlight(ScoreModel::Highlight{u"99"_s, std::nullopt, std::nullopt, clock.now()});
    controller.render();
    EXPECT_FALSE(controller.pill().panel().isVisible());
    EXPECT_FALSE(controller.pillHighlightStart());
}

// --- The popover ---

TEST_F(StatusControllerTest, OpeningThePopoverForcesAPollAndClosingDoesNot)
{
    StatusController &controller = makeController();
    const QDateTime later = clock.now().addSecs(300);
    // The next poll is set five minutes ahead, so any change made by opening can be seen.
    model->setNextPollAt(later);

    controller.togglePopover();
    EXPECT_TRUE(controller.popover().isShown());
    // Opening sets the next poll to the distant past, so the model polls at its next check.
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    EXPECT_EQ(controller.popover().width(), PopoverView::fixedWidth);

    // Set ahead again so the test can see that closing leaves the value alone.
    model->setNextPollAt(later);
    controller.togglePopover();
    EXPECT_FALSE(controller.popover().isShown());
    EXPECT_EQ(model->nextPollAt(), later);
}

TEST_F(StatusControllerTest, ThePopoversViewIsBuiltWhenItFirstOpensAndKept)
{
    StatusController &controller = makeController();
    EXPECT_TRUE(controller.item().isVisible());
    // Before the first toggle the popover has no content, and no PopoverView exists anywhere
    // beneath it.
    EXPECT_EQ(controller.popover().content(), nullptr);
    EXPECT_EQ(controller.popover().findChild<PopoverView *>(), nullptr) << "built before anyone asked for it";

    controller.togglePopover();
    auto *view = qobject_cast<PopoverView *>(controller.popover().content());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    controller.togglePopover();
    // Closing and reopening reuses the same view, and exactly one view exists beneath the popover.
    controller.togglePopover();
    EXPECT_EQ(controller.popover().content(), view) << "one view for the life of the controller";
    EXPECT_EQ(controller.popover().findChildren<PopoverView *>().size(), 1);
}

TEST_F(StatusControllerTest, TheItemIsShownBeforeAnyOtherWindowIsMade)
{
    // The filter goes in before the controller is made, so every native window the controller
    // makes is recorded. Even when forced hidden, the item's own window must already be showing
    // each time.
    WindowsMade windows;
    twoLiveGames();
    StatusController &controller = makeController(true);
    touchdown();
    controller.render();
    // The pill's panel makes its native window at once, for the desktop hints.
    ASSERT_FALSE(windows.made.empty());
    for (const auto &[name, itemShown] : windows.made)
        EXPECT_TRUE(itemShown) << name.toStdString() << " was made before the item was shown";
}

TEST_F(StatusControllerTest, ThePillsWindowIsMadeForTheFirstAlertNotAtStart)
{
    WindowsMade windows;
    twoLiveGames();
    StatusController &controller = makeController(true);
    at(1);
    controller.render();
    // A second of renders with no alert must make no native window besides the item's.
    EXPECT_TRUE(windows.made.empty()) << windows.made.front().first.toStdString() << " was made with no alert to show";

    touchdown();
    controller.render();
    EXPECT_TRUE(controller.pill().panel().isVisible());
    EXPECT_FALSE(windows.made.empty());
}

TEST_F(StatusControllerTest, ThePopoverOpensAtTheHeightOfGamesThatCameAfterStartup)
{
    StatusController &controller = makeController();
    // The games arrive after construction; delivering posted events lets pending layout work
    // finish before the popover opens and measures.
    twoLiveGames();
    controller.render();
    QCoreApplication::sendPostedEvents();

    controller.togglePopover();
    ASSERT_TRUE(controller.popover().isShown());
    QWidget &content = *controller.popover().content();
    // The content fills the popover exactly.
    EXPECT_EQ(content.geometry(), controller.popover().rect());
    // The scores screen's own measure of header, both games and footer.
    auto *scores = content.findChild<ScoresScreen *>();
    ASSERT_NE(scores, nullptr);
    QLayout &screen = *scores->layout();
    // The expected height comes from the scores screen's layout: height-for-width at the popover's
    // fixed width when the layout supports it, else its size hint.
    EXPECT_EQ(controller.popover().height(), screen.hasHeightForWidth() ? screen.totalHeightForWidth(PopoverView::fixedWidth)
                                                                         : screen.totalSizeHint().height());
    EXPECT_EQ(scores->findChild<GameListView *>()->rows().size(), 2u);
}

TEST_F(StatusControllerTest, AssistiveToolsSeeAPushButtonNamedAfterWhatItShowsWhosePressTogglesThePopover)
{
    StatusController &controller = makeController();
    // Queried once and reused, so the same interface must reflect later renders.
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(&controller.item());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::Button);
    // The symbol's description while the symbol shows.
    EXPECT_EQ(item->text(QAccessible::Name), u"Quenzo"_s);

    // Whose it is and the title's words while a game shows.
    game11.shortDetail = u"5:00 - 2nd"_s;
    game11.period = 2;
    twoLiveGames();
    controller.render();
    // The name joins the app's name with the title's words, built from the scores, period 2 and
    // the clock part of shortDetail.
    EXPECT_EQ(item->text(QAccessible::Name), u"Quenzo, AWY 14 HOM 7 Q2 5:00"_s);

    QAccessibleActionInterface *actions = item->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // The press action works like togglePopover: it opens the popover and forces a poll, and a
    // second press closes it.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(controller.popover().isShown());
    EXPECT_EQ(model->nextPollAt(), Clock::distantPast());
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(controller.popover().isShown());

    // And the symbol again once no game shows.
    model->setCurrent(std::nullopt);
    controller.render();
    EXPECT_EQ(item->text(QAccessible::Name), u"Quenzo"_s);
}

TEST_F(StatusControllerTest, AClickOnTheItemOpensThePopoverBelowIt)
{
    StatusController &controller = makeController();
    // A left press at local point (5, 5), with its global position mapped from the item, sent
    // straight to the item's widget.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), controller.item().mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&controller.item(), &press);
    ASSERT_TRUE(controller.popover().isShown());
    // QRect::bottom() is the last row inside the item, so adding 1 puts the popover's top directly
    // under it, with no gap and no overlap.
    EXPECT_EQ(controller.popover().geometry().top(), controller.item().geometry().bottom() + 1);
}
