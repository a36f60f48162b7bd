#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <vector>

class QTcpSocket;

/**
 * A loopback HTTP/1.1 server for feed tests: canned responses per path and a record of
 * every request with its headers. Each connection serves one request and closes.
 */
class FixtureServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        /** Decoded path, e.g. "/nfl/v1/games". */
        QString path;
        QUrlQuery query;
        /** The raw target as sent, e.g. "/nfl/v1/games?dates%5B%5D=2025-01-04". */
        QByteArray target;
        /** Header names lower-cased. */
        QHash<QByteArray, QByteArray> headers;
    };

    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        /** Milliseconds to wait before answering. */
        int delayMs = 0;
        /** Never finish: the client's time-out or cancellation ends the request. */
        bool hang = false;
        /**
         * When not negative, the head (announcing the full length) and only this many bytes
         * of the body are sent; then the connection is closed, or left silent with `hang`.
         */
        qsizetype partialBody = -1;
        /**
         * When positive, the head (announcing the full length) goes at once and then one
         * byte of the body every this many milliseconds: never silent, slow to finish.
         */
        int dripMs = 0;
        /** When not empty, sent as the "Location" header (with a 3xx status, a redirect). */
        QByteArray location{};
    };

    using Handler = std::function<Response(const Request &)>;

    FixtureServer();
    ~FixtureServer() override;

    /** "http://127.0.0.1:<port>/" */
    QUrl baseUrl() const;
    QString base() const { return baseUrl().toString(); }

    /**
     * Answers requests for this path with the response. A path with a query
     * ("/a/b?x=1") answers only requests whose target is exactly that text, and takes
     * precedence over the same path without a query.
     */
    void route(const QString &path, Response response);
    void route(const QString &path, int status, const QByteArray &body) { route(path, Response{status, body}); }
    /** Answers requests for this path with whatever the handler returns. */
    void route(const QString &path, Handler handler);
    /** Answers requests that match no route; by default 404. */
    void setFallback(Handler handler) { m_fallback = std::move(handler); }

    const std::vector<Request> &requests() const { return m_requests; }
    /** The requests for one path, in arrival order. */
    std::vector<Request> requestsFor(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

private:
    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);

    QTcpServer m_server;
    QHash<QString, Handler> m_routes;
    Handler m_fallback;
    std::vector<Request> m_requests;
};
