#include "clockformatter.h"

#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::TimeZone *systemZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (!id.isEmpty()) {
        icu::TimeZone *zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData()));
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
        pattern = skeleton.startsWith(u'E') ? icu::UnicodeString(u"EEE HH:mm") : icu::UnicodeString(u"HH:mm");
    }
    m_pattern = fromIcu(pattern);

    status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
    if (U_FAILURE(status))
        return;
    format->adoptTimeZone(systemZone());
    m_format = std::move(format);
}

ClockFormatter::~ClockFormatter() = default;

QString ClockFormatter::format(const QDateTime &time) const
{
    if (!m_format || !time.isValid())
        return {};
    icu::UnicodeString out;
    m_format->format(static_cast<UDate>(time.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}
