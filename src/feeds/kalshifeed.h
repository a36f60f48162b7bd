#pragma once

#include "feeds/kalshiparser.h"
#include "model/oddssource.h"
#include "platform/clock.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

/**
 * The odds feed of the Kalshi prediction market, over the Kalshi trading API ("markets" of
 * an event, "series/.../candlesticks" of a market); its market pages are on the Kalshi web
 * site. Games are matched by name only: league series, New York start date and the two
 * teams' Kalshi abbreviations make the event ticker. Covers NFL, NBA, NHL, MLB and WNBA.
 *
 * An immutable value: settings and clock are fixed at construction, nothing is remembered
 * between calls. Each failed request is logged once; the game is then left out.
 */
class Kalshi final : public OddsSource
{
public:
    /** A league's series ticker. */
    struct Series
    {
        QStringView leagueId;
        QStringView ticker;
    };

    /** A team that Kalshi spells differently from the scores feeds. */
    struct Alias
    {
        QStringView leagueId;
        QStringView abbreviation;
        QStringView kalshi;
    };

    /** The covered leagues and their series. */
    static constexpr std::array<Series, 5> series = {{
        {u"nfl", u"KXNFLGAME"},
        {u"nba", u"KXNBAGAME"},
        {u"nhl", u"KXNHLGAME"},
        {u"mlb", u"KXMLBGAME"},
        {u"wnba", u"KXWNBAGAME"},
    }};

    static constexpr std::array<Alias, 13> aliases = {{
        {u"nfl", u"JAX", u"JAC"},
        {u"nfl", u"WSH", u"WAS"},
        {u"nba", u"GS", u"GSW"},
        {u"nba", u"NO", u"NOP"},
        {u"nba", u"NY", u"NYK"},
        {u"nba", u"SA", u"SAS"},
        {u"nba", u"UTAH", u"UTA"},
        {u"nba", u"WSH", u"WAS"},
        {u"nhl", u"UTAH", u"UTA"},
        {u"mlb", u"ARI", u"AZ"},
        {u"mlb", u"CHW", u"CWS"},
        {u"wnba", u"CON", u"CONN"},
        {u"wnba", u"POR", u"PDX"},
    }};

    /** The names of one game's event and markets. */
    struct Tickers
    {
        /** "KXNFLGAME" */
        QString series;
        /** Series, "-", New York date ("25JAN04"), away and home: "KXNFLGAME-25JAN04KCBUF". */
        QString event;
        /** The away team's Kalshi abbreviation; its market is event + "-" + away. */
        QString away;
        QString home;

        bool operator==(const Tickers &) const = default;
    };

    /** QUENZO_KALSHI_API_ROOT when set and not empty, else the public trading API. */
    [[nodiscard]] static QString defaultApiRoot();
    /** QUENZO_KALSHI_WEB_ROOT when set and not empty, else the public web site. */
    [[nodiscard]] static QString defaultWebRoot();

    /**
     * `apiRoot` ends in "/trade-api/v2/" on the real service (a missing final "/" is
     * added); market pages are `webRoot` + "/markets/...". `clock` must outlive the feed.
     */
    explicit Kalshi(Odds::Source source = Odds::Source::Kalshi, QString apiRoot = defaultApiRoot(),
                    QString webRoot = defaultWebRoot(), const Clock &clock = Clock::system());
    Kalshi(const Kalshi &) = default;

    Odds::Source source() const override { return m_source; }
    /**
     * One concurrent "markets?event_ticker=" request per covered game, collected as they
     * finish. Both teams need a price; the first market whose ticker ends in "-" and the
     * team's abbreviation decides it.
     */
    QCoro::Task<QHash<QString, Odds>> odds(std::vector<Game> games) const override;
    /** One-minute candles of the away team's market from `since` (whole seconds) to now. */
    QCoro::Task<std::vector<OddsPoint>> history(Game game, QDateTime since) const override;

    /** The game's tickers; absent for an uncovered league. */
    [[nodiscard]] static std::optional<Tickers> tickers(const Game &game);
    /**
     * The implied price of each candle that has one and whose end makes a valid date,
     * thinned into buckets of `every` s.
     */
    [[nodiscard]] static std::vector<OddsPoint> points(const std::vector<KalshiParser::Candle> &candles, double every);

    const QString &apiRoot() const { return m_apiRoot; }
    const QString &webRoot() const { return m_webRoot; }

private:
    /** The odds of one covered game; runs on a copy of the feed. */
    static QCoro::Task<std::optional<std::pair<QString, Odds>>> gameOdds(Kalshi feed, Game game, Tickers tickers);

    Odds::Source m_source;
    QString m_apiRoot;
    QString m_webRoot;
    const Clock *m_clock;
};
