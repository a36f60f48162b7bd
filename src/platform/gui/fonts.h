#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

/**
 * A font by size and weight. One point of the design is one device-independent pixel, so
 * sizes are pixel sizes. Every font is of the one application family, whose digits are
 * fixed-width, so scores and clocks do not jitter.
 */
struct Font
{
    double pixelSize = 13;
    QFont::Weight weight = QFont::Normal;

    bool operator==(const Font &) const = default;
};

namespace Fonts {

/** The family every font uses: the application font's when its digits are fixed-width, else one that has them. */
[[nodiscard]] const QString &family();
/**
 * The QFont of a font; built once per distinct font and shared. A QFont holds whole pixel
 * sizes only, so a fractional size (11.5) gets the nearest whole one here; measure and draw
 * such a font with the functions below, which keep the fraction.
 */
[[nodiscard]] const QFont &qfont(const Font &font);
/** The height of a capital letter above the baseline. */
[[nodiscard]] double capHeight(const Font &font);

/** Vertical metrics of a font at its exact size. */
struct LineMetrics
{
    double ascent = 0;
    double descent = 0;
    double capHeight = 0;
};

[[nodiscard]] const LineMetrics &lineMetrics(const Font &font);
/** The advance of `text` at the font's exact size; `text` may hold isolates of feed text (Bidi). */
[[nodiscard]] double advance(const Font &font, const QString &text);
/**
 * Draws `text` as plain text with its baseline starting at `origin`, at the font's exact
 * size; each isolate of feed text in it is laid out on its own (Bidi::draw).
 */
void drawText(QPainter &painter, QPointF origin, const Font &font, const QString &text);

// Text styles of the views; weights are added where a view asks for one.
inline constexpr Font headline{13, QFont::Bold};
inline constexpr Font body{13, QFont::Normal};
inline constexpr Font caption{10, QFont::Normal};
inline constexpr Font caption2{10, QFont::Normal};

/** The same style at another weight. */
[[nodiscard]] constexpr Font weighted(Font font, QFont::Weight weight)
{
    font.weight = weight;
    return font;
}

} // namespace Fonts
