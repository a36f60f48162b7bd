// Decoding and mapping a full college basketball day from the ESPN site API: 400 events,
// from the response bytes to Game values, the work of one poll of that league; and beside
// it simdjson's own parse and walk of the same bytes, the limit of any decoder.

#include "simdjsonwalk.h"

#include "feeds/espnparser.h"
#include "platform/responsememo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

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

/** The page faults of the process so far that needed no disk. */
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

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

void decodeAndMapFullDay(benchmark::State &state)
{
    const QByteArray body = generatedScoreboard(eventCount);
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        std::optional<std::vector<Game>> games = decodeAndMap(body);
        if (!games) {
            state.SkipWithError("the generated scoreboard did not map");
            break;
        }
        benchmark::DoNotOptimize(games);
    }
    const long faults = minorFaults() - faultsBefore;
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["bytes_per_day"] = static_cast<double>(body.size());
    state.counters["time_per_event"] = perEvent(state);
    state.counters["page_faults_per_day"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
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

/** Both, alternating on the same bytes: the time is our decode's, beside it the ratio. */
void decodeOverSimdjsonFullDay(benchmark::State &state)
{
    decodeBesideSimdjson(state, generatedScoreboard(eventCount), [](const QByteArray &body) {
        std::optional<std::vector<Game>> games = decodeAndMap(body);
        benchmark::DoNotOptimize(games);
        return games.has_value();
    });
}
BENCHMARK(decodeOverSimdjsonFullDay)->UseManualTime()->Unit(benchmark::kMillisecond);

/** Reads and writes enough memory to push earlier bodies out of the processor's caches. */
void evictCaches()
{
    static std::vector<char> sweep(size_t(64) << 20);
    for (size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = char(sweep[i] + 1);
    benchmark::ClobberMemory();
}

/**
 * A poll that brings the same bytes as the last one, for a scoreboard of `events` events:
 * the feed compares the body with the last one and hands out what it decoded then,
 * shared, with no game copied. The time is that alone; letting go of the handed-out list,
 * which whoever takes it does sooner or later, is counted apart. A typical league day has
 * about 16 events; the full college day 400. With `cold` the last body has left the caches,
 * as it has in the fifteen seconds or more between two polls.
 */
void unchangedScoreboard(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const int events = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    const QByteArray last = generatedScoreboard(events);
    const QString leagueId = u"mcbb"_s;
    const auto decode = [&leagueId](const QByteArray &bytes) { return EspnParser::events(bytes, leagueId); };
    ResponseMemo<std::vector<Game>> memo;
    if (!memo.decoded(leagueId, last, decode).ok()) {
        state.SkipWithError("the generated scoreboard did not decode");
        return;
    }
    // The bytes of the next poll, from a buffer of their own: the memo's copy of the last
    // body stays where the eviction left it.
    const QByteArray received(last.constData(), last.size());
    std::chrono::duration<double> destroying{0};
    for (auto _ : state) {
        if (cold)
            evictCaches();
        // The body of a poll is a buffer of its own, just read from the network.
        const QByteArray body(received.constData(), received.size());
        const auto start = Clock::now();
        auto games = std::make_optional(memo.decoded(leagueId, body, decode));
        const auto handed = Clock::now();
        benchmark::DoNotOptimize(games);
        games.reset();
        destroying += Clock::now() - handed;
        state.SetIterationTime(std::chrono::duration<double>(handed - start).count());
    }
    state.counters["bytes"] = static_cast<double>(last.size());
    state.counters["destroy_us"] = destroying.count() * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(unchangedScoreboard)
    ->ArgNames({"events", "cold"})
    ->Args({16, 0})
    ->Args({eventCount, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// A cold iteration spends far longer sweeping the caches than in what it times, so left to
// reach the usual measured time it would run for many minutes: a fixed count instead.
BENCHMARK(unchangedScoreboard)
    ->ArgNames({"events", "cold"})
    ->Args({eventCount, 1})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
