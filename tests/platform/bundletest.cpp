#include "platform/bundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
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
    const Bundle bundle = Bundle::forExecutable(root.filePath(u"build/bin/quenzo"_s));
    EXPECT_EQ(bundle.version(), u"1.2.3"_s);
    EXPECT_EQ(bundle.buildNumber(), u"42"_s);
    EXPECT_EQ(bundle.infoString(u"UpdateFeedURL"_s), u""_s);
    EXPECT_FALSE(bundle.isInstalled());
    EXPECT_FALSE(bundle.isInstalledSystemWide());
}

TEST(Bundle, AnInstalledCopyHasItsPrefixAsBundlePath)
{
    QTemporaryDir root;
    write(root.filePath(u"prefix/share/quenzo/Info.json"_s), s_info);
    write(root.filePath(u"prefix/bin/quenzo"_s), "");
    const Bundle bundle = Bundle::forExecutable(root.filePath(u"prefix/bin/quenzo"_s));
    ASSERT_TRUE(bundle.isInstalled());
    EXPECT_EQ(*bundle.installedPath(), QDir::cleanPath(root.filePath(u"prefix"_s)));
    EXPECT_EQ(bundle.version(), u"1.2.3"_s);
    // A temporary folder is neither under /usr/ nor /opt/.
    EXPECT_FALSE(bundle.isInstalledSystemWide());
}

TEST(Bundle, MissingOrBrokenInfoGivesDefaults)
{
    QTemporaryDir root;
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
    EXPECT_EQ(Bundle::main().info().value(u"CFBundleIdentifier"_s).toString(), QString::fromLatin1(Bundle::identifier));
}

struct SystemWideCase
{
    const char *name;
    std::optional<QString> installedPath;
    bool systemWide;
};
QUENZO_PRINT_CASE_BY_NAME(SystemWideCase)

class BundleSystemWide : public testing::TestWithParam<SystemWideCase>
{
};

TEST_P(BundleSystemWide, FollowsThePrefix)
{
    const SystemWideCase &c = GetParam();
    EXPECT_EQ(Bundle(QJsonObject(), c.installedPath).isInstalledSystemWide(), c.systemWide);
}

INSTANTIATE_TEST_SUITE_P(Prefixes, BundleSystemWide,
    testing::Values(
        SystemWideCase{"UsrItself", u"/usr"_s, true},
        SystemWideCase{"UsrLocal", u"/usr/local"_s, true},
        SystemWideCase{"OptSubfolder", u"/opt/quenzo"_s, true},
        SystemWideCase{"OptVendorSubfolder", u"/opt/vendor/quenzo"_s, true},
        SystemWideCase{"OnlyLooksLikeUsr", u"/usrx"_s, false},
        SystemWideCase{"OnlyLooksLikeOpt", u"/optional/quenzo"_s, false},
        SystemWideCase{"HomeFolder", u"/home/ana/.local"_s, false},
        SystemWideCase{"CaseMatters", u"/OPT/quenzo"_s, false},
        SystemWideCase{"NotInstalled", std::nullopt, false}));
