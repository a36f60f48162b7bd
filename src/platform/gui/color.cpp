/*
 * Turns the drawing code's colours into QColors. A Color holds either clamped sRGB components or a
 * semantic role, and a role only becomes a QColor in resolved(), against the palette of the
 * surface it is drawn on. A palette's window lightness gives its Appearance, which also picks the
 * orange hue. withAlpha and withOpacity treat a semantic colour differently: a set alpha replaces
 * the role's own, while an opacity is kept as a factor and applied to the role's alpha only at
 * resolution.
 */
#include "color.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

/** The alpha a role draws with before any alpha set or multiplied on the colour. */
double roleAlpha(Color::Role role)
{
    switch (role) {
    case Color::Role::Label:
        return 0.85;
    case Color::Role::SecondaryLabel:
        return 0.55;
    case Color::Role::TertiaryLabel:
        return 0.3;
    case Color::Role::QuaternaryFill:
        return 0.08;
    case Color::Role::Separator:
        return 0.15;
    case Color::Role::SystemOrange:
    case Color::Role::Accent:
        return 1.0;
    }
    // Reached only for a value outside the enumerators, which then draws opaque.
    return 1.0;
}

QColor roleColor(Color::Role role, const QPalette &palette)
{
    switch (role) {
    case Color::Role::Label:
    case Color::Role::SecondaryLabel:
    case Color::Role::TertiaryLabel:
    case Color::Role::QuaternaryFill:
    case Color::Role::Separator:
        return palette.color(QPalette::Active, QPalette::WindowText);
    case Color::Role::SystemOrange:
        // The appearance comes from the same palette's window colour, so a dark surface gets the
        // brighter orange.
        return appearanceOf(palette) == Appearance::Dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
    case Color::Role::Accent:
        return palette.color(QPalette::Active, QPalette::Highlight);
    }
    return {};
}

} // namespace

Appearance appearanceOf(const QPalette &palette)
{
    // HSL lightness is (max + min) / 2 of the components; darkPalette's window (0x21, 0x21, 0x24)
    // gives about 0.135, so it reads as Dark.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? Appearance::Dark : Appearance::Light;
}

Appearance appearanceOf(const QWidget &widget)
{
    return appearanceOf(widget.palette());
}

Appearance appearanceOf(const QWindow &window)
{
    // A widget window draws with its widget's palette, which may differ from the application's.
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == &window)
            return appearanceOf(*widget);
    }
    // No top-level widget owns this window, so only the application palette can apply.
    return appearanceOf(QGuiApplication::palette());
}

QPalette darkPalette()
{
    const QColor window(0x21, 0x21, 0x24);
    const QColor base(0x1C, 0x1C, 0x1E);
    const QColor button(0x3A, 0x3A, 0x3C);
    const QColor text(0xFF, 0xFF, 0xFF);
    const QColor disabledText(0x8E, 0x8E, 0x93);
    const QColor highlight(0x0A, 0x84, 0xFF);

    // Seeded from one colour so every role has a value; the loop then overwrites the roles it
    // lists in all three groups.
    QPalette palette(window);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Only the Disabled group gets the grey foreground; BrightText, HighlightedText and
        // ToolTipText stay white in every group.
        const QColor &foreground = group == QPalette::Disabled ? disabledText : text;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, foreground);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, foreground);
        palette.setColor(group, QPalette::PlaceholderText, disabledText);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, foreground);
        palette.setColor(group, QPalette::BrightText, text);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, text);
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Link, highlight);
        // The bevel shades come from the button colour; lighter(150) is one and a half times as
        // bright, darker(150) two thirds.
        palette.setColor(group, QPalette::Light, button.lighter(150));
        palette.setColor(group, QPalette::Midlight, button.lighter(120));
        palette.setColor(group, QPalette::Mid, button.darker(120));
        palette.setColor(group, QPalette::Dark, button.darker(150));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    return palette;
}

Color Color::rgb(double red, double green, double blue, double alpha)
{
    Color color;
    // Every component is clamped, so rgb(1.2, -0.1, 0.5) stores (1, 0, 0.5).
    color.m_red = clamp01(red);
    color.m_green = clamp01(green);
    color.m_blue = clamp01(blue);
    color.m_alpha = clamp01(alpha);
    return color;
}

Color Color::grey(double white, double alpha)
{
    return rgb(white, white, white, alpha);
}

Color Color::fromQColor(const QColor &color)
{
    // toRgb converts a colour given in another spec, such as HSV, so the F accessors return sRGB
    // components.
    const QColor srgb = color.toRgb();
    return rgb(srgb.redF(), srgb.greenF(), srgb.blueF(), srgb.alphaF());
}

Color Color::semantic(Role role)
{
    // The components stay at 0 and the opacity at 1, so two semantic colours of the same role
    // compare equal.
    Color color;
    color.m_role = role;
    return color;
}

std::optional<QColor> Color::srgb() const
{
    if (m_role)
        return std::nullopt;
    return QColor::fromRgbF(float(m_red), float(m_green), float(m_blue), float(m_alpha));
}

Color Color::withAlpha(double alpha) const
{
    // For a semantic colour the set alpha replaces the role's own and the opacity is reset, so
    // semantic(Label).withOpacity(0.5).withAlpha(0.4) resolves at 0.4, not 0.2.
    Color color = *this;
    color.m_alpha = clamp01(alpha);
    if (m_role) {
        color.m_alphaSet = true;
        color.m_opacity = 1;
    }
    return color;
}

Color Color::withOpacity(double opacity) const
{
    Color color = *this;
    // An sRGB colour and a semantic one with its alpha set keep one alpha; only a role's
    // own alpha, known when drawn, needs the factor kept aside.
    if (!m_role || m_alphaSet)
        color.m_alpha = clamp01(m_alpha * opacity);
    else
        color.m_opacity = clamp01(m_opacity * opacity);
    return color;
}

QColor Color::resolved(const QPalette &palette) const
{
    // srgb() is absent only for a semantic colour, so it holds a value here.
    if (!m_role)
        return *srgb();
    QColor color = roleColor(*m_role, palette);
    // Opacities multiply before they reach the role's alpha: SecondaryLabel after withOpacity(0.5)
    // twice draws at 0.55 × 0.25 = 0.1375.
    const double alpha = m_alphaSet ? m_alpha : roleAlpha(*m_role) * m_opacity;
    color.setAlphaF(float(alpha));
    return color;
}
