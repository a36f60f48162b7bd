#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QStringView>

class QPainter;

/**
 * Named icons drawn by this project (SVG in Qt resources), looked up by the names the
 * code uses ("sportscourt", "wifi.slash", "football.fill", ...). An unknown name draws
 * nothing.
 */
namespace Symbol {

enum class Weight { Regular, Medium, Semibold, Bold };

/** Whether an icon of this name exists. */
[[nodiscard]] bool exists(QStringView name);
/** The icon's own size at a point size (its height is about the point size); empty when unknown. */
[[nodiscard]] QSizeF naturalSize(QStringView name, double pointSize);
/**
 * Draws the icon into `rect`: scaled to fit keeping its aspect ratio, centred, then the drawn
 * rectangle filled with `tint` composited source-atop, so only the icon's own pixels take the
 * colour. An unknown name draws nothing.
 */
void draw(QPainter &painter, const QRectF &rect, QStringView name, double pointSize, Weight weight,
          const QColor &tint);
/** The icon at its natural size, tinted, for the given device pixel ratio; null when unknown. */
[[nodiscard]] QImage image(QStringView name, double pointSize, Weight weight, const QColor &tint,
                           double devicePixelRatio = 1.0);

} // namespace Symbol
