#include "instancelock.h"

#include "platform/bundle.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

using namespace Qt::Literals::StringLiterals;

InstanceLock::InstanceLock(Outcome outcome, QString path, QString reason, int fd)
    : m_outcome(outcome)
    , m_path(std::move(path))
    , m_reason(std::move(reason))
    , m_fd(fd)
{
}

InstanceLock::InstanceLock(InstanceLock &&other) noexcept
    : m_outcome(other.m_outcome)
    , m_path(std::move(other.m_path))
    , m_reason(std::move(other.m_reason))
    , m_fd(std::exchange(other.m_fd, -1))
{
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString InstanceLock::runtimeFolder()
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QDir::isAbsolutePath(folder) ? folder : QString();
}

InstanceLock InstanceLock::acquire(const QString &runtimeFolder, const QString &settingsFolder)
{
    InstanceLock runtime = QDir::isAbsolutePath(runtimeFolder)
                             ? acquireIn(runtimeFolder)
                             : InstanceLock(Outcome::Unavailable, {}, u"no runtime folder"_s, -1);
    if (runtime.m_outcome != Outcome::Unavailable || settingsFolder.isEmpty())
        return runtime;
    // Without a runtime folder (a login without a session manager, a service, su) the lock
    // still has to keep a second copy from writing the same settings. A relative folder is
    // the working folder's, as for the settings store.
    const QString folder = QDir(settingsFolder).absolutePath();
    QDir().mkpath(folder);
    InstanceLock settings = acquireIn(folder);
    if (settings.m_outcome == Outcome::Unavailable) {
        const QString first = runtime.m_path.isEmpty() ? runtime.m_reason : runtime.m_path + u": "_s + runtime.m_reason;
        settings.m_reason = first + u"; "_s + settings.m_reason;
    }
    return settings;
}

InstanceLock InstanceLock::acquireIn(const QString &folder)
{
    const QString path = QDir(folder).filePath(QLatin1StringView(Bundle::identifier) + u".lock"_s);
    // Never through a link someone left there; the descriptor stays out of child processes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return InstanceLock(Outcome::Unavailable, path, QString::fromLocal8Bit(std::strerror(errno)), -1);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return InstanceLock(Outcome::Acquired, path, {}, fd);
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return InstanceLock(Outcome::HeldElsewhere, path, {}, -1);
    return InstanceLock(Outcome::Unavailable, path, QString::fromLocal8Bit(std::strerror(error)), -1);
}
