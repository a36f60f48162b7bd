#pragma once

#include "platform/json.h"

#include <QString>

#include <optional>
#include <vector>

/**
 * Reads the Polymarket markets API's market list (markets looked up by slug) and the
 * price-history API's response. Each reader decodes a whole body under Json::decode's
 * strict rules (hand it to HTTP::get or Json::decode): a missing required key or a value of
 * the wrong type anywhere fails the response with its key path.
 *
 * "outcomePrices" and "clobTokenIds" are JSON arrays of strings written inside a JSON
 * string; the inner text is decoded on its own, and one that is not such an array only
 * makes that field absent.
 */
namespace PolymarketParser {

/** One market; its first outcome is the away side, and the quotes are that outcome's. */
struct Market
{
    std::optional<QString> slug;
    /** The first outcome's price from "outcomePrices"; absent when unusable or no number. */
    std::optional<double> outcomePrice;
    /** The first outcome's token from "clobTokenIds"; absent when unusable or empty. */
    std::optional<QString> token;
    std::optional<double> bestBid;
    std::optional<double> bestAsk;
    std::optional<double> lastTradePrice;

    bool operator==(const Market &) const = default;
};

/** One price of a history. */
struct HistoryPoint
{
    /** Seconds since the epoch. */
    qint64 t = 0;
    double p = 0;

    bool operator==(const HistoryPoint &) const = default;
};

/** The body itself is an array of markets, in response order. */
[[nodiscard]] std::vector<Market> markets(const Json::Value &root);

/** {"history": [{"t", "p"}, ...]}, in response order. */
[[nodiscard]] std::vector<HistoryPoint> history(const Json::Value &root);

} // namespace PolymarketParser
