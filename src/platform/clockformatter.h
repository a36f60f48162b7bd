#pragma once

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>

#include <memory>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DateFormat;
class TimeZone;
U_NAMESPACE_END

/**
 * Formats time points with a CLDR skeleton ("jmm", "EEEjmm"): ICU picks the locale's best
 * pattern, so a 12-hour locale gets its day period and a 24-hour locale does not.
 */
class ClockFormatter
{
public:
    /** A formatter in the machine's time zone. */
    ClockFormatter(const QString &skeleton, const QLocale &locale);
    ~ClockFormatter();
    ClockFormatter(const ClockFormatter &) = delete;
    ClockFormatter &operator=(const ClockFormatter &) = delete;

    [[nodiscard]] QString format(const QDateTime &time) const;
    /** Whether two time points fall on the same calendar day in the formatter's time zone. */
    [[nodiscard]] bool isSameDay(const QDateTime &a, const QDateTime &b) const;
    /** The ICU pattern chosen for the skeleton, e.g. "h:mm a" with a narrow no-break space. */
    const QString &pattern() const { return m_pattern; }
    const QLocale &locale() const { return m_locale; }

private:
    QLocale m_locale;
    QString m_pattern;
    std::unique_ptr<icu::DateFormat> m_format;
    std::unique_ptr<icu::TimeZone> m_zone;
    // The same few start times are formatted at every render; remember them.
    mutable QHash<qint64, QString> m_cache;
};
