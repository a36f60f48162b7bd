/*
 * Loads each named SVG icon from the resources once per weight, widening its strokes for heavier
 * weights, and keeps the renderer in a static cache for the rest of the run; a missing or invalid
 * icon is cached as null. The lookups for existence and size use the Regular renderer. Drawing
 * fits the weighted renderer into a rectangle and tints it through an offscreen image at the
 * painter's pixel density. The image function paints through draw into a fresh transparent image.
 */
#include "symbol.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The icons are drawn on a grid where 20 units are one point size.
constexpr double s_unitsPerPoint = 20.0;

/** How much a weight thickens the strokes of an outlined icon; filled icons have none. */
double strokeFactor(Symbol::Weight weight)
{
    switch (weight) {
    case Symbol::Weight::Regular:
        return 1.0;
    case Symbol::Weight::Medium:
        return 1.15;
    case Symbol::Weight::Semibold:
        return 1.3;
    case Symbol::Weight::Bold:
        return 1.45;
    }
    // Reached only for a value outside the enum.
    return 1.0;
}

// Rewrites every stroke-width="N" attribute to N times factor with four significant digits,
// copying the text between matches as it is; stroke-width="1.5" at Bold becomes 2.175. Widths
// written in any other form are left unchanged.
QByteArray thickened(const QByteArray &svg, double factor)
{
    // Regular returns the bytes without decoding and re-encoding them.
    if (factor == 1.0)
        return svg;
    static const QRegularExpression s_strokeWidth(u"stroke-width=\"([0-9.]+)\""_s);
    QString text = QString::fromUtf8(svg);
    QString result;
    qsizetype last = 0;
    for (auto it = s_strokeWidth.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += u"stroke-width=\""_s + QString::number(match.captured(1).toDouble() * factor, 'g', 4) + u'"';
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result.toUtf8();
}

/** The renderer of an icon at a weight, loaded once; null for an unknown name. Main thread only. */
QSvgRenderer *renderer(QStringView name, Symbol::Weight weight)
{
    static std::map<std::pair<QString, Symbol::Weight>, std::unique_ptr<QSvgRenderer>> s_renderers;
    // Keyed by name and weight, so each weight holds its own thickened copy.
    std::pair<QString, Symbol::Weight> key{name.toString(), weight};
    if (auto found = s_renderers.find(key); found != s_renderers.end())
        return found->second.get();

    std::unique_ptr<QSvgRenderer> made;
    if (!name.isEmpty()) {
        QFile file(u":/symbols/"_s + key.first + u".svg"_s);
        if (file.open(QIODevice::ReadOnly)) {
            made = std::make_unique<QSvgRenderer>(thickened(file.readAll(), strokeFactor(weight)));
            // A file that does not parse is cached as null, like an unknown name.
            if (!made->isValid())
                made.reset();
        }
    }
    // Null results are stored too, so a missing icon is searched for only once.
    return s_renderers.emplace(std::move(key), std::move(made)).first->second.get();
}

/** Device pixels per logical unit where the painter draws, so the offscreen image is sharp. */
double pixelDensity(const QPainter &painter)
{
    const QTransform &transform = painter.worldTransform();
    // The larger axis scale, measured with hypot so rotation does not shrink it; scale 2 on a 1.5
    // device gives density 3.
    const double scale = std::max(std::hypot(transform.m11(), transform.m12()), std::hypot(transform.m21(), transform.m22()));
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double density = scale * ratio;
    // A degenerate transform falls back to 1.
    return density > 0 ? density : 1.0;
}

} // namespace

namespace Symbol {

bool exists(QStringView name)
{
    return renderer(name, Weight::Regular) != nullptr;
}

QSizeF naturalSize(QStringView name, double pointSize)
{
    const QSvgRenderer *svg = renderer(name, Weight::Regular);
    if (!svg)
        return {};
    // A view box 20 units high at 13 points becomes 13 high.
    return svg->viewBoxF().size() * (pointSize / s_unitsPerPoint);
}

void draw(QPainter &painter, const QRectF &rect, QStringView name, [[maybe_unused]] double pointSize, Weight weight,
          const QColor &tint)
{
    QSvgRenderer *svg = renderer(name, weight);
    if (!svg || rect.isEmpty())
        return;
    const QSizeF natural = svg->viewBoxF().size();
    if (natural.isEmpty())
        return;
    // The smaller ratio keeps the aspect; 20x20 into 40x30 scales by 1.5 to 30x30, centred 5
    // pixels in from each side.
    const double scale = std::min(rect.width() / natural.width(), rect.height() / natural.height());
    const QSizeF drawn = natural * scale;
    const QPointF topLeft = rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2);

    // The tint is composited source-atop in an image of its own, so it colours only the
    // icon's pixels and never what the painter has already drawn underneath.
    const double density = pixelDensity(painter);
    // Sized in device pixels and rounded up so no edge is cut; its pixel ratio makes it draw at
    // the drawn logical size.
    QImage image(QSize(int(std::ceil(drawn.width() * density)), int(std::ceil(drawn.height() * density))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.setDevicePixelRatio(density);
    image.fill(Qt::transparent);
    {
        QPainter icon(&image);
        icon.setRenderHint(QPainter::Antialiasing);
        svg->render(&icon, QRectF(QPointF(0, 0), drawn));
        icon.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        icon.fillRect(QRectF(QPointF(0, 0), drawn), tint);
    }
    painter.drawImage(topLeft, image);
}

QImage image(QStringView name, double pointSize, Weight weight, const QColor &tint, double devicePixelRatio)
{
    const QSizeF size = naturalSize(name, pointSize);
    if (size.isEmpty() || devicePixelRatio <= 0)
        return {};
    // Here the painter's transform is the identity, so draw computes a density equal to
    // devicePixelRatio and its offscreen image matches this one pixel for pixel.
    QImage result(QSize(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio))),
                  QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    draw(painter, QRectF(QPointF(0, 0), size), name, pointSize, weight, tint);
    return result;
}

} // namespace Symbol
