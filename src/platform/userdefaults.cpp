#include "userdefaults.h"

#include "platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString s_dataKey = u"$data"_s;

/**
 * The keys of the top-level object whose values are numbers written with a fraction or an
 * exponent. Qt's parser turns 12.0 into the integer 12, so the kind is read off the text.
 * Expects text that QJsonDocument already accepted as an object.
 */
QSet<QString> fractionalNumberKeys(const QByteArray &text)
{
    QSet<QString> keys;
    qsizetype i = text.indexOf('{') + 1;
    const auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
            ++i;
    };
    const auto skipString = [&] { // i at the opening quote; ends after the closing one
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\')
                ++i;
        }
        ++i;
    };
    while (i > 0 && i < text.size()) {
        skipSpace();
        if (i >= text.size() || text[i] != '"')
            break;
        const qsizetype keyStart = i;
        skipString();
        const QByteArray keyText = "[" + text.mid(keyStart, i - keyStart) + "]";
        const QString key = QJsonDocument::fromJson(keyText).array().at(0).toString();
        skipSpace();
        ++i; // ':'
        skipSpace();
        const qsizetype valueStart = i;
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                skipString();
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0)
                break;
            ++i;
        }
        const QByteArray value = text.mid(valueStart, i - valueStart).trimmed();
        if (!value.isEmpty() && (value[0] == '-' || (value[0] >= '0' && value[0] <= '9'))
            && (value.contains('.') || value.contains('e') || value.contains('E')))
            keys.insert(key);
        if (i < text.size() && text[i] == ',')
            ++i;
    }
    return keys;
}

UserDefaults::Value fromJson(const QJsonValue &json, bool fractional)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        const QVariant variant = json.toVariant();
        if (!fractional && variant.typeId() == QMetaType::LongLong)
            return variant.toLongLong();
        return json.toDouble();
    }
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        QStringList list;
        for (const QJsonValue &element : json.toArray()) {
            if (!element.isString())
                return UserDefaults::Other{json};
            list << element.toString();
        }
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        if (object.size() == 1 && object.value(s_dataKey).isString()) {
            const auto decoded = QByteArray::fromBase64Encoding(object.value(s_dataKey).toString().toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return *decoded;
        }
        return UserDefaults::Other{json};
    }
    default:
        return UserDefaults::Other{json};
    }
}

QByteArray jsonText(const QJsonValue &value)
{
    // A one-element array is the shortest way to get Qt's escaping of a single value.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray toJsonText(const UserDefaults::Value &value)
{
    return std::visit(
        [](const auto &v) -> QByteArray {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, qint64>) {
                return QByteArray::number(v);
            } else if constexpr (std::is_same_v<T, double>) {
                if (!std::isfinite(v))
                    return "null"; // JSON has no form for it
                QByteArray text = QByteArray::number(v, 'g', 17);
                if (!text.contains('.') && !text.contains('e'))
                    text += ".0"; // keeps the double a double when read back
                return text;
            } else if constexpr (std::is_same_v<T, QString>) {
                return jsonText(v);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                return QJsonDocument(QJsonArray::fromStringList(v)).toJson(QJsonDocument::Compact);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return "{\"$data\":\"" + v.toBase64() + "\"}";
            } else {
                return jsonText(v.json);
            }
        },
        value);
}

/**
 * The bytes of the settings file; else why it cannot be read, empty when there is none.
 * It is opened without waiting, since opening a named pipe would wait for a writer.
 */
std::variant<QByteArray, QString> readSettingsFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QString();
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info{};
    if (::fstat(fd, &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return u"not a regular file"_s;
    QByteArray text;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return text;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return QString::fromLocal8Bit(std::strerror(errno));
        }
        text.append(buffer, count);
    }
}

} // namespace

UserDefaults::UserDefaults(QString folder)
    : m_path(QDir(folder).filePath(u"defaults.json"_s))
{
    load();
}

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults(standardFolder());
    return defaults;
}

QString UserDefaults::standardFolder()
{
    const QString configured = qEnvironmentVariable("QUENZO_CONFIG_DIR");
    if (!configured.isEmpty())
        return configured;
    return configHome() + u"/quenzo"_s;
}

QString UserDefaults::configHome()
{
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + u"/.config"_s;
}

void UserDefaults::load()
{
    const std::variant<QByteArray, QString> read = readSettingsFile(m_path);
    if (const QString *why = std::get_if<QString>(&read)) {
        if (why->isEmpty())
            return; // no file yet
        // Nothing says the content is bad: keep the user's file and never write over it.
        m_keepsFile = true;
        Log::error("defaults: cannot read %{public}s: %{public}s; left in place and not written this run", m_path, *why);
        return;
    }
    const QByteArray &text = std::get<QByteArray>(read);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString aside = m_path + u".bad-"_s + QDateTime::currentDateTimeUtc().toString(u"yyyyMMddTHHmmsszzz"_s);
        QFile::rename(m_path, aside);
        Log::error("defaults: unreadable %{public}s, moved aside to %{public}s", m_path, aside);
        return;
    }
    const QJsonObject object = document.object();
    const QSet<QString> fractional = fractionalNumberKeys(text);
    for (auto it = object.begin(); it != object.end(); ++it)
        m_values.insert(it.key(), fromJson(it.value(), fractional.contains(it.key())));
}

void UserDefaults::save() const
{
    if (m_keepsFile)
        return;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QByteArray text = "{\n";
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        text += "    " + jsonText(it.key()) + ": " + toJsonText(it.value());
        text += std::next(it) == m_values.end() ? "\n" : ",\n";
    }
    text += "}\n";

    // QSaveFile writes a temporary file and renames it over the old one, so a reader or a
    // second instance never sees a torn file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        Log::error("defaults: cannot write %{public}s: %{public}s", m_path, file.errorString());
}

std::optional<UserDefaults::Value> UserDefaults::object(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QByteArray> UserDefaults::data(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || !std::holds_alternative<QByteArray>(*it))
        return std::nullopt;
    return std::get<QByteArray>(*it);
}

std::optional<QStringList> UserDefaults::stringArray(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || !std::holds_alternative<QStringList>(*it))
        return std::nullopt;
    return std::get<QStringList>(*it);
}

bool UserDefaults::boolValue(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return false;
    if (const bool *flag = std::get_if<bool>(&*it))
        return *flag;
    if (const qint64 *integer = std::get_if<qint64>(&*it))
        return *integer != 0;
    if (const double *number = std::get_if<double>(&*it))
        return *number != 0 && !std::isnan(*number);
    if (const QString *text = std::get_if<QString>(&*it)) {
        const QString trimmed = text->trimmed();
        if (trimmed.compare(u"YES"_s, Qt::CaseInsensitive) == 0 || trimmed.compare(u"true"_s, Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const qint64 integer = trimmed.toLongLong(&ok);
        return ok && integer != 0;
    }
    return false;
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    if (const double *number = std::get_if<double>(&*it))
        return *number;
    if (const qint64 *integer = std::get_if<qint64>(&*it))
        return static_cast<double>(*integer);
    return std::nullopt;
}

void UserDefaults::set(const QString &key, Value value)
{
    m_values.insert(key, std::move(value));
    save();
}

void UserDefaults::set(std::initializer_list<std::pair<QString, Value>> values)
{
    for (const auto &[key, value] : values)
        m_values.insert(key, value);
    save();
}

void UserDefaults::remove(const QString &key)
{
    if (m_values.remove(key) > 0)
        save();
}
