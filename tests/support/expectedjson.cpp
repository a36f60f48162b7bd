/*
 * Compares a JSON value with a checked-in expected file and, on a mismatch, writes the actual
 * value beside it and builds a GoogleTest failure that lists the differing lines. The match itself
 * compares parsed values, so whitespace in the file does not matter. Both sides go through the
 * same pretty printer, so the line diff compares like with like.
 */
#include "support/expectedjson.h"

#include "support/fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Anything that is not an array is printed as an object, so a scalar or null prints as an empty
// object "{}".
QByteArray pretty(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
}

} // namespace

::testing::AssertionResult matchesExpectedJson(const QJsonValue &actual, const QString &expectedPath)
{
    const QString path = fixturePath(expectedPath);
    QFile file(path);
    // A missing or unreadable file leaves this empty. fromJson then gives a null document whose
    // object() is {}, so the isEmpty check below stops an empty actual object from matching a
    // missing file.
    QByteArray expectedText;
    if (file.open(QIODevice::ReadOnly))
        expectedText = file.readAll();
    const QJsonDocument expected = QJsonDocument::fromJson(expectedText);
    const QJsonValue expectedValue = expected.isArray() ? QJsonValue(expected.array()) : QJsonValue(expected.object());
    if (!expectedText.isEmpty() && expectedValue == actual)
        return ::testing::AssertionSuccess();

    QString actualPath = path;
    // For example, games.expected.json becomes games.actual.json in the same directory.
    actualPath.replace(QStringLiteral(".expected.json"), QStringLiteral(".actual.json"));
    QFile out(actualPath);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(pretty(actual));

    const QList<QByteArray> want = pretty(expectedValue).split('\n');
    const QList<QByteArray> got = pretty(actual).split('\n');
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "dump differs from " << path.toStdString() << "; actual written to " << actualPath.toStdString()
            << "\n";
    if (expectedText.isEmpty())
        failure << "(expected file missing or empty)\n";
    int shown = 0;
    // Lines are paired by index over the longer list. value() past the end gives an empty array,
    // so extra lines show against a blank side. At most 20 differences are listed.
    const qsizetype lines = std::max(want.size(), got.size());
    for (qsizetype i = 0; i < lines && shown < 20; ++i) {
        const QByteArray a = want.value(i);
        const QByteArray b = got.value(i);
        if (a == b)
            continue;
        failure << "line " << (i + 1) << "\n  - " << a.toStdString() << "\n  + " << b.toStdString() << "\n";
        ++shown;
    }
    return failure;
}
