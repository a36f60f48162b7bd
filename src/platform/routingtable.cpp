#include "routingtable.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The flags that make a link usable for a default route: up, with a carrier, not the loopback.
constexpr unsigned usableMask = IFF_UP | IFF_RUNNING | IFF_LOOPBACK;
constexpr unsigned usable = IFF_UP | IFF_RUNNING;

constexpr std::size_t align4(std::size_t size)
{
    return (size + 3) & ~std::size_t(3);
}

template<typename T>
T read(const char *data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

/** One message of a datagram: its header and its payload. */
struct Message
{
    nlmsghdr header;
    const char *payload;
    std::size_t length;
};

/** Calls `each(Message)` for the messages of one datagram, in order, while it returns true. */
template<typename F>
void forEachMessage(const char *data, std::size_t size, F &&each)
{
    constexpr std::size_t headerLength = align4(sizeof(nlmsghdr));
    std::size_t offset = 0;
    while (offset + sizeof(nlmsghdr) <= size) {
        const auto header = read<nlmsghdr>(data + offset);
        if (header.nlmsg_len < headerLength || header.nlmsg_len > size - offset)
            return;
        if (!each(Message{header, data + offset + headerLength, header.nlmsg_len - headerLength}))
            return;
        offset += align4(header.nlmsg_len);
    }
}

/** Calls `each(type, payload, length)` for the attributes that follow a fixed header of `skip` bytes. */
template<typename F>
void forEachAttribute(const char *data, std::size_t size, std::size_t skip, F &&each)
{
    constexpr std::size_t headerLength = align4(sizeof(rtattr));
    std::size_t offset = align4(skip);
    while (offset + sizeof(rtattr) <= size) {
        const auto attribute = read<rtattr>(data + offset);
        if (attribute.rta_len < headerLength || attribute.rta_len > size - offset)
            return;
        each(attribute.rta_type, data + offset + headerLength, attribute.rta_len - headerLength);
        offset += align4(attribute.rta_len);
    }
}

/** The interfaces of a default route; empty when it names none (a nexthop object). */
struct DefaultRoute
{
    std::vector<int> interfaces;
};

/** A unicast IPv4 or IPv6 default route, from the payload of an RTM_NEWROUTE. */
std::optional<DefaultRoute> defaultRoute(const char *payload, std::size_t length)
{
    if (length < sizeof(rtmsg))
        return std::nullopt;
    const auto route = read<rtmsg>(payload);
    if ((route.rtm_family != AF_INET && route.rtm_family != AF_INET6) || route.rtm_dst_len != 0
        || route.rtm_type != RTN_UNICAST || (route.rtm_flags & RTM_F_CLONED))
        return std::nullopt;
    DefaultRoute found;
    forEachAttribute(payload, length, sizeof(rtmsg), [&](unsigned type, const char *data, std::size_t size) {
        if (type == RTA_OIF && size >= sizeof(int)) {
            found.interfaces.push_back(read<int>(data));
        } else if (type == RTA_MULTIPATH) {
            // One rtnexthop per path, each followed by attributes of its own.
            std::size_t offset = 0;
            while (offset + sizeof(rtnexthop) <= size) {
                const auto hop = read<rtnexthop>(data + offset);
                if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > size - offset)
                    break;
                found.interfaces.push_back(hop.rtnh_ifindex);
                offset += align4(hop.rtnh_len);
            }
        }
    });
    return found;
}

