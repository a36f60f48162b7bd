/*
 * Tests LaunchAtLogin's first-launch rule and its settings switch inside a temporary home. Each
 * test builds a Context from a Bundle, the fixture's UserDefaults store and a LoginItemService,
 * which is the real XdgAutostart, a FakeLoginItems or an XdgAutostart over a blocked folder. It
 * then calls enableOnFirstLaunch, set or openLoginItemsSettings and checks the service status, the
 * entry file, the stored setUpKey and the captured log. reread() opens a second store on the same
 * config, so checks through it see what a later launch would read rather than the live object. The
 * FirstLaunch suite varies only where the bundle sits.
 */
#include "services/launchatlogin.h"

#include "platform/log.h"
#include "support/fakeloginitems.h"
#include "support/temporaryhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The key LaunchAtLogin records once the first-launch decision is made; tests check both its
// presence and its stored value.
const QString s_key = QString::fromLatin1(LaunchAtLogin::setUpKey);
// Logged each time enableOnFirstLaunch records the key, even after a failed registration, so tests
// compare whole message lists against it.
const QString s_enabledLine = u"launch at login enabled on first launch"_s;

// Creates the parent folders first, so fixtures can place files deep inside the temporary home; a
// failed open fails the test and returns from this helper without writing.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/** A temporary home with its own user defaults, autostart folder and log. */
class LaunchAtLoginTest : public testing::Test
{
protected:
    // Uses the fixture's own XdgAutostart; contextWith keeps the same store but swaps in another
    // service.
    LaunchAtLogin::Context context(const Bundle &bundle) { return {bundle, defaults, autostart}; }
    LaunchAtLogin::Context contextWith(const Bundle &bundle, LoginItemService &service)
    {
        return {bundle, defaults, service};
    }
    // Reads the live store the code under test wrote to, not a reread copy.
    bool hasKey() const { return defaults.object(s_key).has_value(); }
    /** The store as the next launch reads it. */
    UserDefaults reread() const { return UserDefaults(home.quenzoConfig()); }

    // Declared first so it is built first: defaults and autostart read their locations while
    // constructing, and must see the temporary home's environment.
    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    // The autostart entry always names this executable, whatever Bundle the test passes.
    XdgAutostart autostart{XdgAutostart::defaultFolder(), u"/opt/quenzo/bin/quenzo"_s};
    // Collects what LaunchAtLogin logs; messages() gives the texts only, lines() also gives their
    // levels.
    LogCapture log;
};

// BuildTree and HomePrefix lay out files and derive the Bundle from an executable path, while
// Prefix builds one directly from the case's prefix.
enum class Where { BuildTree, HomePrefix, Prefix };

struct FirstLaunchCase
{
    const char *name;
    Where where;
    /** The install prefix for Where::Prefix. */
    QString prefix;
    // Whether a first launch from this place registers, writes the entry, records the key and logs
    // the enabled line.
    bool registers;
};
QUENZO_PRINT_CASE_BY_NAME(FirstLaunchCase)

class FirstLaunch : public LaunchAtLoginTest, public testing::WithParamInterface<FirstLaunchCase>
{
protected:
    // Writes the files each layout needs before building the Bundle, so forExecutable finds
    // Info.json where it looks for it.
    Bundle bundle() const
    {
        const FirstLaunchCase &c = GetParam();
        switch (c.where) {
        case Where::BuildTree: {
            // What a developer runs: Info.json beside the executable, nothing installed.
            writeFile(home.root() + u"/build/bin/Info.json"_s, "{}");
            return Bundle::forExecutable(home.root() + u"/build/bin/quenzo"_s);
        }
        case Where::HomePrefix: {
            // A copy installed for one user, under ~/.local.
            writeFile(home.home() + u"/.local/share/quenzo/Info.json"_s, "{}");
            writeFile(home.home() + u"/.local/bin/quenzo"_s, "");
            return Bundle::forExecutable(home.home() + u"/.local/bin/quenzo"_s);
        }
        case Where::Prefix:
            break;
        }
        // Reached only for Where::Prefix, with an empty Info object and the case's prefix.
        return Bundle(QJsonObject(), c.prefix);
    }
};

} // namespace

