#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

/** A response as it arrived: the HTTP status (0 when not HTTP) and the whole body. */
struct HttpResponse
{
    int status = 0;
    QByteArray body;
    /** The body's media type, lower-cased and without parameters ("text/html"); empty for none. */
    QByteArray contentType{};
    /**
     * The proxy that passed the request on as it was (plain http, no tunnel), as a line
     * names it (never with its credentials); empty when none did.
     */
    QString relayingProxy{};

    bool isHttp() const { return status != 0; }
    /**
     * Whether the status is the relaying proxy's own answer rather than the server's: 407,
     * or 502, 503 and 504, which a proxy gives for a server it could not reach.
     */
    bool isFromProxy() const
    {
        return !relayingProxy.isEmpty() && (status == 407 || status == 502 || status == 503 || status == 504);
    }
};

/**
 * The one way to send a request: GET with the session's settings over the transport that
 * every session of the process shares (one libcurl multi handle driven by the main
 * thread's event loop: one connection pool, at most six connections to a host). It
 * identifies the app in its User-Agent ("Quenzo/<version>"), never reads or writes a
 * cache, ends a request after `timeout` without data or `deadline` after it began,
 * whichever comes first (both as TimedOut), reads a response head up to `headLimit` and a
 * body up to `bodyLimit` (TooLarge past either), verifies TLS certificates and accepts
 * compressed bodies. Transport failures become UrlError; any HTTP status is handed to the
 * caller, which decides.
 */
class UrlSession
{
public:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    static constexpr std::chrono::milliseconds defaultTimeout{10000};
    /** Plenty for the bodies of these services; a server that drips never holds a poll longer. */
    static constexpr std::chrono::milliseconds defaultDeadline{30000};

    /** Far beyond any head these services send; a head that never ends stops here. */
    static constexpr qsizetype headLimit = 64 * 1024;
    /** Far beyond any body these services send; a body that never ends stops here. */
    static constexpr qsizetype defaultBodyLimit = 16 * 1024 * 1024;

    explicit UrlSession(std::chrono::milliseconds timeout = defaultTimeout,
                        std::chrono::milliseconds deadline = defaultDeadline, qsizetype bodyLimit = defaultBodyLimit);
    UrlSession(const UrlSession &) = delete;
    UrlSession &operator=(const UrlSession &) = delete;

    /**
     * Sends a GET. When `context` is given and destroyed before the response is in, the
     * request is aborted and fails with UrlError::Code::Cancelled. Redirects are followed,
     * never from https to http. A request with an "Authorization" header follows redirects
     * only within its own origin (scheme, host and port); a redirect elsewhere fails the
     * request, so credentials stay with it.
     */
    QCoro::Task<Result<HttpResponse>> get(QUrl url, Headers headers = {}, QPointer<QObject> context = {});

    /**
     * Why a redirect from `from` to `to` is not followed, as a line says it; nothing when it
     * is followed: only to http and https with a host, never from https to http, and with
     * credentials only within their origin.
     */
    [[nodiscard]] static std::optional<QString> redirectRefusal(const QUrl &from, const QUrl &to,
                                                                bool carriesCredentials);

    /**
     * Requests made from now on wait, until `loadTransport()`, for the transport's library
     * to be loaded: at start-up, so that it and the libraries it brings load after the
     * first window is on the screen rather than before. Has no effect after a request.
     */
    static void deferTransport();
    /** Loads the transport's library now, off the main thread, unless it is in or on its way. */
    static void loadTransport();

    std::chrono::milliseconds timeout() const { return m_timeout; }
    std::chrono::milliseconds deadline() const { return m_deadline; }
    /** "Quenzo/<version>". */
    static QByteArray userAgent();

private:
    std::chrono::milliseconds m_timeout;
    std::chrono::milliseconds m_deadline;
    qsizetype m_bodyLimit;
};
