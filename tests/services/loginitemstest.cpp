#include "services/loginitems.h"

#include "support/temporaryhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/**
 * Reads an Exec value back the way a desktop environment does: string escapes first,
 * then the quoting into arguments, then "%%" as a literal percent sign.
 */
QStringList execArguments(const QString &value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            if (next == u's')
                unescaped += u' ';
            else if (next == u'n')
                unescaped += u'\n';
            else if (next == u't')
                unescaped += u'\t';
            else if (next == u'r')
                unescaped += u'\r';
            else if (next == u'\\')
                unescaped += u'\\';
            else
                unescaped += QString(u'\\') + next;
        } else
            unescaped += value[i];
    }

    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool started = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (inQuotes) {
            if (c == u'\\' && i + 1 < unescaped.size()
                && QStringView(u"\"`$\\").contains(unescaped[i + 1]))
                current += unescaped[++i];
            else if (c == u'"')
                inQuotes = false;
            else
                current += c;
        } else if (c == u'"') {
            inQuotes = true;
            started = true;
        } else if (c == u' ') {
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    EXPECT_FALSE(inQuotes) << "unterminated quote in " << value.toStdString();
    if (started)
        arguments << current;
    for (QString &argument : arguments)
        argument.replace(u"%%"_s, u"%"_s);
    return arguments;
}

/** The key=value lines of the one group of an entry; fails the test on anything else. */
QMap<QString, QString> entryKeys(const QByteArray &text)
{
    QMap<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(lines.isEmpty());
    if (lines.isEmpty())
        return keys;
    EXPECT_EQ(lines.first(), u"[Desktop Entry]"_s);
    for (const QString &line : lines.mid(1)) {
        const qsizetype equals = line.indexOf(u'=');
        EXPECT_GT(equals, 0) << line.toStdString();
        EXPECT_FALSE(keys.contains(line.left(equals))) << "repeated key " << line.toStdString();
        keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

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
    const QMap<QString, QString> keys = entryKeys(XdgAutostart::desktopEntry(executable));
    EXPECT_EQ(keys.value(u"Type"_s), u"Application"_s);
    EXPECT_EQ(keys.value(u"Name"_s), u"Quenzo"_s);
    ASSERT_TRUE(keys.contains(u"Exec"_s));
    EXPECT_EQ(execArguments(keys.value(u"Exec"_s)), QStringList{executable});
}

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
    EXPECT_EQ(autostart.entryPath(), home.configHome() + u"/autostart/app.quenzo.Quenzo.desktop"_s);
    EXPECT_EQ(autostart.status(), LoginItemService::Status::NotRegistered);

    EXPECT_EQ(autostart.registerApp(), std::nullopt);
    EXPECT_EQ(autostart.status(), LoginItemService::Status::Enabled);
    QFile entry(autostart.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), XdgAutostart::desktopEntry(u"/opt/quenzo/bin/quenzo"_s));
    entry.close();

    EXPECT_EQ(autostart.registerApp(), std::nullopt); // again: rewritten, still one entry
    EXPECT_EQ(QDir(autostart.folder()).entryList(QDir::Files), QStringList{u"app.quenzo.Quenzo.desktop"_s});

    EXPECT_EQ(autostart.unregisterApp(), std::nullopt);
    EXPECT_EQ(autostart.status(), LoginItemService::Status::NotRegistered);
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    EXPECT_EQ(autostart.unregisterApp(), std::nullopt); // nothing to remove is no failure
}

TEST(XdgAutostart, FolderFollowsXdgConfigHomeElseHome)
{
    TemporaryHome home;
    EXPECT_EQ(XdgAutostart::defaultFolder(), home.configHome() + u"/autostart"_s);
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
    const auto failure = autostart.registerApp();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->description.contains(blocked)) << failure->description.toStdString();
    EXPECT_EQ(autostart.status(), LoginItemService::Status::NotRegistered);
}

TEST(XdgAutostart, SettingsUrlIsTheFolderReadyToOpen)
{
    TemporaryHome home;
    XdgAutostart autostart(XdgAutostart::defaultFolder(), u"/opt/quenzo/bin/quenzo"_s);
    const QUrl url = autostart.settingsUrl();
    EXPECT_EQ(url, QUrl::fromLocalFile(home.configHome() + u"/autostart"_s));
    EXPECT_TRUE(QFileInfo(url.toLocalFile()).isDir());
}
