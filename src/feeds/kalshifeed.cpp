/*
 * Maps games to Kalshi event tickers and fetches their prices. tickers() builds the series, event
 * and team names from the league table and the aliases. odds() starts one gameOdds() request per
 * covered game and gathers the results as they finish. history() asks for one-minute candles of
 * the away team's market and thins them with points(). Each coroutine first copies the feed, so it
 * keeps its own roots and clock pointer; the clock itself must still outlive the request. Failed
 * requests are logged and give no entry or an empty history.
 */
#include "kalshifeed.h"

#include "feeds/http.h"
#include "model/marketdates.h"
#include "model/marketprice.h"
#include "platform/async.h"
#include "platform/log.h"
#include "platform/servicesetting.h"

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The match is exact and case-sensitive on both league and abbreviation. For example, nba "GS"
// becomes "GSW", while an nfl "GS" stays "GS" because no nfl alias has it.
QString translated(QStringView leagueId, const QString &abbreviation)
{
    for (const Kalshi::Alias &alias : Kalshi::aliases) {
        if (alias.leagueId == leagueId && alias.abbreviation == abbreviation)
            return alias.kalshi.toString();
    }
    return abbreviation;
}

/** The price of one team: the first market whose ticker ends in "-" + abbreviation decides. */
std::optional<double> price(const std::vector<KalshiParser::Market> &markets, const QString &abbreviation)
{
    // The leading "-" keeps "KC" from matching a ticker ending "-OKC": that ticker ends in "KC"
    // but not in "-KC".
    const QString suffix = u'-' + abbreviation;
    const auto market = std::find_if(markets.begin(), markets.end(), [&suffix](const KalshiParser::Market &m) {
        return m.ticker.endsWith(suffix, Qt::CaseSensitive);
    });
    if (market == markets.end())
        return std::nullopt;
    return MarketPrice::implied(market->yesBid, market->yesAsk, market->lastPrice);
}

} // namespace

QString Kalshi::defaultApiRoot()
{
    return ServiceSetting::value("QUENZO_KALSHI_API_ROOT", u"https://api.elections.kalshi.com/trade-api/v2/"_s);
}

QString Kalshi::defaultWebRoot()
{
    return ServiceSetting::value("QUENZO_KALSHI_WEB_ROOT", u"https://kalshi.com"_s);
}

Kalshi::Kalshi(Odds::Source source, QString apiRoot, QString webRoot, const Clock &clock)
    : m_source(source)
    , m_apiRoot(std::move(apiRoot))
    , m_webRoot(std::move(webRoot))
    , m_clock(&clock)
{
    // Request paths are appended to the root as text, page paths begin with "/".
    if (!m_apiRoot.endsWith(u'/'))
        m_apiRoot += u'/';
    if (m_webRoot.endsWith(u'/'))
        m_webRoot.chop(1);
}

std::optional<Kalshi::Tickers> Kalshi::tickers(const Game &game)
{
    const auto league = std::find_if(series.begin(), series.end(),
                                     [&game](const Series &s) { return s.leagueId == game.leagueId; });
    if (league == series.end())
        return std::nullopt;
    Tickers tickers;
    tickers.series = league->ticker.toString();
    tickers.away = translated(game.leagueId, game.away.team.abbreviation);
    tickers.home = translated(game.leagueId, game.home.team.abbreviation);
    // toUpper() makes any letters in the formatted date capital. The away and home abbreviations
    // are then joined with no separator between them.
    tickers.event = tickers.series + u'-' + MarketDates::kalshiFormatter().string(game.date).toUpper() + tickers.away
                    + tickers.home;
    return tickers;
}

