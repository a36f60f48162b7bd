#pragma once

#include "feeds/polymarketparser.h"
#include "model/oddssource.h"
#include "platform/clock.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

/**
 * The odds feed of the Polymarket prediction market, over the Polymarket markets API
 * (markets looked up by "slug") and its price-history API ("prices-history"); its event
 * pages are on the Polymarket web site. Games are matched by name only: league, the two
 * teams' Polymarket abbreviations and the start date in New York and in UTC make the
 * slugs. The first outcome of a market is the away side. Covers NFL, NBA, NHL, MLB and
 * WNBA.
 *
 * An immutable value: settings and clock are fixed at construction, nothing is remembered
 * between calls. Each failed request is logged once.
 */
class Polymarket final : public OddsSource
{
public:
    /** A team that Polymarket spells differently from the scores feeds (before lower-casing). */
    struct Alias
    {
        QStringView leagueId;
        QStringView abbreviation;
        QStringView polymarket;
    };

    /** The covered league ids. */
    static constexpr std::array<QStringView, 5> leagues = {u"nfl", u"nba", u"nhl", u"mlb", u"wnba"};

    static constexpr std::array<Alias, 12> aliases = {{
        {u"nfl", u"LAR", u"LA"},
        {u"nfl", u"WSH", u"WAS"},
        {u"nba", u"GS", u"GSW"},
        {u"nba", u"NO", u"NOP"},
        {u"nba", u"NY", u"NYK"},
        {u"nba", u"SA", u"SAS"},
        {u"nba", u"UTAH", u"UTA"},
        {u"nba", u"WSH", u"WAS"},
        {u"nhl", u"CGY", u"CAL"},
        {u"nhl", u"LA", u"LAK"},
        {u"nhl", u"MTL", u"MON"},
        {u"nhl", u"VGK", u"LAS"},
    }};

    /** QUENZO_POLYMARKET_MARKETS when set and not empty, else the public markets API. */
    [[nodiscard]] static QString defaultMarketsAddress();
    /** QUENZO_POLYMARKET_CLOB_ROOT when set and not empty, else the public price-history API. */
    [[nodiscard]] static QString defaultClobRoot();
    /** QUENZO_POLYMARKET_WEB_ROOT when set and not empty, else the public web site. */
    [[nodiscard]] static QString defaultWebRoot();

    /**
     * `marketsAddress` is the lookup's address without a query; "prices-history" is
     * appended to `clobRoot` (a missing final "/" is added); event pages are `webRoot` +
     * "/event/<slug>". `clock` must outlive the feed.
     */
    explicit Polymarket(Odds::Source source = Odds::Source::Polymarket, QString marketsAddress = defaultMarketsAddress(),
                        QString clobRoot = defaultClobRoot(), QString webRoot = defaultWebRoot(),
                        const Clock &clock = Clock::system());
    Polymarket(const Polymarket &) = default;

    Odds::Source source() const override { return m_source; }
    /**
     * One lookup for the slugs of all covered games (none when there are none). A slug two
     * games share goes to the later game; of two priced markets of one game, the later wins.
     */
    QCoro::Task<QHash<QString, Odds>> odds(std::vector<Game> games) const override;
    /** The price history of the first outcome's token of the game's first market with one. */
    QCoro::Task<std::vector<OddsPoint>> history(Game game, QDateTime since) const override;

    /**
     * "<league>-<away>-<home>-<yyyy-MM-dd>" for each distinct date of the start in New York
     * and in UTC, ascending; empty for an uncovered league.
     */
    [[nodiscard]] static std::vector<QString> slugs(const Game &game);
    /**
     * The prices strictly between 0 and 1 at times that make a valid date as points,
     * thinned into buckets of `every` s.
     */
    [[nodiscard]] static std::vector<OddsPoint> points(const std::vector<PolymarketParser::HistoryPoint> &history,
                                                       double every);

    const QString &marketsAddress() const { return m_marketsAddress; }
    const QString &clobRoot() const { return m_clobRoot; }
    const QString &webRoot() const { return m_webRoot; }

private:
    /** The markets address with one "slug" item per slug; absent when it forms no address. */
    std::optional<QString> lookupAddress(const std::vector<QString> &slugs) const;

    Odds::Source m_source;
    QString m_marketsAddress;
    QString m_clobRoot;
    QString m_webRoot;
    const Clock *m_clock;
};
