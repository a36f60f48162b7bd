#include "userdefaults.h"

#include "platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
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

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/** The file a save replaces: where a symbolic link at `path` leads, so the link itself stays. */
QString saveTarget(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 40 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? path : file.filePath();
}

constexpr qsizetype s_temporarySuffixLength = 6;

bool isAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isAsciiAlphanumeric(QChar c)
{
    return isAsciiUpper(c) || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

/**
 * Whether `name` is one of the save's temporary files of `fileName`: "<fileName>." and six
 * letters or digits, one of them at least an upper-case letter. The last rule keeps names a
 * user would type, such as "defaults.json.backup", out of it.
 */
bool isTemporaryName(const QString &name, const QString &fileName)
{
    if (name.size() != fileName.size() + 1 + s_temporarySuffixLength || !name.startsWith(fileName)
        || name.at(fileName.size()) != u'.')
        return false;
    const QStringView suffix = QStringView(name).sliced(fileName.size() + 1);
    return std::all_of(suffix.begin(), suffix.end(), isAsciiAlphanumeric)
           && std::any_of(suffix.begin(), suffix.end(), isAsciiUpper);
}

struct TemporaryFile
{
    int fd;
    QByteArray name;
};

/** A new, empty temporary file beside `target`, named so isTemporaryName() knows it; else the errno. */
std::variant<TemporaryFile, int> createTemporary(const QString &target, mode_t mode)
{
    static constexpr char s_characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QRandomGenerator &random = *QRandomGenerator::global();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = QFile::encodeName(target) + '.';
        name += s_characters[random.bounded(26)];
        for (qsizetype i = 1; i < s_temporarySuffixLength; ++i)
            name += s_characters[random.bounded(int(sizeof s_characters) - 1)];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return TemporaryFile{fd, name};
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

/**
 * Why `file` may not be written, 0 when it may: the kernel's answer for a user, and for
 * root, which the kernel lets write anything, the permission bits themselves too.
 */
int writeRefusal(const QByteArray &name, const struct stat &file)
{
    if (::geteuid() == 0 && (file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    return ::access(name.constData(), W_OK) == 0 ? 0 : errno;
}

/**
 * Replaces `target` with a file holding `bytes`, or leaves it as it was: the bytes go to a
 * temporary file in the same folder, which is flushed to the disk and then renamed over
 * the target. Returns why it failed, empty on success.
 *
 * Every write, the flush and the close are checked here, since a buffered writer can lose
 * a failed final flush (a full disk) and rename an empty file over the settings.
 */
QString replaceFile(const QString &target, const QByteArray &bytes)
{
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing{};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    // A file made read-only by its owner is not replaced, by root either.
    if (const int refusal = exists ? writeRefusal(targetName, existing) : 0)
        return errorText(refusal);

    // A new file gets the usual permissions under the umask; a replaced one keeps its own,
    // and its temporary stays private until it has them.
    const std::variant<TemporaryFile, int> created = createTemporary(target, exists ? 0600 : 0666);
    if (const int *error = std::get_if<int>(&created))
        return errorText(*error);
    int fd = std::get<TemporaryFile>(created).fd;
    const QByteArray temporary = std::get<TemporaryFile>(created).name;
    const auto fail = [&fd, &temporary](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return errorText(error);
    };

    if (exists && ::fchmod(fd, existing.st_mode & 0777) != 0)
        return fail(errno);
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        written += count;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(errno);
    if (::rename(temporary.constData(), targetName.constData()) != 0)
        return fail(errno);
    return {};
}

/** Removes the temporary files a save that was killed before its rename left in `folder`. */
void removeLeftoverTemporaries(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!isTemporaryName(name, fileName))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat info{};
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(path.constData());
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
    const QFileInfo file(m_path);
    removeLeftoverTemporaries(file.absolutePath(), file.fileName());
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

    if (const QString why = replaceFile(saveTarget(m_path), text); !why.isEmpty())
        Log::error("defaults: cannot write %{public}s: %{public}s", m_path, why);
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
