/*
 * Checks how Bundle finds and reads Info.json for an executable's path and decides whether the
 * copy is installed and whether its prefix counts as an applications folder. Each test writes
 * files under a temporary folder with write(), calls Bundle::forExecutable, and then queries
 * version, build number, info keys and install state. A parameterised suite builds Bundle directly
 * from an empty info object and a prefix, so the folder rule is tested alone.
 */
#include "platform/bundle.h"

#include "support/temporaryhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first because opening a QFile does not create them. The ASSERT in
    // this void helper returns only from the helper, not from the test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QByteArray s_info = R"({"CFBundleShortVersionString": "1.2.3", "CFBundleVersion": "42", "UpdateFeedURL": ""})";

} // namespace

TEST(Bundle, ReadsInfoBesideABuildTreeExecutable)
{
    QTemporaryDir root;
    write(root.filePath(u"build/bin/Info.json"_s), s_info);
    // Info.json beside the executable in a bin folder of a build tree: read, but not an installed
    // copy.
    const Bundle bundle = Bundle::forExecutable(root.filePath(u"build/bin/quenzo"_s));
    EXPECT_EQ(bundle.version(), u"1.2.3"_s);
    EXPECT_EQ(bundle.buildNumber(), u"42"_s);
    EXPECT_EQ(bundle.infoString(u"UpdateFeedURL"_s), u""_s);
    EXPECT_FALSE(bundle.isInstalled());
    EXPECT_FALSE(bundle.isInApplicationsFolder());
}

TEST(Bundle, AnInstalledCopyHasItsPrefixAsBundlePath)
{
    QTemporaryDir root;
    write(root.filePath(u"prefix/share/quenzo/Info.json"_s), s_info);
    // With the executable in prefix/bin and Info.json in prefix/share/quenzo, the prefix becomes
    // the installed path.
    write(root.filePath(u"prefix/bin/quenzo"_s), "");
    const Bundle bundle = Bundle::forExecutable(root.filePath(u"prefix/bin/quenzo"_s));
    ASSERT_TRUE(bundle.isInstalled());
    // Compared with the cleaned path, with no trailing slash or dot segments.
    EXPECT_EQ(*bundle.installedPath(), QDir::cleanPath(root.filePath(u"prefix"_s)));
    EXPECT_EQ(bundle.version(), u"1.2.3"_s);
    // A temporary folder is under none of /usr/, /opt/ and ~/.local/.
    EXPECT_FALSE(bundle.isInApplicationsFolder(u"/home/ana"_s));
}

TEST(Bundle, MissingOrBrokenInfoGivesDefaults)
{
    QTemporaryDir root;
    // Unparsable JSON gives the default version "0" and no keys at all.
    write(root.filePath(u"bin/Info.json"_s), "{not json");
    const Bundle bundle = Bundle::forExecutable(root.filePath(u"bin/quenzo"_s));
    EXPECT_FALSE(bundle.isInstalled()); // bin/ without share/quenzo/Info.json
    EXPECT_EQ(bundle.version(), u"0"_s);
    EXPECT_EQ(bundle.infoString(u"CFBundleVersion"_s), std::nullopt);
}

TEST(Bundle, TheTestExecutableFindsTheGeneratedInfo)
{
    // Info.json is generated beside every executable of the build tree.
    EXPECT_NE(Bundle::main().version(), u"0"_s);
    // Bundle::identifier is compared as Latin-1 text against the generated key.
    EXPECT_EQ(Bundle::main().info().value(u"CFBundleIdentifier"_s).toString(), QString::fromLatin1(Bundle::identifier));
}

// One row: a name used to print and label the case, a prefix or none, and the expected answer.
struct ApplicationsFolderCase
{
    const char *name;
    std::optional<QString> installedPath;
    bool inApplicationsFolder;
};
QUENZO_PRINT_CASE_BY_NAME(ApplicationsFolderCase)

class BundleInApplicationsFolder : public testing::TestWithParam<ApplicationsFolderCase>
{
};

TEST_P(BundleInApplicationsFolder, FollowsThePrefix)
{
    const ApplicationsFolderCase &c = GetParam();
    // The home folder is passed in, so the rule for a .local folder under the home is checked
    // against a fixed path.
    EXPECT_EQ(Bundle(QJsonObject(), c.installedPath).isInApplicationsFolder(u"/home/ana"_s), c.inApplicationsFolder);
}

// Matches are on whole path components: "/usrx", "/optional" and ".localx" fail, and "/OPT" fails
// because case matters. A .local folder counts only under the home folder that was passed. No
// prefix, as for a build tree, is never an applications folder.
INSTANTIATE_TEST_SUITE_P(Prefixes, BundleInApplicationsFolder,
    testing::Values(
        ApplicationsFolderCase{"UsrItself", u"/usr"_s, true},
        ApplicationsFolderCase{"UsrLocal", u"/usr/local"_s, true},
        ApplicationsFolderCase{"OptSubfolder", u"/opt/quenzo"_s, true},
        ApplicationsFolderCase{"OptVendorSubfolder", u"/opt/vendor/quenzo"_s, true},
        ApplicationsFolderCase{"HomeLocal", u"/home/ana/.local"_s, true},
        ApplicationsFolderCase{"HomeLocalSubfolder", u"/home/ana/.local/quenzo"_s, true},
        ApplicationsFolderCase{"OtherFolderOfTheHome", u"/home/ana/apps"_s, false},
        ApplicationsFolderCase{"AnotherUsersLocal", u"/home/bo/.local"_s, false},
        ApplicationsFolderCase{"OnlyLooksLikeLocal", u"/home/ana/.localx"_s, false},
        ApplicationsFolderCase{"OnlyLooksLikeUsr", u"/usrx"_s, false},
        ApplicationsFolderCase{"OnlyLooksLikeOpt", u"/optional/quenzo"_s, false},
        ApplicationsFolderCase{"CaseMatters", u"/OPT/quenzo"_s, false},
        ApplicationsFolderCase{"BuildFolder", std::nullopt, false}));

TEST(Bundle, ACopyInstalledUnderTheHomeFolderOfTheRunIsInTheApplicationsFolder)
{
    // isolatedInApplicationsFolder() without an argument is expected to use the run's home folder,
    // here a temporary one.
    const TemporaryHome home;
    write(home.home() + u"/.local/share/quenzo/Info.json"_s, s_info);
    write(home.home() + u"/.local/bin/quenzo"_s, "");
    const Bundle bundle = Bundle::forExecutable(home.home() + u"/.local/bin/quenzo"_s);
    EXPECT_TRUE(bundle.isInstalled());
    EXPECT_TRUE(bundle.isInApplicationsFolder());
}
