/*
 * Moves the constructing thread into a new network namespace with its loopback up, or records the
 * first reason it could not in m_unavailable. The destructor moves the thread back. The descriptor
 * of the previous namespace stays open for the object's lifetime, because setns needs it to
 * return.
 */
#include "support/networknamespace.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

NetworkNamespace::NetworkNamespace()
{
    // Checking the effective uid first gives a plain reason rather than a failed unshare.
    if (::geteuid() != 0) {
        m_unavailable = u"a network namespace needs root"_s;
        return;
    }
    m_ip = QStandardPaths::findExecutable(u"ip"_s);
    // The PATH may lack the sbin directories, so the usual install locations are searched as well.
    if (m_ip.isEmpty())
        m_ip = QStandardPaths::findExecutable(u"ip"_s, {u"/usr/sbin"_s, u"/sbin"_s, u"/usr/bin"_s, u"/bin"_s});
    if (m_ip.isEmpty()) {
        m_unavailable = u"no ip command (iproute2)"_s;
        return;
    }
    m_original = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_original < 0) {
        m_unavailable = u"cannot open this thread's network namespace: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Only this thread moves; the process's other threads stay where they were.
    if (::unshare(CLONE_NEWNET) != 0) {
        m_unavailable = u"cannot make a network namespace: "_s + QString::fromLocal8Bit(std::strerror(errno));
        ::close(std::exchange(m_original, -1));
        return;
    }
    // On this failure the thread is already in the new namespace, and m_original stays open, so
    // the destructor still returns it.
    if (!ip({u"link"_s, u"set"_s, u"lo"_s, u"up"_s}))
        m_unavailable = u"cannot bring up the loopback"_s;
}

NetworkNamespace::~NetworkNamespace()
{
    if (m_original < 0)
        return;
    // The namespace goes with the last socket or process in it.
    if (::setns(m_original, CLONE_NEWNET) != 0)
        ADD_FAILURE() << "cannot go back to the original network namespace: " << std::strerror(errno);
    ::close(m_original);
}

bool NetworkNamespace::ip(const QStringList &arguments) const
{
    QProcess process;
    process.start(m_ip, arguments);
    // Waits at most ten seconds. A timeout, a crash or a nonzero exit each count as failure and
    // report ip's stderr.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "ip " << arguments.join(u' ').toStdString() << ": "
                      << process.readAllStandardError().trimmed().toStdString();
        return false;
    }
    return true;
}
