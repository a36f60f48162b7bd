#pragma once

#include "model/team.h"
#include "platform/gui/attributedtext.h"
#include "platform/gui/color.h"

#include <QString>

#include <optional>
#include <utility>

/**
 * Team colours made legible: WCAG 2.0 luminance and contrast against a fixed reference bar
 * for each appearance, never against the real background. Team colours are never drawn as
 * stored; they pass through accent() or chartColors().
 */
namespace TeamColor {

/** The accent of a team on one appearance. */
struct Accent
{
    Color color;
    /** The colour is too close to the bar to stand alone: a shape of it needs a ring. */
    bool needsOutline = false;

    bool operator==(const Accent &) const = default;
};

/** Reference background of the dark appearance: sRGB 0.13, 0.13, 0.14. */
[[nodiscard]] const Color &darkBar();
/** Reference background of the light appearance: sRGB 0.93, 0.93, 0.94. */
[[nodiscard]] const Color &lightBar();

/**
 * Six hex digits, optionally after one "#", with spaces and tabs trimmed; the unsigned
 * parser's quirks hold ("+" counts as a character, "-" only before zeros).
 */
[[nodiscard]] std::optional<Color> color(const std::optional<QString> &hex);
/** Relative luminance 0...1; 0.5 for a colour without an sRGB form. */
[[nodiscard]] double luminance(const Color &color);
/** (lighter + 0.05) / (darker + 0.05): 1...21. */
[[nodiscard]] double contrast(const Color &a, const Color &b);
/** The colour to draw a team in on this appearance, and whether it needs a ring. */
[[nodiscard]] Accent accent(const Team &team, bool dark);
/**
 * The team's round swatch, a diameter x diameter inline image (offset 0) that follows the
 * appearance of whatever draws it.
 */
[[nodiscard]] ImageRun swatch(const Team &team, double diameter);
/** Two legible, mutually distinct line colours, away first. */
[[nodiscard]] std::pair<Color, Color> chartColors(const Team &away, const Team &home, bool dark);

} // namespace TeamColor
