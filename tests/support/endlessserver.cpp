/*
 * Implements the endless server as one poll loop on its own thread. The constructor binds a
 * nonblocking listener on a loopback port the kernel chooses and starts the thread; run() accepts
 * clients, reads each request up to the blank line ending its head, then sends the start block and
 * the unit block again and again. The destructor sets the stop flag and joins the thread. The
 * counters are atomics because the test's thread reads them while run() updates them.
 */
#include "support/endlessserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

/** One client: its request head as far as it came, then what is left of the block being sent. */
struct Client
{
    int fd = -1;
    // Request bytes collected until "\r\n\r\n" arrives.
    QByteArray head;
    // Switches the polled event from POLLIN to POLLOUT once the head is complete.
    bool answering = false;
    QByteArray pending;
};

} // namespace

EndlessServer::EndlessServer(QByteArray start, QByteArray unit) : m_start(std::move(start)), m_unit(std::move(unit))
{
    // Several units a block, so each send() carries a useful amount.
    while (m_unit.size() < 64 * 1024)
        m_unit += m_unit;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the value-initialization, so the kernel picks a free port and
    // getsockname reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // On any failure the constructor returns with no thread and port 0, and the destructor only
    // closes a listener that exists.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

EndlessServer::~EndlessServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

QUrl EndlessServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/endless").arg(m_port));
}

void EndlessServer::run()
{
    std::vector<Client> clients;
    char buffer[4096];
    while (!m_stop) {
        // Rebuilt each pass: index 0 is the listener and client i is at index i + 1.
        std::vector<pollfd> watched{{m_listener, POLLIN, 0}};
        for (const Client &client : clients)
            watched.push_back({client.fd, static_cast<short>(client.answering ? POLLOUT : POLLIN), 0});
        // The 20 ms timeout makes the loop see the stop flag at least that often.
        if (::poll(watched.data(), watched.size(), 20) <= 0)
            continue;
        if (watched[0].revents & POLLIN) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0)
                clients.push_back(Client{fd, {}, false, {}});
        }
        for (size_t i = 0; i < clients.size();) {
            Client &client = clients[i];
            // A client accepted in this pass has no entry yet, so its events are 0 and it waits
            // for the next pass.
            const short events = watched.size() > i + 1 ? watched[i + 1].revents : 0;
            bool closed = (events & (POLLERR | POLLHUP)) != 0;
            if (!closed && !client.answering && (events & POLLIN)) {
                const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
                // 0 means the peer closed; EAGAIN only means nothing is ready yet.
                closed = got == 0 || (got < 0 && errno != EAGAIN);
                if (got > 0)
                    client.head.append(buffer, got);
                if (client.head.contains("\r\n\r\n")) {
                    client.answering = true;
                    client.pending = m_start;
                    ++m_answered;
                }
            } else if (!closed && client.answering && (events & POLLOUT)) {
                // Once a block is fully sent it is refilled with the unit, so the start block goes
                // out once and the answer never ends.
                if (client.pending.isEmpty())
                    client.pending = m_unit;
                // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE
                // that would end the test process.
                const ssize_t sent = ::send(client.fd, client.pending.constData(), client.pending.size(), MSG_NOSIGNAL);
                if (sent > 0)
                    client.pending.remove(0, sent);
                closed = sent < 0 && errno != EAGAIN;
            }
            if (closed) {
                // Only clients that were being answered count as closed by the client.
                if (client.answering)
                    ++m_closedByClient;
                ::close(client.fd);
                // i is not advanced, because the next client moves into this slot.
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    // Clients still connected at stop are closed here.
    for (const Client &client : clients)
        ::close(client.fd);
}
