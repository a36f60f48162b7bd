#pragma once

#include <QByteArray>
#include <QString>

/** The bytes of tests/fixtures/<relativePath>; fails the current test when it is missing. */
QByteArray fixture(const QString &relativePath);

/** The absolute path of tests/fixtures/<relativePath>. */
QString fixturePath(const QString &relativePath);
