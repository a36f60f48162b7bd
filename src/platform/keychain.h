#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/**
 * Read access to the user's keychain: generic passwords found by service and account.
 * Nothing is ever written through it.
 */
class Keychain
{
public:
    virtual ~Keychain() = default;

    /**
     * The secret of the generic password with exactly this service and account, as stored.
     * Absent when there is no such item or it cannot be read (no keychain, locked, refused).
     */
    [[nodiscard]] virtual std::optional<QByteArray> genericPassword(const QString &service,
                                                                    const QString &account) const = 0;

    /**
     * The Secret Service on the session bus. Items are matched on the attributes "service"
     * and "account" under any schema, so the ones `secret-tool store service S account A`
     * writes are found. A lookup blocks until the service answers. libsecret is loaded with
     * the first lookup; without it there is no password.
     */
    static const Keychain &system();
};
