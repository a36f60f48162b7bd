#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

/**
 * The user's settings: a typed key-value store kept as one JSON file,
 * <folder>/defaults.json, rewritten atomically on every set: a save that fails (a full
 * disk) leaves the old file as it was and logs one line. Temporary files of a save that was
 * cut short are removed when the store is opened.
 *
 * Kinds survive a restart: Booleans as true/false, integers as JSON integers, doubles
 * always with a fraction or exponent, text as strings, arrays of text as arrays of
 * strings, bytes as {"$data": "<base64>"}. A value of any other shape (a file edited by
 * hand) is kept as it is and reads as no known kind. A file whose content does not parse
 * is moved aside to defaults.json.bad-<time> and the store starts empty. One that cannot
 * be read (permission, I/O error) or is not a regular file is left in place and never
 * written over: the store then starts empty and keeps what is set in memory for the run.
 */
class UserDefaults
{
public:
    /** A value that does not have one of the store's kinds; written back unchanged. */
    struct Other
    {
        QJsonValue json;
        bool operator==(const Other &) const = default;
    };

    using Value = std::variant<bool, qint64, double, QString, QStringList, QByteArray, Other>;

    /** A store in the given folder, read at once. */
    explicit UserDefaults(QString folder);

    /** The application's store: $QUENZO_CONFIG_DIR, else $XDG_CONFIG_HOME/quenzo, else ~/.config/quenzo. */
    static UserDefaults &standard();
    [[nodiscard]] static QString standardFolder();
    /** The user's configuration folder: $XDG_CONFIG_HOME when absolute, else ~/.config. */
    [[nodiscard]] static QString configHome();

    /** The stored value of any kind, or absent. */
    [[nodiscard]] std::optional<Value> object(const QString &key) const;
    /** Bytes, or absent when the key is absent or holds another kind. */
    [[nodiscard]] std::optional<QByteArray> data(const QString &key) const;
    /** An array of text, or absent when the key is absent or holds another kind. */
    [[nodiscard]] std::optional<QStringList> stringArray(const QString &key) const;
    /**
     * The Boolean reading: a Boolean as stored; a number when non-zero; text "YES",
     * "true" (any case) or a non-zero integer; false otherwise and when absent.
     */
    [[nodiscard]] bool boolValue(const QString &key) const;
    /** A double or integer as a double; absent for other kinds. */
    [[nodiscard]] std::optional<double> doubleValue(const QString &key) const;

    void set(const QString &key, Value value);
    /** Sets several keys with one write of the file. */
    void set(std::initializer_list<std::pair<QString, Value>> values);
    void remove(const QString &key);

    const QString &filePath() const { return m_path; }

private:
    void load();
    void save() const;

    QString m_path;
    QMap<QString, Value> m_values;
    /** The file was there but could not be read: it is not ours to replace. */
    bool m_keepsFile = false;
};
