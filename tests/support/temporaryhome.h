#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

/**
 * While alive, HOME, XDG_CONFIG_HOME and QUENZO_CONFIG_DIR point into a fresh temporary
 * folder, so nothing a test does reaches the real user's files; the old values come back
 * afterwards.
 */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        set("HOME", home());
        set("XDG_CONFIG_HOME", configHome());
        set("QUENZO_CONFIG_DIR", quenzoConfig());
        QDir().mkpath(home());
        QDir().mkpath(configHome());
    }

    ~TemporaryHome()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString root() const { return m_dir.path(); }
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString quenzoConfig() const { return m_dir.filePath(QStringLiteral("quenzo-config")); }

    /** Sets a variable for the test's lifetime; restored with the others. */
    void set(const char *name, const QString &value)
    {
        std::optional<QByteArray> previous;
        if (qEnvironmentVariableIsSet(name))
            previous = qgetenv(name);
        m_saved.emplace_back(name, std::move(previous));
        qputenv(name, value.toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};
