#pragma once

#include <QColor>
#include <QPalette>

#include <optional>

class QWidget;
class QWindow;

/** The light or dark look of a surface; decides semantic colours and team accents. */
enum class Appearance { Light, Dark };

/** Dark when the palette's window colour is dark (lightness below one half). */
[[nodiscard]] Appearance appearanceOf(const QPalette &palette);
/** The appearance a widget draws with: its own palette's. */
[[nodiscard]] Appearance appearanceOf(const QWidget &widget);
/** The appearance of a window: the application palette unless the window's widget has its own. */
[[nodiscard]] Appearance appearanceOf(const QWindow &window);
/** A dark palette for surfaces that are always dark whatever the desktop's theme (the alert pill). */
[[nodiscard]] QPalette darkPalette();

/**
 * A colour as the drawing code names it: an sRGB value with alpha, or a semantic colour
 * resolved against the palette it is drawn with, so the app follows the desktop's theme.
 * A semantic colour has no sRGB form. Two colours compare equal when they name the same
 * thing, which is what lets two titles compare by value.
 */
class Color
{
public:
    /** The semantic colours; each is a palette colour at a fixed alpha, or a fixed hue. */
    enum class Role {
        /** WindowText at alpha 0.85. */
        Label,
        /** WindowText at alpha 0.55. */
        SecondaryLabel,
        /** WindowText at alpha 0.3. */
        TertiaryLabel,
        /** WindowText at alpha 0.08. */
        QuaternaryFill,
        /** WindowText at alpha 0.15. */
        Separator,
        /** #FF9500 in the light appearance, #FF9F0A in the dark one. */
        SystemOrange,
        /** The palette's Highlight. */
        Accent,
    };

    /** Fully transparent. */
    Color() = default;
    /** sRGB components and alpha, each 0...1 (clamped). */
    [[nodiscard]] static Color rgb(double red, double green, double blue, double alpha = 1.0);
    /** A grey of the given white level, 0...1. */
    [[nodiscard]] static Color grey(double white, double alpha = 1.0);
    [[nodiscard]] static Color fromQColor(const QColor &color);
    [[nodiscard]] static Color semantic(Role role);
    [[nodiscard]] static Color black() { return rgb(0, 0, 0); }
    [[nodiscard]] static Color white() { return rgb(1, 1, 1); }

    [[nodiscard]] bool isSemantic() const { return m_role.has_value(); }
    [[nodiscard]] std::optional<Role> role() const { return m_role; }
    /** The sRGB value with its alpha; absent for a semantic colour. */
    [[nodiscard]] std::optional<QColor> srgb() const;
    /** red, green, blue and alpha in 0...1; only meaningful when not semantic. */
    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }
    double alpha() const { return m_alpha; }

    /** The same colour with its alpha set (not multiplied) to `alpha`. */
    [[nodiscard]] Color withAlpha(double alpha) const;
    /** The same colour with its alpha multiplied by `opacity`. */
    [[nodiscard]] Color withOpacity(double opacity) const;

    /** The colour to paint with on a surface of this palette. */
    [[nodiscard]] QColor resolved(const QPalette &palette) const;

    bool operator==(const Color &) const = default;

private:
    std::optional<Role> m_role;
    double m_red = 0;
    double m_green = 0;
    double m_blue = 0;
    // For a semantic colour: the alpha that replaces the role's own, when set.
    double m_alpha = 0;
    bool m_alphaSet = false;
    double m_opacity = 1;
};
