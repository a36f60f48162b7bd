// What the command line asks of a start, and the built application answering it.

#include "app/commandline.h"

#include "app/appenvironment.h"
#include "support/fixtureserver.h"
#include "support/waituntil.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives the version answer a fixed short version and build number, so s_versionLine can be
// compared in full rather than just by prefix.
const Bundle s_bundle(QJsonObject{{u"CFBundleShortVersionString"_s, u"1.2.3"_s}, {u"CFBundleVersion"_s, u"42"_s}}, std::nullopt);
const QString s_versionLine = u"Quenzo 1.2.3 (42)\n"_s;

// What immediateAnswer should give. Run means nullopt, so the application starts. Help means text
// that starts with the usage line. Version means exactly s_versionLine.
enum class Answer { Run, Help, Version };

struct AnswerCase
{
    const char *name;
    QStringList arguments;
    Answer answer;
};
QUENZO_PRINT_CASE_BY_NAME(AnswerCase)

class ImmediateAnswer : public testing::TestWithParam<AnswerCase>
{
};

} // namespace

TEST_P(ImmediateAnswer, ComesFromTheFirstHelpOrVersion)
{
    const AnswerCase &c = GetParam();
    // The program name goes first, as in argv, so each case lists only the arguments after it.
    const std::optional<QString> answer = CommandLine::immediateAnswer(QStringList{u"quenzo"_s} + c.arguments, s_bundle);
    switch (c.answer) {
    case Answer::Run:
        EXPECT_EQ(answer, std::nullopt);
        break;
    case Answer::Help:
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->startsWith(u"Usage: quenzo"_s)) << answer->toStdString();
        break;
    case Answer::Version:
        EXPECT_EQ(answer, s_versionLine);
        break;
    }
}

// Only the exact spellings --help, -h and --version answer. A value, a single dash or capitals
// leave the start alone. Unknown flags before them do not stop them, and of the two answers the
// first one given wins.
INSTANTIATE_TEST_SUITE_P(Arguments, ImmediateAnswer,
    testing::Values(
        AnswerCase{"NoArguments", {}, Answer::Run},
        AnswerCase{"Help", {u"--help"_s}, Answer::Help},
        AnswerCase{"ShortHelp", {u"-h"_s}, Answer::Help},
        AnswerCase{"Version", {u"--version"_s}, Answer::Version},
        AnswerCase{"HelpAfterTheFlag", {u"--balldontlie"_s, u"--help"_s}, Answer::Help},
        AnswerCase{"TheFirstOneDecides", {u"--version"_s, u"--help"_s}, Answer::Version},
        AnswerCase{"HelpWithAValue", {u"--help=all"_s}, Answer::Run},
        AnswerCase{"SingleDashHelp", {u"-help"_s}, Answer::Run},
        AnswerCase{"VersionInCapitals", {u"--VERSION"_s}, Answer::Run},
        AnswerCase{"OnlyTheFlag", {u"--balldontlie"_s}, Answer::Run}));

TEST(CommandLine, HelpNamesTheOptionsAndTheEnvironment)
{
    // With no answer the help becomes empty, and every contains check below fails, naming each
    // missing item.
    const QString help = CommandLine::immediateAnswer({u"quenzo"_s, u"--help"_s}, s_bundle).value_or(QString());
    for (const QString &name : {u"--balldontlie"_s, u"--version"_s, u"--help"_s, u"BALLDONTLIE_API_KEY"_s,
                                u"BALLDONTLIE_RPM_NFL"_s, u"BALLDONTLIE_RPM_NBA"_s, u"QUENZO_SERVER"_s,
                                u"QUENZO_CONFIG_DIR"_s, u"QUENZO_LOG_STDERR"_s})
        EXPECT_TRUE(help.contains(name)) << name.toStdString();
    // The settings folder follows XDG_CONFIG_HOME.
    EXPECT_TRUE(help.contains(u"$XDG_CONFIG_HOME/quenzo"_s)) << help.toStdString();
}

TEST(CommandLine, HelpNamesTheDebugSwitchAndTheProxyVariablesTheSessionReads)
{
    const QString help = CommandLine::immediateAnswer({u"quenzo"_s, u"--help"_s}, s_bundle).value_or(QString());
    // Each proxy variable listed here must appear somewhere in the help, in either case where both
    // are listed.
    for (const QString &name : {u"QUENZO_DEBUG"_s, u"http_proxy"_s, u"https_proxy"_s, u"HTTPS_PROXY"_s, u"all_proxy"_s,
                                u"ALL_PROXY"_s, u"no_proxy"_s, u"NO_PROXY"_s})
        EXPECT_TRUE(help.contains(name)) << name.toStdString();
    // The upper-case form of http_proxy is named only as the one that is not read.
    for (const QString &line : help.split(u'\n')) {
        // HTTPS_PROXY does not contain the text HTTP_PROXY, so only lines naming the upper-case
        // http_proxy form are held to this check.
        if (line.contains(u"HTTP_PROXY"_s)) {
            EXPECT_TRUE(line.contains(u"HTTP_PROXY is not read"_s)) << line.toStdString();
        }
    }
}

TEST(CommandLine, HelpsUsageLineShowsEveryOption)
{
    const QString help = CommandLine::immediateAnswer({u"quenzo"_s, u"--help"_s}, s_bundle).value_or(QString());
    // section(u'\n', 0, 0) is the text before the first newline, so the usage line must match
    // exactly, bracket for bracket.
    EXPECT_EQ(help.section(u'\n', 0, 0), u"Usage: quenzo [--balldontlie] [--version] [-h | --help]"_s);
}

