#pragma once

#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <vector>

/**
 * The application's one logger: the journal, with subsystem "app.quenzo.Quenzo" and
 * category "app".
 *
 * Formats keep the system log's placeholders, so the lines read the same everywhere:
 * "%{public}s" and "%s" take text, "%ld", "%lld" and "%d" take integers.
 * The journal has no privacy levels, so "%s" is written like "%{public}s".
 * Control characters in arguments are escaped: a line is always one line. So are
 * bidirectional controls, which would reorder the rest of the line in a terminal.
 */
class Log
{
public:
    enum class Level { Debug, Default, Error };

    /** One formatted argument: text or a whole number. */
    class Arg
    {
    public:
        Arg(const QString &text) : m_text(text) { }
        Arg(QStringView text) : m_text(text.toString()) { }
        Arg(const char *utf8) : m_text(QString::fromUtf8(utf8)) { }
        template<std::integral T>
        Arg(T number) : m_text(QString::number(static_cast<long long>(number))) { }

        const QString &text() const { return m_text; }

    private:
        QString m_text;
    };

    /** A state change. */
    template<typename... Args>
    static void notice(const char *format, const Args &...args)
    {
        write(Level::Default, format, {Arg(args)...});
    }

    /** A failure. */
    template<typename... Args>
    static void error(const char *format, const Args &...args)
    {
        write(Level::Error, format, {Arg(args)...});
    }

    /** Developer tracing; written only when QUENZO_DEBUG is set. Never pass secrets. */
    template<typename... Args>
    static void debug(const char *format, const Args &...args)
    {
        if (isDebugEnabled())
            write(Level::Debug, format, {Arg(args)...});
    }

    /** Expands a format with its arguments; exposed for the capture sink and tests. */
    [[nodiscard]] static QString format(const char *format, std::initializer_list<Arg> args);

    static bool isDebugEnabled();
    /** Whether lines also go to stderr (a terminal, or QUENZO_LOG_STDERR=1). */
    static bool isEchoedToStderr();

private:
    static void write(Level level, const char *format, std::initializer_list<Arg> args);
};

/** While alive, captures every log line instead of writing it to the journal. For tests. */
class LogCapture
{
public:
    struct Line
    {
        Log::Level level;
        QString message;
        bool operator==(const Line &) const = default;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const std::vector<Line> &lines() const { return m_lines; }
    /** The messages alone, in order. */
    [[nodiscard]] std::vector<QString> messages() const;
    void clear() { m_lines.clear(); }

private:
    friend class Log;
    std::vector<Line> m_lines;
    LogCapture *m_previous = nullptr;
};
