/*
 * Lays out, draws, shortens and flattens one line of text runs and inline images. measure and draw
 * both walk the runs through forEachRun and use the same Fonts advances and line metrics, so the
 * width and baseline from measure match where draw puts things. elided builds a new line: it keeps
 * whole runs while each one plus an ellipsis fits. It then cuts the first text run that overflows
 * at a grapheme boundary, through cut and cutPoints. Images are kept whole or dropped. plainText
 * turns the runs into the text read aloud.
 */
#include "attributedtext.h"

#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

/** Runs as they will be drawn, so measure() and draw() agree. Does not reach into the images. */
template<typename TextVisitor, typename ImageVisitor>
void forEachRun(const std::vector<Run> &runs, TextVisitor &&onText, ImageVisitor &&onImage)
{
    // A run that is not text is taken as an image, since Run has only these two alternatives.
    for (const Run &run : runs) {
        if (const auto *text = std::get_if<TextRun>(&run))
            onText(*text);
        else
            onImage(std::get<ImageRun>(run));
    }
}

void drawSwatch(QPainter &painter, const QRectF &rect, const SwatchImage &swatch, const QPalette &palette)
{
    // The palette chooses the appearance at each draw, so one swatch draws differently in light
    // and dark.
    const bool dark = appearanceOf(palette) == Appearance::Dark;
    const Color &fill = dark ? swatch.darkFill : swatch.lightFill;
    const bool ring = dark ? swatch.darkRing : swatch.lightRing;
    // The half-pixel inset keeps the antialiased 1-px ring, which is stroked on the ellipse edge,
    // inside the rectangle.
    const QRectF disc = rect.adjusted(0.5, 0.5, -0.5, -0.5);

    // save and restore keep the pen, brush and antialiasing from leaking into later runs.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill.resolved(palette));
    painter.drawEllipse(disc);
    if (ring) {
        QColor ringColor = dark ? QColor(Qt::white) : QColor(Qt::black);
        ringColor.setAlphaF(0.55f);
        painter.setPen(QPen(ringColor, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc);
    }
    painter.restore();
}

void drawImage(QPainter &painter, const QRectF &rect, const InlineImage &image, const QPalette &palette)
{
    // A BlankImage draws nothing; its width was already added to x by the caller.
    if (const auto *swatch = std::get_if<SwatchImage>(&image)) {
        drawSwatch(painter, rect, *swatch, palette);
    } else if (const auto *symbol = std::get_if<SymbolImage>(&image)) {
        Symbol::draw(painter, rect, symbol->name, symbol->pointSize, symbol->weight, symbol->tint.resolved(palette));
    }
}

const QString ellipsis = QStringLiteral("\u2026");

/** Where `text` may be cut without splitting a character: every grapheme boundary after the start. */
std::vector<qsizetype> cutPoints(const QString &text)
{
    std::vector<qsizetype> points;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // Boundary 0 is never stored, so points[i] is the length of the first i+1 graphemes; for "ab"
    // the points are {1, 2}.
    while (graphemes.toNextBoundary() > 0)
        points.push_back(graphemes.position());
    return points;
}

/** `run` with the longest start of its text that fits `room` together with the ellipsis, and the ellipsis. */
TextRun cut(const TextRun &run, double room)
{
    const double ellipsisWidth = Fonts::advance(run.font, ellipsis);
    const std::vector<qsizetype> points = cutPoints(run.text);
    // The number of leading characters that fit: the advance only grows with more of them.
    std::size_t low = 0;
    std::size_t high = points.size();
    while (low < high) {
        // Rounding up makes low = middle always move forward, and middle ≥ 1 keeps points[middle -
        // 1] valid. Say points is {1,2,3} and two characters fit. The search starts with low 0 and
        // high 3. Middle 2 fits, so low becomes 2. Middle 3 fails, so high becomes 2, and "ab" is
        // kept.
        const std::size_t middle = (low + high + 1) / 2;
        if (Fonts::advance(run.font, run.text.left(points[middle - 1])) + ellipsisWidth <= room)
            low = middle;
        else
            high = middle - 1;
    }
    // When low is 0 nothing fits, and the result is the ellipsis alone even if that overflows the
    // room.
    QString kept = low == 0 ? QString() : run.text.left(points[low - 1]);
    // "KC …" reads as a gap before the ellipsis; "KC…" does not.
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    // Copying the run keeps its font, colours and background on the shortened text.
    TextRun shortened = run;
    shortened.text = kept + ellipsis;
    return shortened;
}

} // namespace

AttributedText &AttributedText::append(Run run)
{
    m_runs.push_back(std::move(run));
    return *this;
}

AttributedText &AttributedText::append(const AttributedText &other)
{
    m_runs.insert(m_runs.end(), other.m_runs.begin(), other.m_runs.end());
    return *this;
}

