#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

/**
 * Strict JSON decoding shared by every wire record.
 *
 * Required keys must be present with the stated type; optional keys may be missing or
 * null (absent), but a present value must have the stated type. The first wrong value
 * anywhere fails the whole decode with a DecodingError that names its key path. Keys
 * that are not read are ignored. Integers are exact to 64 bits and reject fractions.
 *
 * Readers return a neutral value after a failure, so decoding code reads straight through
 * and the failure is reported once at the end by Json::decode().
 */
namespace Json {

/** The first failure of one decode; shared by every reader of that decode. */
class Failure
{
public:
    void set(const QString &path, const QString &reason)
    {
        if (!m_error)
            m_error = DecodingError{path, reason};
    }
    bool failed() const { return m_error.has_value(); }
    const std::optional<DecodingError> &error() const { return m_error; }

private:
    std::optional<DecodingError> m_error;
};

class Object;

/** One JSON value at a key path. */
class Value
{
public:
    Value(QJsonValue value, QString path, Failure *failure)
        : m_value(std::move(value)), m_path(std::move(path)), m_failure(failure) { }

    const QJsonValue &raw() const { return m_value; }
    const QString &path() const { return m_path; }
    bool isNull() const { return m_value.isNull() || m_value.isUndefined(); }

    [[nodiscard]] QString toString() const;
    [[nodiscard]] qint64 toInteger() const;
    [[nodiscard]] double toNumber() const;
    [[nodiscard]] bool toBool() const;
    [[nodiscard]] Object toObject() const;

    /** Each element decoded by `each(Value)`. */
    template<typename F>
    [[nodiscard]] auto toArray(F &&each) const -> std::vector<std::invoke_result_t<F, Value>>;

    /** Marks this value as wrong; the decode fails with this path. */
    void fail(const QString &reason) const { m_failure->set(m_path, reason); }
    Failure *failure() const { return m_failure; }

private:
    QString elementPath(qsizetype index) const;

    QJsonValue m_value;
    QString m_path;
    Failure *m_failure;
};

/** One JSON object at a key path. */
class Object
{
public:
    Object(QJsonObject object, QString path, Failure *failure)
        : m_object(std::move(object)), m_path(std::move(path)), m_failure(failure) { }

    const QJsonObject &raw() const { return m_object; }
    const QString &path() const { return m_path; }

    /** Whether the key is present with a value other than null. */
    bool has(QLatin1StringView key) const;
    /** The value of a required key; a missing or null key fails. */
    [[nodiscard]] Value required(QLatin1StringView key) const;
    /** The value of an optional key; absent when missing or null. */
    [[nodiscard]] std::optional<Value> optional(QLatin1StringView key) const;

    // The typed readers build a key path only when they fail: most values are leaves.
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
    QString childPath(QLatin1StringView key) const;

    QJsonObject m_object;
    QString m_path;
    Failure *m_failure;
};

template<typename F>
auto Value::toArray(F &&each) const -> std::vector<std::invoke_result_t<F, Value>>
{
    std::vector<std::invoke_result_t<F, Value>> out;
    if (!m_value.isArray()) {
        fail(QStringLiteral("expected an array"));
        return out;
    }
    const QJsonArray array = m_value.toArray();
    out.reserve(static_cast<size_t>(array.size()));
    for (qsizetype i = 0; i < array.size() && !m_failure->failed(); ++i)
        out.push_back(each(Value(array.at(i), elementPath(i), m_failure)));
    return out;
}

/** Parses a body; a syntax error fails with the parser's message and offset. */
[[nodiscard]] Result<QJsonValue> parse(const QByteArray &body);

/**
 * Decodes a whole body with `decodeRoot(Value)`; the first failure anywhere fails it all.
 */
template<typename F>
[[nodiscard]] auto decode(const QByteArray &body, F &&decodeRoot) -> Result<std::invoke_result_t<F, Value>>
{
    Result<QJsonValue> parsed = parse(body);
    if (!parsed)
        return parsed.error();
    Failure failure;
    auto value = decodeRoot(Value(std::move(parsed).value(), QString(), &failure));
    if (failure.failed())
        return *failure.error();
    return value;
}

/** Decodes an already parsed value, with its own failure. */
template<typename F>
[[nodiscard]] auto decodeValue(const QJsonValue &json, F &&decodeRoot) -> Result<std::invoke_result_t<F, Value>>
{
    Failure failure;
    auto value = decodeRoot(Value(json, QString(), &failure));
    if (failure.failed())
        return *failure.error();
    return value;
}

} // namespace Json
