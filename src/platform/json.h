#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

/**
 * Strict JSON decoding shared by every wire record, over simdjson's DOM parser.
 *
 * Required keys must be present with the stated type; optional keys may be missing or
 * null (absent), but a present value must have the stated type. The first wrong value
 * anywhere fails the whole decode with a DecodingError that names its key path. Keys
 * that are not read are ignored; of a key given twice, the first one counts. Integers are
 * exact to 64 bits and reject fractions. Keys are ASCII.
 *
 * Readers return a neutral value after a failure, so decoding code reads straight through
 * and the failure is reported once at the end by Json::decode().
 *
 * A Value or Object points into the document that decode() parsed and owns: it is valid
 * only inside the decoding function it was handed to and must never be kept beyond it.
 */
namespace Json {

/** Where a value sits in its document; opaque outside json.cpp. */
struct Handle
{
    const void *document = nullptr;
    std::size_t index = 0;

    /** Whether it names a value at all (a missing key does not). */
    bool isPresent() const { return document != nullptr; }
};

/** One step of a key path: a key, or an array index when `key` is null. */
struct Step
{
    const char *key = nullptr;
    qsizetype keySize = 0;
    qsizetype index = -1;
};

/**
 * The first failure of one decode; shared by every reader of that decode. It also holds
 * the key paths of the objects and arrays handed out, so a path is spelled out only when
 * something fails.
 */
class Failure
{
public:
    bool failed() const { return m_error.has_value(); }
    const std::optional<DecodingError> &error() const { return m_error; }

    /** Records the failure unless an earlier one was recorded. */
    void set(const QString &path, const QString &reason)
    {
        if (!m_error)
            m_error = DecodingError{path, reason};
    }

private:
    friend class Value;
    friend class Object;

    /** A container whose path is its parent's (a node, or -1 for none) and one step. */
    qsizetype addNode(qsizetype parent, Step step);
    QString path(qsizetype parent, const Step &step) const;

    struct Node
    {
        qsizetype parent;
        Step step;
    };

    std::vector<Node> m_nodes;
    std::optional<DecodingError> m_error;
};

class Object;
class ArrayCursor;

/** One JSON value at a key path; may be missing (the value of an absent required key). */
class Value
{
public:
    Value(Handle handle, qsizetype parent, Step step, Failure *failure)
        : m_handle(handle), m_parent(parent), m_step(step), m_failure(failure) { }

    QString path() const { return m_failure->path(m_parent, m_step); }
    /** Missing or null. */
    bool isNull() const;
    bool isString() const;
    bool isNumber() const;
    bool isObject() const;

    [[nodiscard]] QString toString() const;
    /**
     * A string's text as UTF-8 bytes where the document holds them, without a copy; valid
     * only as long as the document, like the Value itself. Fails as toString() does.
     */
    [[nodiscard]] QByteArrayView toUtf8() const;
    [[nodiscard]] qint64 toInteger() const;
    [[nodiscard]] double toNumber() const;
    [[nodiscard]] bool toBool() const;
    [[nodiscard]] Object toObject() const;

    // Lenient readers: the value when it has the type, else absent; they never fail.
    [[nodiscard]] std::optional<QString> asString() const;
    [[nodiscard]] std::optional<qint64> asInteger() const;
    [[nodiscard]] std::optional<double> asNumber() const;
    [[nodiscard]] std::optional<bool> asBoolean() const;

    /** Each element decoded by `each(Value)`. */
    template<typename F>
    [[nodiscard]] auto toArray(F &&each) const -> std::vector<std::invoke_result_t<F, Value>>;

    /** Marks this value as wrong; the decode fails with this path. */
    void fail(const QString &reason) const;
    Failure *failure() const { return m_failure; }
    /** The same value as the root of a decode that reports to `failure`. */
    Value rootedIn(Failure *failure) const { return Value(m_handle, -1, Step(), failure); }

private:
    friend class Object;

    /** The elements' cursor; fails and is empty when this is not an array. */
    ArrayCursor elements() const;

    Handle m_handle;
    qsizetype m_parent;
    Step m_step;
    Failure *m_failure;
};

/** One JSON object at a key path; empty when what it was read from was no object. */
class Object
{
public:
    Object(Handle handle, qsizetype node, Failure *failure) : m_handle(handle), m_node(node), m_failure(failure) { }

    QString path() const { return m_failure->path(m_node, Step()); }

    /** Whether the key is present with a value other than null. */
    bool has(QLatin1StringView key) const;
    /** The value of a required key; a missing or null key fails. */
    [[nodiscard]] Value required(QLatin1StringView key) const;
    /** The value of an optional key; absent when missing or null. */
    [[nodiscard]] std::optional<Value> optional(QLatin1StringView key) const;

    QString string(QLatin1StringView key) const;
    qint64 integer(QLatin1StringView key) const;
    double number(QLatin1StringView key) const;
    bool boolean(QLatin1StringView key) const;
    Object object(QLatin1StringView key) const;
    template<typename F>
    auto array(QLatin1StringView key, F &&each) const
    {
        return required(key).toArray(std::forward<F>(each));
    }

