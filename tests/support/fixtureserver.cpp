/*
 * Runs a loopback HTTP server that parses one request per connection and records it. It picks a
 * handler by exact target, then by path, then the fallback, and writes the response, which may be
 * delayed, cut short, dripped or left hanging. serve buffers bytes on the socket until the header
 * block ends, then stops reading and hands off to answer. Sockets are children of the server, and
 * each deletes itself when it disconnects.
 */
#include "support/fixtureserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Codes not listed here, e.g. 302, get the placeholder phrase "Status"; the number carries the
// meaning.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

FixtureServer::FixtureServer()
{
    m_fallback = [](const Request &) { return Response{404, "{}"}; };
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Port 0 lets the system choose a free port, which baseUrl reads back through serverPort.
    m_server.listen(QHostAddress::LocalHost, 0);
}

FixtureServer::~FixtureServer() = default;

QUrl FixtureServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
}

void FixtureServer::route(const QString &path, Response response)
{
    m_routes.insert(path, [response](const Request &) { return response; });
}

void FixtureServer::route(const QString &path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

std::vector<FixtureServer::Request> FixtureServer::requestsFor(const QString &path) const
{
    std::vector<Request> out;
    for (const Request &request : m_requests) {
        if (request.path == path)
            out.push_back(request);
    }
    return out;
}

void FixtureServer::serve(QTcpSocket *socket)
{
    // Requests are GETs without bodies: wait for the end of the header block.
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        // Partial bytes are kept in a dynamic property on the socket itself, so each connection
        // carries its own buffer between readyRead calls.
        socket->setProperty("buffered", buffered);
        return;
    }
    socket->setProperty("buffered", QByteArray());
    // Once the first header block is complete, the socket is no longer read, so any later bytes on
    // this connection are ignored.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    const QList<QByteArray> lines = buffered.left(end).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    // The target holds only a path and query, so a scheme and host are prefixed to let QUrl split
    // it and decode the path.
    const QUrl url = QUrl::fromEncoded(QByteArray("http://127.0.0.1") + request.target);
    request.path = url.path();
    request.query = QUrlQuery(url);
    // Starting at 1 skips the request line. A line with no colon, or a colon at position 0, is not
    // recorded as a header.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    m_requests.push_back(request);
    answer(socket, request);
}

void FixtureServer::answer(QTcpSocket *socket, const Request &request)
{
    const QString target = QString::fromUtf8(request.target);
    // An exact target such as "/a/b?x=1" wins over its path "/a/b". Routes are keyed by the very
    // strings route() was given.
    const Handler &handler = m_routes.contains(target)         ? m_routes[target]
                             : m_routes.contains(request.path) ? m_routes[request.path]
                                                               : m_fallback;
    const Response response = handler(request);
    // A hanging response with no partial body sends nothing, and the socket stays open until the
    // client gives up.
    if (response.hang && response.partialBody < 0)
        return;
    // The guard makes send do nothing once the socket has been deleted.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, response] {
        if (!guard)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        if (!response.location.isEmpty())
            head += "Location: " + response.location + "\r\n";
        // Content-Length always announces the full body, even when partialBody or dripping sends
        // less or sends it slowly.
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (response.dripMs > 0) {
            guard->write(head);
            auto *drip = new QTimer(guard);
            // Each tick writes one byte and advances sent. For example, a 3-byte body with dripMs
            // 10 is sent over three ticks and closed on the fourth, about 40 ms in. The timer is a
            // child of the socket.
            QObject::connect(drip, &QTimer::timeout, guard, [socket = guard.data(), drip, body = response.body, sent = qsizetype(0)]() mutable {
                if (sent < body.size()) {
                    socket->write(body.mid(sent++, 1));
                    return;
                }
                drip->stop();
                socket->disconnectFromHost();
            });
            drip->start(response.dripMs);
            return;
        }
        if (response.partialBody < 0) {
            guard->write(head + response.body);
        } else {
            guard->write(head + response.body.left(response.partialBody));
            if (response.hang)
                return;
        }
        guard->disconnectFromHost();
    };
    // With a delay, send runs later from the event loop with the socket as its context; otherwise
    // it writes at once inside the readyRead handling.
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}
