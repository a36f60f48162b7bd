#include "marketdates.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

QString MarketDates::Formatter::string(const QDateTime &instant) const
{
    // The C locale's month names are the English abbreviations, its digits ASCII and its
    // calendar Gregorian; Qt's format letters spell these patterns as the markets do.
    return QLocale::c().toString(instant.toTimeZone(m_zone), m_format);
}

MarketDates::Formatter MarketDates::formatter(const QString &format, const QByteArray &zoneId)
{
    QTimeZone zone(zoneId);
    if (!zone.isValid())
        zone = QTimeZone::systemTimeZone();
    return Formatter(format, std::move(zone));
}

const MarketDates::Formatter &MarketDates::kalshiFormatter()
{
    static const Formatter formatter = MarketDates::formatter(u"yyMMMdd"_s, "America/New_York");
    return formatter;
}

const MarketDates::Formatter &MarketDates::easternFormatter()
{
    static const Formatter formatter = MarketDates::formatter(u"yyyy-MM-dd"_s, "America/New_York");
    return formatter;
}

const MarketDates::Formatter &MarketDates::utcFormatter()
{
    static const Formatter formatter = MarketDates::formatter(u"yyyy-MM-dd"_s, "UTC");
    return formatter;
}
