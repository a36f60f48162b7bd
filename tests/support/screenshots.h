#pragma once

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

class QWidget;

/**
 * Writes `image` as <build>/screenshots/<name>.png for a reviewer to look at; fails the
 * current test when it cannot be written.
 */
void saveScreenshot(const QImage &image, const QString &name);
/** Renders the widget (real alpha, offscreen) and saves it; returns the rendering. */
QImage saveScreenshot(QWidget &widget, const QString &name);

/**
 * Whether two renderings are the same, pixel for pixel. When they are not, both are saved
 * as screenshots (<name>-actual, <name>-expected, with the test's font set in the name when
 * it has one) and the message says where they differ and where they were saved.
 */
[[nodiscard]] testing::AssertionResult sameImage(const QImage &actual, const QImage &expected, const QString &name);