/** A netlink socket of the route family, closed with this object. */
class Socket
{
public:
    explicit Socket(int flags)
        : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | flags, NETLINK_ROUTE))
    {
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

/** The next datagram from the kernel, whatever its size; none on a failure (errno tells). */
std::optional<std::size_t> receive(int fd, std::vector<std::uint32_t> &buffer)
{
    for (;;) {
        // Peeking with MSG_TRUNC gives the datagram's whole length, so nothing is cut.
        const ssize_t pending = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
        if (pending < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (buffer.size() * sizeof(std::uint32_t) < std::size_t(pending))
            buffer.resize((std::size_t(pending) + 3) / 4);
        sockaddr_nl from{};
        socklen_t fromLength = sizeof from;
        const ssize_t received = ::recvfrom(fd, buffer.data(), buffer.size() * sizeof(std::uint32_t), 0,
                                            reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // Only the kernel speaks for the routing table; another process's datagram is not read.
        if (from.nl_pid != 0)
            continue;
        return std::size_t(received);
    }
}

/** Asks the kernel for every object of one kind and hands each message to `each(Message)`. */
template<typename Body, typename F>
bool dump(int fd, std::uint16_t type, std::uint32_t sequence, F &&each)
{
    struct
    {
        nlmsghdr header;
        Body body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel) < 0)
        return false;

    std::vector<std::uint32_t> buffer(8192);
    for (;;) {
        const std::optional<std::size_t> size = receive(fd, buffer);
        if (!size)
            return false;
        bool done = false;
        bool failed = false;
        forEachMessage(reinterpret_cast<const char *>(buffer.data()), *size, [&](const Message &message) {
            if (message.header.nlmsg_seq != sequence)
                return true;
            if (message.header.nlmsg_type == NLMSG_DONE)
                done = true;
            else if (message.header.nlmsg_type == NLMSG_ERROR)
                failed = true;
            else
                each(message);
            return !done && !failed;
        });
        if (failed)
            return false;
        if (done)
            return true;
    }
}

} // namespace

RoutingTable::RoutingTable(QObject *parent)
    : QObject(parent)
{
}

RoutingTable::~RoutingTable()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool RoutingTable::watch()
{
    if (m_socket >= 0)
        return true;
    Socket socket(SOCK_NONBLOCK);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (socket.fd() < 0 || ::bind(socket.fd(), reinterpret_cast<const sockaddr *>(&local), sizeof local) < 0) {
        m_failure = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_failure.clear();
    m_socket = socket.release();
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RoutingTable::readNotifications);
    return true;
}

std::optional<bool> RoutingTable::hasDefaultRoute()
{
    Socket socket(0);
    if (socket.fd() < 0)
        return std::nullopt;
    // The kernel answers at once; the time-out only keeps a broken answer from holding up the caller.
    const timeval patience{1, 0};
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);

    QHash<int, unsigned> links;
    const bool linksRead = dump<ifinfomsg>(socket.fd(), RTM_GETLINK, 1, [&](const Message &message) {
        if (message.header.nlmsg_type == RTM_NEWLINK && message.length >= sizeof(ifinfomsg)) {
            const auto link = read<ifinfomsg>(message.payload);
            links.insert(link.ifi_index, link.ifi_flags);
        }
    });
    if (!linksRead)
        return std::nullopt;

    bool found = false;
    // AF_UNSPEC in the request: the routes of every family, IPv4 and IPv6 among them.
    const bool routesRead = dump<rtmsg>(socket.fd(), RTM_GETROUTE, 2, [&](const Message &message) {
        if (found || message.header.nlmsg_type != RTM_NEWROUTE)
            return;
        const std::optional<DefaultRoute> route = defaultRoute(message.payload, message.length);
        if (!route)
            return;
        // A route that names no interface leads somewhere all the same.
        if (route->interfaces.empty())
            found = true;
        for (const int index : route->interfaces) {
            if ((links.value(index, 0) & usableMask) == usable)
                found = true;
        }
    });
    if (!routesRead)
        return std::nullopt;
    return found;
}

void RoutingTable::readNotifications()
{
    bool matters = false;
    std::vector<std::uint32_t> buffer(8192);
    for (;;) {
        const std::optional<std::size_t> size = receive(m_socket, buffer);
        if (!size) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            // The kernel dropped notifications that did not fit: what they said is unknown.
            if (errno == ENOBUFS) {
                matters = true;
                continue;
            }
            stop(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        forEachMessage(reinterpret_cast<const char *>(buffer.data()), *size, [&](const Message &message) {
            const std::uint16_t type = message.header.nlmsg_type;
            if ((type == RTM_NEWLINK || type == RTM_DELLINK) && message.length >= sizeof(ifinfomsg)) {
                // Wireless events come as link notifications too; only a change of the flags that
                // decide a path is worth reading the table for.
                const auto link = read<ifinfomsg>(message.payload);
                const unsigned flags = link.ifi_flags & usableMask;
                if (type == RTM_DELLINK) {
                    m_linkFlags.remove(link.ifi_index);
                    matters = true;
                } else if (!m_linkFlags.contains(link.ifi_index) || m_linkFlags.value(link.ifi_index) != flags) {
                    m_linkFlags.insert(link.ifi_index, flags);
                    matters = true;
                }
            } else if (type == RTM_NEWROUTE || type == RTM_DELROUTE) {
                if (message.length >= sizeof(rtmsg) && read<rtmsg>(message.payload).rtm_dst_len == 0)
                    matters = true;
            } else if (type == RTM_DELADDR) {
                // The kernel drops the IPv4 routes through a gateway that no address reaches any
                // more (an expired lease) without a word of its own.
                matters = true;
            }
            return true;
        });
    }
    if (matters)
        Q_EMIT changed();
}

void RoutingTable::stop(const QString &reason)
{
    m_failure = reason;
    // Called from the notifier's own signal: it goes once that has returned.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    ::close(m_socket);
    m_socket = -1;
    Q_EMIT broken();
}
