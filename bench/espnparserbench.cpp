// Decoding and mapping a full college basketball day from the ESPN site API: 400 events,
// from the response bytes to Game values, the work of one poll of that league; and beside
// it simdjson's own parse and walk of the same bytes, the limit of any decoder.

#include "feeds/espnparser.h"
#include "platform/responsememo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

/** A scoreboard of `count` events built from the realistic fixture's events, ids varied. */
QByteArray generatedScoreboard(int count)
{
    QFile file(QStringLiteral(QUENZO_FIXTURES_DIR "/espn/scoreboard-nfl.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing fixture %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray templates = document.value("events"_L1).toArray();
    QJsonArray events;
    for (int i = 0; i < count; ++i) {
        QJsonObject event = templates.at(i % templates.size()).toObject();
        event.insert(u"id"_s, QString::number(401700000 + i));
        events.append(event);
    }
    document.insert(u"events"_s, events);
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

constexpr int eventCount = 400;

/** Microseconds per event as a counter that Google Benchmark labels in seconds ("us"). */
benchmark::Counter perEvent(const benchmark::State &state)
{
    return benchmark::Counter(static_cast<double>(state.iterations() * eventCount),
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::optional<std::vector<Game>> decodeAndMap(const QByteArray &body)
{
    Result<std::vector<Game>> games = EspnParser::events(body, u"mcbb"_s);
    if (!games.ok() || games->size() != eventCount)
        return std::nullopt;
    return std::move(games).value();
}

/** Touches every value of the document the way a decoder must: keys, strings, numbers. */
size_t walk(simdjson::dom::element element)
{
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::ARRAY: {
        size_t sum = 1;
        const simdjson::dom::array array = element.get_array().value_unsafe();
        for (const simdjson::dom::element child : array)
            sum += walk(child);
        return sum;
    }
    case Type::OBJECT: {
        size_t sum = 1;
        const simdjson::dom::object object = element.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair field : object)
            sum += field.key.size() + walk(field.value);
        return sum;
    }
    case Type::STRING:
        return element.get_string().value_unsafe().size();
    case Type::INT64:
        return static_cast<size_t>(element.get_int64().value_unsafe());
    case Type::UINT64:
        return static_cast<size_t>(element.get_uint64().value_unsafe());
    case Type::DOUBLE:
        return static_cast<size_t>(element.get_double().value_unsafe());
    case Type::BOOL:
        return element.get_bool().value_unsafe() ? 1 : 0;
    case Type::NULL_VALUE:
        return 0;
    }
    return 0;
}

/** simdjson's own parse and a full walk of the same bytes: the limit for any decoder of them. */
bool parseAndWalk(simdjson::dom::parser &parser, const QByteArray &body)
{
    simdjson::dom::element root;
    if (parser.parse(body.constData(), static_cast<size_t>(body.size())).get(root))
        return false;
    benchmark::DoNotOptimize(walk(root));
    return true;
}

void decodeAndMapFullDay(benchmark::State &state)
{
    const QByteArray body = generatedScoreboard(eventCount);
    for (auto _ : state) {
        std::optional<std::vector<Game>> games = decodeAndMap(body);
        if (!games) {
            state.SkipWithError("the generated scoreboard did not map");
            break;
        }
        benchmark::DoNotOptimize(games);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["bytes_per_day"] = static_cast<double>(body.size());
    state.counters["time_per_event"] = perEvent(state);
}
BENCHMARK(decodeAndMapFullDay)->Unit(benchmark::kMillisecond);

void simdjsonParseAndWalkFullDay(benchmark::State &state)
{
    const QByteArray body = generatedScoreboard(eventCount);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        if (!parseAndWalk(parser, body)) {
            state.SkipWithError("simdjson did not parse the generated scoreboard");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["time_per_event"] = perEvent(state);
}
BENCHMARK(simdjsonParseAndWalkFullDay)->Unit(benchmark::kMillisecond);

/**
 * Both, alternating on the same bytes in each iteration; the time is our decode's and
 * "ratio" is how many times simdjson's parse and walk it takes.
 */
void decodeOverSimdjsonFullDay(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray body = generatedScoreboard(eventCount);
    simdjson::dom::parser parser;
    std::chrono::duration<double> limit{0};
    std::chrono::duration<double> ours{0};
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool parsed = parseAndWalk(parser, body);
        const auto middle = Clock::now();
        std::optional<std::vector<Game>> games = decodeAndMap(body);
        const auto end = Clock::now();
        if (!parsed || !games) {
            state.SkipWithError("the generated scoreboard did not decode");
            break;
        }
        benchmark::DoNotOptimize(games);
        limit += middle - start;
        ours += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["simdjson_ms"] = limit.count() * 1e3 / iterations;
    state.counters["decode_ms"] = ours.count() * 1e3 / iterations;
    state.counters["ratio"] = limit.count() > 0 ? ours.count() / limit.count() : 0;
}
BENCHMARK(decodeOverSimdjsonFullDay)->UseManualTime()->Unit(benchmark::kMillisecond);

/**
 * A poll that brings the same bytes as the last one, for a scoreboard of `range(0)`
 * events: the feed compares the body with the last one and hands back a copy of what it
 * decoded then. The time is that alone; destroying the copy, which whoever takes it does
 * sooner or later, is counted apart. A typical league day has about 16 events; the full
 * college day 400.
 */
void unchangedScoreboard(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const int events = static_cast<int>(state.range(0));
    const QByteArray last = generatedScoreboard(events);
    // The body of a poll is a buffer of its own, never the one of last time.
    const QByteArray body(last.constData(), last.size());
    const QString leagueId = u"mcbb"_s;
    const auto decode = [&leagueId](const QByteArray &bytes) { return EspnParser::events(bytes, leagueId); };
    ResponseMemo<std::vector<Game>> memo;
    if (!memo.decoded(leagueId, last, decode).ok()) {
        state.SkipWithError("the generated scoreboard did not decode");
        return;
    }
    std::chrono::duration<double> destroying{0};
    for (auto _ : state) {
        const auto start = Clock::now();
        auto games = std::make_optional(memo.decoded(leagueId, body, decode));
        const auto handed = Clock::now();
        benchmark::DoNotOptimize(games);
        games.reset();
        destroying += Clock::now() - handed;
        state.SetIterationTime(std::chrono::duration<double>(handed - start).count());
    }
    state.counters["bytes"] = static_cast<double>(body.size());
    state.counters["destroy_us"] = destroying.count() * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(unchangedScoreboard)->Arg(16)->Arg(eventCount)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
