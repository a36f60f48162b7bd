// Decoding a day of one-minute Kalshi candlesticks, the largest body the Kalshi feed reads
// (the history of the 24-hour chart window): from the response bytes to candles, and beside
// it simdjson's own parse and walk of the same bytes, the limit of any decoder.

#include "simdjsonwalk.h"

#include "feeds/kalshiparser.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int candleCount = 24 * 60;

/** A quote in cents and in dollar texts, as the trading API writes one. */
void appendQuote(QByteArray &out, const char *name, int cents, bool extended)
{
    char text[512];
    const int low = cents > 1 ? cents - 1 : cents;
    const int high = cents < 99 ? cents + 1 : cents;
    int length = std::snprintf(text, sizeof text,
                               "\"%s\":{\"close\":%d,\"close_dollars\":\"0.%02d00\",\"high\":%d,\"high_dollars\":\"0.%02d00\","
                               "\"low\":%d,\"low_dollars\":\"0.%02d00\",\"open\":%d,\"open_dollars\":\"0.%02d00\"",
                               name, cents, cents, high, high, low, low, cents, cents);
    out.append(text, length);
    if (extended) {
        length = std::snprintf(text, sizeof text,
                               ",\"max\":%d,\"max_dollars\":\"0.%02d00\",\"mean\":%d,\"mean_dollars\":\"0.%02d00\","
                               "\"min\":%d,\"min_dollars\":\"0.%02d00\",\"previous\":%d,\"previous_dollars\":\"0.%02d00\"",
                               high, high, cents, cents, low, low, cents, cents);
        out.append(text, length);
    }
    out.append('}');
}

/** The candlesticks of one market over a day, every quote present, prices wandering. */
QByteArray generatedCandles()
{
    QByteArray body = R"({"ticker":"KXNFLGAME-25JAN04KCBUF-KC","candlesticks":[)";
    const long long start = 1736035260;
    for (int i = 0; i < candleCount; ++i) {
        const int bid = 30 + (i * 7) % 40;
        if (i > 0)
            body.append(',');
        char head[128];
        const int length = std::snprintf(head, sizeof head, R"({"end_period_ts":%lld,"open_interest":%d,)", start + 60LL * i,
                                         5000 + i);
        body.append(head, length);
        appendQuote(body, "price", bid + 1, true);
        char volume[64];
        const int volumeLength = std::snprintf(volume, sizeof volume, R"(,"volume":%d,)", i % 13);
        body.append(volume, volumeLength);
        appendQuote(body, "yes_ask", bid + 2, false);
        body.append(',');
        appendQuote(body, "yes_bid", bid, false);
        body.append('}');
    }
    body.append("]}");
    return body;
}

bool decodeCandles(const QByteArray &body)
{
    Result<std::vector<KalshiParser::Candle>> candles = Json::decode(body, KalshiParser::candles);
    if (!candles.ok() || candles->size() != candleCount || !candles->front().yesBidClose)
        return false;
    benchmark::DoNotOptimize(candles);
    return true;
}

void decodeKalshiCandlesDay(benchmark::State &state)
{
    const QByteArray body = generatedCandles();
    for (auto _ : state) {
        if (!decodeCandles(body)) {
            state.SkipWithError("the generated candles did not decode");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["bytes_per_day"] = static_cast<double>(body.size());
}
BENCHMARK(decodeKalshiCandlesDay)->Unit(benchmark::kMicrosecond);

void simdjsonParseAndWalkKalshiCandlesDay(benchmark::State &state)
{
    const QByteArray body = generatedCandles();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        if (!parseAndWalk(parser, body)) {
            state.SkipWithError("simdjson did not parse the generated candles");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(simdjsonParseAndWalkKalshiCandlesDay)->Unit(benchmark::kMicrosecond);

/** Both, alternating on the same bytes: the time is our decode's, beside it the ratio. */
void decodeKalshiCandlesOverSimdjson(benchmark::State &state)
{
    decodeBesideSimdjson(state, generatedCandles(), decodeCandles);
}
BENCHMARK(decodeKalshiCandlesOverSimdjson)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
