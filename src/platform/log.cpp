/*
 * Formats printf-style log messages with each argument escaped, then sends each one to the systemd
 * journal with a priority and fixed identifying fields, echoing it to stderr when asked to or when
 * stderr is a terminal. While a LogCapture is alive, write() appends to the innermost capture
 * instead and nothing reaches the journal. Captures nest: each constructor saves the previous one
 * and its destructor restores it, so they must end in the reverse order of their creation.
 */
#include "log.h"

#include "bundle.h"

#include <QByteArray>

#include <cstdio>
#include <syslog.h>
#include <unistd.h>

#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

namespace {

// The innermost live capture, or null when messages go to the journal; one process-wide pointer
// with no locking.
LogCapture *s_capture = nullptr;

// Default maps to notice rather than info; a level outside the enum falls back to notice too.
int priority(Log::Level level)
{
    switch (level) {
    case Log::Level::Debug:
        return LOG_DEBUG;
    case Log::Level::Default:
        return LOG_NOTICE;
    case Log::Level::Error:
        return LOG_ERR;
    }
    return LOG_NOTICE;
}

/**
 * The bidirectional controls: the embeddings, overrides and their pop (U+202A to U+202E),
 * the isolates (U+2066 to U+2069) and the marks (U+200E, U+200F, U+061C).
 */
bool isBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

/**
 * The text with every control character escaped ("\r", "\n", "\t", else "\xHH"), so an
 * argument taken from a feed or a server can never start a line of its own; and with every
 * bidirectional control escaped ("\uHHHH"), so it cannot reorder the rest of the line.
 */
void appendEscaped(QString &out, const QString &text)
{
    // Walks UTF-16 code units, so a character outside the Basic Multilingual Plane arrives as two
    // surrogates, which are not controls and are copied as they are.
    for (const QChar c : text) {
        if (isBidiControl(c.unicode())) {
            out.append(u"\\u").append(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
            continue;
        }
        if (c.category() != QChar::Other_Control) {
            out.append(c);
            continue;
        }
        switch (c.unicode()) {
        case u'\r':
            out.append(u"\\r");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\t':
            out.append(u"\\t");
            break;
        default:
            // Lowercase hex padded to two digits: U+0007 becomes "\x07" and U+009B becomes "\x9b".
            out.append(u"\\x").append(QString::number(c.unicode(), 16).rightJustified(2, u'0'));
        }
    }
}

} // namespace

bool Log::isDebugEnabled()
{
    // Read once and kept for the life of the process; any non-empty value enables debug output.
    static const bool enabled = !qEnvironmentVariableIsEmpty("QUENZO_DEBUG");
    return enabled;
}

bool Log::isEchoedToStderr()
{
    // Only the exact value "1" counts; otherwise stderr must be a terminal.
    static const bool echoed = qgetenv("QUENZO_LOG_STDERR") == "1" || isatty(STDERR_FILENO) == 1;
    return echoed;
}

QString Log::format(const char *format, std::initializer_list<Arg> args)
{
    const QString pattern = QString::fromUtf8(format);
    QString out;
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    // Example: "%{public}s and %lu" with args "a\nb" and "c" gives "a\nb and c", with the newline
    // written as a backslash and n; the braces are skipped, then the length modifiers.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != u'%' || i + 1 >= pattern.size()) {
            out.append(c);
            continue;
        }
        if (pattern.at(i + 1) == u'%') {
            out.append(u'%');
            ++i;
            continue;
        }
        // A placeholder: optional "{...}" privacy annotation, length modifiers, conversion.
        qsizetype j = i + 1;
        if (pattern.at(j) == u'{') {
            const qsizetype close = pattern.indexOf(u'}', j);
            if (close < 0) {
                out.append(c);
                continue;
            }
            j = close + 1;
        }
        while (j < pattern.size() && (pattern.at(j) == u'l' || pattern.at(j) == u'h' || pattern.at(j) == u'z'))
            ++j;
        if (j >= pattern.size()) {
            out.append(c);
            continue;
        }
        const QChar conversion = pattern.at(j);
        // Any other conversion, such as "%f", is copied literally and consumes no argument.
        if (conversion != u's' && conversion != u'd' && conversion != u'i' && conversion != u'u' && conversion != u'@') {
            out.append(c);
            continue;
        }
        // Extra arguments are dropped; a missing one prints "<missing>".
        if (next != args.end())
            appendEscaped(out, (next++)->text());
        else
            out.append(QStringLiteral("<missing>"));
        // The loop's ++i then resumes just after the conversion character.
        i = j;
    }
    return out;
}

void Log::write(Level level, const char *fmt, std::initializer_list<Arg> args)
{
    const QString message = format(fmt, args);
    if (s_capture) {
        s_capture->m_lines.push_back({level, message});
        return;
    }
    const QByteArray utf8 = message.toUtf8();
    // The location suppression defined above keeps the source file, line and function fields out
    // of each entry; the field list must end with nullptr.
    sd_journal_send("MESSAGE=%s", utf8.constData(),
                    "PRIORITY=%d", priority(level),
                    "QUENZO_SUBSYSTEM=%s", Bundle::identifier,
                    "QUENZO_CATEGORY=%s", "app",
                    "SYSLOG_IDENTIFIER=%s", "quenzo",
                    nullptr);
    if (isEchoedToStderr()) {
        const char *tag = level == Level::Error ? "error" : level == Level::Debug ? "debug" : "default";
        std::fprintf(stderr, "quenzo [%s] %s\n", tag, utf8.constData());
    }
}

LogCapture::LogCapture()
    : m_previous(s_capture)
{
    s_capture = this;
}

LogCapture::~LogCapture()
{
    s_capture = m_previous;
}

// Levels are dropped; only the texts are returned, in write order.
std::vector<QString> LogCapture::messages() const
{
    std::vector<QString> out;
    out.reserve(m_lines.size());
    for (const Line &line : m_lines)
        out.push_back(line.message);
    return out;
}
