#include "platform/keychain.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <dlfcn.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString service = u"app.quenzo.Quenzo.balldontlie"_s;
const QString account = u"api-key"_s;

/** Whether the process has libsecret loaded. */
bool secretLibraryLoaded()
{
    void *handle = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

} // namespace

TEST(Keychain, WithoutASessionBusThereIsNoPassword)
{
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool wasSet = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    if (qgetenv("QUENZO_TEST_SECRET_SERVICE") == "1")
        GTEST_SKIP() << "a Secret Service is running";
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quenzo-test-bus");
    EXPECT_EQ(Keychain::system().genericPassword(service, account), std::nullopt);
    if (wasSet)
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// libsecret and the GIO it brings load with the first lookup, not with the program. Run in a
// process of its own, where nothing has looked anything up yet.
TEST(KeychainDeathTest, TheLibraryLoadsWithTheFirstLookup)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto lookUp = [] {
        if (secretLibraryLoaded())
            std::_Exit(2);
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quenzo-test-bus");
        const Keychain &keychain = Keychain::system();
        if (secretLibraryLoaded())
            std::_Exit(3);
        (void)keychain.genericPassword(service, account);
        std::_Exit(secretLibraryLoaded() ? 0 : 4);
    };
    EXPECT_EXIT(lookUp(), testing::ExitedWithCode(0), "");
}

// Run by CTest through secretservice.sh, which starts a private Secret Service holding
// the item; skipped anywhere else.
TEST(SecretServiceKeychain, FindsTheItemSecretToolStored)
{
    if (qgetenv("QUENZO_TEST_SECRET_SERVICE") != "1")
        GTEST_SKIP() << "needs the private Secret Service of secretservice.sh";
    const Keychain &keychain = Keychain::system();
    // The secret exactly as stored, line break included; trimming is the caller's business.
    EXPECT_EQ(keychain.genericPassword(service, account), QByteArray("bdl-test-key\n"));
    // Both attributes must match.
    EXPECT_EQ(keychain.genericPassword(service, u"other-account"_s), std::nullopt);
    EXPECT_EQ(keychain.genericPassword(u"app.quenzo.Quenzo"_s, account), std::nullopt);
    EXPECT_EQ(keychain.genericPassword(QString(), QString()), std::nullopt);
}
