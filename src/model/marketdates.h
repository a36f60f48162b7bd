#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <utility>

/**
 * Fixed-locale date formatters for market identifiers and scoreboard dates. Each is built
 * once, on first use, and only formats: English month abbreviations (Jan to Dec) and ASCII
 * digits whatever the user's locale, in a fixed time zone.
 */
class MarketDates
{
public:
    /** Formats instants in one time zone with one pattern; immutable once built. */
    class Formatter
    {
    public:
        /** The instant in the formatter's zone, e.g. "25Jan04". */
        [[nodiscard]] QString string(const QDateTime &instant) const;

    private:
        friend class MarketDates;
        Formatter(QString format, QTimeZone zone) : m_format(std::move(format)), m_zone(std::move(zone)) { }

        QString m_format;
        QTimeZone m_zone;
    };

    MarketDates() = delete;

    /** "yyMMMdd" in America/New_York, e.g. "25Jan04": Kalshi event tickers. */
    static const Formatter &kalshiFormatter();
    /** "yyyy-MM-dd" in America/New_York: Polymarket slugs and balldontlie dates. */
    static const Formatter &easternFormatter();
    /** "yyyy-MM-dd" in UTC: Polymarket slugs. */
    static const Formatter &utcFormatter();

private:
    /** A zone id that names no time zone leaves the system's own zone. */
    static Formatter formatter(const QString &format, const QByteArray &zoneId);
};
