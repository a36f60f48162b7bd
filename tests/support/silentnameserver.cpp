#include "support/silentnameserver.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString lastError(const char *what)
{
    return QString::fromLatin1(what) + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure, so a truncated resolver file is never mounted.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool bind(const QString &from, const char *to)
{
    return ::mount(QFile::encodeName(from).constData(), to, nullptr, MS_BIND, nullptr) == 0;
}

} // namespace

SilentNameServer::SilentNameServer()
{
    if (!m_network.unavailable().isEmpty()) {
        m_unavailable = m_network.unavailable();
        return;
    }
    // Only this thread moves; the mounts below are seen by no one outside it.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_unavailable = lastError("no mount namespace of its own");
        return;
    }
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 53 is a privileged port, one reason this needs root.
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        m_unavailable = lastError("cannot listen on 127.0.0.1:53");
        return;
    }
    const QString resolv = m_folder.filePath(u"resolv.conf"_s);
    const QString nsswitch = m_folder.filePath(u"nsswitch.conf"_s);
    if (!m_folder.isValid() || !writeFile(resolv, "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n")
        || !writeFile(nsswitch, "hosts: dns\n")) {
        m_unavailable = u"cannot write the resolver's files"_s;
        return;
    }
    m_resolvBound = bind(resolv, "/etc/resolv.conf");
    // nsswitch.conf is bound only after resolv.conf, so the destructor never finds the second
    // mount without the first.
    m_nsswitchBound = m_resolvBound && bind(nsswitch, "/etc/nsswitch.conf");
    if (!m_nsswitchBound)
        m_unavailable = lastError("cannot bind the resolver's files over /etc");
}

SilentNameServer::~SilentNameServer()
{
    // Unmounted in the reverse order of binding; MNT_DETACH lets the unmount go through even while
    // a file is still open.
    if (m_nsswitchBound)
        ::umount2("/etc/nsswitch.conf", MNT_DETACH);
    if (m_resolvBound)
        ::umount2("/etc/resolv.conf", MNT_DETACH);
    if (m_socket >= 0)
        ::close(m_socket);
}

bool SilentNameServer::wasAsked() const
{
    // Queries wait in the socket unread; looking at them reads none.
    int waiting = 0;
    // On a UDP socket FIONREAD gives the size of the next queued datagram, so any nonzero value
    // means a query arrived.
    return m_socket >= 0 && ::ioctl(m_socket, FIONREAD, &waiting) == 0 && waiting > 0;
}
