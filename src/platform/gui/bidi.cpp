#include "bidi.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

/** Embeddings, overrides, isolates and their terminators: the characters that open or close a level. */
bool isExplicitControl(QChar::Direction direction)
{
    switch (direction) {
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

/** Calls `visit` with the direction of each code point of `text` until it returns true. */
template<typename Visit>
bool anyDirection(const QString &text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (visit(QChar::direction(code)))
            return true;
    }
    return false;
}

/** Whether anything in `text` can reorder text that follows it in a left-to-right line. */
bool canReorder(const QString &text)
{
    return anyDirection(text, [](QChar::Direction direction) {
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN
               || isExplicitControl(direction);
    });
}

/** The direction of the first strong letter; left to right when there is none. */
Qt::LayoutDirection firstStrong(const QString &text)
{
    Qt::LayoutDirection found = Qt::LeftToRight;
    anyDirection(text, [&found](QChar::Direction direction) {
        if (direction == QChar::DirR || direction == QChar::DirAL)
            found = Qt::RightToLeft;
        return direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL;
    });
    return found;
}

bool holdsMarks(const QString &line)
{
    return line.contains(QChar(firstStrongIsolate)) || line.contains(QChar(popDirectionalIsolate));
}

} // namespace

namespace Bidi {

QString isolated(const QString &text)
{
    if (!canReorder(text))
        return text;
    // A control of the text's own could close the isolate early (a stray pop) or outlive it
    // (an unclosed isolate), so none is kept; every explicit control is in the BMP.
    QString out;
    out.reserve(text.size() + 2);
    out += QChar(firstStrongIsolate);
    for (const QChar c : text) {
        if (!isExplicitControl(c.direction()))
            out += c;
    }
    out += QChar(popDirectionalIsolate);
    return out;
}

std::vector<Run> runs(const QString &line)
{
    if (!holdsMarks(line))
        return line.isEmpty() ? std::vector<Run>{} : std::vector<Run>{Run{line, Qt::LeftToRight}};
    // The app's own text is left to right and an isolate stands in it as one neutral, so
    // the runs keep their order.
    std::vector<Run> out;
    QString text;
    bool inside = false;
    const auto close = [&] {
        if (!text.isEmpty())
            out.push_back(Run{text, inside ? firstStrong(text) : Qt::LeftToRight});
        text.clear();
    };
    for (const QChar c : line) {
        if (c == QChar(firstStrongIsolate) && !inside) {
            close();
            inside = true;
        } else if (c == QChar(popDirectionalIsolate)) {
            if (inside)
                close();
            inside = false;
        } else if (c != QChar(firstStrongIsolate)) {
            text += c;
        }
    }
    close();
    return out;
}

QString mid(const QString &line, qsizetype from, qsizetype length)
{
    const QString part = line.mid(from, length);
    if (from <= 0 || from >= line.size())
        return part;
    const qsizetype opened = line.lastIndexOf(QChar(firstStrongIsolate), from - 1);
    if (opened < 0)
        return part;
    const qsizetype closed = line.indexOf(QChar(popDirectionalIsolate), opened);
    return closed < 0 || closed >= from ? QChar(firstStrongIsolate) + part : part;
}

double advance(const QFontMetricsF &metrics, const QString &line)
{
    if (!holdsMarks(line))
        return metrics.horizontalAdvance(line);
    double width = 0;
    for (const Run &run : runs(line))
        width += metrics.horizontalAdvance(run.text);
    return width;
}

void draw(QPainter &painter, QPointF origin, const QString &line)
{
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if (!holdsMarks(line)) {
        painter.setLayoutDirection(Qt::LeftToRight);
        painter.drawText(origin, line);
        painter.setLayoutDirection(direction);
        return;
    }
    const QFontMetricsF metrics(painter.font());
    for (const Run &run : runs(line)) {
        painter.setLayoutDirection(run.direction);
        painter.drawText(origin, run.text);
        origin.rx() += metrics.horizontalAdvance(run.text);
    }
    painter.setLayoutDirection(direction);
}

} // namespace Bidi
