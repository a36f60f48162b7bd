// The alert pill: its frames on plain and notched screens, and its panel offscreen.

#include "menubar/alertpill.h"

#include "menubar/menutitle.h"
#include "platform/gui/panelwindow.h"
#include "support/samplegames.h"
#include "support/screenshots.h"
#include "support/urlrecorder.h"
#include "support/waituntil.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/** A 1440 x 900 screen at the origin under a 24-point menu bar. */
Screen plainScreen(double menuBar = 24)
{
    // Frame, then a visible area that stops menuBar points short of the top, as y grows upward
    // here; the third value is 0 and there are no auxiliary areas.
    return Screen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900 - menuBar), 0, std::nullopt, std::nullopt};
}

/** A 1512 x 982 screen at the origin with a 37-point menu bar and auxiliary areas of these widths. */
Screen notchedScreen(double left = 650, double right = 650)
{
    // The auxiliary areas flank the notch along the top 37 points; with 650 on each side the notch
    // spans x 650 to 862.
    return Screen{QRectF(0, 0, 1512, 982), QRectF(0, 0, 1512, 945), 37, QRectF(0, 945, left, 37),
                  QRectF(1512 - right, 945, right, 37)};
}

/** A 320 x 568 screen whose left edge is at `x`, under a 24-point menu bar. */
Screen narrowScreen(double x)
{
    return Screen{QRectF(x, 0, 320, 568), QRectF(x, 0, 320, 544), 0, std::nullopt, std::nullopt};
}

/** A title of exactly this size: one blank image. */
AttributedText blank(double width, double height = 15.5)
{
    AttributedText title;
    // An image run of that size with nothing drawn, so frame arithmetic depends only on its width
    // and height.
    title.append(ImageRun{QSizeF(width, height), 0, BlankImage{}});
    return title;
}

