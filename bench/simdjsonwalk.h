#pragma once

// The reference of the decoding benchmarks: simdjson's own parse and a full walk of the
// same bytes, the limit of any decoder of them.

#include <QByteArray>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstddef>

/** Touches every value of the document the way a decoder must: keys, strings, numbers. */
inline size_t walk(simdjson::dom::element element)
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
inline bool parseAndWalk(simdjson::dom::parser &parser, const QByteArray &body)
{
    simdjson::dom::element root;
    if (parser.parse(body.constData(), static_cast<size_t>(body.size())).get(root))
        return false;
    benchmark::DoNotOptimize(walk(root));
    return true;
}


/**
 * Our decode of `body` and simdjson's parse and walk of it, alternating in each iteration;
 * the time is our decode's, and the counter "ratio" is how many times simdjson's parse and
 * walk it takes. `decode(body)` tells whether the body decoded as expected.
 */
template<typename Decode>
void decodeBesideSimdjson(benchmark::State &state, const QByteArray &body, Decode &&decode)
{
    using Clock = std::chrono::steady_clock;
    simdjson::dom::parser parser;
    std::chrono::duration<double> limit{0};
    std::chrono::duration<double> ours{0};
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool parsed = parseAndWalk(parser, body);
        const auto middle = Clock::now();
        const bool decoded = decode(body);
        const auto end = Clock::now();
        if (!parsed || !decoded) {
            state.SkipWithError("the body did not decode");
            break;
        }
        limit += middle - start;
        ours += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["simdjson_ms"] = limit.count() * 1e3 / iterations;
    state.counters["decode_ms"] = ours.count() * 1e3 / iterations;
    state.counters["ratio"] = limit.count() > 0 ? ours.count() / limit.count() : 0;
}
