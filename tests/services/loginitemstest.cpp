/*
 * Tests XdgAutostart, the LoginItemService that registers by writing a desktop entry into an XDG
 * autostart folder. desktopEntry(executable) builds the file's bytes, registerApp writes them at
 * entryPath(), unregisterApp removes them, and status() follows whether the entry is present. The
 * parametrised cases feed executable paths full of special characters and check that the Exec key
 * parses back to exactly that one path, and that desktop-file-validate, when installed, reports
 * nothing. The remaining tests cover how the folder is chosen, a blocked folder and the settings
 * URL.
 */
#include "services/loginitems.h"

#include "support/desktopentry.h"
#include "support/temporaryhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ExecCase
{
    const char *name;
    QString executable;
};
QUENZO_PRINT_CASE_BY_NAME(ExecCase)

class AutostartExec : public testing::TestWithParam<ExecCase>
{
};

} // namespace

TEST_P(AutostartExec, NamesExactlyTheExecutable)
{
    const QString &executable = GetParam().executable;
    // Parses the generated bytes back into keys, so the check covers what a desktop reading the
    // file would see.
    const QMap<QString, QString> keys = DesktopEntry::keys(XdgAutostart::desktopEntry(executable));
    EXPECT_EQ(keys.value(u"Type"_s), u"Application"_s);
    EXPECT_EQ(keys.value(u"Name"_s), u"Quenzo"_s);
    ASSERT_TRUE(keys.contains(u"Exec"_s));
    // Exactly one argument equal to the path: quoting and escaping in desktopEntry must round-trip
    // without splitting or altering it.
    EXPECT_EQ(DesktopEntry::execArguments(keys.value(u"Exec"_s)), QStringList{executable});
    // The icon the application menu's entry installs.
    EXPECT_EQ(keys.value(u"Icon"_s), u"app.quenzo.Quenzo"_s);
}

TEST_P(AutostartExec, IsCleanForTheDesktopEntryValidator)
{
    // Needed so defaultFolder and the written entry land in the temporary home.
    TemporaryHome home;
    XdgAutostart autostart(XdgAutostart::defaultFolder(), GetParam().executable);
    ASSERT_EQ(autostart.registerApp(), std::nullopt);
    const std::optional<DesktopEntry::Verdict> verdict = DesktopEntry::validate(autostart.entryPath());
    // No verdict means the validator could not be run, so the test is skipped rather than failed.
    if (!verdict)
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    EXPECT_EQ(verdict->exitCode, 0);
    // Empty output also rules out warnings, which can come with exit code 0.
    EXPECT_EQ(verdict->output, QString()) << verdict->output.toStdString();
}

// Each path carries a character that the Desktop Entry Exec rules or a shell treat specially, such
// as spaces, quotes, $, `, \, a %u field code, ; or a newline.
INSTANTIATE_TEST_SUITE_P(Paths, AutostartExec,
    testing::Values(
        ExecCase{"Plain", u"/opt/quenzo/bin/quenzo"_s},
        ExecCase{"Spaces", u"/opt/My Apps/bin/quenzo"_s},
        ExecCase{"DoubleQuote", u"/opt/say \"hi\"/bin/quenzo"_s},
        ExecCase{"DollarAndBacktick", u"/opt/$HOME`id`/bin/quenzo"_s},
        ExecCase{"Backslash", u"/opt/back\\slash/bin/quenzo"_s},
        ExecCase{"PercentLooksLikeFieldCode", u"/opt/100%u/bin/quenzo"_s},
        ExecCase{"SingleQuoteAndSemicolon", u"/opt/it's;rm -rf ~/bin/quenzo"_s},
        ExecCase{"NonAscii", u"/opt/K\u00f6ln/bin/quenzo"_s},
        ExecCase{"Newline", u"/opt/two\nlines/bin/quenzo"_s}));

TEST(XdgAutostart, RegisterWritesTheEntryAndUnregisterRemovesIt)
{
    TemporaryHome home;
    XdgAutostart autostart(XdgAutostart::defaultFolder(), u"/opt/quenzo/bin/quenzo"_s);
    // The entry's file name is fixed and sits in the autostart folder under the config home.
    EXPECT_EQ(autostart.entryPath(), home.configHome() + u"/autostart/app.quenzo.Quenzo.desktop"_s);
    EXPECT_EQ(autostart.status(), LoginItemService::Status::NotRegistered);

    EXPECT_EQ(autostart.registerApp(), std::nullopt);
    EXPECT_EQ(autostart.status(), LoginItemService::Status::Enabled);
    QFile entry(autostart.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), XdgAutostart::desktopEntry(u"/opt/quenzo/bin/quenzo"_s));
    entry.close();

    // Registering twice overwrites the same file instead of adding a second one.
    EXPECT_EQ(autostart.registerApp(), std::nullopt); // again: rewritten, still one entry
    EXPECT_EQ(QDir(autostart.folder()).entryList(QDir::Files), QStringList{u"app.quenzo.Quenzo.desktop"_s});

    EXPECT_EQ(autostart.unregisterApp(), std::nullopt);
    EXPECT_EQ(autostart.status(), LoginItemService::Status::NotRegistered);
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    // Removing an entry that is already gone reports no failure.
    EXPECT_EQ(autostart.unregisterApp(), std::nullopt); // nothing to remove is no failure
}

TEST(XdgAutostart, FolderFollowsXdgConfigHomeElseHome)
{
    TemporaryHome home;
    EXPECT_EQ(XdgAutostart::defaultFolder(), home.configHome() + u"/autostart"_s);
    // A relative XDG_CONFIG_HOME is ignored, and so is an empty one; both fall back to ~/.config.
    home.set("XDG_CONFIG_HOME", u"relative/config"_s); // ignored: must be absolute
    EXPECT_EQ(XdgAutostart::defaultFolder(), home.home() + u"/.config/autostart"_s);
    home.set("XDG_CONFIG_HOME", QString());
    EXPECT_EQ(XdgAutostart::defaultFolder(), home.home() + u"/.config/autostart"_s);
}

TEST(XdgAutostart, ABlockedFolderFailsWithADescription)
{
    TemporaryHome home;
    const QString blocked = home.root() + u"/autostart"_s;
    QFile file(blocked); // a file where the folder should be
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    XdgAutostart autostart(blocked, u"/opt/quenzo/bin/quenzo"_s);
    // The folder cannot be created, so registerApp returns a Failure whose description names the
    // blocked path, and status stays NotRegistered.
    const auto failure = autostart.registerApp();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->description.contains(blocked)) << failure->description.toStdString();
    EXPECT_EQ(autostart.status(), LoginItemService::Status::NotRegistered);
}

TEST(XdgAutostart, SettingsUrlIsTheFolderReadyToOpen)
{
    TemporaryHome home;
    XdgAutostart autostart(XdgAutostart::defaultFolder(), u"/opt/quenzo/bin/quenzo"_s);
    // The URL is a file URL to the folder, and the folder exists after the call so it can be
    // opened.
    const QUrl url = autostart.settingsUrl();
    EXPECT_EQ(url, QUrl::fromLocalFile(home.configHome() + u"/autostart"_s));
    EXPECT_TRUE(QFileInfo(url.toLocalFile()).isDir());
}
