#include "json.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::Literals::StringLiterals;

namespace Json {

namespace {

const char *typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a Boolean";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a string";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        return "nothing";
    }
    return "unknown";
}

QString mismatch(const char *expected, const QJsonValue &found)
{
    return u"expected "_s + QLatin1StringView(expected) + u", found "_s + QLatin1StringView(typeName(found));
}

} // namespace

QString Value::toString() const
{
    if (!m_value.isString()) {
        fail(mismatch("a string", m_value));
        return {};
    }
    return m_value.toString();
}

qint64 Value::toInteger() const
{
    if (!m_value.isDouble()) {
        fail(mismatch("an integer", m_value));
        return 0;
    }
    // Two different fallbacks tell a stored integer from a fraction or an out-of-range number.
    const qint64 a = m_value.toInteger(0);
    const qint64 b = m_value.toInteger(1);
    if (a != b) {
        fail(u"expected an integer, found "_s + QString::number(m_value.toDouble(), 'g', 17));
        return 0;
    }
    return a;
}

double Value::toNumber() const
{
    if (!m_value.isDouble()) {
        fail(mismatch("a number", m_value));
        return 0;
    }
    return m_value.toDouble();
}

bool Value::toBool() const
{
    if (!m_value.isBool()) {
        fail(mismatch("a Boolean", m_value));
        return false;
    }
    return m_value.toBool();
}

Object Value::toObject() const
{
    if (!m_value.isObject()) {
        fail(mismatch("an object", m_value));
        return Object(QJsonObject(), m_path, m_failure);
    }
    return Object(m_value.toObject(), m_path, m_failure);
}

QString Object::childPath(QLatin1StringView key) const
{
    return m_path.isEmpty() ? QString(key) : m_path + u'.' + key;
}

bool Object::has(QLatin1StringView key) const
{
    const QJsonValue value = m_object.value(key);
    return !value.isUndefined() && !value.isNull();
}

Value Object::required(QLatin1StringView key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        m_failure->set(childPath(key), value.isNull() ? u"required value is null"_s : u"required key is missing"_s);
    return Value(value, childPath(key), m_failure);
}

std::optional<Value> Object::optional(QLatin1StringView key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return Value(value, childPath(key), m_failure);
}

Object Object::object(QLatin1StringView key) const
{
    return required(key).toObject();
}

std::optional<QString> Object::optString(QLatin1StringView key) const
{
    if (const auto value = optional(key))
        return value->toString();
    return std::nullopt;
}

std::optional<qint64> Object::optInteger(QLatin1StringView key) const
{
    if (const auto value = optional(key))
        return value->toInteger();
    return std::nullopt;
}

std::optional<double> Object::optNumber(QLatin1StringView key) const
{
    if (const auto value = optional(key))
        return value->toNumber();
    return std::nullopt;
}

std::optional<bool> Object::optBoolean(QLatin1StringView key) const
{
    if (const auto value = optional(key))
        return value->toBool();
    return std::nullopt;
}

std::optional<Object> Object::optObject(QLatin1StringView key) const
{
    if (const auto value = optional(key))
        return value->toObject();
    return std::nullopt;
}

void Object::fail(QLatin1StringView key, const QString &reason) const
{
    m_failure->set(childPath(key), reason);
}

Result<QJsonValue> parse(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return DecodingError{QString(), error.errorString() + u" at offset "_s + QString::number(error.offset)};
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return DecodingError{QString(), u"the body is not a JSON object or array"_s};
}

} // namespace Json
