#pragma once

#include "platform/json.h"

#include <QString>

#include <optional>
#include <vector>

/**
 * Reads the Kalshi trading API's responses: the markets of an event ("markets?event_ticker=")
 * and the candlesticks of a market. Each reader decodes a whole body under Json::decode's
 * strict rules (hand it to HTTP::get or Json::decode): a missing required key or a value of
 * the wrong type anywhere fails the response with its key path. Dollar prices are decimal
 * texts; one that is not a complete decimal number reads as absent, never as a failure.
 */
namespace KalshiParser {

/** One market of an event; prices are yes prices from 0 to 1. */
struct Market
{
    QString ticker;
    std::optional<double> yesBid;
    std::optional<double> yesAsk;
    std::optional<double> lastPrice;

    bool operator==(const Market &) const = default;
};

/** One candlestick: the closing quotes of its period. */
struct Candle
{
    /** End of the period, seconds since the epoch. */
    qint64 endPeriodTs = 0;
    std::optional<double> yesBidClose;
    std::optional<double> yesAskClose;
    /** The last trade's close. */
    std::optional<double> priceClose;

    bool operator==(const Candle &) const = default;
};

/** {"markets": [...]}, in response order. */
[[nodiscard]] std::vector<Market> markets(const Json::Value &root);

/** {"candlesticks": [...]}, in response order. */
[[nodiscard]] std::vector<Candle> candles(const Json::Value &root);

} // namespace KalshiParser
