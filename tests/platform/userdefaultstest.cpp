#include "platform/userdefaults.h"

#include "platform/log.h"

#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(UserDefaults, KindsSurviveARestart)
{
    QTemporaryDir folder;
    {
        UserDefaults defaults(folder.path());
        defaults.set(u"flag"_s, true);
        defaults.set(u"count"_s, qint64(9007199254740993LL));
        defaults.set(u"every"_s, 12.0);
        defaults.set(u"half"_s, 0.5);
        defaults.set(u"name"_s, u"Quenzo \"x\" \u00e9"_s);
        defaults.set(u"list"_s, QStringList{u"Kalshi"_s, u"Polymarket"_s});
        defaults.set(u"empty"_s, QStringList{});
        defaults.set(u"bytes"_s, QByteArray("[{\"a\":1}]\0\xff", 12));
    }
    const UserDefaults reread(folder.path());
    EXPECT_EQ(reread.object(u"flag"_s), UserDefaults::Value(true));
    EXPECT_EQ(reread.object(u"count"_s), UserDefaults::Value(qint64(9007199254740993LL)));
    EXPECT_EQ(reread.object(u"every"_s), UserDefaults::Value(12.0)); // a double, not the integer 12
    EXPECT_EQ(reread.object(u"half"_s), UserDefaults::Value(0.5));
    EXPECT_EQ(reread.object(u"name"_s), UserDefaults::Value(u"Quenzo \"x\" \u00e9"_s));
    EXPECT_EQ(reread.stringArray(u"list"_s), (QStringList{u"Kalshi"_s, u"Polymarket"_s}));
    EXPECT_EQ(reread.stringArray(u"empty"_s), QStringList{});
    EXPECT_EQ(reread.data(u"bytes"_s), QByteArray("[{\"a\":1}]\0\xff", 12));
}

TEST(UserDefaults, ReadersAnswerOnlyForTheirKind)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(u"defaults.json"_s),
              R"({"text":"hello","list":["a",1],"number":3,"bytes":{"$data":"not base64!"},"flagText":"YES"})");
    UserDefaults defaults(folder.path());
    EXPECT_EQ(defaults.stringArray(u"text"_s), std::nullopt);
    EXPECT_EQ(defaults.stringArray(u"list"_s), std::nullopt); // not an array of text
    EXPECT_TRUE(defaults.object(u"list"_s).has_value());
    EXPECT_EQ(defaults.data(u"bytes"_s), std::nullopt);
    EXPECT_EQ(defaults.doubleValue(u"number"_s), 3.0);
    EXPECT_EQ(defaults.doubleValue(u"text"_s), std::nullopt);
    EXPECT_EQ(defaults.object(u"missing"_s), std::nullopt);
}

TEST(UserDefaults, NumberKindIsReadOffTheText)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(u"defaults.json"_s),
              R"({ "a\"b" : 12.0 , "n":12,"e":-1E2, "s":"1.5", "nested":{"x":1.5},"last":7})");
    UserDefaults defaults(folder.path());
    EXPECT_EQ(defaults.object(u"a\"b"_s), UserDefaults::Value(12.0));
    EXPECT_EQ(defaults.object(u"n"_s), UserDefaults::Value(qint64(12)));
    EXPECT_EQ(defaults.object(u"e"_s), UserDefaults::Value(-100.0));
    EXPECT_EQ(defaults.object(u"s"_s), UserDefaults::Value(u"1.5"_s));
    EXPECT_EQ(defaults.object(u"last"_s), UserDefaults::Value(qint64(7)));
}

TEST(UserDefaults, BooleanReading)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(u"defaults.json"_s),
              R"({"t":true,"f":false,"one":1,"zero":0,"yes":"yes","True":"True","seven":"7","no":"no","list":["true"]})");
    UserDefaults defaults(folder.path());
    for (const QString &key : {u"t"_s, u"one"_s, u"yes"_s, u"True"_s, u"seven"_s})
        EXPECT_TRUE(defaults.boolValue(key)) << key.toStdString();
    for (const QString &key : {u"f"_s, u"zero"_s, u"no"_s, u"list"_s, u"missing"_s})
        EXPECT_FALSE(defaults.boolValue(key)) << key.toStdString();
}

