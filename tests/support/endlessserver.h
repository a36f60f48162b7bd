#pragma once

#include <QByteArray>
#include <QUrl>

#include <atomic>
#include <thread>

/**
 * A hostile loopback HTTP server on a thread of its own: it answers every request with
 * `start` and then `unit` over and over, as fast as the client reads, and never ends the
 * answer itself. Being off the event loop, it keeps sending whatever the client's thread
 * does. It counts the connections that the client closed.
 */
class EndlessServer
{
public:
    EndlessServer(QByteArray start, QByteArray unit);
    ~EndlessServer();
    EndlessServer(const EndlessServer &) = delete;
    EndlessServer &operator=(const EndlessServer &) = delete;

    /** "http://127.0.0.1:<port>/endless" */
    QUrl url() const;
    /** Connections whose request arrived. */
    int answered() const { return m_answered; }
    /** Answered connections that the client has closed since. */
    int closedByClient() const { return m_closedByClient; }

private:
    void run();

    QByteArray m_start;
    QByteArray m_unit;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::atomic<int> m_closedByClient{0};
    std::thread m_thread;
};
