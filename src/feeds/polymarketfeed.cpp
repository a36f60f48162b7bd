/*
 * Finds Polymarket game markets by slug and prices them. slugs() builds one or two candidate slugs
 * per game from the league, the lower-cased team codes and the date. lookupAddress() puts all of
 * them as slug= parameters on the markets address, so odds() sends a single request for every game
 * and maps each returned market back through its slug. history() reuses that lookup to find a
 * market's token, then asks the price-history endpoint and thins the points. The coroutines run on
 * a copy of the feed; failures are logged and give empty results.
 */
#include "polymarketfeed.h"

#include "feeds/http.h"
#include "model/marketdates.h"
#include "model/marketprice.h"
#include "platform/log.h"
#include "platform/servicesetting.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Slugs are compared in lower case, so both an alias and an untranslated abbreviation are lowered;
// "NYK" with no alias yields "nyk".
QString translated(QStringView leagueId, const QString &abbreviation)
{
    for (const Polymarket::Alias &alias : Polymarket::aliases) {
        if (alias.leagueId == leagueId && alias.abbreviation == abbreviation)
            return alias.polymarket.toString().toLower();
    }
    return abbreviation.toLower();
}

} // namespace

QString Polymarket::defaultMarketsAddress()
{
    return ServiceSetting::value("QUENZO_POLYMARKET_MARKETS", u"https://gamma-api.polymarket.com/markets"_s);
}

QString Polymarket::defaultClobRoot()
{
    return ServiceSetting::value("QUENZO_POLYMARKET_CLOB_ROOT", u"https://clob.polymarket.com/"_s);
}

QString Polymarket::defaultWebRoot()
{
    return ServiceSetting::value("QUENZO_POLYMARKET_WEB_ROOT", u"https://polymarket.com"_s);
}

Polymarket::Polymarket(Odds::Source source, QString marketsAddress, QString clobRoot, QString webRoot,
                       const Clock &clock)
    : m_source(source)
    , m_marketsAddress(std::move(marketsAddress))
    , m_clobRoot(std::move(clobRoot))
    , m_webRoot(std::move(webRoot))
    , m_clock(&clock)
{
    // Request paths are appended to the root as text, page paths begin with "/".
    if (!m_clobRoot.endsWith(u'/'))
        m_clobRoot += u'/';
    if (m_webRoot.endsWith(u'/'))
        m_webRoot.chop(1);
}

std::vector<QString> Polymarket::slugs(const Game &game)
{
    // A game in an uncovered league gets no slug, so it is left out of every lookup.
    if (std::find(leagues.begin(), leagues.end(), game.leagueId) == leagues.end())
        return {};
    const QString prefix = game.leagueId + u'-' + translated(game.leagueId, game.away.team.abbreviation) + u'-'
                           + translated(game.leagueId, game.home.team.abbreviation) + u'-';
    // The market may list a game under either day when the two zones' dates differ.
    std::vector<QString> dates = {MarketDates::easternFormatter().string(game.date),
                                  MarketDates::utcFormatter().string(game.date)};
    // Sorting and then unique drops the duplicate when both zones give the same date, leaving one
    // slug. Otherwise two remain, as for a late-evening game dated one day in Eastern time and the
    // next day in UTC.
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    std::vector<QString> out;
    out.reserve(dates.size());
    for (const QString &date : dates)
        out.push_back(prefix + date);
    return out;
}

std::optional<QString> Polymarket::lookupAddress(const std::vector<QString> &slugs) const
{
    // A markets address that does not parse gives no lookup at all. odds() and history() then
    // return empty without logging.
    std::optional<QUrl> url = HTTP::webAddress(m_marketsAddress);
    if (!url)
        return std::nullopt;
    QStringList items;
    // A query already on the configured address is kept, fully encoded, ahead of the slug
    // parameters.
    if (url->hasQuery())
        items.push_back(url->query(QUrl::FullyEncoded));
    for (const QString &slug : slugs)
        items.push_back(u"slug="_s + HTTP::encoded(slug));
    // With StrictMode, a bad query leaves the URL invalid instead of being repaired, and the next
    // check catches that.
    url->setQuery(items.join(u'&'), QUrl::StrictMode);
    if (!url->isValid())
        return std::nullopt;
    return url->toString(QUrl::FullyEncoded);
}

