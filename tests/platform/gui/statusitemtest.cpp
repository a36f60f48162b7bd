// The status item window offscreen: where it sits, how wide it is, what it paints and tells.

#include "platform/gui/statusitem.h"

#include "platform/gui/statusitemplacement.h"

#include "support/screenshots.h"
#include "support/waituntil.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <climits>
#include <set>

using namespace Qt::Literals::StringLiterals;

void PrintTo(const TopStrut &strut, std::ostream *out)
{
    *out << "down to " << strut.bottom << " over [" << strut.startX << ", " << strut.endX << ")";
}

namespace {

const Color lightBar = Color::rgb(0.93, 0.93, 0.94);
const Color darkBar = Color::rgb(0.13, 0.13, 0.14);

AttributedText text(const QString &words)
{
    AttributedText title;
    title.append(TextRun{words, Font{13, QFont::Normal}, Color::semantic(Color::Role::Label), std::nullopt});
    return title;
}

} // namespace

TEST(StatusItemWindow, SitsAtTheTopEdgeOfThePrimaryScreenAtTheRightOfItsAvailableArea)
{
    StatusItemWindow item(lightBar, darkBar);
    item.setLength(120);
    item.show();
    const QScreen &screen = *QGuiApplication::primaryScreen();
    const QRect available = screen.availableGeometry();
    EXPECT_EQ(item.geometry(), QRect(available.x() + available.width() - 120, screen.geometry().y(), 120, 22));
}

namespace {

struct StrutCase
{
    const char *name;
    /** The item's strip in the server's pixels (the desktop's top is y = 0). */
    QRect item;
    std::vector<ScreenLayout> screens;
    /** The item's screen among them. */
    std::size_t on = 0;
    std::optional<TopStrut> strut;
};
QUENZO_PRINT_CASE_BY_NAME(StrutCase)

class ReservedStrip : public ::testing::TestWithParam<StrutCase>
{
};

/** A screen at `ratio` whose top-left corner lies at `native` on the X server and is `size` device pixels large. */
ScreenLayout scaled(QPoint native, QSize size, double ratio)
{
    return {QRect(native, QSize(qRound(size.width() / ratio), qRound(size.height() / ratio))), ratio};
}

} // namespace

