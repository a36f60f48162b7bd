#pragma once

#include <QImage>
#include <QString>

class QWidget;

/**
 * Writes `image` as <build>/screenshots/<name>.png for a reviewer to look at; fails the
 * current test when it cannot be written.
 */
void saveScreenshot(const QImage &image, const QString &name);
/** Renders the widget (real alpha, offscreen) and saves it; returns the rendering. */
QImage saveScreenshot(QWidget &widget, const QString &name);
