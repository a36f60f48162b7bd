#include "platform/keychain.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString service = u"app.quenzo.Quenzo.balldontlie"_s;
const QString account = u"api-key"_s;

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