TEST_P(ReservedStrip, IsTheItemsOwnStripInTheServersPixelsWhereATopStrutCanSayIt)
{
    const StrutCase &row = GetParam();
    EXPECT_EQ(StatusItemPlacement::topStrut(row.item, row.screens.at(row.on), row.screens), row.strut);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReservedStrip,
    ::testing::Values(
        StrutCase{"PrimaryAlone", QRect(1180, 0, 100, 22), {{QRect(0, 0, 1280, 800)}}, 0, TopStrut{22, 1180, 1280}},
        StrutCase{"PrimaryAtTheTopBesideAnother", QRect(1180, 0, 100, 22), {{QRect(0, 0, 1280, 800)}, {QRect(1280, 0, 1920, 1080)}},
                  0, TopStrut{22, 1180, 1280}},
        // A strut counts from the top of the desktop: it would take the whole upper screen's height.
        StrutCase{"PrimaryBelowAnother", QRect(1180, 1080, 100, 22), {{QRect(0, 0, 1920, 1080)}, {QRect(0, 1080, 1280, 800)}},
                  1, std::nullopt},
        StrutCase{"AScreenAboveAcrossPartOfTheItem", QRect(1180, 768, 100, 22),
                  {{QRect(0, 0, 1200, 768)}, {QRect(0, 768, 1280, 800)}}, 1, std::nullopt},
        StrutCase{"AScreenAboveThatEndsWhereTheItemBegins", QRect(1180, 768, 100, 22),
                  {{QRect(0, 0, 1180, 768)}, {QRect(0, 768, 1280, 800)}}, 1, TopStrut{790, 1180, 1280}},
        StrutCase{"PrimaryToTheRightAndShorterAlignedAtTheTop", QRect(3100, 0, 100, 22),
                  {{QRect(0, 0, 1920, 1200)}, {QRect(1920, 0, 1280, 1024)}}, 1, TopStrut{22, 3100, 3200}},
        // Nothing but empty desktop above it: the strut reaches through it down to the strip.
        StrutCase{"PrimaryToTheRightAndShorterAlignedAtTheBottom", QRect(3100, 176, 100, 22),
                  {{QRect(0, 0, 1920, 1200)}, {QRect(1920, 176, 1280, 1024)}}, 1, TopStrut{198, 3100, 3200}},
        // Below a 30-pixel panel the strut takes in the panel too, as every top strut counts from the top.
        StrutCase{"BelowAPanel", QRect(1180, 30, 100, 22), {{QRect(0, 0, 1280, 800)}}, 0, TopStrut{52, 1180, 1280}},
        // A 1440 x 900 screen at 1 and a 2880 x 1800 primary at 2 to its right, on a 4320-pixel root.
        StrutCase{"PrimaryAtTwoRightOfAScreenAtOne", QRect(3950, 0, 370, 44),
                  {scaled({0, 0}, {1440, 900}, 1), scaled({1440, 0}, {2880, 1800}, 2)}, 1, TopStrut{44, 3950, 4320}},
        StrutCase{"PrimaryAtOneRightOfAScreenAtTwo", QRect(4700, 0, 100, 22),
                  {scaled({0, 0}, {2880, 1800}, 2), scaled({2880, 0}, {1920, 1080}, 1)}, 1, TopStrut{22, 4700, 4800}},
        StrutCase{"PrimaryAtOneAndAHalfBelowAPanel", QRect(2700, 30, 180, 33), {scaled({0, 0}, {2880, 1800}, 1.5)}, 0,
                  TopStrut{63, 2700, 2880}},
        // In logical pixels the screen at 2 above ends left of the item; on the server it lies above it.
        StrutCase{"PrimaryAtOneBelowAScreenAtTwo", QRect(1820, 1800, 100, 22),
                  {scaled({0, 0}, {2880, 1800}, 2), scaled({0, 1800}, {1920, 1080}, 1)}, 1, std::nullopt},
        StrutCase{"PrimaryAtTwoBelowAScreenAtOneThatEndsBeforeIt", QRect(3950, 900, 370, 44),
                  {scaled({0, 0}, {1440, 900}, 1), scaled({1440, 900}, {2880, 1800}, 2)}, 1, TopStrut{944, 3950, 4320}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

struct InsetCase
{
    const char *name;
    ScreenLayout screen;
    /** What the other panels reserve, in the server's pixels. */
    std::vector<TopStrut> others;
    /** How far below the screen's top the item goes, in the server's pixels. */
    int reach = 0;
};
QUENZO_PRINT_CASE_BY_NAME(InsetCase)

class PanelsAbove : public ::testing::TestWithParam<InsetCase>
{
};

const ScreenLayout laptop{QRect(0, 0, 1280, 800)};

} // namespace

TEST_P(PanelsAbove, PutTheItemJustBelowTheSpaceTheyReserveAtTheTopOfItsScreen)
{
    const InsetCase &row = GetParam();
    EXPECT_EQ(StatusItemPlacement::topReach(row.screen, row.others), row.reach);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PanelsAbove,
    ::testing::Values(
        InsetCase{"NoPanel", laptop, {}, 0},
        InsetCase{"APanelAcrossTheTop", laptop, {{30, 0, 1280}}, 30},
        InsetCase{"APanelOverPartOfTheTop", laptop, {{26, 0, 400}}, 26},
        InsetCase{"TheOlderHintAcrossTheWholeEdge", laptop, {{24, 0, INT_MAX}}, 24},
        InsetCase{"TheDeepestOfTwoPanels", laptop, {{24, 0, 1280}, {40, 600, 1280}}, 40},
        InsetCase{"APanelOverAnotherScreenOnly", {QRect(1280, 0, 1920, 1080)}, {{30, 0, 1280}}, 0},
        // The panel of a screen below reaches from the top of the desktop through all of this one.
        InsetCase{"APanelOfAScreenBelow", {QRect(0, 0, 1920, 1080)}, {{1110, 0, 1920}}, 0},
        InsetCase{"APanelAtTheTopOfALowerScreen", {QRect(1920, 176, 1280, 1024)}, {{206, 1920, 3200}}, 30},
        InsetCase{"AtOneAndAHalf", scaled({0, 0}, {2880, 1800}, 1.5), {{30, 0, 2880}}, 30},
        // A pixel no logical one starts on: the strip is placed in the server's pixels, flush.
        InsetCase{"AtOneAndAHalfBetweenPixels", scaled({0, 0}, {2880, 1800}, 1.5), {{31, 0, 2880}}, 31},
        InsetCase{"AtTwoRightOfAScreenAtOne", scaled({1440, 0}, {2880, 1800}, 2), {{60, 1440, 4320}}, 60},
        InsetCase{"OnALowerScreenAtTwo", scaled({1440, 100}, {2880, 1800}, 2), {{160, 1440, 4320}}, 60},
        InsetCase{"AtOneRightOfAScreenAtTwoWithAPanelOnlyThere", scaled({2880, 0}, {1920, 1080}, 1), {{60, 0, 2880}}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

struct EdgeCase
{
    const char *name;
    ScreenLayout screen;
    /** The right edge of the screen's available area, in Qt's global coordinates. */
    int right;
    int width;
    /** How far below the screen's top the strip goes, in the server's pixels. */
    int reach;
    /** The strip in the server's pixels. */
    QRect strip;
};
QUENZO_PRINT_CASE_BY_NAME(EdgeCase)

class StripEdges : public ::testing::TestWithParam<EdgeCase>
{
};

} // namespace

TEST_P(StripEdges, EndOnTheScreensRightEdgeAndLieFlushBelowWhatIsAbove)
{
    const EdgeCase &row = GetParam();
    const QRect strip = StatusItemPlacement::strip(row.screen, row.right, row.width, 22, row.reach);
    EXPECT_EQ(strip, row.strip);
    const QRect screen = row.screen.native();
    EXPECT_LE(strip.x() + strip.width(), screen.x() + screen.width());
}

INSTANTIATE_TEST_SUITE_P(
    ScalesAndLayouts, StripEdges,
    ::testing::Values(
        EdgeCase{"AtOne", laptop, 1280, 100, 0, QRect(1180, 0, 100, 22)},
        EdgeCase{"AtOneBelowAPanel", laptop, 1280, 100, 40, QRect(1180, 40, 100, 22)},
        // Rounded each on its own, x 775 and width 185 would end at 1163 + 278 = 1441.
        EdgeCase{"AtOneAndAHalf", scaled({0, 0}, {1440, 900}, 1.5), 960, 185, 40, QRect(1162, 40, 278, 32)},
        EdgeCase{"AtOneAndAHalfAnEvenWidth", scaled({0, 0}, {1440, 900}, 1.5), 960, 184, 0, QRect(1164, 0, 276, 32)},
        EdgeCase{"AtOneAndThreeQuarters", scaled({0, 0}, {1440, 900}, 1.75), 823, 103, 40, QRect(1260, 40, 180, 38)},
        EdgeCase{"AtTwo", scaled({0, 0}, {2880, 1800}, 2), 1440, 100, 64, QRect(2680, 64, 200, 44)},
        // Two 1920-pixel screens, the left at 1.5: the strip ends where the right one begins.
        EdgeCase{"OnTheLeftOfTwoScreensAtOneAndAHalf", scaled({0, 0}, {1920, 1080}, 1.5), 1280, 185, 38,
                 QRect(1642, 38, 278, 32)},
        EdgeCase{"OnTheRightOfTwoScreensAtOne", {QRect(1920, 0, 1920, 1080)}, 3840, 185, 38, QRect(3655, 38, 185, 22)},
        // 1280 pixels at 1.75 are 731 logical ones, which make 1279: where the screen ends is known.
        EdgeCase{"AtOneAndThreeQuartersAnEdgeBetweenPixels", {QRect(0, 0, 731, 457), 1.75, 1280}, 731, 103, 40,
                 QRect(1100, 40, 180, 38)},
        // Never off the bottom of its screen.
        EdgeCase{"BelowAPanelAsTallAsTheScreen", laptop, 1280, 100, 900, QRect(1180, 778, 100, 22)}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

const ScreenLayout wide{QRect(0, 0, 1440, 900)};

struct UnseenCase
{
    const char *name;
    std::optional<QRect> workArea;
    /** The deepest top strut in sight, the item's own included. */
    int seen;
    std::set<int> ownBottoms;
    std::optional<TopStrut> previous;
    std::optional<TopStrut> reservation;
};
QUENZO_PRINT_CASE_BY_NAME(UnseenCase)

class ReservedWithoutAWindow : public ::testing::TestWithParam<UnseenCase>
{
};

const QRect belowABar(0, 32, 1440, 868);
const TopStrut bar{32, 0, 1440};

} // namespace

TEST_P(ReservedWithoutAWindow, IsLearntFromTheWorkAreaWhereItProvesMoreThanTheStrutsInSight)
{
    const UnseenCase &row = GetParam();
    EXPECT_EQ(StatusItemPlacement::unseenReservation(wide, row.workArea, row.seen, row.ownBottoms, row.previous), row.reservation);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, ReservedWithoutAWindow,
    ::testing::Values(
        UnseenCase{"NoWorkArea", std::nullopt, 0, {}, std::nullopt, std::nullopt},
        UnseenCase{"NothingReserved", QRect(0, 0, 1440, 900), 0, {}, std::nullopt, std::nullopt},
        // A shell that draws its bar itself, or a window manager's margins.
        UnseenCase{"ABarOfTheShell", belowABar, 0, {}, std::nullopt, bar},
        UnseenCase{"ABarOverTheItemsFirstStrip", belowABar, 22, {22}, std::nullopt, bar},
        // Once the item sits below the bar, the work area ends at its own strip: that proves nothing.
        UnseenCase{"TheItemsOwnStripReadBack", QRect(0, 54, 1440, 846), 54, {22, 54}, bar, bar},
        UnseenCase{"AnOlderOwnStripTheWindowManagerStillHolds", QRect(0, 62, 1440, 838), 54, {22, 54, 62}, bar, bar},
        UnseenCase{"APanelInSight", QRect(0, 30, 1440, 870), 30, {}, std::nullopt, std::nullopt},
        UnseenCase{"MarginsBelowAPanel", QRect(0, 40, 1440, 860), 30, {}, std::nullopt, TopStrut{40, 0, 1440}},
        UnseenCase{"TheBarGrows", QRect(0, 60, 1440, 840), 54, {54}, bar, TopStrut{60, 0, 1440}},
        UnseenCase{"TheBarGoes", QRect(0, 22, 1440, 878), 22, {22, 54}, bar, std::nullopt},
        UnseenCase{"TheBarGoesWhileTheItemsStripHidesIt", QRect(0, 54, 1440, 846), 54, {54}, bar, bar},
        // No bar: what a window manager makes of struts over space no screen shows, say.
        UnseenCase{"HalfTheScreen", QRect(0, 450, 1440, 450), 0, {}, bar, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReservedWithoutAWindow, IsNotLearntOnAScreenBelowTheDesktopsTop)
{
    const ScreenLayout lower{QRect(0, 400, 1280, 400)};
    EXPECT_EQ(StatusItemPlacement::unseenReservation(lower, QRect(0, 600, 1280, 200), 422, {422}, std::nullopt), std::nullopt);
}

namespace {

struct DockCase
{
    const char *name;
    std::vector<QRect> docks;
    int reach;
};
QUENZO_PRINT_CASE_BY_NAME(DockCase)

class DocksThatReserveNothing : public ::testing::TestWithParam<DockCase>
{
};

} // namespace

TEST_P(DocksThatReserveNothing, KeepTheItemBelowThemWhereTheyLieAtTheTopOverIt)
{
    // The item's strip spans [1180, 1280) of a 1280 x 800 screen.
    EXPECT_EQ(StatusItemPlacement::dockReach(laptop, GetParam().docks, 1180, 1280), GetParam().reach);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, DocksThatReserveNothing,
    ::testing::Values(DockCase{"None", {}, 0}, DockCase{"AcrossTheTop", {QRect(0, 0, 1280, 40)}, 40},
                      DockCase{"OverTheRightEnd", {QRect(1000, 0, 280, 30), QRect(0, 0, 1280, 24)}, 30},
                      DockCase{"BesideTheItem", {QRect(0, 0, 600, 40)}, 0},
                      DockCase{"HiddenAboveTheScreen", {QRect(0, -39, 1280, 41)}, 2},
                      DockCase{"AtTheSideFromTopToBottom", {QRect(1230, 0, 50, 800)}, 0},
                      DockCase{"AtTheBottom", {QRect(0, 760, 1280, 40)}, 0},
                      DockCase{"OnAnotherScreen", {QRect(1280, 0, 1920, 40)}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

struct WidthCase
{
    const char *name;
    double length;
    double ratio;
    int widest;
    int width;
};
QUENZO_PRINT_CASE_BY_NAME(WidthCase)

class StripWidth : public ::testing::TestWithParam<WidthCase>
{
};

} // namespace

TEST_P(StripWidth, HoldsTheLengthInWholeResizeStepsOfDevicePixels)
{
    const WidthCase &row = GetParam();
    EXPECT_EQ(StatusItemPlacement::stripWidth(row.length, row.ratio, row.widest), row.width);
}

// Qt's resize step is the ratio rounded: 1 device pixel at 1 and 1.25, 2 at 1.5, 1.75 and 2.
INSTANTIATE_TEST_SUITE_P(
    Scales, StripWidth,
    ::testing::Values(WidthCase{"AtOneRoundedUp", 120.2, 1, 640, 121},
                      WidthCase{"AtOneAndAQuarterAnyWholeWidth", 202, 1.25, 640, 202},
                      // 303 device pixels would be cut to 302, a pixel short of the title.
                      WidthCase{"AtOneAndAHalfOddDevicePixelsGrow", 202, 1.5, 426, 204},
                      WidthCase{"AtOneAndAHalfARoundedHalfThatIsEven", 201, 1.5, 426, 201},
                      WidthCase{"AtOneAndAHalfEvenDevicePixelsStay", 200, 1.5, 426, 200},
                      WidthCase{"AtOneAndThreeQuarters", 100, 1.75, 365, 103},
                      WidthCase{"AtTwo", 99.5, 2, 640, 100},
                      WidthCase{"AtTheCapAStepLessRatherThanACut", 5000, 1.5, 426, 425}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StatusItemWindow, AVariableLengthFitsTheContent)
{
    StatusItemWindow item(lightBar, darkBar);
    const AttributedText title = text(u"KC 27  BUF 24"_s);
    item.setAttributedTitle(title);
    EXPECT_EQ(item.width(), int(std::ceil(title.measure().width + 8)));
    item.setLength(200.5);
    EXPECT_EQ(item.width(), 201);
    item.setAttributedTitle(text(u"KC"_s));
    EXPECT_EQ(item.width(), 201);
}

TEST(StatusItemWindow, IsNeverWiderThanHalfItsScreenAndCutsTheTitleAtItsEnd)
{
    StatusItemWindow item(lightBar, darkBar);
    const AttributedText title = text(QString(5000, u'W'));
    item.setAttributedTitle(title);
    const QScreen &screen = *QGuiApplication::primaryScreen();
    const int half = screen.geometry().width() / 2;
    EXPECT_EQ(item.width(), half);
    EXPECT_EQ(item.geometry().right(), screen.availableGeometry().right());
    item.setLength(32767);
    EXPECT_EQ(item.length(), 32767);
    EXPECT_EQ(item.width(), half);

    EXPECT_TRUE(item.facts().isCrowdedOut);
    const AttributedText drawn = item.drawnTitle();
    EXPECT_LE(drawn.measure().width, half - 2 * StatusItemWindow::padding);
    EXPECT_GT(drawn.measure().width, half - 2 * StatusItemWindow::padding - 30);
    ASSERT_EQ(drawn.runs().size(), 1u);
    EXPECT_TRUE(std::get<TextRun>(drawn.runs().front()).text.endsWith(u"W\u2026"_s));
    item.show();
    saveScreenshot(item, u"statusitem-long-title"_s);

    // Below the cap nothing is cut.
    item.setLength(200);
    EXPECT_EQ(item.width(), 200);
    item.setAttributedTitle(text(u"KC 27  BUF 24"_s));
    EXPECT_EQ(item.drawnTitle(), text(u"KC 27  BUF 24"_s));
    EXPECT_FALSE(item.facts().isCrowdedOut);
}

TEST(StatusItemWindow, ReportsItsFactsInYUpCoordinates)
{
    StatusItemWindow item(lightBar, darkBar);
    item.setLength(100);
    EXPECT_FALSE(item.facts().isVisible);
    item.show();
    ASSERT_TRUE(waitUntil([&] { return item.facts().isExposed; }));
    const StatusItemFacts facts = item.facts();
    EXPECT_TRUE(facts.hasWindow);
    EXPECT_TRUE(facts.isVisible);
    ASSERT_TRUE(facts.screen);
    EXPECT_EQ(facts.frame, Screen::fromQt(QRectF(item.geometry())));
    EXPECT_EQ(facts.frame.y() + facts.frame.height(), facts.screen->frame.y() + facts.screen->frame.height());
    EXPECT_FALSE(facts.isCrowdedOut);
    EXPECT_TRUE(facts.isStackingKnown);
}

TEST(StatusItemWindow, APressIsAClick)
{
    StatusItemWindow item(lightBar, darkBar);
    item.show();
    QSignalSpy clicks(&item, &StatusItemWindow::clicked);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), item.mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&item, &press);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(StatusItemWindow, AnUnknownSymbolLeavesNoImage)
{
    StatusItemWindow item(lightBar, darkBar);
    item.setSymbol(u"no.such.symbol"_s, u"Quenzo"_s);
    EXPECT_FALSE(item.hasImage());
}

TEST(StatusItemWindow, PaintsTheBarOfItsAppearance)
{
    StatusItemWindow item(lightBar, darkBar);
    item.setAttributedTitle(text(u"KC 27"_s));
    const QImage light = saveScreenshot(item, u"statusitem-light"_s);
    EXPECT_EQ(light.pixelColor(1, 1).rgb(), lightBar.srgb()->rgb());

    item.setPalette(darkPalette());
    const QImage dark = saveScreenshot(item, u"statusitem-dark"_s);
    EXPECT_EQ(dark.pixelColor(1, 1).rgb(), darkBar.srgb()->rgb());
    // The title is drawn in the label colour on it.
    bool text = false;
    for (int x = 0; x < dark.width() && !text; ++x)
        text = qGray(dark.pixel(x, dark.height() / 2)) > 150;
    EXPECT_TRUE(text);
}
