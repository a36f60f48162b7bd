#include "keychain.h"

// libsecret pulls in GObject headers that use "signals" as a name; Qt's keyword macro of
// that name must not be in effect here.
#undef signals
#include <libsecret/secret.h>

#include <dlfcn.h>

#include <memory>

namespace {

/**
 * The libsecret functions a lookup calls, found in the library at run time. Linked, it and
 * what it brings (GIO, GObject, libmount, libblkid, SELinux, ...) would be loaded and
 * relocated before the status item could show, though only a start with the balldontlie
 * API ever reads the keychain.
 */
struct SecretLibrary
{
    decltype(&::secret_password_lookup_binary_sync) lookupBinary = nullptr;
    decltype(&::secret_value_get) valueGet = nullptr;
    decltype(&::secret_value_unref) valueUnref = nullptr;
    decltype(&::g_error_free) errorFree = nullptr;

    /** Loaded with the first lookup; none when the library or one of its functions is missing. */
    static const SecretLibrary *instance()
    {
        static const std::optional<SecretLibrary> library = load();
        return library ? &*library : nullptr;
    }

private:
    static std::optional<SecretLibrary> load()
    {
        // Never closed: GLib's types, once registered, cannot be unloaded.
        void *handle = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return std::nullopt;
        SecretLibrary library;
        bool complete = true;
        const auto find = [handle, &complete]<typename Function>(Function &function, const char *name) {
            function = reinterpret_cast<Function>(::dlsym(handle, name));
            complete = complete && function;
        };
        find(library.lookupBinary, "secret_password_lookup_binary_sync");
        find(library.valueGet, "secret_value_get");
        find(library.valueUnref, "secret_value_unref");
        // GLib's, found through libsecret's own dependencies.
        find(library.errorFree, "g_error_free");
        if (!complete)
            return std::nullopt;
        return library;
    }
};

class SecretServiceKeychain final : public Keychain
{
public:
    std::optional<QByteArray> genericPassword(const QString &service, const QString &account) const override
    {
        const SecretLibrary *secret = SecretLibrary::instance();
        if (!secret)
            return std::nullopt;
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
        auto unrefValue = [secret](SecretValue *value) { secret->valueUnref(value); };
        auto freeError = [secret](GError *error) { secret->errorFree(error); };
        const QByteArray serviceUtf8 = service.toUtf8();
        const QByteArray accountUtf8 = account.toUtf8();
        GError *rawError = nullptr;
        const std::unique_ptr<SecretValue, decltype(unrefValue)> value(
            secret->lookupBinary(&schema, nullptr, &rawError, "service", serviceUtf8.constData(), "account",
                                 accountUtf8.constData(), nullptr),
            unrefValue);
        const std::unique_ptr<GError, decltype(freeError)> error(rawError, freeError);
        if (error || !value)
            return std::nullopt;
        gsize length = 0;
        const gchar *bytes = secret->valueGet(value.get(), &length);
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
