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

InstanceLock InstanceLock::acquire(const QString &runtimeFolder)
{
    if (!QDir::isAbsolutePath(runtimeFolder))
        return InstanceLock(Outcome::Unavailable, {}, u"no runtime folder"_s, -1);
    const QString path = QDir(runtimeFolder).filePath(QLatin1StringView(Bundle::identifier) + u".lock"_s);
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
