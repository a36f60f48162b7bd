#pragma once

#include <QPointF>
#include <QString>

#include <vector>

class QFontMetricsF;
class QPainter;

/** Remote text placed among the app's own text without changing the order of what follows it. */
namespace Bidi {

/**
 * `text` as a first-strong isolate with its own directional controls removed, so neither
 * right-to-left letters nor an override can move the scores, percentages and separators
 * drawn after it. Text that could reorder nothing (no right-to-left letters, Arabic digits
 * or directional controls) comes back unchanged.
 */
[[nodiscard]] QString isolated(const QString &text);

/** A piece of a line that is laid out on its own, in its own direction. */
struct Run
{
    QString text;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    bool operator==(const Run &) const = default;
};

/**
 * The runs of one line of the app's own left-to-right text, left to right: the text
 * between isolates, and each isolate's text without its marks, in the direction of its
 * first strong letter. An isolate left open (an elided line) runs to the end; a stray
 * closing mark is dropped.
 */
[[nodiscard]] std::vector<Run> runs(const QString &line);

/** `length` characters of `line` from `from`, reopening the isolate that `from` falls inside. */
[[nodiscard]] QString mid(const QString &line, qsizetype from, qsizetype length = -1);

/** The advance of a line that may hold isolates. */
[[nodiscard]] double advance(const QFontMetricsF &metrics, const QString &line);

/**
 * Draws a line that may hold isolates in the painter's font, its baseline starting at
 * `origin`. Each isolate is laid out as a paragraph of its own rather than handed to the
 * text engine with its marks: a mark is a character like any other to font selection,
 * and a fallback font that has glyphs for it would make the line taller and draw it lower.
 */
void draw(QPainter &painter, QPointF origin, const QString &line);

} // namespace Bidi
