/*
 * Tests how Color resolves semantic roles against a QPalette and how appearanceOf reads light or
 * dark from a palette, widget or window. Label-style roles take the palette's WindowText at a
 * fixed alpha, Accent follows Highlight, and SystemOrange picks one of two fixed values by
 * appearance. Further tests pin down that semantic colours have no sRGB form, that withAlpha
 * replaces alpha while withOpacity multiplies it, and that equality compares the role or
 * components, with components clamped to 0..1.
 */
#include "platform/gui/color.h"

#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Only three roles are set: Window is light enough for appearanceOf to report Light, WindowText is
// what the label roles resolve to, and Highlight is what Accent resolves to.
QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xF0));
    palette.setColor(QPalette::WindowText, QColor(0x10, 0x20, 0x30));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0xC0));
    return palette;
}

// One row per role; name becomes the test's suffix through the instantiation's lambda, and alpha
// is the alpha the role must resolve to.
struct RoleCase
{
    const char *name;
    Color::Role role;
    double alpha;
};
QUENZO_PRINT_CASE_BY_NAME(RoleCase)

class SemanticColorTest : public ::testing::TestWithParam<RoleCase>
{
};

TEST_P(SemanticColorTest, IsTheWindowTextAtItsAlpha)
{
    // QColor::rgb() carries no alpha, so the colour and the alpha are checked separately below.
    const QColor resolved = Color::semantic(GetParam().role).resolved(lightPalette());
    EXPECT_EQ(resolved.rgb(), QColor(0x10, 0x20, 0x30).rgb());
    EXPECT_NEAR(resolved.alphaF(), GetParam().alpha, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Roles, SemanticColorTest,
                         ::testing::Values(RoleCase{"label", Color::Role::Label, 0.85},
                                           RoleCase{"secondaryLabel", Color::Role::SecondaryLabel, 0.55},
                                           RoleCase{"tertiaryLabel", Color::Role::TertiaryLabel, 0.3},
                                           RoleCase{"quaternaryFill", Color::Role::QuaternaryFill, 0.08},
                                           RoleCase{"separator", Color::Role::Separator, 0.15}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ColorTest, SemanticColorsFollowThePaletteAndAppearance)
{
    // Accent copies the palette's Highlight, while SystemOrange changes value between the light
    // and dark palettes; Label on the dark palette compares as white with its alpha ignored.
    EXPECT_EQ(Color::semantic(Color::Role::Accent).resolved(lightPalette()), QColor(0x30, 0x60, 0xC0));
    EXPECT_EQ(Color::semantic(Color::Role::SystemOrange).resolved(lightPalette()), QColor(0xFF, 0x95, 0x00));
    EXPECT_EQ(Color::semantic(Color::Role::SystemOrange).resolved(darkPalette()), QColor(0xFF, 0x9F, 0x0A));
    EXPECT_EQ(Color::semantic(Color::Role::Label).resolved(darkPalette()).rgb(), QColor(Qt::white).rgb());
}

TEST(ColorTest, ASemanticColorHasNoSrgbForm)
{
    // A semantic colour needs a palette to become a value, so srgb() is empty; withAlpha keeps it
    // semantic rather than resolving it.
    EXPECT_FALSE(Color::semantic(Color::Role::Label).srgb().has_value());
    EXPECT_TRUE(Color::semantic(Color::Role::Label).withAlpha(0.45).isSemantic());
    const std::optional<QColor> srgb = Color::rgb(1, 0.5, 0, 0.25).srgb();
    ASSERT_TRUE(srgb.has_value());
    EXPECT_NEAR(srgb->redF(), 1, 1e-4); // QColor keeps 16 bits a component
    EXPECT_NEAR(srgb->greenF(), 0.5, 1e-4);
    EXPECT_NEAR(srgb->alphaF(), 0.25, 1e-4);
}

TEST(ColorTest, WithAlphaReplacesAndWithOpacityMultiplies)
{
    const Color label = Color::semantic(Color::Role::Label);
    EXPECT_NEAR(label.withAlpha(0.45).resolved(lightPalette()).alphaF(), 0.45, 0.002);
    // withOpacity scales the role's own alpha: 0.85 × 0.5 = 0.425.
    EXPECT_NEAR(label.withOpacity(0.5).resolved(lightPalette()).alphaF(), 0.425, 0.002);
    // A later withAlpha overrides the earlier opacity, leaving 0.45.
    EXPECT_NEAR(label.withOpacity(0.5).withAlpha(0.45).resolved(lightPalette()).alphaF(), 0.45, 0.002);
    // Opacity multiplies whatever alpha was set before it: 0.4 × 0.5 = 0.2.
    EXPECT_NEAR(label.withAlpha(0.4).withOpacity(0.5).resolved(lightPalette()).alphaF(), 0.2, 0.002);

    const Color red = Color::rgb(1, 0, 0, 0.8);
    EXPECT_DOUBLE_EQ(red.withAlpha(0.45).alpha(), 0.45);
    // For a plain colour the same rule gives 0.8 × 0.5 = 0.4.
    EXPECT_DOUBLE_EQ(red.withOpacity(0.5).alpha(), 0.4);
    EXPECT_EQ(red.withAlpha(0.45), Color::rgb(1, 0, 0, 0.45));
}

TEST(ColorTest, EqualityIsByWhatTheColourNames)
{
    EXPECT_EQ(Color::semantic(Color::Role::Label), Color::semantic(Color::Role::Label));
    EXPECT_NE(Color::semantic(Color::Role::Label), Color::semantic(Color::Role::SecondaryLabel));
    // A changed alpha makes a colour differ even with the same role.
    EXPECT_NE(Color::semantic(Color::Role::Label), Color::semantic(Color::Role::Label).withAlpha(0.45));
    EXPECT_EQ(Color::grey(0.5), Color::rgb(0.5, 0.5, 0.5));
    EXPECT_EQ(Color::fromQColor(QColor(255, 0, 0)), Color::rgb(1, 0, 0));
    // Components outside 0..1 are clamped: 2 becomes 1 and -1 becomes 0.
    EXPECT_EQ(Color::rgb(2, -1, 0.5), Color::rgb(1, 0, 0.5));
}

TEST(AppearanceTest, DarkWhenTheWindowColourIsDark)
{
    EXPECT_EQ(appearanceOf(darkPalette()), Appearance::Dark);
    EXPECT_EQ(appearanceOf(lightPalette()), Appearance::Light);

    QPalette grey;
    // 0x7F is 127 of 255, about 0.498, so the grey counts as Dark; 0x80 is 128 of 255, about
    // 0.502, and counts as Light.
    grey.setColor(QPalette::Window, QColor(0x7F, 0x7F, 0x7F)); // lightness just below one half
    EXPECT_EQ(appearanceOf(grey), Appearance::Dark);
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(appearanceOf(grey), Appearance::Light);
}

TEST(AppearanceTest, AWidgetAndItsWindowUseTheWidgetsPalette)
{
    QWidget widget;
    widget.setPalette(darkPalette());
    EXPECT_EQ(appearanceOf(widget), Appearance::Dark);
    // winId forces the native window, without which windowHandle() would be null.
    widget.winId(); // creates the window
    ASSERT_NE(widget.windowHandle(), nullptr);
    EXPECT_EQ(appearanceOf(*widget.windowHandle()), Appearance::Dark);

    widget.setPalette(lightPalette());
    // The window's appearance follows a later change to the widget's palette.
    EXPECT_EQ(appearanceOf(*widget.windowHandle()), Appearance::Light);
}

} // namespace
