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
    /** The item's frame in Qt's global coordinates (the desktop's top is y = 0). */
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
        StrutCase{"PrimaryAtTwoRightOfAScreenAtOne", QRect(2695, 0, 185, 22),
                  {scaled({0, 0}, {1440, 900}, 1), scaled({1440, 0}, {2880, 1800}, 2)}, 1, TopStrut{44, 3950, 4320}},
        StrutCase{"PrimaryAtOneRightOfAScreenAtTwo", QRect(4700, 0, 100, 22),
                  {scaled({0, 0}, {2880, 1800}, 2), scaled({2880, 0}, {1920, 1080}, 1)}, 1, TopStrut{22, 4700, 4800}},
        StrutCase{"PrimaryAtOneAndAHalfBelowAPanel", QRect(1800, 20, 120, 22), {scaled({0, 0}, {2880, 1800}, 1.5)}, 0,
                  TopStrut{63, 2700, 2880}},
        // In logical pixels the screen at 2 above ends left of the item; on the server it lies above it.
        StrutCase{"PrimaryAtOneBelowAScreenAtTwo", QRect(1820, 1800, 100, 22),
                  {scaled({0, 0}, {2880, 1800}, 2), scaled({0, 1800}, {1920, 1080}, 1)}, 1, std::nullopt},
        StrutCase{"PrimaryAtTwoBelowAScreenAtOneThatEndsBeforeIt", QRect(2695, 900, 185, 22),
                  {scaled({0, 0}, {1440, 900}, 1), scaled({1440, 900}, {2880, 1800}, 2)}, 1, TopStrut{944, 3950, 4320}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

struct InsetCase
{
    const char *name;
    ScreenLayout screen;
    /** What the other panels reserve, in the server's pixels. */
    std::vector<TopStrut> others;
    /** How far below the screen's top the item goes, in its device-independent pixels. */
    int inset = 0;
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
    EXPECT_EQ(StatusItemPlacement::topInset(row.screen, row.others), row.inset);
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
        InsetCase{"AtOneAndAHalf", scaled({0, 0}, {2880, 1800}, 1.5), {{30, 0, 2880}}, 20},
        // A pixel the item's own pixels cannot start on: the next one, so nothing of the panel is covered.
        InsetCase{"AtOneAndAHalfBetweenPixels", scaled({0, 0}, {2880, 1800}, 1.5), {{31, 0, 2880}}, 21},
        InsetCase{"AtTwoRightOfAScreenAtOne", scaled({1440, 0}, {2880, 1800}, 2), {{60, 1440, 4320}}, 30},
        InsetCase{"AtOneRightOfAScreenAtTwoWithAPanelOnlyThere", scaled({2880, 0}, {1920, 1080}, 1), {{60, 0, 2880}}, 0}),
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
