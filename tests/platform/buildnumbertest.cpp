// The build number in Info.json: counted from the repository when HEAD moves, and a build
// with nothing new does no work. A small project that uses the same rule is built in a
// repository of its own.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Outcome
{
    int exitCode = -1;
    QString output;
};

class BuildNumber : public testing::Test
{
protected:
    void SetUp() override
    {
        m_git = QStandardPaths::findExecutable(u"git"_s);
        if (m_git.isEmpty())
            GTEST_SKIP() << "git is not installed";
        if (QStandardPaths::findExecutable(u"ninja"_s).isEmpty())
            GTEST_SKIP() << "ninja is not installed (ninja-build)";
        ASSERT_TRUE(m_root.isValid());
        // A space in the path, as in many users' folders.
        m_repository = m_root.filePath(u"the repository"_s);
        m_build = m_root.filePath(u"build"_s);
        ASSERT_TRUE(QDir().mkpath(m_repository));

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(u"HOME"_s, m_root.path());
        m_environment.insert(u"GIT_CONFIG_NOSYSTEM"_s, u"1"_s);
        m_environment.insert(u"GIT_AUTHOR_NAME"_s, u"Test"_s);
        m_environment.insert(u"GIT_AUTHOR_EMAIL"_s, u"test@example.invalid"_s);
        m_environment.insert(u"GIT_COMMITTER_NAME"_s, u"Test"_s);
        m_environment.insert(u"GIT_COMMITTER_EMAIL"_s, u"test@example.invalid"_s);
        m_environment.remove(u"QUENZO_BUILD_NUMBER"_s);

        QFile project(m_repository + u"/CMakeLists.txt"_s);
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write("cmake_minimum_required(VERSION 3.25)\n"
                      "project(InfoTest VERSION 2.3.4 LANGUAGES NONE)\n"
                      "find_package(Git QUIET)\n"
                      "include([[" QUENZO_INFO_MODULE "]])\n"
                      "quenzo_add_info_target(info ${CMAKE_BINARY_DIR}/bin/Info.json)\n");
        project.close();
        git({u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
        git({u"add"_s, u"CMakeLists.txt"_s});
        commit();
        const Outcome configure = run(QStringLiteral(QUENZO_CMAKE_COMMAND),
                                  {u"-S"_s, m_repository, u"-B"_s, m_build, u"-G"_s, u"Ninja"_s});
        ASSERT_EQ(configure.exitCode, 0) << configure.output.toStdString();
    }

    Outcome run(const QString &program, const QStringList &arguments, const QString &folder = QString())
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(folder.isEmpty() ? m_repository : folder);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return {-1, program + u" did not finish"_s};
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    void git(const QStringList &arguments)
    {
        const Outcome result = run(m_git, arguments);
        ASSERT_EQ(result.exitCode, 0) << "git " << arguments.join(u' ').toStdString() << ": "
                                      << result.output.toStdString();
    }

    void commit()
    {
        // File times have the kernel's clock tick as their resolution: a commit in the same
        // tick as the last build would look no newer than the Info.json it wrote.
        QThread::msleep(20);
        git({u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s, u"a change"_s});
    }

    /** Builds; whether the rule ran, and the build number written. */
    std::pair<bool, QString> build()
    {
        const Outcome result = run(QStringLiteral(QUENZO_CMAKE_COMMAND), {u"--build"_s, m_build, u"--target"_s, u"info"_s});
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        QFile info(m_build + u"/bin/Info.json"_s);
        EXPECT_TRUE(info.open(QIODevice::ReadOnly));
        const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
        EXPECT_EQ(object.value(u"CFBundleShortVersionString"_s).toString(), u"2.3.4"_s);
        return {result.output.contains(u"Counting the build number"_s), object.value(u"CFBundleVersion"_s).toString()};
    }

    QTemporaryDir m_root;
    QString m_repository;
    QString m_build;
    QString m_git;
    QProcessEnvironment m_environment;
};

using Counted = std::pair<bool, QString>;

} // namespace

TEST_F(BuildNumber, ABuildWithNothingNewDoesNoWork)
{
    EXPECT_EQ(build(), Counted(true, u"1"_s));
    EXPECT_EQ(build(), Counted(false, u"1"_s));
    EXPECT_EQ(build(), Counted(false, u"1"_s));
}

TEST_F(BuildNumber, EveryWayHeadMovesCountsAgain)
{
    EXPECT_EQ(build(), Counted(true, u"1"_s));
    commit();
    EXPECT_EQ(build(), Counted(true, u"2"_s));
    EXPECT_EQ(build(), Counted(false, u"2"_s));

    // Another branch at the same commit: counted once more, the same number.
    git({u"checkout"_s, u"-q"_s, u"-b"_s, u"side"_s});
    EXPECT_EQ(build().second, u"2"_s);
    EXPECT_EQ(build(), Counted(false, u"2"_s));

    // Refs packed away by git gc, then a commit on the branch.
    git({u"pack-refs"_s, u"--all"_s});
    build();
    commit();
    EXPECT_EQ(build(), Counted(true, u"3"_s));
    EXPECT_EQ(build(), Counted(false, u"3"_s));

    // A commit on a detached HEAD.
    git({u"checkout"_s, u"-q"_s, u"--detach"_s});
    build();
    commit();
    EXPECT_EQ(build(), Counted(true, u"4"_s));

    // Back to a branch that stayed behind.
    git({u"checkout"_s, u"-q"_s, u"main"_s});
    EXPECT_EQ(build(), Counted(true, u"2"_s));
    EXPECT_EQ(build(), Counted(false, u"2"_s));
}