TEST(CommandLine, HelpFitsAnEightyColumnTerminal)
{
    const QString help = CommandLine::immediateAnswer({u"quenzo"_s, u"--help"_s}, s_bundle).value_or(QString());
    // Without this, an empty help would pass the loop below with no lines checked.
    ASSERT_FALSE(help.isEmpty());
    // A line of 80 wraps on some terminals, which put the cursor on the next line after it.
    for (const QString &line : help.split(u'\n'))
        EXPECT_LE(line.size(), 79) << line.toStdString();
}

TEST(CommandLine, HelpsSecretToolLinePastesAsTheCommandThatStoresTheKey)
{
    const QString help = CommandLine::immediateAnswer({u"quenzo"_s, u"--help"_s}, s_bundle).value_or(QString());
    // A shell joins a line that ends in a backslash with the next.
    const QString joined = QString(help).replace(u"\\\n"_s, u" "_s);
    QString command;
    for (const QString &line : joined.split(u'\n')) {
        // If more than one line starts this way, the last one is the one compared.
        if (line.trimmed().startsWith(u"secret-tool "_s))
            command = line.simplified();
    }
    // The service and account that the balldontlie feed looks the key up with.
    EXPECT_EQ(command, u"secret-tool store --label=Quenzo service app.quenzo.Quenzo.balldontlie account api-key"_s);
}

namespace {

// One parse of the arguments: whether the flag was taken, and which arguments were left over, in
// their order.
struct OptionsCase
{
    const char *name;
    QStringList arguments;
    bool balldontlie;
    QStringList ignored;
};
QUENZO_PRINT_CASE_BY_NAME(OptionsCase)

class Options : public testing::TestWithParam<OptionsCase>
{
};

} // namespace

TEST_P(Options, OnlyTheWholeFlagCountsAndTheRestIsIgnored)
{
    const OptionsCase &c = GetParam();
    // The program name is prepended and must never show up among the ignored arguments.
    const CommandLine::Options options = CommandLine::options(QStringList{u"quenzo"_s} + c.arguments);
    EXPECT_EQ(options.balldontlie, c.balldontlie);
    EXPECT_EQ(options.ignored, c.ignored);
}

// Only the whole lowercase --balldontlie sets the flag. Variants with a value or in capitals are
// ignored as they were written. Other arguments keep their relative order around it.
INSTANTIATE_TEST_SUITE_P(Arguments, Options,
    testing::Values(
        OptionsCase{"None", {}, false, {}},
        OptionsCase{"TheFlag", {u"--balldontlie"_s}, true, {}},
        OptionsCase{"TheFlagWithAValue", {u"--balldontlie=1"_s}, false, {u"--balldontlie=1"_s}},
        OptionsCase{"TheFlagInCapitals", {u"--BALLDONTLIE"_s}, false, {u"--BALLDONTLIE"_s}},
        OptionsCase{"TheFlagAndOthersInOrder", {u"b"_s, u"--balldontlie"_s, u"a"_s}, true, {u"b"_s, u"a"_s}}));

TEST(CommandLine, TheWarningNamesTheArgumentOnOneLine)
{
    EXPECT_EQ(CommandLine::ignoredWarning(u"--balldontlie=1"_s),
              u"quenzo: ignoring unknown argument \"--balldontlie=1\" (see quenzo --help)"_s);
    // An argument holding a newline must still give a warning on a single line.
    EXPECT_FALSE(CommandLine::ignoredWarning(u"a\nb"_s).contains(u'\n'));
}

// The built application.

TEST(CommandLine, HelpNeedsNoDisplayAndStartsNothing)
{
    FixtureServer server;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The home and server are set up only so that any start or request would be seen. The help
    // path should use neither.
    QProcessEnvironment environment = appEnvironment(home, server);
    // A display the application would need, and could not open, had it started.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);

    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(QUENZO_EXECUTABLE), {u"--help"_s});
    // Help must finish on its own within 15 seconds, with exit code 0. Output goes to stdout and
    // nothing goes to stderr.
    ASSERT_TRUE(app.waitForFinished(15000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(app.readAllStandardOutput().startsWith("Usage: quenzo"));
    EXPECT_EQ(app.readAllStandardError(), QByteArray());
    // An empty request list shows that no feed was polled before the answer.
    EXPECT_TRUE(server.requests().empty());
}

TEST(CommandLine, AnIgnoredArgumentIsNamedAndQtsOwnAreNot)
{
    FixtureServer server;
    server.route(u"/football/nfl/scoreboard"_s, 200, R"({"events":[]})");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment environment = appEnvironment(home, server);

    QProcess app;
    app.setProcessEnvironment(environment);
    // Qt consumes -platform and its value itself, so only --balldontlie=1 should be reported as
    // unknown.
    app.start(QStringLiteral(QUENZO_EXECUTABLE), {u"-platform"_s, u"offscreen"_s, u"--balldontlie=1"_s});
    ASSERT_TRUE(app.waitForStarted(5000));
    // The warning comes before the first poll.
    ASSERT_TRUE(waitUntil([&] {
        return app.state() == QProcess::Running && !server.requestsFor(u"/football/nfl/scoreboard"_s).empty();
    }, 30000)) << app.readAllStandardError().toStdString();
    // The process is killed only after that, so everything it wrote up to the first poll is in the
    // stderr buffer.
    app.kill();
    app.waitForFinished(5000);

    QList<QByteArray> warnings;
    for (const QByteArray &line : app.readAllStandardError().split('\n')) {
        if (line.contains("ignoring"))
            warnings.append(line);
    }
    // Exactly one ignoring line is expected. A second warning, or one for -platform or offscreen,
    // would make this list differ.
    EXPECT_EQ(warnings, QList<QByteArray>{"quenzo: ignoring unknown argument \"--balldontlie=1\" (see quenzo --help)"});
}
