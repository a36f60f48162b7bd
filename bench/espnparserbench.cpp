// Decoding and mapping a full college basketball day from the ESPN site API: 400 events,
// from the response bytes to Game values, the work of one poll of that league.

#include "data/espnparser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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

void decodeAndMapFullDay(benchmark::State &state)
{
    constexpr int eventCount = 400;
    const QByteArray body = generatedScoreboard(eventCount);
    const QString leagueId = u"mcbb"_s;
    for (auto _ : state) {
        Result<std::vector<Game>> games = EspnParser::events(body, leagueId);
        if (!games.ok() || games->size() != eventCount) {
            state.SkipWithError("the generated scoreboard did not map");
            break;
        }
        benchmark::DoNotOptimize(games);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.counters["bytes_per_day"] = static_cast<double>(body.size());
    state.counters["us_per_event"] = benchmark::Counter(static_cast<double>(state.iterations() * eventCount) / 1e6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(decodeAndMapFullDay)->Unit(benchmark::kMillisecond);

/** The share of the work above that is Qt's JSON parser alone. */
void parseOnlyFullDay(benchmark::State &state)
{
    const QByteArray body = generatedScoreboard(400);
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(parseOnlyFullDay)->Unit(benchmark::kMillisecond);

} // namespace