TextMetrics AttributedText::measure() const
{
    double width = 0;
    // Ascent and descent start at zero, so an empty line measures zero in every direction.
    double ascent = 0;
    double descent = 0;
    forEachRun(
        m_runs,
        [&](const TextRun &run) {
            const Fonts::LineMetrics &line = Fonts::lineMetrics(run.font);
            width += Fonts::advance(run.font, run.text);
            ascent = std::max(ascent, line.ascent);
            descent = std::max(descent, line.descent);
        },
        [&](const ImageRun &run) {
            width += run.size.width();
            // An image rises offset + height above the baseline; a negative offset also adds depth
            // below it. With height 10 and offset -2, ascent is at least 8 and descent at least 2.
            ascent = std::max(ascent, run.offset + run.size.height());
            descent = std::max(descent, -run.offset);
        });
    // Height is ascent plus descent, and the baseline lies ascent below the top edge.
    return {width, ascent + descent, ascent};
}

void AttributedText::draw(QPainter &painter, QPointF topLeft, const QPalette &palette) const
{
    // Every run shares one baseline, so runs in different fonts line up.
    const double baseline = topLeft.y() + measure().baseline;
    double x = topLeft.x();
    painter.save();
    forEachRun(
        m_runs,
        [&](const TextRun &run) {
            const double width = Fonts::advance(run.font, run.text);
            if (run.background) {
                const Fonts::LineMetrics &line = Fonts::lineMetrics(run.font);
                // The background spans this run's font ascent and descent, not the height of the
                // whole line.
                painter.fillRect(QRectF(x, baseline - line.ascent, width, line.ascent + line.descent),
                                 run.background->resolved(palette));
            }
            painter.setPen(run.foreground.resolved(palette));
            Fonts::drawText(painter, QPointF(x, baseline), run.font, run.text);
            x += width;
        },
        [&](const ImageRun &run) {
            // The top is baseline - offset - height, mirroring how measure counted the image's
            // ascent.
            const QRectF rect(x, baseline - run.offset - run.size.height(), run.size.width(), run.size.height());
            drawImage(painter, rect, run.image, palette);
            x += run.size.width();
        });
    painter.restore();
}

AttributedText AttributedText::elided(double width) const
{
    // A line that fits comes back unchanged, with no ellipsis.
    if (measure().width <= width)
        return *this;
    // The ellipsis after an image takes the style of the text before it, else of the first text.
    std::optional<TextRun> style;
    for (const Run &run : m_runs) {
        if (const auto *text = std::get_if<TextRun>(&run)) {
            // The first text run's style is the default, used when an image is dropped before any
            // text has been kept.
            style = *text;
            break;
        }
    }
    AttributedText line;
    double used = 0;
    for (const Run &run : m_runs) {
        if (const auto *text = std::get_if<TextRun>(&run)) {
            const double advance = Fonts::advance(text->font, text->text);
            // A run is kept whole only if an ellipsis in its own font still fits after it.
            if (used + advance + Fonts::advance(text->font, ellipsis) <= width) {
                line.append(run);
                used += advance;
                style = *text;
                continue;
            }
            // Receives the room left; cut may still overflow when not even one character fits.
            line.append(cut(*text, width - used));
            return line;
        }
        const auto &image = std::get<ImageRun>(run);
        const double ellipsisWidth = style ? Fonts::advance(style->font, ellipsis) : 0;
        // Images are never cut: one that cannot fit with the ellipsis ends the line there.
        if (used + image.size.width() + ellipsisWidth > width)
            break;
        line.append(run);
        used += image.size.width();
    }
    // A line with no text run at all gets no ellipsis, only the images that fit.
    if (style) {
        TextRun mark = *style;
        mark.text = ellipsis;
        // The ellipsis takes only the font and colour of the style it copies, never a background
        // highlight.
        mark.background.reset();
        line.append(mark);
    }
    return line;
}

QString AttributedText::plainText() const
{
    QString joined;
    for (const Run &run : m_runs) {
        // Swatches and symbols add nothing to the text; only a blank gap adds a space.
        if (const auto *words = std::get_if<TextRun>(&run))
            joined += words->text;
        else if (std::holds_alternative<BlankImage>(std::get<ImageRun>(run).image))
            joined += u' ';
    }
    // Plain spaces only: a no-break space inside a clock time stays as it is.
    QString text;
    for (const QChar c : joined) {
        // Leading spaces are skipped and repeated ones collapsed: "a", a gap and " b" join to "a
        // b" and become "a b".
        if (c == u' ' && (text.isEmpty() || text.back() == u' '))
            continue;
        text += c;
    }
    // Collapsing leaves at most one trailing space, so a single chop removes it.
    if (text.endsWith(u' '))
        text.chop(1);
    return text;
}
