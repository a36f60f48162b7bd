/*
 * Reads desktop entries back for tests: execArguments splits an Exec value in two passes, string
 * escapes first and then quoting, and turns "%%" into "%" last. keys parses the single group into
 * a map, and validate runs desktop-file-validate when it is on the PATH. Malformed input fails the
 * running test through gtest expectations instead of being returned.
 */
#include "desktopentry.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace DesktopEntry {

QStringList execArguments(const QString &value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the end is kept; an unknown escape keeps both characters for the
        // quoting pass, so \" survives to be read there. For example, "a\sb" becomes "a b".
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            if (next == u's')
                unescaped += u' ';
            else if (next == u'n')
                unescaped += u'\n';
            else if (next == u't')
                unescaped += u'\t';
            else if (next == u'r')
                unescaped += u'\r';
            else if (next == u'\\')
                unescaped += u'\\';
            else
                unescaped += QString(u'\\') + next;
        } else
            unescaped += value[i];
    }

    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument, kept as "", from a run of spaces, which makes no argument: a
    // "" b gives three arguments.
    bool started = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (inQuotes) {
            if (c == u'\\' && i + 1 < unescaped.size()
                && QStringView(u"\"`$\\").contains(unescaped[i + 1]))
                current += unescaped[++i];
            else if (c == u'"')
                inQuotes = false;
            else
                current += c;
        } else if (c == u'"') {
            inQuotes = true;
            started = true;
        } else if (c == u' ') {
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    EXPECT_FALSE(inQuotes) << "unterminated quote in " << value.toStdString();
    if (started)
        arguments << current;
    for (QString &argument : arguments)
        argument.replace(u"%%"_s, u"%"_s);
    return arguments;
}

QMap<QString, QString> keys(const QByteArray &text)
{
    QMap<QString, QString> keys;
    // Blank lines and a final newline are dropped before the header check.
    const QStringList lines = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(lines.isEmpty());
    if (lines.isEmpty())
        return keys;
    EXPECT_EQ(lines.first(), u"[Desktop Entry]"_s);
    for (const QString &line : lines.mid(1)) {
        const qsizetype equals = line.indexOf(u'=');
        // A line without "=" gives -1 and one starting with "=" gives 0; both fail the test.
        EXPECT_GT(equals, 0) << line.toStdString();
        EXPECT_FALSE(keys.contains(line.left(equals))) << "repeated key " << line.toStdString();
        keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

std::optional<Verdict> validate(const QString &path)
{
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    // Callers can skip validation on machines without the tool.
    if (validator.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {path});
    // A run over 30 s or a crash reports exit code -1 with the process error text.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return Verdict{-1, u"desktop-file-validate did not finish: "_s + process.errorString()};
    return Verdict{process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace DesktopEntry
