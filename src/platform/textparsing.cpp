/*
 * Strict parsers for signed decimal integers and internet date-times. Each helper that reads two
 * digits clears a shared `ok` flag rather than returning, so a caller reads every field and checks
 * the flag once.
 */
#include "textparsing.h"

#include <QTimeZone>

#include <limits>

namespace TextParsing {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/** Two ASCII digits at `at`; clears `ok` otherwise. */
int twoDigits(QStringView text, qsizetype at, bool *ok)
{
    // Both digit positions must lie inside the text: `at + 1` must be less than the size.
    if (at + 1 >= text.size() || !isDigit(text[at]) || !isDigit(text[at + 1])) {
        *ok = false;
        return 0;
    }
    return (text[at].unicode() - u'0') * 10 + (text[at + 1].unicode() - u'0');
}

} // namespace

std::optional<qint64> decimalInteger(QStringView text)
{
    qsizetype i = 0;
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        i = 1;
    // Empty text, or a lone "+" or "-", has no digits and is rejected.
    if (i == text.size())
        return std::nullopt;
    // Accumulate negatively so that the minimum of the range fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        const int digit = text[i].unicode() - u'0';
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // "9223372036854775808" reaches the minimum while accumulating but has no positive
    // counterpart; "-9223372036854775808" is returned above.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

std::optional<QDateTime> internetDateTime(QStringView text, Fraction fraction)
{
    // Twenty characters is the shortest form, "yyyy-MM-ddTHH:mm:ssZ", so index 19 is always
    // readable below.
    if (text.size() < 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':')
        return std::nullopt;
    bool ok = true;
    // The year is read as two pairs, so "2024" gives 20 * 100 + 24.
    const int year = twoDigits(text, 0, &ok) * 100 + twoDigits(text, 2, &ok);
    const QDate date(year, twoDigits(text, 5, &ok), twoDigits(text, 8, &ok));
    const int hour = twoDigits(text, 11, &ok);
    const int minute = twoDigits(text, 14, &ok);
    const int second = twoDigits(text, 17, &ok);

    qsizetype at = 19;
    int milliseconds = 0;
    if (fraction == Fraction::Allowed && text[at] == u'.') {
        const qsizetype start = ++at;
        while (at < text.size() && isDigit(text[at]))
            ++at;
        if (at == start)
            return std::nullopt;
        // The first three digits are kept and padded with zeros: ".5" gives 500 ms, and ".123456"
        // gives 123 ms.
        for (qsizetype i = start; i < start + 3; ++i)
            milliseconds = milliseconds * 10 + (i < at ? text[i].unicode() - u'0' : 0);
    }
    const QTime time(hour, minute, second, milliseconds);
    // When `at` reaches the end, nothing is left for the zone.
    if (!ok || !date.isValid() || !time.isValid() || at >= text.size())
        return std::nullopt;

    int offsetSeconds = 0;
    const QStringView zone = text.mid(at);
    if (zone != u"Z") {
        if (zone.size() != 6 || (zone[0] != u'+' && zone[0] != u'-') || zone[3] != u':')
            return std::nullopt;
        const int hours = twoDigits(zone, 1, &ok);
        const int minutes = twoDigits(zone, 4, &ok);
        if (!ok || hours > 23 || minutes > 59)
            return std::nullopt;
        // "+02:00" gives 7200 seconds; subtracting it turns 12:00+02:00 into 10:00 UTC.
        offsetSeconds = (hours * 60 + minutes) * 60 * (zone[0] == u'-' ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

} // namespace TextParsing
