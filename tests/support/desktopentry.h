#pragma once

// Reading desktop entries back as a desktop environment does, and checking them with the
// freedesktop validator.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace DesktopEntry {

/**
 * The arguments of an Exec value: string escapes undone first, then the quoting into
 * arguments, then "%%" as a literal percent sign.
 */
[[nodiscard]] QStringList execArguments(const QString &value);

/** The key=value lines of the one group of an entry; fails the test on anything else. */
[[nodiscard]] QMap<QString, QString> keys(const QByteArray &text);

/**
 * What desktop-file-validate says of the file at `path`: its output, empty when the entry
 * is clean, with its exit status; nothing when the validator is not installed.
 */
struct Verdict
{
    int exitCode = 0;
    QString output;
};
[[nodiscard]] std::optional<Verdict> validate(const QString &path);

} // namespace DesktopEntry