QCoro::Task<QHash<QString, Odds>> Polymarket::odds(std::vector<Game> games) const
{
    // A copy, so that the request does not depend on the caller keeping this object.
    const Polymarket feed = *this;
    // Sorted by slug; a slug that two games share ends up with the later game.
    std::map<QString, QString> gameBySlug;
    for (const Game &game : games) {
        for (QString &slug : slugs(game))
            gameBySlug[std::move(slug)] = game.id;
    }
    // When no game is covered, no request is sent.
    if (gameBySlug.empty())
        co_return {};
    std::vector<QString> lookup;
    lookup.reserve(gameBySlug.size());
    // The std::map hands back its slugs in sorted order, so the same games always give the same
    // lookup address.
    for (const auto &entry : gameBySlug)
        lookup.push_back(entry.first);
    const std::optional<QString> address = feed.lookupAddress(lookup);
    if (!address)
        co_return {};

    const Result<std::vector<PolymarketParser::Market>> markets = co_await HTTP::get(*address, PolymarketParser::markets);
    if (!markets) {
        Log::error("polymarket: %{public}s", markets.error().description());
        co_return {};
    }
    QHash<QString, Odds> result;
    for (const PolymarketParser::Market &market : *markets) {
        // A market with no slug, or with one that was not asked for, cannot be tied to a game.
        if (!market.slug)
            continue;
        const auto game = gameBySlug.find(*market.slug);
        if (game == gameBySlug.end())
            continue;
        // outcomePrice, when present, stands in for the last trade price.
        const std::optional<double> last = market.outcomePrice ? market.outcomePrice : market.lastTradePrice;
        const std::optional<double> p = MarketPrice::implied(market.bestBid, market.bestAsk, last);
        if (!p)
            continue;
        const std::optional<QUrl> url = HTTP::webAddress(feed.m_webRoot + u"/event/"_s + HTTP::encoded(*market.slug));
        // The market's price is passed as the first side and its complement as the second, so 0.62
        // gives 0.62 and 0.38. When both slugs of one game come back priced, the market later in
        // the response overwrites the earlier one.
        result.insert(game->second, Odds::normalised(feed.m_source, *p, 1 - *p, url));
    }
    co_return result;
}

QCoro::Task<std::vector<OddsPoint>> Polymarket::history(Game game, QDateTime since) const
{
    const Polymarket feed = *this;
    const std::vector<QString> names = slugs(game);
    if (names.empty())
        co_return {};
    const std::optional<QString> address = feed.lookupAddress(names);
    if (!address)
        co_return {};
    const Result<std::vector<PolymarketParser::Market>> markets = co_await HTTP::get(*address, PolymarketParser::markets);
    if (!markets) {
        Log::error("polymarket history %{public}s: %{public}s", names.front(), markets.error().description());
        co_return {};
    }
    // The first market in response order that has a token is used. With two date slugs, either of
    // them may come first.
    const auto market = std::find_if(markets->begin(), markets->end(),
                                     [](const PolymarketParser::Market &m) { return m.token.has_value(); });
    if (market == markets->end())
        co_return {};

    // The window is measured before the request, since the fidelity is part of it.
    const HistoryBuckets buckets = HistoryBuckets::forWindow(since, feed.m_clock->now());
    const qint64 start = since.toSecsSinceEpoch();
    // now() is read a second time here, so the end can fall slightly after the window that set the
    // fidelity.
    const qint64 end = feed.m_clock->now().toSecsSinceEpoch();
    const QString prices = feed.m_clobRoot + u"prices-history?market="_s + HTTP::encoded(*market->token)
                           + u"&startTs="_s + QString::number(start) + u"&endTs="_s + QString::number(end)
                           + u"&fidelity="_s + QString::number(buckets.fidelity);
    const Result<std::vector<PolymarketParser::HistoryPoint>> history =
        co_await HTTP::get(prices, PolymarketParser::history);
    if (!history) {
        Log::error("polymarket history %{public}s: %{public}s", names.front(), history.error().description());
        co_return {};
    }
    co_return points(*history, buckets.seconds);
}

std::vector<OddsPoint> Polymarket::points(const std::vector<PolymarketParser::HistoryPoint> &history, double every)
{
    std::vector<OddsPoint> kept;
    kept.reserve(history.size());
    // Only prices strictly between 0 and 1 are kept. Readings of exactly 0 or 1, and values out of
    // range, are skipped.
    for (const PolymarketParser::HistoryPoint &price : history) {
        // Written so that NaN fails too.
        if (!(price.p > 0 && price.p < 1))
            continue;
        // atEpochSeconds can refuse a timestamp; such a point is dropped rather than kept with an
        // invalid date.
        if (std::optional<OddsPoint> point = OddsPoint::atEpochSeconds(price.t, price.p))
            kept.push_back(std::move(*point));
    }
    return OddsPoint::thinned(std::move(kept), every);
}
