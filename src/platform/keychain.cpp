#include "keychain.h"

// libsecret pulls in GObject headers that use "signals" as a name; Qt's keyword macro of
// that name must not be in effect here.
#undef signals
#include <libsecret/secret.h>

#include <memory>

namespace {

struct ValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};

struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};

class SecretServiceKeychain final : public Keychain
{
public:
    std::optional<QByteArray> genericPassword(const QString &service, const QString &account) const override
    {
        // The generic schema's name is not matched: secret-tool stores under its own.
        static const SecretSchema schema = {
            "org.freedesktop.Secret.Generic",
            SECRET_SCHEMA_DONT_MATCH_NAME,
            {
                {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
            },
            0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        };
        const QByteArray serviceUtf8 = service.toUtf8();
        const QByteArray accountUtf8 = account.toUtf8();
        GError *rawError = nullptr;
        const std::unique_ptr<SecretValue, ValueUnref> value(secret_password_lookup_binary_sync(
            &schema, nullptr, &rawError, "service", serviceUtf8.constData(), "account", accountUtf8.constData(), nullptr));
        const std::unique_ptr<GError, ErrorFree> error(rawError);
        if (error || !value)
            return std::nullopt;
        gsize length = 0;
        const gchar *bytes = secret_value_get(value.get(), &length);
        if (!bytes)
            return std::nullopt;
        return QByteArray(bytes, static_cast<qsizetype>(length));
    }
};

} // namespace

const Keychain &Keychain::system()
{
    static const SecretServiceKeychain keychain;
    return keychain;
}