TEST_P(FirstLaunch, RegistersOnlyAFirstLaunchInTheApplicationsFolder)
{
    const Bundle launched = bundle();
    // A single first launch; every check below must agree with the case's registers flag.
    LaunchAtLogin::enableOnFirstLaunch(context(launched));

    const bool registers = GetParam().registers;
    EXPECT_EQ(autostart.status(),
              registers ? LoginItemService::Status::Enabled : LoginItemService::Status::NotRegistered);
    EXPECT_EQ(QFileInfo::exists(autostart.entryPath()), registers);
    EXPECT_EQ(hasKey(), registers);
    // The reread store must hold true when registering, and no value at all otherwise, not false.
    EXPECT_EQ(reread().object(s_key), registers ? std::optional<UserDefaults::Value>(true) : std::nullopt);
    EXPECT_EQ(log.messages(), registers ? std::vector<QString>{s_enabledLine} : std::vector<QString>{});
}

// The build tree and /srv/quenzo stay unregistered, while ~/.local, the /opt subfolders, /usr and
// /usr/local register.
INSTANTIATE_TEST_SUITE_P(Installs, FirstLaunch,
    testing::Values(
        FirstLaunchCase{"BuildTree", Where::BuildTree, {}, false},
        FirstLaunchCase{"HomeFolderInstall", Where::HomePrefix, {}, true},
        FirstLaunchCase{"OptSubfolder", Where::Prefix, u"/opt/quenzo"_s, true},
        FirstLaunchCase{"OptVendorSubfolder", Where::Prefix, u"/opt/vendor/quenzo"_s, true},
        FirstLaunchCase{"Usr", Where::Prefix, u"/usr"_s, true},
        FirstLaunchCase{"UsrLocal", Where::Prefix, u"/usr/local"_s, true},
        FirstLaunchCase{"ElsewhereSystemWide", Where::Prefix, u"/srv/quenzo"_s, false}));

// Once the key is recorded, later first-launch calls never re-enable what the user turned off.
TEST_F(LaunchAtLoginTest, FirstLaunchHappensOnce)
{
    const Bundle installed(QJsonObject(), u"/opt/quenzo"_s);
    LaunchAtLogin::enableOnFirstLaunch(context(installed));
    ASSERT_EQ(autostart.status(), LoginItemService::Status::Enabled);

    // The user turns it off in the settings; later launches leave that alone.
    LaunchAtLogin::set(false, context(installed));
    // Cleared so only the second launch's messages are checked: it must log nothing.
    log.clear();
    UserDefaults nextLaunch = reread();
    // Builds the Context by hand so this launch reads the reread store, as a fresh process would.
    LaunchAtLogin::enableOnFirstLaunch({installed, nextLaunch, autostart});
    EXPECT_EQ(autostart.status(), LoginItemService::Status::NotRegistered);
    EXPECT_TRUE(log.messages().empty());
}

// Launches from a place that does not qualify leave no key, so the first qualifying launch still
// registers.
TEST_F(LaunchAtLoginTest, LaunchesElsewhereKeepTheFirstLaunchInTheApplicationsFolderPending)
{
    const Bundle elsewhere(QJsonObject(), home.home() + u"/apps"_s);
    LaunchAtLogin::enableOnFirstLaunch(context(elsewhere));
    LaunchAtLogin::enableOnFirstLaunch(context(elsewhere));
    EXPECT_FALSE(hasKey());

    const Bundle systemCopy(QJsonObject(), u"/usr"_s);
    LaunchAtLogin::enableOnFirstLaunch(context(systemCopy));
    EXPECT_EQ(autostart.status(), LoginItemService::Status::Enabled);
    EXPECT_TRUE(defaults.boolValue(s_key));
}