    std::optional<QString> optString(QLatin1StringView key) const;
    /** The text of an optional string key in place, as Value::toUtf8() reads it. */
    std::optional<QByteArrayView> optUtf8(QLatin1StringView key) const;
    std::optional<qint64> optInteger(QLatin1StringView key) const;
    std::optional<double> optNumber(QLatin1StringView key) const;
    std::optional<bool> optBoolean(QLatin1StringView key) const;
    std::optional<Object> optObject(QLatin1StringView key) const;
    template<typename F>
    auto optArray(QLatin1StringView key, F &&each) const
        -> std::optional<std::vector<std::invoke_result_t<F, Value>>>
    {
        if (const auto value = optional(key))
            return value->toArray(std::forward<F>(each));
        return std::nullopt;
    }

    void fail(QLatin1StringView key, const QString &reason) const;
    Failure *failure() const { return m_failure; }

private:
    /** The value of the key; missing when there is none. */
    Value find(QLatin1StringView key) const;
    /** `value` of `key`, failing when it is missing or null. */
    Value required(const Value &value) const;

    Handle m_handle;
    qsizetype m_node;
    Failure *m_failure;
};

/** Walks the elements of one array in order. */
class ArrayCursor
{
public:
    ArrayCursor(Handle next, Handle end, qsizetype size, qsizetype node, Failure *failure)
        : m_next(next), m_end(end), m_size(size), m_node(node), m_failure(failure) { }

    qsizetype size() const { return m_size; }
    /** The next element, or absent after the last. */
    std::optional<Value> next();

private:
    Handle m_next;
    Handle m_end;
    qsizetype m_size;
    qsizetype m_index = 0;
    qsizetype m_node;
    Failure *m_failure;
};

template<typename F>
auto Value::toArray(F &&each) const -> std::vector<std::invoke_result_t<F, Value>>
{
    std::vector<std::invoke_result_t<F, Value>> out;
    ArrayCursor cursor = elements();
    out.reserve(static_cast<size_t>(cursor.size()));
    while (!m_failure->failed()) {
        const std::optional<Value> element = cursor.next();
        if (!element)
            break;
        out.push_back(each(*element));
    }
    return out;
}

/** A parsed body: the parser's document, which every Value of it points into. */
class Document
{
public:
    /**
     * Parses a body; a syntax error fails with the parser's message. Every body of a thread
     * goes through that thread's one parser, whose buffers stay grown to the largest body
     * up to a few megabytes; buffers grown past that for one body are freed after it.
     */
    [[nodiscard]] static Result<Document> parse(const QByteArray &body);
    /** Parses JSON text held elsewhere, such as in a string of another document. */
    [[nodiscard]] static Result<Document> parse(QByteArrayView text);
    /** The largest body this thread's parser and its spare documents hold room for now. */
    [[nodiscard]] static size_t readyCapacity();

    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    ~Document();

    /** The root, an object or an array, reporting to `failure`. */
    Value root(Failure *failure) const;

private:
    struct Parser;
    explicit Document(std::unique_ptr<Parser> parser);
    /** `room`: the bytes readable from `data` on, at least `size`. */
    static Result<Document> parse(const char *data, qsizetype size, qsizetype room);

    std::unique_ptr<Parser> m_parser;
};

/**
 * Decodes a whole body with `decodeRoot(Value)`; the first failure anywhere fails it all.
 */
template<typename F>
[[nodiscard]] auto decode(const QByteArray &body, F &&decodeRoot) -> Result<std::invoke_result_t<F, Value>>
{
    using Decoded = std::invoke_result_t<F, Value>;
    static_assert(!std::is_same_v<Decoded, Value> && !std::is_same_v<Decoded, Object>,
                  "a Value points into the document, which ends with the decode");
    const Result<Document> document = Document::parse(body);
    if (!document)
        return document.error();
    Failure failure;
    auto value = decodeRoot(document->root(&failure));
    if (failure.failed())
        return *failure.error();
    return value;
}

/** Decodes a value of a document being decoded on its own: its failure stays its own. */
template<typename F>
[[nodiscard]] auto decodeValue(const Value &json, F &&decodeRoot) -> Result<std::invoke_result_t<F, Value>>
{
    Failure failure;
    auto value = decodeRoot(json.rootedIn(&failure));
    if (failure.failed())
        return *failure.error();
    return value;
}

/**
 * Decodes JSON text that is not a body of its own, such as JSON written inside a string of
 * a document being decoded: as decode() does, and through the same parser.
 */
template<typename F>
[[nodiscard]] auto decodeText(QByteArrayView text, F &&decodeRoot) -> Result<std::invoke_result_t<F, Value>>
{
    using Decoded = std::invoke_result_t<F, Value>;
    static_assert(!std::is_same_v<Decoded, Value> && !std::is_same_v<Decoded, Object>,
                  "a Value points into the document, which ends with the decode");
    const Result<Document> document = Document::parse(text);
    if (!document)
        return document.error();
    return decodeValue(document->root(nullptr), std::forward<F>(decodeRoot));
}

} // namespace Json
