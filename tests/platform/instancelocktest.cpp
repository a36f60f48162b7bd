#include "platform/instancelock.h"

#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

TEST(InstanceLock, SecondCopyFindsTheFirstForAsLongAsItRuns)
{
    QTemporaryDir run;
    std::optional<InstanceLock> first;
    first.emplace(InstanceLock::acquire(run.path()));
    ASSERT_EQ(first->outcome(), InstanceLock::Outcome::Acquired) << first->reason().toStdString();
    EXPECT_EQ(first->path(), run.filePath(u"app.quenzo.Quenzo.lock"_s));
    {
        const InstanceLock second = InstanceLock::acquire(run.path());
        EXPECT_EQ(second.outcome(), InstanceLock::Outcome::HeldElsewhere);
        EXPECT_EQ(second.path(), first->path());
    }
    // A second copy giving up leaves the first's lock alone.
    EXPECT_EQ(InstanceLock::acquire(run.path()).outcome(), InstanceLock::Outcome::HeldElsewhere);

    first.reset();
    // The file stays behind, as after a crash; without its holder it locks nothing.
    ASSERT_TRUE(QFile::exists(run.filePath(u"app.quenzo.Quenzo.lock"_s)));
    EXPECT_EQ(InstanceLock::acquire(run.path()).outcome(), InstanceLock::Outcome::Acquired);
}

TEST(InstanceLock, RuntimeFolderIsTheAbsoluteXdgOne)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(InstanceLock::runtimeFolder(), u"/run/user/1000"_s);
    qputenv("XDG_RUNTIME_DIR", "run/user/1000");
    EXPECT_EQ(InstanceLock::runtimeFolder(), QString());
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLock::runtimeFolder(), QString());
    if (!saved.isNull())
        qputenv("XDG_RUNTIME_DIR", saved);
}

namespace {

struct FolderCase
{
    const char *name;
    /** The runtime folder to try, made inside a temporary folder. */
    QString (*make)(const QTemporaryDir &scratch);
};
QUENZO_PRINT_CASE_BY_NAME(FolderCase)

class InstanceLockWithoutAFolder : public testing::TestWithParam<FolderCase>
{
};

class InstanceLockInTheSettingsFolder : public testing::TestWithParam<FolderCase>
{
};

QString noFolder(const QTemporaryDir &)
{
    return QString();
}

/** A path that is no folder: a regular file stands in its place. */
QString aFile(const QTemporaryDir &scratch)
{
    QFile file(scratch.filePath(u"run"_s));
    file.open(QIODevice::WriteOnly);
    return file.fileName();
}

} // namespace

// Without a usable runtime folder nothing tells of another copy: the app runs.
TEST_P(InstanceLockWithoutAFolder, IsUnavailableNeverHeldElsewhere)
{
    QTemporaryDir scratch;
    const QString folder = GetParam().make(scratch);
    const InstanceLock lock = InstanceLock::acquire(folder);
    EXPECT_EQ(lock.outcome(), InstanceLock::Outcome::Unavailable);
    EXPECT_FALSE(lock.reason().isEmpty());
    EXPECT_EQ(InstanceLock::acquire(folder).outcome(), InstanceLock::Outcome::Unavailable);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstanceLockWithoutAFolder,
    testing::Values(
        FolderCase{"Unset", noFolder},
        FolderCase{"Relative", [](const QTemporaryDir &) { return u"run"_s; }},
        FolderCase{"Missing", [](const QTemporaryDir &scratch) { return scratch.filePath(u"missing"_s); }},
        FolderCase{"AFileInsteadOfAFolder", aFile},
        FolderCase{"LinkInPlaceOfTheLockFile",
                   [](const QTemporaryDir &scratch) {
                       QFile::link(scratch.filePath(u"elsewhere"_s), scratch.filePath(u"app.quenzo.Quenzo.lock"_s));
                       return scratch.path();
                   }}),
    [](const testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

// Two copies without a runtime folder still find each other, through the folder of the
// settings they would both write.
TEST_P(InstanceLockInTheSettingsFolder, TakesItWhenTheRuntimeFolderIsUnusable)
{
    QTemporaryDir scratch;
    const QString runtime = GetParam().make(scratch);
    // Not there yet, as at the very first start.
    const QString settings = scratch.filePath(u"config/quenzo"_s);

    std::optional<InstanceLock> first;
    first.emplace(InstanceLock::acquire(runtime, settings));
    ASSERT_EQ(first->outcome(), InstanceLock::Outcome::Acquired) << first->reason().toStdString();
    EXPECT_EQ(first->path(), settings + u"/app.quenzo.Quenzo.lock"_s);

    const InstanceLock second = InstanceLock::acquire(runtime, settings);
    EXPECT_EQ(second.outcome(), InstanceLock::Outcome::HeldElsewhere);
    EXPECT_EQ(second.path(), first->path());

    first.reset();
    EXPECT_EQ(InstanceLock::acquire(runtime, settings).outcome(), InstanceLock::Outcome::Acquired);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstanceLockInTheSettingsFolder,
    testing::Values(FolderCase{"NoRuntimeFolder", noFolder},
                    // Unwritable even for root: a folder under a regular file.
                    FolderCase{"UnwritableRuntimeFolder",
                               [](const QTemporaryDir &scratch) { return aFile(scratch) + u"/run"_s; }}),
    [](const testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

TEST(InstanceLock, AUsableRuntimeFolderKeepsTheLock)
{
    QTemporaryDir run;
    QTemporaryDir settings;
    const InstanceLock lock = InstanceLock::acquire(run.path(), settings.path());
    ASSERT_EQ(lock.outcome(), InstanceLock::Outcome::Acquired);
    EXPECT_EQ(lock.path(), run.filePath(u"app.quenzo.Quenzo.lock"_s));
    EXPECT_FALSE(QFile::exists(settings.filePath(u"app.quenzo.Quenzo.lock"_s)));
}
