#include "fonts.h"

#include "platform/gui/bidi.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

#include <cmath>
#include <map>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

/** A font as it is built, measured and drawn. */
struct Entry
{
    /** At the nearest whole pixel size: what widgets get. */
    QFont nearest;
    /** At `scale` times the pixel size, a whole number: drawn and measured scaled back by 1 / scale. */
    QFont exact;
    QFontMetricsF exactMetrics;
    double scale = 1;
    Fonts::LineMetrics line;
    /** Advances of recent texts, at the exact size. */
    QHash<QString, double> advances;
};

// The status item measures the same few texts four times a second, and shaping them is most
// of that work. Past this many texts a font's cache starts over, so memory stays flat.
constexpr qsizetype s_maxCachedAdvances = 512;

/**
 * The factor that makes a pixel size whole. Qt rounds a font's pixel size to a whole number
 * when it picks the font engine, so 11.5 px is built as 23 px and drawn at half scale.
 */
double wholeScale(double pixelSize)
{
    for (double scale : {1.0, 2.0, 4.0, 8.0}) {
        const double scaled = pixelSize * scale;
        if (std::abs(scaled - std::round(scaled)) < 1e-6)
            return scale;
    }
    return 16.0;
}

QFont makeFont(int pixelSize, QFont::Weight weight)
{
    QFont font(Fonts::family());
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(weight);
    return font;
}

bool hasTabularDigits(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const double zero = metrics.horizontalAdvance(u'0');
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) != zero)
            return false;
    }
    return true;
}

Entry &entry(const Font &font)
{
    // Node-based, so the references handed out stay valid. Main thread only.
    static std::map<std::pair<double, int>, Entry> s_entries;
    const std::pair<double, int> key{font.pixelSize, int(font.weight)};
    if (auto found = s_entries.find(key); found != s_entries.end())
        return found->second;

    const double scale = wholeScale(font.pixelSize);
    QFont exact = makeFont(int(std::lround(font.pixelSize * scale)), font.weight);
    const QFontMetricsF metrics(exact);
    Entry made{makeFont(int(std::lround(font.pixelSize)), font.weight), exact, metrics, scale,
               {metrics.ascent() / scale, metrics.descent() / scale, metrics.capHeight() / scale}, {}};
    return s_entries.emplace(key, std::move(made)).first->second;
}

} // namespace

namespace Fonts {

const QString &family()
{
    static const QString s_family = [] {
        QFont font = QGuiApplication::font();
        font.setPixelSize(13);
        if (hasTabularDigits(font))
            return QFontInfo(font).family();
        return u"DejaVu Sans"_s;
    }();
    return s_family;
}

const QFont &qfont(const Font &font)
{
    return entry(font).nearest;
}

double capHeight(const Font &font)
{
    return entry(font).line.capHeight;
}

const LineMetrics &lineMetrics(const Font &font)
{
    return entry(font).line;
}

double advance(const Font &font, const QString &text)
{
    Entry &found = entry(font);
    if (const auto cached = found.advances.constFind(text); cached != found.advances.constEnd())
        return *cached;
    if (found.advances.size() >= s_maxCachedAdvances)
        found.advances.clear();
    const double width = Bidi::advance(found.exactMetrics, text) / found.scale;
    found.advances.insert(text, width);
    return width;
}

void drawText(QPainter &painter, QPointF origin, const Font &font, const QString &text)
{
    const Entry &found = entry(font);
    painter.save();
    painter.setFont(found.exact);
    if (found.scale == 1) {
        Bidi::draw(painter, origin, text);
    } else {
        painter.translate(origin);
        painter.scale(1 / found.scale, 1 / found.scale);
        Bidi::draw(painter, QPointF(0, 0), text);
    }
    painter.restore();
}

} // namespace Fonts
