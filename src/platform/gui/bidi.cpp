#include "bidi.h"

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

/** Whether anything in `text` can reorder text that follows it in a left-to-right line. */
bool canReorder(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const QChar::Direction direction = QChar::direction(code);
        if (direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN
            || isExplicitControl(direction))
            return true;
    }
    return false;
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

} // namespace Bidi
