#include "polymarketparser.h"

#include "model/marketprice.h"

using namespace Qt::Literals::StringLiterals;

namespace PolymarketParser {

namespace {

/**
 * The strings of an optional key whose string value holds a JSON array of strings. A
 * present value that is not a string fails the response; an inner text that is not such
 * an array is absent.
 */
std::optional<std::vector<QString>> innerStrings(const Json::Object &object, QLatin1StringView key)
{
    const std::optional<QString> text = object.optString(key);
    if (!text)
        return std::nullopt;
    Result<std::vector<QString>> strings = Json::decode(text->toUtf8(), [](const Json::Value &root) {
        return root.toArray([](const Json::Value &item) { return item.toString(); });
    });
    if (!strings)
        return std::nullopt;
    return std::move(strings).value();
}

Market market(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    Market market;
    market.slug = object.optString("slug"_L1);
    const std::optional<std::vector<QString>> prices = innerStrings(object, "outcomePrices"_L1);
    if (prices && !prices->empty())
        market.outcomePrice = MarketPrice::decimal(prices->front());
    const std::optional<std::vector<QString>> tokens = innerStrings(object, "clobTokenIds"_L1);
    if (tokens && !tokens->empty())
        market.token = tokens->front();
    market.bestBid = object.optNumber("bestBid"_L1);
    market.bestAsk = object.optNumber("bestAsk"_L1);
    market.lastTradePrice = object.optNumber("lastTradePrice"_L1);
    return market;
}

HistoryPoint point(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    return HistoryPoint{object.integer("t"_L1), object.number("p"_L1)};
}

} // namespace

std::vector<Market> markets(const Json::Value &root)
{
    return root.toArray(market);
}

std::vector<HistoryPoint> history(const Json::Value &root)
{
    return root.toObject().array("history"_L1, point);
}

} // namespace PolymarketParser