TEST(UserDefaults, WritingKeepsOtherKeysAndHandEditedValues)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(u"defaults.json"_s), R"({"keep":{"nested":[1,2]},"mixed":["a",2],"old":true})");
    {
        UserDefaults defaults(folder.path());
        defaults.set(u"new"_s, false);
    }
    const UserDefaults reread(folder.path());
    EXPECT_EQ(reread.object(u"old"_s), UserDefaults::Value(true));
    EXPECT_EQ(reread.object(u"new"_s), UserDefaults::Value(false));
    const std::optional<UserDefaults::Value> keep = reread.object(u"keep"_s);
    ASSERT_TRUE(keep.has_value());
    const auto *kept = std::get_if<UserDefaults::Other>(&*keep);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->json.toObject().value(u"nested"_s).toArray().size(), 2);
    EXPECT_TRUE(std::holds_alternative<UserDefaults::Other>(*reread.object(u"mixed"_s)));
}

// A settings file its owner made read-only keeps its content, for root too (whom the kernel
// lets write anything); the run goes on with what it set, and each refused save says so.
TEST(UserDefaults, ReadOnlyFileIsNeverReplaced)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"defaults.json"_s);
    const QByteArray pinned = R"({"showPill":false})";
    writeFile(path, pinned);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);

    LogCapture capture;
    UserDefaults defaults(folder.path());
    defaults.set(u"showPill"_s, true);
    EXPECT_EQ(defaults.object(u"showPill"_s), UserDefaults::Value(true));
    EXPECT_EQ(readFile(path), pinned);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, Log::Level::Error);
    EXPECT_TRUE(capture.lines()[0].message.contains(path)) << capture.lines()[0].message.toStdString();

    // Writable again, the next save writes everything.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    defaults.set(u"alertScores"_s, false);
    EXPECT_EQ(UserDefaults(folder.path()).object(u"showPill"_s), UserDefaults::Value(true));
}

TEST(UserDefaults, CorruptFileIsMovedAsideAndTheStoreStartsEmpty)
{
    for (const QByteArray &broken : {QByteArray("{\"followedTeams\": {\"$da"), QByteArray("not json"), QByteArray("[1,2]"),
                                     QByteArray("\x00\x01\x02", 3)}) {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"defaults.json"_s);
        writeFile(path, broken);
        LogCapture capture;
        UserDefaults defaults(folder.path());
        EXPECT_EQ(defaults.object(u"followedTeams"_s), std::nullopt);
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].level, Log::Level::Error);

        const QStringList aside = QDir(folder.path()).entryList({u"defaults.json.bad-*"_s}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(folder.filePath(aside[0])), broken);
        EXPECT_FALSE(QFile::exists(path));

        defaults.set(u"showPill"_s, false);
        EXPECT_EQ(UserDefaults(folder.path()).object(u"showPill"_s), UserDefaults::Value(false));
    }
}

namespace {

/** Puts something that cannot be read at `path`; returns why the row is skipped, or nothing. */
using MakeUnreadable = std::optional<std::string> (*)(const QString &path);

struct UnreadableCase
{
    const char *name;
    MakeUnreadable make;
};
QUENZO_PRINT_CASE_BY_NAME(UnreadableCase)

class UserDefaultsUnreadable : public testing::TestWithParam<UnreadableCase>
{
};

const QByteArray s_settings = R"({"showPill":false,"rotateEvery":12.0})";

/** The kind of thing at `path` and, for a file, its bytes: what must not change. */
std::pair<QString, QByteArray> stateOf(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return {u"link to "_s + info.symLinkTarget(), {}};
    struct stat status{};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {u"nothing"_s, {}};
    if (S_ISFIFO(status.st_mode))
        return {u"pipe"_s, {}};
    if (S_ISDIR(status.st_mode))
        return {u"folder"_s, {}};
    QFile file(path);
    // Read through a descriptor of its own: the file may deny the owner's reading.
    ::chmod(QFile::encodeName(path).constData(), status.st_mode | S_IRUSR);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    ::chmod(QFile::encodeName(path).constData(), status.st_mode);
    return {u"file"_s, bytes};
}

/**
 * While alive, opens the pipe's writing end if a reader still waits on it after two
 * seconds: a store that blocks on the pipe then reads an end of file instead of hanging.
 */
class PipeWatchdog
{
public:
    explicit PipeWatchdog(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, std::chrono::seconds(2), [this] { return m_finished; }))
                return;
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        })
    {
    }
    ~PipeWatchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace

