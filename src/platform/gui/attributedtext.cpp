#include "attributedtext.h"

#include <QPainter>
#include <QPalette>
#include <QPen>

#include <algorithm>

namespace {

/** Runs as they will be drawn, so measure() and draw() agree. Does not reach into the images. */
template<typename TextVisitor, typename ImageVisitor>
void forEachRun(const std::vector<Run> &runs, TextVisitor &&onText, ImageVisitor &&onImage)
{
    for (const Run &run : runs) {
        if (const auto *text = std::get_if<TextRun>(&run))
            onText(*text);
        else
            onImage(std::get<ImageRun>(run));
    }
}

void drawSwatch(QPainter &painter, const QRectF &rect, const SwatchImage &swatch, const QPalette &palette)
{
    const bool dark = appearanceOf(palette) == Appearance::Dark;
    const Color &fill = dark ? swatch.darkFill : swatch.lightFill;
    const bool ring = dark ? swatch.darkRing : swatch.lightRing;
    const QRectF disc = rect.adjusted(0.5, 0.5, -0.5, -0.5);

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
    if (const auto *swatch = std::get_if<SwatchImage>(&image)) {
        drawSwatch(painter, rect, *swatch, palette);
    } else if (const auto *symbol = std::get_if<SymbolImage>(&image)) {
        Symbol::draw(painter, rect, symbol->name, symbol->pointSize, symbol->weight, symbol->tint.resolved(palette));
    }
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
            ascent = std::max(ascent, run.offset + run.size.height());
            descent = std::max(descent, -run.offset);
        });
    return {width, ascent + descent, ascent};
}

void AttributedText::draw(QPainter &painter, QPointF topLeft, const QPalette &palette) const
{
    const double baseline = topLeft.y() + measure().baseline;
    double x = topLeft.x();
    painter.save();
    forEachRun(
        m_runs,
        [&](const TextRun &run) {
            const double width = Fonts::advance(run.font, run.text);
            if (run.background) {
                const Fonts::LineMetrics &line = Fonts::lineMetrics(run.font);
                painter.fillRect(QRectF(x, baseline - line.ascent, width, line.ascent + line.descent),
                                 run.background->resolved(palette));
            }
            painter.setPen(run.foreground.resolved(palette));
            Fonts::drawText(painter, QPointF(x, baseline), run.font, run.text);
            x += width;
        },
        [&](const ImageRun &run) {
            const QRectF rect(x, baseline - run.offset - run.size.height(), run.size.width(), run.size.height());
            drawImage(painter, rect, run.image, palette);
            x += run.size.width();
        });
    painter.restore();
}
