#include "kalshiparser.h"

#include "model/marketprice.h"

using namespace Qt::Literals::StringLiterals;

namespace KalshiParser {

namespace {

/**
 * A dollar text of an optional key, read where the document holds it: a wrong type fails,
 * an unreadable text is absent.
 */
std::optional<double> dollars(const Json::Object &object, QLatin1StringView key)
{
    const std::optional<QByteArrayView> text = object.optUtf8(key);
    if (!text)
        return std::nullopt;
    return MarketPrice::decimal(*text);
}

/** The "close_dollars" of an optional quote object. */
std::optional<double> close(const Json::Object &candle, QLatin1StringView key)
{
    const std::optional<Json::Object> quote = candle.optObject(key);
    if (!quote)
        return std::nullopt;
    return dollars(*quote, "close_dollars"_L1);
}

Market market(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    return Market{
        object.string("ticker"_L1),
        dollars(object, "yes_bid_dollars"_L1),
        dollars(object, "yes_ask_dollars"_L1),
        dollars(object, "last_price_dollars"_L1),
    };
}

Candle candle(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    return Candle{
        object.integer("end_period_ts"_L1),
        close(object, "yes_bid"_L1),
        close(object, "yes_ask"_L1),
        close(object, "price"_L1),
    };
}

} // namespace

std::vector<Market> markets(const Json::Value &root)
{
    return root.toObject().array("markets"_L1, market);
}

std::vector<Candle> candles(const Json::Value &root)
{
    return root.toObject().array("candlesticks"_L1, candle);
}

} // namespace KalshiParser