QCoro::Task<QHash<QString, Odds>> Kalshi::odds(std::vector<Game> games) const
{
    // A copy, so that the requests do not depend on the caller keeping this object.
    const Kalshi feed = *this;
    using Outcome = std::optional<std::pair<QString, Odds>>;
    std::vector<QCoro::Task<Outcome>> tasks;
    for (Game &game : games) {
        // A game in an uncovered league starts no request and so never appears in the result.
        if (std::optional<Tickers> names = tickers(game))
            tasks.push_back(gameOdds(feed, std::move(game), std::move(*names)));
    }
    QHash<QString, Odds> result;
    // A game whose request failed, or that lacked a price, gives nullopt and is skipped. If two
    // games share an id, the one that finishes later overwrites the earlier one.
    co_await Async::inCompletionOrder<Outcome>(std::move(tasks), [&result](Outcome outcome) {
        if (outcome)
            result.insert(outcome->first, outcome->second);
    });
    co_return result;
}

QCoro::Task<std::optional<std::pair<QString, Odds>>> Kalshi::gameOdds(Kalshi feed, Game game, Tickers tickers)
{
    const Result<std::vector<KalshiParser::Market>> markets =
        co_await HTTP::get(feed.m_apiRoot + u"markets?event_ticker="_s + HTTP::encoded(tickers.event), KalshiParser::markets);
    if (!markets) {
        Log::error("kalshi %{public}s: %{public}s", tickers.event, markets.error().description());
        co_return std::nullopt;
    }
    const std::optional<double> away = price(*markets, tickers.away);
    // Both prices are required. A market list that lacks either team leaves the game out, and no
    // log line is written for it.
    if (!away)
        co_return std::nullopt;
    const std::optional<double> home = price(*markets, tickers.home);
    if (!home)
        co_return std::nullopt;
    // The league's series page: Kalshi has no stable page per game.
    const std::optional<QUrl> link = HTTP::webAddress(feed.m_webRoot + u"/markets/"_s + tickers.series.toLower());
    co_return std::pair{game.id, Odds::normalised(feed.m_source, *away, *home, link)};
}

QCoro::Task<std::vector<OddsPoint>> Kalshi::history(Game game, QDateTime since) const
{
    const Kalshi feed = *this;
    const std::optional<Tickers> names = tickers(game);
    if (!names)
        co_return {};
    // Whole seconds, the fraction dropped: a start is never rounded up past a candle.
    const qint64 start = since.toSecsSinceEpoch();
    const qint64 end = feed.m_clock->now().toSecsSinceEpoch();
    // The path names the away team's market, event + "-" + away, for example
    // "KXNFLGAME-25JAN04KCBUF-KC". The history therefore charts the away side.
    const QString address = feed.m_apiRoot + u"series/"_s + HTTP::encoded(names->series) + u"/markets/"_s
                            + HTTP::encoded(names->event + u'-' + names->away) + u"/candlesticks?start_ts="_s
                            + QString::number(start) + u"&end_ts="_s + QString::number(end)
                            + u"&period_interval=1"_s;
    const Result<std::vector<KalshiParser::Candle>> candles = co_await HTTP::get(address, KalshiParser::candles);
    if (!candles) {
        Log::error("kalshi history %{public}s: %{public}s", names->event, candles.error().description());
        co_return {};
    }
    // The window is measured when the answer is in.
    const HistoryBuckets buckets = HistoryBuckets::forWindow(since, feed.m_clock->now());
    co_return points(*candles, buckets.seconds);
}

std::vector<OddsPoint> Kalshi::points(const std::vector<KalshiParser::Candle> &candles, double every)
{
    std::vector<OddsPoint> kept;
    kept.reserve(candles.size());
    for (const KalshiParser::Candle &candle : candles) {
        // A candle with no usable quote is dropped, not plotted as zero.
        const std::optional<double> p = MarketPrice::implied(candle.yesBidClose, candle.yesAskClose, candle.priceClose);
        if (!p)
            continue;
        // atEpochSeconds can refuse an end time; a candle whose end it refuses is dropped as well.
        if (std::optional<OddsPoint> point = OddsPoint::atEpochSeconds(candle.endPeriodTs, *p))
            kept.push_back(std::move(*point));
    }
    return OddsPoint::thinned(std::move(kept), every);
}
