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

// The value when it has the type, else absent; these never report.

std::optional<QString> stringOf(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Two different fallbacks tell a stored integer from a fraction or an out-of-range number.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    return a == b ? std::optional(a) : std::nullopt;
}

std::optional<double> numberOf(const QJsonValue &value)
{
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

std::optional<bool> boolOf(const QJsonValue &value)
{
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

// The typed readers of an object: a value present with its type is read without building
// its key path (most values are leaves); anything else goes through the general readers,
// which build the path and report.

template<typename T>
T requiredOf(const Object &object, QLatin1StringView key, std::optional<T> (*fast)(const QJsonValue &),
             T (Value::*general)() const)
{
    if (std::optional<T> value = fast(object.raw().value(key)))
        return *std::move(value);
    return (object.required(key).*general)();
}

template<typename T>
std::optional<T> optionalOf(const Object &object, QLatin1StringView key, std::optional<T> (*fast)(const QJsonValue &),
                            T (Value::*general)() const)
{
    const QJsonValue raw = object.raw().value(key);
    if (raw.isUndefined() || raw.isNull())
        return std::nullopt;
    if (std::optional<T> value = fast(raw))
        return value;
    return (object.required(key).*general)();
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
    const std::optional<qint64> integer = integerOf(m_value);
    if (!integer) {
        fail(u"expected an integer, found "_s + QString::number(m_value.toDouble(), 'g', 17));
        return 0;
    }
    return *integer;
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

QString Value::elementPath(qsizetype index) const
{
    const QString number = QString::number(index);
    QString path;
    path.reserve(m_path.size() + number.size() + 2);
    path.append(m_path).append(u'[').append(number).append(u']');
    return path;
}

QString Object::childPath(QLatin1StringView key) const
{
    if (m_path.isEmpty())
        return QString(key);
    QString path;
    path.reserve(m_path.size() + 1 + key.size());
    path.append(m_path).append(u'.').append(key);
    return path;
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

QString Object::string(QLatin1StringView key) const
{
    return requiredOf(*this, key, stringOf, &Value::toString);
}

qint64 Object::integer(QLatin1StringView key) const
{
    return requiredOf(*this, key, integerOf, &Value::toInteger);
}

double Object::number(QLatin1StringView key) const
{
    return requiredOf(*this, key, numberOf, &Value::toNumber);
}

bool Object::boolean(QLatin1StringView key) const
{
    return requiredOf(*this, key, boolOf, &Value::toBool);
}

Object Object::object(QLatin1StringView key) const
{
    return required(key).toObject();
}

std::optional<QString> Object::optString(QLatin1StringView key) const
{
    return optionalOf(*this, key, stringOf, &Value::toString);
}

std::optional<qint64> Object::optInteger(QLatin1StringView key) const
{
    return optionalOf(*this, key, integerOf, &Value::toInteger);
}

std::optional<double> Object::optNumber(QLatin1StringView key) const
{
    return optionalOf(*this, key, numberOf, &Value::toNumber);
}

std::optional<bool> Object::optBoolean(QLatin1StringView key) const
{
    return optionalOf(*this, key, boolOf, &Value::toBool);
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
