/*
 * Formats time points through ICU, which turns a CLDR skeleton into the locale's pattern in the
 * machine's time zone. The constructor asks the pattern generator for the best pattern, falling
 * back to a fixed 24-hour pattern. It then builds a SimpleDateFormat and attaches the zone
 * resolved from Qt's system zone id. If the format cannot be built, m_format stays null and
 * format() returns empty strings. format() memoises its results by epoch milliseconds. isSameDay
 * applies the same zone's offsets to compare local day numbers.
 */
#include "clockformatter.h"

#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    // Qt and ICU both hold UTF-16, so the buffer is reinterpreted without conversion. The length
    // is passed explicitly, so no terminator is needed.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    // Copies length UTF-16 units into a new QString, so the result does not depend on the ICU
    // string living on.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::TimeZone *systemZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (!id.isEmpty()) {
        icu::TimeZone *zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData()));
        // An unrecognised id yields ICU's Unknown zone rather than null, so that case also counts
        // as a failure and ICU's default zone is used.
        if (zone && *zone != icu::TimeZone::getUnknown())
            return zone;
        delete zone;
    }
    return icu::TimeZone::createDefault();
}

} // namespace

ClockFormatter::ClockFormatter(const QString &skeleton, const QLocale &locale)
    : m_locale(locale)
{
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    icu::UnicodeString pattern;
    if (U_SUCCESS(status))
        pattern = generator->getBestPattern(toIcu(skeleton), status);
    if (U_FAILURE(status) || pattern.isEmpty()) {
        // A locale ICU cannot serve still gets a readable clock.
        status = U_ZERO_ERROR;
        // A skeleton starting with 'E' asks for the weekday, so the fallback keeps a weekday
        // abbreviation.
        pattern = skeleton.startsWith(u'E') ? icu::UnicodeString(u"EEE HH:mm") : icu::UnicodeString(u"HH:mm");
    }
    m_pattern = fromIcu(pattern);

    // ICU calls do nothing when handed a failing status, so the status is cleared before the next
    // call.
    status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
    // On failure both m_format and m_zone stay null: format() returns empty strings and isSameDay
    // compares UTC days.
    if (U_FAILURE(status))
        return;
    m_zone.reset(systemZone());
    format->setTimeZone(*m_zone);
    m_format = std::move(format);
}

ClockFormatter::~ClockFormatter() = default;

QString ClockFormatter::format(const QDateTime &time) const
{
    if (!m_format || !time.isValid())
        return {};
    const qint64 msecs = time.toMSecsSinceEpoch();
    // Output depends only on the instant, because the formatter always uses its own zone; that
    // makes the milliseconds a sufficient key.
    if (const auto it = m_cache.constFind(msecs); it != m_cache.constEnd())
        return *it;
    icu::UnicodeString out;
    m_format->format(static_cast<UDate>(msecs), out);
    // The whole cache is cleared at 1024 entries rather than evicting one. This bounds memory at
    // the cost of formatting some times again.
    if (m_cache.size() >= 1024)
        m_cache.clear();
    return *m_cache.insert(msecs, fromIcu(out));
}

bool ClockFormatter::isSameDay(const QDateTime &a, const QDateTime &b) const
{
    if (!a.isValid() || !b.isValid())
        return false;
    const auto localDay = [this](const QDateTime &time) {
        qint64 msecs = time.toMSecsSinceEpoch();
        if (m_zone) {
            int32_t raw = 0;
            int32_t dst = 0;
            UErrorCode status = U_ZERO_ERROR;
            // Passing false means msecs is UTC, and raw plus dst is the full offset in
            // milliseconds. For example, 23:30 UTC with a +2 h offset becomes 01:30 the next day.
            m_zone->getOffset(static_cast<UDate>(msecs), false, raw, dst, status);
            if (U_SUCCESS(status))
                msecs += qint64(raw) + dst;
        }
        constexpr qint64 day = 86400000;
        // This is floor division for times before the epoch. With msecs = -1, (-1 - 86400000 + 1)
        // / 86400000 = -1, so the instant lands on day -1, not day 0.
        return msecs >= 0 ? msecs / day : (msecs - day + 1) / day;
    };
    return localDay(a) == localDay(b);
}
