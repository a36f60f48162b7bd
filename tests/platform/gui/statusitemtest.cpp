// The status item window offscreen: where it sits, how wide it is, what it paints and tells.

#include "platform/gui/statusitem.h"

#include "support/screenshots.h"
#include "support/waituntil.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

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
    /** The item's frame and every screen, in Qt's global coordinates (the desktop's top is y = 0). */
    QRect item;
    std::vector<QRect> screens;
    std::optional<TopStrut> strut;
};
QUENZO_PRINT_CASE_BY_NAME(StrutCase)

class ReservedStrip : public ::testing::TestWithParam<StrutCase>
{
};

} // namespace

TEST_P(ReservedStrip, IsTheItemsOwnStripWhereATopStrutCanSayIt)
{
    const StrutCase &row = GetParam();
    EXPECT_EQ(StatusItemWindow::topStrut(row.item, row.screens), row.strut);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReservedStrip,
    ::testing::Values(
        StrutCase{"PrimaryAlone", QRect(1180, 0, 100, 22), {QRect(0, 0, 1280, 800)}, TopStrut{22, 1180, 1280}},
        StrutCase{"PrimaryAtTheTopBesideAnother", QRect(1180, 0, 100, 22), {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)},
                  TopStrut{22, 1180, 1280}},
        // A strut counts from the top of the desktop: it would take the whole upper screen's height.
        StrutCase{"PrimaryBelowAnother", QRect(1180, 1080, 100, 22), {QRect(0, 0, 1920, 1080), QRect(0, 1080, 1280, 800)},
                  std::nullopt},
        StrutCase{"AScreenAboveAcrossPartOfTheItem", QRect(1180, 768, 100, 22), {QRect(0, 0, 1200, 768), QRect(0, 768, 1280, 800)},
                  std::nullopt},
        StrutCase{"AScreenAboveThatEndsWhereTheItemBegins", QRect(1180, 768, 100, 22),
                  {QRect(0, 0, 1180, 768), QRect(0, 768, 1280, 800)}, TopStrut{790, 1180, 1280}},
        StrutCase{"PrimaryToTheRightAndShorterAlignedAtTheTop", QRect(3100, 0, 100, 22),
                  {QRect(0, 0, 1920, 1200), QRect(1920, 0, 1280, 1024)}, TopStrut{22, 3100, 3200}},
        // Nothing but empty desktop above it: the strut reaches through it down to the strip.
        StrutCase{"PrimaryToTheRightAndShorterAlignedAtTheBottom", QRect(3100, 176, 100, 22),
                  {QRect(0, 0, 1920, 1200), QRect(1920, 176, 1280, 1024)}, TopStrut{198, 3100, 3200}}),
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