// Only content that does not parse is moved aside; a file that cannot be read stays the
// user's, untouched for the whole run.
TEST_P(UserDefaultsUnreadable, IsLeftInPlaceLoggedOnceAndNeverWrittenOver)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"defaults.json"_s);
    if (const std::optional<std::string> skip = GetParam().make(path))
        GTEST_SKIP() << *skip;
    const std::pair<QString, QByteArray> before = stateOf(path);

    LogCapture capture;
    std::optional<UserDefaults> defaults;
    {
        const std::optional<PipeWatchdog> watchdog =
            before.first == u"pipe"_s ? std::optional<PipeWatchdog>(std::in_place, path) : std::nullopt;
        defaults.emplace(folder.path());
    }
    EXPECT_EQ(defaults->object(u"showPill"_s), std::nullopt);
    defaults->set(u"showPill"_s, true);
    defaults->set({{u"alertScores"_s, false}, {u"rotateEvery"_s, 9.0}});
    defaults->remove(u"showPill"_s);
    // The run goes on with what it set.
    EXPECT_EQ(defaults->object(u"alertScores"_s), UserDefaults::Value(false));

    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, Log::Level::Error);
    EXPECT_TRUE(capture.lines()[0].message.contains(path)) << capture.lines()[0].message.toStdString();
    EXPECT_EQ(stateOf(path), before);
    EXPECT_EQ(QDir(folder.path()).entryList({u"defaults.json*"_s}, QDir::AllEntries | QDir::System),
              QStringList{u"defaults.json"_s});
}

INSTANTIATE_TEST_SUITE_P(Cases, UserDefaultsUnreadable,
    testing::Values(
        UnreadableCase{"NamedPipe",
                       [](const QString &path) -> std::optional<std::string> {
                           if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                               return "cannot make a named pipe here";
                           return std::nullopt;
                       }},
        UnreadableCase{"Folder",
                       [](const QString &path) -> std::optional<std::string> {
                           if (!QDir().mkdir(path))
                               return "cannot make a folder here";
                           return std::nullopt;
                       }},
        UnreadableCase{"NoReadPermission",
                       [](const QString &path) -> std::optional<std::string> {
                           if (::geteuid() == 0)
                               return "permission bits do not stop root from reading; the I/O error row stands in";
                           writeFile(path, s_settings);
                           ::chmod(QFile::encodeName(path).constData(), 0200);
                           return std::nullopt;
                       }},
        UnreadableCase{"InputOutputError",
                       [](const QString &path) -> std::optional<std::string> {
                           // A regular file whose first read fails with EIO: nothing is mapped at address 0.
                           if (!QFile::exists(u"/proc/self/mem"_s))
                               return "no /proc/self/mem";
                           if (!QFile::link(u"/proc/self/mem"_s, path))
                               return "cannot make a link here";
                           return std::nullopt;
                       }}),
    [](const testing::TestParamInfo<UnreadableCase> &info) { return std::string(info.param.name); });

