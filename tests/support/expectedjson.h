#pragma once

#include <QJsonValue>
#include <QString>

#include <gtest/gtest.h>

/**
 * Compares `actual` with tests/fixtures/<expectedPath> (a ".expected.json" file). On a
 * mismatch it writes the actual dump beside it as ".actual.json" and fails with the lines
 * that differ.
 */
::testing::AssertionResult matchesExpectedJson(const QJsonValue &actual, const QString &expectedPath);
