// The install: the program, its Info.json, its application-menu entry and its icon, under
// a prefix whose name needs quoting in a desktop entry.

#include "services/loginitems.h"
#include "support/desktopentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test installs the build with cmake --install into a new temporary prefix. The prefix name
// contains a space, double quotes and a percent sign, so the paths written into the desktop entry
// must be quoted and escaped.
class Install : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_prefix = m_root.filePath(u"My Apps \"100%\""_s);
        QProcess install;
        // Merged channels, so the failure message at the exit-code check shows stdout and stderr
        // together.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(QUENZO_CMAKE_COMMAND),
                      {u"--install"_s, QStringLiteral(QUENZO_BUILD_DIR), u"--prefix"_s, m_prefix});
        // Two minutes at most; a failed ASSERT in SetUp stops the test before its body runs.
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }

    // Joins with '/', so path must be relative to the prefix.
    QString installed(const QString &path) const { return m_prefix + u'/' + path; }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; if the open
    // fails, it returns empty bytes and the caller's checks then fail.
    QByteArray menuEntry() const
    {
        QFile file(installed(u"share/applications/app.quenzo.Quenzo.desktop"_s));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        return file.readAll();
    }

    QTemporaryDir m_root;
    QString m_prefix;
};

} // namespace

TEST_F(Install, TheMenuEntryStartsTheInstalledProgram)
{
    const QMap<QString, QString> keys = DesktopEntry::keys(menuEntry());
    EXPECT_EQ(keys.value(u"Type"_s), u"Application"_s);
    EXPECT_EQ(keys.value(u"Name"_s), u"Quenzo"_s);
    const QStringList exec = DesktopEntry::execArguments(keys.value(u"Exec"_s));
    // Despite the quoting, Exec must parse back to exactly one argument, the installed binary's
    // full path.
    ASSERT_EQ(exec, QStringList{installed(u"bin/quenzo"_s)});
    // Written the way the autostart entry writes it.
    EXPECT_EQ(keys.value(u"Exec"_s), XdgAutostart::execValue(installed(u"bin/quenzo"_s)));

    // The installed program, started as the menu starts it, finds its own Info.json.
    QFile info(QStringLiteral(QUENZO_BUILD_DIR) + u"/bin/Info.json"_s);
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QJsonObject built = QJsonDocument::fromJson(info.readAll()).object();
    QProcess program;
    program.start(exec.first(), {u"--version"_s});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    // For example, with CFBundleShortVersionString "1.0" and CFBundleVersion "7" in the built
    // Info.json, the expected output is "Quenzo 1.0 (7)\n".
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()),
              u"Quenzo "_s + built.value(u"CFBundleShortVersionString"_s).toString() + u" ("_s
                  + built.value(u"CFBundleVersion"_s).toString() + u")\n"_s);
}

TEST_F(Install, TheMenuEntryAndTheAutostartEntryShowTheInstalledIcon)
{
    const QString icon = DesktopEntry::keys(menuEntry()).value(u"Icon"_s);
    EXPECT_EQ(icon, u"app.quenzo.Quenzo"_s);
    EXPECT_EQ(DesktopEntry::keys(XdgAutostart::desktopEntry(installed(u"bin/quenzo"_s))).value(u"Icon"_s), icon);

    // Found by its name in the icon theme every desktop falls back to, at any size.
    QSvgRenderer renderer(installed(u"share/icons/hicolor/scalable/apps/"_s + icon + u".svg"_s));
    // Fails if the SVG is missing or cannot be parsed.
    ASSERT_TRUE(renderer.isValid());
    // A square view box lets the icon scale to any size without distortion.
    EXPECT_EQ(renderer.viewBoxF().width(), renderer.viewBoxF().height());
}

TEST_F(Install, TheMenuEntryIsCleanForTheDesktopEntryValidator)
{
    const std::optional<DesktopEntry::Verdict> verdict =
        DesktopEntry::validate(installed(u"share/applications/app.quenzo.Quenzo.desktop"_s));
    // validate returns nullopt when the validator tool cannot be run.
    if (!verdict)
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    EXPECT_EQ(verdict->exitCode, 0);
    // Any output at all, warnings included, counts as a failure.
    EXPECT_EQ(verdict->output, QString()) << verdict->output.toStdString();
}

TEST(InstallUnderADottedPrefix, TheMenuEntryNamesTheFolderItself)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // As `scripts/install ../apps` from ~/work would give it.
    ASSERT_TRUE(QDir(root.path()).mkpath(u"work"_s));
    // The prefix goes through "work/..", which resolves to root/apps.
    const QString prefix = root.filePath(u"work/../apps"_s);
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(QUENZO_CMAKE_COMMAND), {u"--install"_s, QStringLiteral(QUENZO_BUILD_DIR), u"--prefix"_s, prefix});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    QFile entry(root.filePath(u"apps/share/applications/app.quenzo.Quenzo.desktop"_s));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList exec = DesktopEntry::execArguments(DesktopEntry::keys(entry.readAll()).value(u"Exec"_s));
    // canonicalFilePath is empty when the file does not exist, so the next line also checks that
    // the install happened.
    const QString program = QFileInfo(root.filePath(u"apps/bin/quenzo"_s)).canonicalFilePath();
    ASSERT_FALSE(program.isEmpty());
    EXPECT_EQ(exec, QStringList{program});
    // The folder the prefix went through is renamed: the entry still finds the program.
    ASSERT_TRUE(QDir(root.path()).rename(u"work"_s, u"work-old"_s));
    // Guards the call to first() on the next line.
    ASSERT_FALSE(exec.isEmpty());
    EXPECT_TRUE(QFileInfo(exec.first()).isExecutable()) << exec.first().toStdString();
}