TEST(UserDefaults, StandardFolderFollowsTheEnvironment)
{
    qputenv("QUENZO_CONFIG_DIR", "/tmp/quenzo-profile");
    EXPECT_EQ(UserDefaults::standardFolder(), u"/tmp/quenzo-profile"_s);
    qunsetenv("QUENZO_CONFIG_DIR");
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg");
    EXPECT_EQ(UserDefaults::standardFolder(), u"/tmp/xdg/quenzo"_s);
    qputenv("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(UserDefaults::standardFolder(), QDir::homePath() + u"/.config/quenzo"_s);
    qunsetenv("XDG_CONFIG_HOME");
}

namespace {

/**
 * A small tmpfs mounted on a temporary folder while alive, in a mount namespace of this
 * thread's own so that nothing of it is seen outside the test, even after a crash.
 */
class SmallTmpfs
{
public:
    /** Mounts it with the given options; returns why it cannot, or nothing. */
    std::optional<std::string> mount(const char *options)
    {
        if (::geteuid() != 0)
            return "mounting a tmpfs needs root";
        if (!m_folder.isValid())
            return "no temporary folder";
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!ownNamespace)
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        if (::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", 0, options) != 0)
            return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        m_mounted = true;
        return std::nullopt;
    }

    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }

    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};

/** Fills the file system of `folder` to the last byte with files named "filler"; true when full. */
bool fillSpace(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder + u"/filler"_s).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    // Whole blocks first, then single bytes into whatever the last block left.
    for (const qsizetype size : {block.size(), qsizetype(1)}) {
        while (::write(fd, block.constData(), size_t(size)) > 0) {
        }
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

/** Uses up every inode of the file system of `folder` with empty files named "filler-<n>"; true when none is left. */
bool fillInodes(const QString &folder)
{
    for (int n = 0; n < 100000; ++n) {
        const int fd = ::open(QFile::encodeName(folder + u"/filler-"_s + QString::number(n)).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno == ENOSPC;
        ::close(fd);
    }
    return false;
}

struct FullDiskCase
{
    const char *name;
    /** Bytes of text in the settings, so the file is about as large. */
    qsizetype settingsSize;
    bool (*fill)(const QString &folder);
};
QUENZO_PRINT_CASE_BY_NAME(FullDiskCase)

class UserDefaultsOnAFullDisk : public testing::TestWithParam<FullDiskCase>
{
};

} // namespace

TEST_P(UserDefaultsOnAFullDisk, KeepsTheOldFileWholeAndLogsOneLine)
{
    SmallTmpfs tmpfs;
    if (const std::optional<std::string> skip = tmpfs.mount("size=256k,nr_inodes=64"))
        GTEST_SKIP() << *skip;
    const QString folder = tmpfs.path();
    const QString teams(GetParam().settingsSize, u't');
    UserDefaults defaults(folder);
    defaults.set(u"followedTeams"_s, teams);
    const QString path = defaults.filePath();
    const QByteArray before = readFile(path);
    ASSERT_GT(before.size(), GetParam().settingsSize);
    ASSERT_TRUE(GetParam().fill(folder));

    LogCapture capture;
    defaults.set(u"showPill"_s, false);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(capture.messages(), std::vector<QString>{u"defaults: cannot write "_s + path + u": No space left on device"_s});
    EXPECT_EQ(QDir(folder).entryList({u"defaults.json*"_s}, QDir::AllEntries | QDir::Hidden | QDir::System),
              QStringList{u"defaults.json"_s});

    // With room again, the next save writes everything, the change that failed too.
    for (const QString &filler : QDir(folder).entryList({u"filler*"_s}, QDir::Files))
        QFile::remove(folder + u"/"_s + filler);
    defaults.set(u"alertScores"_s, true);
    const UserDefaults reread(folder);
    EXPECT_EQ(reread.object(u"followedTeams"_s), UserDefaults::Value(teams));
    EXPECT_EQ(reread.object(u"showPill"_s), UserDefaults::Value(false));
    EXPECT_EQ(reread.object(u"alertScores"_s), UserDefaults::Value(true));
}

INSTANTIATE_TEST_SUITE_P(Cases, UserDefaultsOnAFullDisk,
    testing::Values(FullDiskCase{"SmallFile", 100, fillSpace},
                    // Past the 16 KiB a buffered writer keeps before it writes.
                    FullDiskCase{"LargeFile", 40000, fillSpace},
                    FullDiskCase{"OutOfInodes", 100, fillInodes}),
    [](const testing::TestParamInfo<FullDiskCase> &info) { return std::string(info.param.name); });

namespace {

enum class EntryKind { File, Folder };

struct LeftoverCase
{
    const char *name;
    QString entry;
    EntryKind kind;
    bool removed;
};
QUENZO_PRINT_CASE_BY_NAME(LeftoverCase)

class UserDefaultsLeftover : public testing::TestWithParam<LeftoverCase>
{
};

} // namespace

// A save killed before its rename leaves its temporary file; the next start removes it and
// nothing else.
TEST_P(UserDefaultsLeftover, IsRemovedAtStartOnlyWhenItIsASavesTemporaryFile)
{
    QTemporaryDir folder;
    writeFile(folder.filePath(u"defaults.json"_s), s_settings);
    const QString entry = folder.filePath(GetParam().entry);
    if (GetParam().kind == EntryKind::Folder)
        ASSERT_TRUE(QDir().mkdir(entry));
    else
        writeFile(entry, s_settings.left(10));

    const UserDefaults defaults(folder.path());
    EXPECT_EQ(defaults.object(u"showPill"_s), UserDefaults::Value(false));
    EXPECT_EQ(QFileInfo::exists(entry), !GetParam().removed);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(u"defaults.json"_s)));
}

INSTANTIATE_TEST_SUITE_P(Cases, UserDefaultsLeftover,
    testing::Values(LeftoverCase{"InterruptedSave", u"defaults.json.Q7kz2M"_s, EntryKind::File, true},
                    LeftoverCase{"InterruptedSaveAllLetters", u"defaults.json.aBcdEf"_s, EntryKind::File, true},
                    LeftoverCase{"UserBackup", u"defaults.json.backup"_s, EntryKind::File, false},
                    LeftoverCase{"MovedAsideAsUnreadable", u"defaults.json.bad-20250101T120000000"_s, EntryKind::File, false},
                    LeftoverCase{"LongerSuffix", u"defaults.json.Q7kz2Mx"_s, EntryKind::File, false},
                    LeftoverCase{"CopyOfALeftover", u"defaults.json.Q7kz2M.orig"_s, EntryKind::File, false},
                    LeftoverCase{"AnotherFilesPattern", u"settings.json.Q7kz2M"_s, EntryKind::File, false},
                    LeftoverCase{"FolderWithTheName", u"defaults.json.Q7kz2M"_s, EntryKind::Folder, false}),
    [](const testing::TestParamInfo<LeftoverCase> &info) { return std::string(info.param.name); });
