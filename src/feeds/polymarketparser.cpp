#include "polymarketparser.h"

#include "model/marketprice.h"

using namespace Qt::Literals::StringLiterals;

namespace PolymarketParser {

namespace {

/**
 * The first string of an optional key whose string value holds a JSON array of strings,
 * handed to `read` as UTF-8 bytes while the inner text's document lives. A present value
 * that is not a string fails the response; an inner text that is not such an array, or an
 * empty one, is absent.
 */
template<typename Read>
auto firstInnerString(const Json::Object &object, QLatin1StringView key, Read &&read)
    -> std::optional<std::invoke_result_t<Read, QByteArrayView>>
{
    using Item = std::invoke_result_t<Read, QByteArrayView>;
    const std::optional<QByteArrayView> text = object.optUtf8(key);
    if (!text)
        return std::nullopt;
    // Read in place through the same parser, nested in the outer document.
    Result<std::optional<Item>> first = Json::decodeText(*text, [&read](const Json::Value &root) -> std::optional<Item> {
        const std::vector<QByteArrayView> strings = root.toArray([](const Json::Value &item) { return item.toUtf8(); });
        if (strings.empty())
            return std::nullopt;
        return read(strings.front());
    });
    if (!first)
        return std::nullopt;
    return std::move(first).value();
}

Market market(const Json::Value &value)
{
    const Json::Object object = value.toObject();
    Market market;
    market.slug = object.optString("slug"_L1);
    market.outcomePrice = firstInnerString(object, "outcomePrices"_L1, [](QByteArrayView price) {
        return MarketPrice::decimal(price);
    }).value_or(std::nullopt);
    market.token = firstInnerString(object, "clobTokenIds"_L1, [](QByteArrayView token) {
        return QString::fromUtf8(token);
    });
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
