#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

/**
 * The login-item service: whether the application opens when the user logs in. The
 * service, not the application, holds that fact.
 */
class LoginItemService
{
public:
    enum class Status {
        NotRegistered,
        Enabled,
        /**
         * Registered, but held until the user allows it where login items are managed.
         * XDG autostart never reports it; the settings show it like any other service state.
         */
        RequiresApproval,
    };

    /** Why a change failed, readable for the log. */
    struct Failure
    {
        QString description;
        bool operator==(const Failure &) const = default;
    };

    virtual ~LoginItemService() = default;

    /** Makes the application open at login; the failure, or nothing on success. */
    [[nodiscard]] virtual std::optional<Failure> registerApp() = 0;
    /** Stops the application opening at login; removing an absent item succeeds. */
    [[nodiscard]] virtual std::optional<Failure> unregisterApp() = 0;
    [[nodiscard]] virtual Status status() const = 0;
    /**
     * The place where the user manages login items, ready to be opened by the user
     * interface (services never open windows themselves).
     */
    [[nodiscard]] virtual QUrl settingsUrl() = 0;

    /** The service of the running application. */
    static LoginItemService &mainApp();
};

/**
 * Login items as XDG autostart entries: <folder>/app.quenzo.Quenzo.desktop, a desktop
 * entry that starts the executable. The entry's presence is the status.
 */
class XdgAutostart final : public LoginItemService
{
public:
    /** Entries in `folder` that start the executable at `executablePath`. */
    XdgAutostart(QString folder, QString executablePath);

    /** $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when it is unset or relative. */
    [[nodiscard]] static QString defaultFolder();
    /** The text of an entry that starts the executable. */
    [[nodiscard]] static QByteArray desktopEntry(const QString &executablePath);
    /**
     * The value of an Exec key that runs the executable: one quoted argument, escaped for
     * the Exec quoting and then for a desktop file's string values.
     */
    [[nodiscard]] static QString execValue(const QString &executablePath);

    const QString &folder() const { return m_folder; }
    [[nodiscard]] QString entryPath() const;

    std::optional<Failure> registerApp() override;
    std::optional<Failure> unregisterApp() override;
    Status status() const override;
    /** The autostart folder, created when missing so a file manager can show it. */
    QUrl settingsUrl() override;

private:
    QString m_folder;
    QString m_executablePath;
};
