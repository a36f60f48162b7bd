/*
 * Resolves names under the fixtures directory fixed at build time and reads their bytes, turning a
 * missing file into a non-fatal test failure.
 */
#include "support/fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

QString fixturePath(const QString &relativePath)
{
    return QStringLiteral(QUENZO_FIXTURES_DIR "/") + relativePath;
}

QByteArray fixture(const QString &relativePath)
{
    QFile file(fixturePath(relativePath));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << relativePath.toStdString();
        return {};
    }
    return file.readAll();
}
