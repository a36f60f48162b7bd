#pragma once

#include "platform/gui/color.h"
#include "platform/gui/fonts.h"
#include "platform/gui/symbol.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

class QPainter;
class QPalette;

/** What an inline image draws: nothing (a gap), a round swatch, or a named icon. */
struct BlankImage
{
    bool operator==(const BlankImage &) const = default;
};

/**
 * A filled disc inset 0.5 in its rectangle, with a 1-px ring at alpha 0.55 (white when
 * dark, black when light) when the fill needs one. It carries its look for both
 * appearances and picks one from whatever draws it.
 */
struct SwatchImage
{
    Color lightFill;
    bool lightRing = false;
    Color darkFill;
    bool darkRing = false;

    bool operator==(const SwatchImage &) const = default;
};

/** A named icon at a point size and weight, tinted; drawn by Symbol::draw. */
struct SymbolImage
{
    QString name;
    double pointSize = 13;
    Symbol::Weight weight = Symbol::Weight::Regular;
    Color tint;

    bool operator==(const SymbolImage &) const = default;
};

using InlineImage = std::variant<BlankImage, SwatchImage, SymbolImage>;

/** A run of text: drawn as plain text, never as markup. */
struct TextRun
{
    QString text;
    Font font;
    Color foreground;
    std::optional<Color> background;

    bool operator==(const TextRun &) const = default;
};

/** An image standing in the line; `offset` is its bottom edge above the baseline (negative: below). */
struct ImageRun
{
    QSizeF size;
    double offset = 0;
    InlineImage image;

    bool operator==(const ImageRun &) const = default;
};

using Run = std::variant<TextRun, ImageRun>;

/** The size of a laid-out text: one line, so its height is the tallest run's. */
struct TextMetrics
{
    double width = 0;
    double height = 0;
    /** From the top edge down to the baseline. */
    double baseline = 0;
};

/** One line of styled text and inline images, compared by value. */
class AttributedText
{
public:
    AttributedText() = default;

    const std::vector<Run> &runs() const { return m_runs; }
    std::vector<Run> &runs() { return m_runs; }
    bool isEmpty() const { return m_runs.empty(); }

    AttributedText &append(Run run);
    AttributedText &append(const AttributedText &other);

    /** Width, height and baseline as draw() lays it out. */
    [[nodiscard]] TextMetrics measure() const;
    /**
     * Draws the line with its top-left corner at `topLeft`; semantic colours and swatches
     * resolve against `palette`.
     */
    void draw(QPainter &painter, QPointF topLeft, const QPalette &palette) const;
    /**
     * The line cut at its end to fit `width`, ending in "…" in the style of the text where
     * it was cut (whole characters only); the line itself when it fits.
     */
    [[nodiscard]] AttributedText elided(double width) const;
    /**
     * The words of the line as assistive tools read them: the text runs, a space for each
     * gap, and runs of spaces made one; pictures say nothing.
     */
    [[nodiscard]] QString plainText() const;

    bool operator==(const AttributedText &) const = default;

private:
    std::vector<Run> m_runs;
};