// A failed registration is still a decided first launch: the error is logged, the key is stored as
// true, and the next launch does not call register again.
TEST_F(LaunchAtLoginTest, AFailedFirstRegistrationIsLoggedAndNotRetried)
{
    FakeLoginItems service;
    service.registerFailure = LoginItemService::Failure{u"The operation couldn't be completed"_s};
    const Bundle installed(QJsonObject(), u"/opt/quenzo"_s);

    LaunchAtLogin::enableOnFirstLaunch(contextWith(installed, service));
    EXPECT_EQ(service.registerCalls, 1);
    // The error is logged at Error level before the enabled line, which stays at the Default
    // level.
    EXPECT_EQ(log.lines(), (std::vector<LogCapture::Line>{
                               {Log::Level::Error, u"launch at login register failed: The operation couldn't be completed"_s},
                               {Log::Level::Default, s_enabledLine},
                           }));
    EXPECT_EQ(reread().object(s_key), UserDefaults::Value(true));

    UserDefaults nextLaunch = reread();
    LaunchAtLogin::enableOnFirstLaunch({installed, nextLaunch, service});
    EXPECT_EQ(service.registerCalls, 1);
}

// set(false) records the key even when unregistering fails; the service's status stays Enabled
// because the fake's state never changed.
TEST_F(LaunchAtLoginTest, ARefusedUnregistrationIsLoggedAndStillRecorded)
{
    FakeLoginItems service;
    service.current = LoginItemService::Status::Enabled;
    service.unregisterFailure = LoginItemService::Failure{u"not permitted"_s};
    const Bundle installed(QJsonObject(), u"/opt/quenzo"_s);

    LaunchAtLogin::set(false, contextWith(installed, service));
    EXPECT_EQ(service.unregisterCalls, 1);
    EXPECT_EQ(service.registerCalls, 0);
    EXPECT_EQ(log.lines(), (std::vector<LogCapture::Line>{
                               {Log::Level::Error, u"launch at login unregister failed: not permitted"_s},
                           }));
    EXPECT_EQ(reread().object(s_key), UserDefaults::Value(true));
    EXPECT_EQ(LaunchAtLogin::status(contextWith(installed, service)), LoginItemService::Status::Enabled);
}

// set ignores where the bundle sits and stores true under the key for both answers, without
// logging anything.
TEST_F(LaunchAtLoginTest, SetRecordsTheKeyForEitherAnswerAndWorksAnywhere)
{
    // The settings may switch it from any copy; only the first-launch rule looks at the place.
    const Bundle buildTree;
    LaunchAtLogin::set(true, context(buildTree));
    EXPECT_EQ(LaunchAtLogin::status(context(buildTree)), LoginItemService::Status::Enabled);
    EXPECT_TRUE(reread().boolValue(s_key));

    LaunchAtLogin::set(false, context(buildTree));
    EXPECT_EQ(LaunchAtLogin::status(context(buildTree)), LoginItemService::Status::NotRegistered);
    EXPECT_TRUE(reread().boolValue(s_key));
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(LaunchAtLoginTest, ARealWriteFailureIsLoggedWithItsDescription)
{
    // A plain file at the folder's parent path makes creating the autostart folder fail with a
    // real filesystem error.
    writeFile(home.root() + u"/blocked"_s, ""); // a file where the folder should be
    XdgAutostart blocked(home.root() + u"/blocked/autostart"_s, u"/opt/quenzo/bin/quenzo"_s);
    const Bundle installed(QJsonObject(), u"/opt/quenzo"_s);

    LaunchAtLogin::enableOnFirstLaunch(contextWith(installed, blocked));
    const std::vector<QString> messages = log.messages();
    // Asserted before indexing, so a missing line fails cleanly instead of reading past the end.
    ASSERT_EQ(messages.size(), 2u);
    // Only the fixed prefix is pinned; the rest is the service's own description, which varies
    // with the path.
    EXPECT_TRUE(messages[0].startsWith(u"launch at login register failed: cannot create the folder "_s))
        << messages[0].toStdString();
    EXPECT_EQ(messages[1], s_enabledLine);
    EXPECT_TRUE(reread().boolValue(s_key));
}

TEST_F(LaunchAtLoginTest, OpeningLoginItemsHandsOverTheAutostartFolder)
{
    const Bundle installed(QJsonObject(), u"/opt/quenzo"_s);
    std::vector<QUrl> opened;
    // The opener receives the autostart folder's file URL exactly once, and the folder exists by
    // the time it is called.
    LaunchAtLogin::openLoginItemsSettings([&](const QUrl &url) { opened.push_back(url); }, context(installed));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(home.configHome() + u"/autostart"_s));
    EXPECT_TRUE(QFileInfo(opened[0].toLocalFile()).isDir());
}