void press(QWidget &widget)
{
    // Press at (4, 4) in the widget, with a global position mapped to match; sendEvent delivers it
    // at once, so the click is handled before press returns.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(4, 4), widget.mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

// --- Frames ---

struct FramesCase
{
    // One row: title size, screen, and the hidden frame, end frame and island flag expected.
    const char *name;
    QSizeF title;
    Screen screen;
    AlertPill::Frames frames;
};
QUENZO_PRINT_CASE_BY_NAME(FramesCase)

class Frames : public ::testing::TestWithParam<FramesCase>
{
};

TEST_P(Frames, PlaceThePillForTheScreen)
{
    // frames is static, so placement is checked without a window.
    EXPECT_EQ(AlertPill::frames(GetParam().title, GetParam().screen), GetParam().frames);
}

// Floating rows: width is the title plus 32 rounded up (100.2 gives 133), height 28, centred, as
// (1440 - 133) / 2 = 653.5; the end frame sits 6 under the menu bar (876 - 28 - 6 = 842), the
// hidden one 12 nearer it. A zero menu bar still leaves room (844). Island rows: the hidden frame
// fills the notch (650 to 862), the end frame is 20 wider each side and 28 taller, or the pill's
// width if larger. Frames are clamped to the visible area, so 432 on a 320 screen becomes 320.
INSTANTIATE_TEST_SUITE_P(
    Rows, Frames,
    ::testing::Values(
        FramesCase{"FloatingUnderTheMenuBar", {100.2, 15.5}, plainScreen(),
                   {QRectF(653.5, 854, 133, 28), QRectF(653.5, 842, 133, 28), false}},
        FramesCase{"ThinMenuBarCountsAsTheStatusBar", {100.2, 15.5}, plainScreen(0),
                   {QRectF(653.5, 856, 133, 28), QRectF(653.5, 844, 133, 28), false}},
        FramesCase{"IslandOutOfTheNotch", {100.2, 15.5}, notchedScreen(),
                   {QRectF(650, 945, 212, 37), QRectF(630, 917, 252, 65), true}},
        FramesCase{"WideTitleGivesTheIslandThePillsWidth", {300.2, 15.5}, notchedScreen(),
                   {QRectF(650, 945, 212, 37), QRectF(589.5, 917, 333, 65), true}},
        FramesCase{"AuxiliaryAreasAsWideAsTheScreen", {3, 15.5}, notchedScreen(800, 712),
                   {QRectF(756, 945, 0, 37), QRectF(736, 917, 40, 65), true}},
        FramesCase{"AuxiliaryAreasWiderThanTheScreen", {100.2, 15.5}, notchedScreen(900, 900),
                   {QRectF(756, 945, 0, 37), QRectF(689.5, 917, 133, 65), true}},
        FramesCase{"SafeAreaWithoutAuxiliaryAreasFloats", {100.2, 15.5},
                   Screen{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 876), 37, std::nullopt, std::nullopt},
                   {QRectF(653.5, 854, 133, 28), QRectF(653.5, 842, 133, 28), false}},
        FramesCase{"ScreenRightOfThePrimary", {100.2, 15.5},
                   Screen{QRectF(1440, 100, 1920, 1080), QRectF(1440, 100, 1920, 1080), 0, std::nullopt, std::nullopt},
                   {QRectF(2333.5, 1136, 133, 28), QRectF(2333.5, 1124, 133, 28), false}},
        FramesCase{"WiderThanANarrowScreenIsNarrowedToIt", {400, 15.5}, narrowScreen(0),
                   {QRectF(0, 522, 320, 28), QRectF(0, 510, 320, 28), false}},
        FramesCase{"NarrowScreenRightOfThePrimary", {400, 15.5}, narrowScreen(1440),
                   {QRectF(1440, 522, 320, 28), QRectF(1440, 510, 320, 28), false}},
        FramesCase{"MovedClearOfAPanelAtTheLeft", {200, 15.5},
                   Screen{QRectF(0, 0, 400, 600), QRectF(100, 0, 300, 576), 0, std::nullopt, std::nullopt},
                   {QRectF(100, 554, 232, 28), QRectF(100, 542, 232, 28), false}},
        FramesCase{"IslandWiderThanANarrowNotchedScreen", {400, 15.5},
                   Screen{QRectF(0, 0, 300, 600), QRectF(0, 0, 300, 563), 37, QRectF(0, 563, 100, 37),
                          QRectF(200, 563, 100, 37)},
                   {QRectF(100, 563, 100, 37), QRectF(0, 535, 300, 65), true}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- The panel ---

class AlertPillTest : public ::testing::Test
{
protected:
    /** A pill on `screen` whose show animation has run. */
    void showOn(const Screen &screen, const AttributedText &title, std::optional<QUrl> link = std::nullopt)
    {
        screens = {screen};
        pill.show(title, link);
        // Waiting for the animation to finish makes the frame and alpha checks see the end state,
        // not a midpoint.
        ASSERT_TRUE(waitUntil([&] { return !pill.panel().isAnimating(); }));
    }

    // The hold is measured on this clock, so hideAt can be compared with now plus six seconds.
    FixedClock clock{Sample::utc(2026, 12, 13, 20, 0)};
    std::vector<Screen> screens;
    // Screens are read through this lambda, so setting the vector before show is enough; left
    // empty, the pill has no screen.
    AlertPill pill{clock, [this] { return screens; }};
};

TEST_F(AlertPillTest, ShowsAtItsEndFrameForSixSeconds)
{
    showOn(plainScreen(), blank(100.2));
    EXPECT_TRUE(pill.panel().isVisible());
    // The 653.5 from frames becomes 654 once the panel is placed.
    EXPECT_EQ(pill.panel().frame(), QRectF(654, 842, 133, 28)); // whole pixels
    EXPECT_EQ(pill.panel().alphaValue(), 1.0);
    EXPECT_EQ(pill.hideAt(), clock.now().addSecs(6));
    EXPECT_EQ(pill.hiddenFrame(), QRectF(653.5, 854, 133, 28));
    EXPECT_FALSE(pill.view().isIsland());
    // Content height is the title's 15.5 plus 12, the 27.5 that rounds up to the 28-point frame.
    EXPECT_EQ(pill.view().contentHeight(), 15.5 + 12);
}

TEST_F(AlertPillTest, WithoutAScreenOnlyTheHoldIsSet)
{
    // No screens were set, so the panel stays hidden, yet the six-second hold still starts.
    pill.show(blank(100), std::nullopt);
    EXPECT_FALSE(pill.panel().isVisible());
    EXPECT_EQ(pill.hideAt(), clock.now().addSecs(6));
}

TEST_F(AlertPillTest, HidingAHiddenPanelOnlyClearsTheHold)
{
    pill.show(blank(100), std::nullopt);
    pill.hide();
    EXPECT_FALSE(pill.hideAt());
    EXPECT_FALSE(pill.isHiding());
    EXPECT_FALSE(pill.panel().isVisible());
}

// One row: a new title width and the panel width expected after update, starting from 132.
struct UpdateCase
{
    const char *name;
    double newWidth;
    double endWidth;
};
QUENZO_PRINT_CASE_BY_NAME(UpdateCase)

class PillUpdate : public AlertPillTest, public ::testing::WithParamInterface<UpdateCase>
{
};

TEST_P(PillUpdate, GrowsOnlyForAWiderTitle)
{
    showOn(plainScreen(), blank(100));
    // A 100-point title gives 100 + 32 = 132 exactly.
    ASSERT_EQ(pill.panel().frame().width(), 132);
    pill.update(blank(GetParam().newWidth));
    // The panel widens only when the new width passes the current one by more than half a point:
    // 100.5 gives 132.5 and stays at 132, 100.6 gives 132.6 and becomes 133, and a narrower title
    // keeps 132.
    EXPECT_EQ(pill.panel().frame().width(), GetParam().endWidth);
    // The view takes the new title even when the frame is kept.
    EXPECT_EQ(pill.view().title(), blank(GetParam().newWidth));
}

INSTANTIATE_TEST_SUITE_P(Rows, PillUpdate,
                         ::testing::Values(UpdateCase{"HalfAPointWiderKeepsTheFrame", 100.5, 132},
                                           UpdateCase{"MoreThanHalfAPointWiderMoves", 100.6, 133},
                                           UpdateCase{"NarrowerNeverShrinks", 60, 132}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AlertPillTest, UpdateDoesNothingWhileHidden)
{
    // While hidden, the view keeps its empty title.
    pill.update(blank(100));
    EXPECT_TRUE(pill.view().title().isEmpty());
}

TEST_F(AlertPillTest, ShowingAgainWhileUpJumpsToTheNewFrame)
{
    showOn(plainScreen(), blank(100));
    // A second show while up sets the new frame at once, 200 + 32 = 232 wide, without animating.
    pill.show(blank(200), std::nullopt);
    EXPECT_FALSE(pill.panel().isAnimating());
    EXPECT_EQ(pill.panel().frame().width(), 232);
}

TEST_F(AlertPillTest, HideSlidesBackAndOrdersOut)
{
    showOn(plainScreen(), blank(100));
    // hide clears the hold and starts the slide; isHiding stays true until the panel is ordered
    // out.
    pill.hide();
    EXPECT_TRUE(pill.isHiding());
    EXPECT_FALSE(pill.hideAt());
    ASSERT_TRUE(waitUntil([&] { return !pill.panel().isVisible(); }));
    EXPECT_FALSE(pill.isHiding());
    // The panel ends at the hidden frame's y of 854, fully faded.
    EXPECT_EQ(pill.panel().frame().y(), 854);
    EXPECT_EQ(pill.panel().alphaValue(), 0.0);
}

TEST_F(AlertPillTest, TheIslandShrinksIntoTheNotchWithoutFading)
{
    showOn(notchedScreen(), blank(100.2));
    EXPECT_TRUE(pill.view().isIsland());
    EXPECT_EQ(pill.panel().frame(), QRectF(630, 917, 252, 65));
    pill.hide();
    ASSERT_TRUE(waitUntil([&] { return !pill.panel().isVisible(); }));
    // The island keeps alpha 1, unlike the floating pill's fade to 0.
    EXPECT_EQ(pill.panel().alphaValue(), 1.0);
}

TEST_F(AlertPillTest, AShowDuringTheHideKeepsThePanel)
{
    showOn(plainScreen(), blank(100));
    pill.hide();
    // A show during the slide cancels it.
    pill.show(blank(100), std::nullopt);
    EXPECT_FALSE(pill.isHiding());
    // Long past the hide's end, the panel is still up at its end frame.
    waitUntil([] { return false; }, 600);
    EXPECT_TRUE(pill.panel().isVisible());
    EXPECT_EQ(pill.panel().frame(), QRectF(654, 842, 132, 28));
    EXPECT_EQ(pill.panel().alphaValue(), 1.0);
}

TEST_F(AlertPillTest, AClickOpensTheLinkThenHides)
{
    UrlRecorder urls;
    showOn(plainScreen(), blank(100), QUrl(u"https://example.com/game/11"_s));
    // The press goes straight to the view, which opens the link and starts the hide.
    press(pill.view());
    EXPECT_EQ(urls.opened, std::vector<QUrl>{QUrl(u"https://example.com/game/11"_s)});
    EXPECT_TRUE(pill.isHiding());
}

TEST_F(AlertPillTest, AClickWithoutALinkOnlyHides)
{
    UrlRecorder urls;
    showOn(plainScreen(), blank(100));
    press(pill.view());
    EXPECT_TRUE(urls.opened.empty());
    EXPECT_TRUE(pill.isHiding());
}

// --- Drawing ---

namespace {

// A live game late in the fourth with team colours and scores, so the built title has text and
// coloured runs to draw.
Game alertGame()
{
    Game game = Sample::kcAtBuf();
    game.state = GameState::Live;
    game.period = 4;
    game.displayClock = u"2:14"_s;
    game.shortDetail = u"2:14 - 4th"_s;
    game.away.team.color = u"e31837"_s;
    game.home.team.color = u"00338d"_s;
    game.away.score = 27;
    game.home.score = 24;
    return game;
}

bool isClear(QRgb pixel)
{
    return qAlpha(pixel) == 0;
}

/** Dark and at least this opaque. */
bool isBlack(QRgb pixel, int alpha)
{
    // Each colour channel below 40 counts as dark.
    return qAlpha(pixel) >= alpha && qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

} // namespace

TEST_F(AlertPillTest, DrawsTheFloatingPillAsACapsuleWithTheTitleInside)
{
    const AttributedText title = MenuTitle::build(alertGame(), MenuTitle::Flash{u"1"_s, true, u"TD"_s}, true);
    showOn(plainScreen(), title);
    // The image is in device pixels, the panel size times the device pixel ratio, so the
    // coordinates below are device pixels.
    const QImage image = saveScreenshot(pill.panel(), u"pill-floating"_s);
    ASSERT_EQ(image.size(), pill.panel().size() * image.devicePixelRatio());
    const int h = image.height();
    const int w = image.width();
    // Round ends: the corners are clear, the middle of each end is filled at 0.88.
    EXPECT_TRUE(isClear(image.pixel(0, 0)));
    EXPECT_TRUE(isClear(image.pixel(w - 1, h - 1)));
    // Filled at 0.88 means an alpha near 224: at least 200, yet below 255.
    EXPECT_TRUE(isBlack(image.pixel(4, h / 2), 200));
    EXPECT_LT(qAlpha(image.pixel(4, h / 2)), 255);
    // The title is drawn inside: something light between the ends.
    bool light = false;
    // Starting 16 pixels in skips the round ends.
    for (int x = 16; x < w - 16 && !light; ++x)
        light = qGray(image.pixel(x, h / 2)) > 150;
    EXPECT_TRUE(light);
}

TEST_F(AlertPillTest, DrawsTheIslandSquareAboveAndRoundBelow)
{
    const AttributedText title = MenuTitle::build(alertGame(), MenuTitle::Flash{u"1"_s, false, u"TD"_s}, true);
    showOn(notchedScreen(), title);
    const QImage image = saveScreenshot(pill.panel(), u"pill-island"_s);
    const int h = image.height();
    const int w = image.width();
    // Opaque black top corners: the island is square where it meets the notch.
    EXPECT_TRUE(isBlack(image.pixel(0, 0), 255));
    EXPECT_TRUE(isBlack(image.pixel(w - 1, 0), 255));
    EXPECT_TRUE(isClear(image.pixel(0, h - 1)));
    EXPECT_TRUE(isClear(image.pixel(w - 1, h - 1)));
    // The notch area stays black; the title sits in the band below it.
    for (int x = 0; x < w; ++x)
        ASSERT_TRUE(isBlack(image.pixel(x, 20), 255)) << x;
    bool light = false;
    for (int x = 0; x < w && !light; ++x)
        light = qGray(image.pixel(x, h - 14)) > 150;
    EXPECT_TRUE(light);
}


TEST_F(AlertPillTest, OnAScreenNarrowerThanThePillItStaysInsideAndCutsItsTitle)
{
    Game game = alertGame();
    // A long home abbreviation makes the title wider than the 320-point screen.
    game.home.team.abbreviation = u"BUFFALO-NIAGARA-ROCHESTER-ERIE"_s;
    const AttributedText title = MenuTitle::build(game, MenuTitle::Flash{u"1"_s, false, u"TD"_s}, true);
    ASSERT_GT(title.measure().width, 320);
    showOn(narrowScreen(0), title);
    // Clamped to the screen: x 0, width 320, and y 544 - 28 - 6 = 510.
    EXPECT_EQ(pill.panel().frame(), QRectF(0, 510, 320, 28));
    const QImage image = saveScreenshot(pill.panel(), u"pill-narrow-screen"_s);
    const int h = image.height();
    const int w = image.width();
    // Both round ends are there, and the title keeps clear of them.
    EXPECT_TRUE(isClear(image.pixel(0, 0)));
    EXPECT_TRUE(isClear(image.pixel(w - 1, 0)));
    for (int y = 4; y < h - 4; ++y) {
        // Columns within about 10 pixels of each edge stay dark over the inner rows, so no title
        // text is drawn over the round ends.
        for (int x : {2, 6, 10, w - 11, w - 7, w - 3})
            ASSERT_LT(qGray(image.pixel(x, y)), 100) << x << "," << y;
    }
    bool light = false;
    for (int x = 16; x < w - 16 && !light; ++x)
        light = qGray(image.pixel(x, h / 2)) > 150;
    EXPECT_TRUE(light);
}
