// The built application started twice in one session: the second start leaves at once.

#include "app/appenvironment.h"
#include "support/fixtureserver.h"
#include "support/waituntil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** Starts the app offscreen and waits for its first poll. */
bool startPolling(QProcess &app, const QProcessEnvironment &environment, const FixtureServer &server)
{
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(QUENZO_EXECUTABLE), {});
    return app.waitForStarted(5000) && waitUntil([&] {
        return app.state() == QProcess::Running && !server.requestsFor(u"/football/nfl/scoreboard"_s).empty();
    }, 30000);
}

void stop(QProcess &app)
{
    app.kill();
    app.waitForFinished(5000);
}

/** Starts a second copy while `first` runs: it leaves at once with status 0, naming the lock file. */
void expectSecondStartLeaves(const QProcess &first, const QProcessEnvironment &environment, const QString &lock)
{
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(QUENZO_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForFinished(15000)) << "the second copy kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardError(),
              "quenzo [default] another copy is already running (" + QFile::encodeName(lock) + "); exiting\n");
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace

TEST(SingleCopy, SecondStartEndsWithStatusZeroWhileTheFirstRuns)
{
    QuietOffscreenApp setUp;
    auto &[server, home, environment] = setUp;
    ASSERT_TRUE(home.isValid());

    QProcess first;
    ASSERT_TRUE(startPolling(first, environment, server)) << first.readAllStandardError().toStdString();
    const QString settings = environment.value(u"QUENZO_CONFIG_DIR"_s) + u"/defaults.json"_s;
    const QByteArray settingsBefore = readFile(settings);
    ASSERT_FALSE(settingsBefore.isEmpty());

    expectSecondStartLeaves(first, environment, home.filePath(u"run/app.quenzo.Quenzo.lock"_s));
    // The second copy left the settings alone.
    EXPECT_EQ(readFile(settings), settingsBefore);
    stop(first);
}

namespace {

struct RuntimeFolderCase
{
    const char *name;
    /** Sets the runtime folder of the environment, made inside `home`. */
    void (*set)(QProcessEnvironment &environment, const QTemporaryDir &home);
};
QUENZO_PRINT_CASE_BY_NAME(RuntimeFolderCase)

class SingleCopyWithoutARuntimeFolder : public testing::TestWithParam<RuntimeFolderCase>
{
};

} // namespace

// The lock then lies beside the settings both copies would write.
TEST_P(SingleCopyWithoutARuntimeFolder, SecondStartStillEnds)
{
    QuietOffscreenApp setUp;
    auto &[server, home, environment] = setUp;
    ASSERT_TRUE(home.isValid());
    GetParam().set(environment, home);

    QProcess first;
    ASSERT_TRUE(startPolling(first, environment, server)) << first.readAllStandardError().toStdString();

    expectSecondStartLeaves(first, environment, environment.value(u"QUENZO_CONFIG_DIR"_s) + u"/app.quenzo.Quenzo.lock"_s);
    stop(first);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleCopyWithoutARuntimeFolder,
    testing::Values(RuntimeFolderCase{"Unset", [](QProcessEnvironment &environment,
                                                   const QTemporaryDir &) { environment.remove(u"XDG_RUNTIME_DIR"_s); }},
                    // Unwritable even for root: a folder under a regular file.
                    RuntimeFolderCase{"Unwritable",
                                      [](QProcessEnvironment &environment, const QTemporaryDir &home) {
                                          QFile file(home.filePath(u"file"_s));
                                          file.open(QIODevice::WriteOnly);
                                          environment.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"file/run"_s));
                                      }}),
    [](const testing::TestParamInfo<RuntimeFolderCase> &info) { return std::string(info.param.name); });

// Without a runtime folder to hold the lock in, the app starts as before.
TEST(SingleCopy, MissingRuntimeFolderDoesNotStopTheStart)
{
    QuietOffscreenApp setUp;
    auto &[server, home, environment] = setUp;
    ASSERT_TRUE(home.isValid());
    environment.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"missing"_s));

    QProcess app;
    EXPECT_TRUE(startPolling(app, environment, server)) << app.readAllStandardError().toStdString();
    stop(app);
}
