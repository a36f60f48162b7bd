#include "httptransfer.h"

#include "platform/curllibrary.h"
#include "platform/proxychoice.h"

#include <QSocketNotifier>
#include <QThread>

#include <curl/curl.h>
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <system_error>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

/** A body whose room the allocator would keep for good once it is freed. */
constexpr qsizetype largeBody = 4 * 1024 * 1024;

/** libcurl once it is loaded; set on the main thread, before any exchange starts. */
const CurlLibrary *s_curl = nullptr;

const CurlLibrary &curl()
{
    Q_ASSERT(s_curl);
    return *s_curl;
}

/** The two notifiers of one socket that libcurl asked to watch. */
struct SocketWatch
{
    QSocketNotifier *read;
    QSocketNotifier *write;
};

/** Disables a notifier now and deletes it later: it may be the one whose activation runs. */
void retire(QSocketNotifier *notifier)
{
    notifier->setEnabled(false);
    notifier->deleteLater();
}

UrlError::Code codeFor(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return UrlError::Code::CannotConnect;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return UrlError::Code::ConnectionLost;
    case CURLE_OPERATION_TIMEDOUT:
        return UrlError::Code::TimedOut;
    case CURLE_URL_MALFORMAT:
        return UrlError::Code::BadUrl;
    default:
        return UrlError::Code::Other;
    }
}

} // namespace

/**
 * The process's one libcurl multi handle and the Qt side of its event loop: libcurl names
 * the sockets and the time-out it waits for, the notifiers and the timer call it back.
 * Exchanges made before libcurl is loaded wait for it here. Never destroyed, like a network
 * stack that outlives every session.
 */
class HttpTransfer::Multi
{
public:
    static Multi &shared()
    {
        static Multi *const multi = new Multi;
        return *multi;
    }

    /** Starts `transfer` now, or once libcurl is loaded. */
    void enqueue(HttpTransfer *transfer)
    {
        Q_ASSERT(QThread::currentThread() == m_timer.thread());
        if (!m_library && m_failure.isEmpty()) {
            m_waiting.push_back(transfer);
            return;
        }
        if (!m_failure.isEmpty()) {
            transfer->failToStart(UrlError::Code::TransportUnavailable, m_failure);
            return;
        }
        transfer->start();
    }

    bool add(HttpTransfer *transfer)
    {
        if (curl().multi_add_handle(m_multi, transfer->m_easy) != CURLM_OK)
            return false;
        ++m_running;
        return true;
    }

    /** Takes `transfer` off, whether it waits for libcurl or runs. */
    void remove(HttpTransfer *transfer)
    {
        if (transfer->m_stage == Stage::Waiting) {
            std::erase(m_waiting, transfer);
        } else if (transfer->m_stage == Stage::Running) {
            curl().multi_remove_handle(m_multi, transfer->m_easy);
            ended();
        }
    }

    /**
     * A large body is handed out: its room is given back once every reader (a memo of the
     * last body, a parser, what was built from it) has let go of it. Holding a copy costs
     * nothing, since the bytes are shared, and tells when the last other holder is gone.
     */
    void watchUntilReleased(const QByteArray &body) { m_handedOut.push_back(body); }

    /** Has libcurl loaded, once. */
    void load()
    {
        if (std::exchange(m_loadStarted, true))
            return;
        try {
            std::thread([this] {
                std::variant<CurlLibrary, QString> loaded = CurlLibrary::load();
                QMetaObject::invokeMethod(&m_timer, [this, loaded] { ready(loaded); }, Qt::QueuedConnection);
            }).detach();
        } catch (const std::system_error &) {
            // No thread to spare: loaded on the spot.
            QMetaObject::invokeMethod(&m_timer, [this] { ready(CurlLibrary::load()); }, Qt::QueuedConnection);
        }
    }

    /** Whether exchanges wait for `load()` rather than have it called. */
    static inline bool s_deferred = false;

private:
    Multi()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        if (!s_deferred)
            load();
    }

    void ready(const std::variant<CurlLibrary, QString> &loaded)
    {
        if (const QString *failure = std::get_if<QString>(&loaded)) {
            m_failure = *failure;
        } else {
            m_library = std::get<CurlLibrary>(loaded);
            s_curl = &*m_library;
            m_multi = curl().multi_init();
            if (!m_multi) {
                m_failure = u"libcurl could not start"_s;
            } else {
                // As many as a browser opens to one host over HTTP/1.1; more requests wait their turn.
                curl().multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
                curl().multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Multi::onSocket);
                curl().multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
                curl().multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Multi::onTimer);
                curl().multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
            }
        }
        for (HttpTransfer *transfer : std::exchange(m_waiting, {}))
            enqueue(transfer);
    }

    static int onSocket(CURL *, curl_socket_t socket, int what, void *multi, void *watch)
    {
        static_cast<Multi *>(multi)->watch(socket, what, static_cast<SocketWatch *>(watch));
        return 0;
    }

    static int onTimer(CURLM *, long timeoutMs, void *multi)
    {
        // libcurl must not be called from inside its own callback: even "now" goes through the loop.
        QTimer &timer = static_cast<Multi *>(multi)->m_timer;
        if (timeoutMs < 0)
            timer.stop();
        else
            timer.start(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
        return 0;
    }

    void watch(curl_socket_t socket, int what, SocketWatch *watch)
    {
        if (what == CURL_POLL_REMOVE) {
            if (watch) {
                retire(watch->read);
                retire(watch->write);
                delete watch;
            }
            return;
        }
        if (!watch) {
            watch = new SocketWatch{notifier(socket, QSocketNotifier::Read), notifier(socket, QSocketNotifier::Write)};
            curl().multi_assign(m_multi, socket, watch);
        }
        watch->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        watch->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    }

    QSocketNotifier *notifier(curl_socket_t socket, QSocketNotifier::Type type)
    {
        auto *notifier = new QSocketNotifier(socket, type, &m_timer);
        notifier->setEnabled(false);
        const int event = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this, socket, event] { act(socket, event); });
        return notifier;
    }

    /** Lets libcurl do what the socket or the timer allows, then hands out every ended exchange. */
    void act(curl_socket_t socket, int events)
    {
        int running = 0;
        curl().multi_socket_action(m_multi, socket, events, &running);
        int left = 0;
        while (CURLMsg *message = curl().multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL *easy = message->easy_handle;
            const CURLcode code = message->data.result;
            char *owner = nullptr;
            curl().easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
            auto *transfer = reinterpret_cast<HttpTransfer *>(owner);
            curl().multi_remove_handle(m_multi, easy);
            transfer->m_stage = Stage::Ended;
            transfer->finish(transfer->outcomeOf(code));
            ended();
        }
    }

    void ended()
    {
        if (--m_running > 0 || m_handedOut.empty())
            return;
        // Queued behind the resumption of every finished exchange's reader: by the time it
        // runs, the poll has read its bodies and let go of whatever it is done with.
        QMetaObject::invokeMethod(&m_timer, [this] { giveBackReleasedBodies(); }, Qt::QueuedConnection);
    }

    void giveBackReleasedBodies()
    {
        const size_t before = m_handedOut.size();
        std::erase_if(m_handedOut, [](const QByteArray &body) { return body.isDetached(); });
        // The allocator keeps freed room for reuse, and a body's worth stays for good.
        if (m_handedOut.size() < before)
            malloc_trim(0);
    }

    bool m_loadStarted = false;
    /** Neither set while libcurl loads (or waits to). */
    std::optional<CurlLibrary> m_library;
    /** Why libcurl is not there, or could not start; every exchange fails with it. */
    QString m_failure;
    /** Exchanges made while libcurl loads, in their order. */
    std::vector<HttpTransfer *> m_waiting;
    /** Exchanges libcurl has. */
    int m_running = 0;
    /** Large bodies that someone else still holds. */
    std::vector<QByteArray> m_handedOut;
    CURLM *m_multi = nullptr;
    /** libcurl's one time-out; also the parent of every notifier. */
    QTimer m_timer;
};

/** libcurl's callbacks, with the exchange as their user data. */
struct HttpTransfer::Callbacks
{
    static size_t onHeader(char *data, size_t size, size_t count, void *object)
    {
        auto *transfer = static_cast<HttpTransfer *>(object);
        const auto length = static_cast<qsizetype>(size * count);
        transfer->m_silence.start(transfer->m_request.silence);
        // Interim heads and trailers count too: the limit is on everything that is not body.
        transfer->m_headBytes += length;
        if (transfer->m_headBytes > transfer->m_request.headLimit) {
            transfer->m_tooLarge = true;
            return 0;
        }
        transfer->m_headEnded = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
        return size * count;
    }

    static size_t onBody(char *data, size_t size, size_t count, void *object)
    {
        auto *transfer = static_cast<HttpTransfer *>(object);
        const auto length = static_cast<qsizetype>(size * count);
        transfer->m_silence.start(transfer->m_request.silence);
        QByteArray &body = transfer->m_body;
        const qsizetype needed = body.size() + length;
        if (needed > transfer->m_request.bodyLimit) {
            transfer->m_tooLarge = true;
            return 0;
        }
        // Grown by doubling, but never past the limit: a body near it would otherwise take twice the room.
        if (needed > body.capacity())
            body.reserve(std::min(std::max(needed, 2 * body.capacity()), transfer->m_request.bodyLimit));
        body.append(data, length);
        return size * count;
    }

    /**
     * Sees the response's bytes as they are read, before chunk framing and compression are
     * taken off: bytes that never become body (a chunk extension that never ends) count too.
     * The framing gets the head's allowance on top of the body's.
     */
    static int onTrace(CURL *, curl_infotype type, char *, size_t size, void *object)
    {
        auto *transfer = static_cast<HttpTransfer *>(object);
        if (type != CURLINFO_DATA_IN)
            return 0;
        transfer->m_readBytes += static_cast<qsizetype>(size);
        if (transfer->m_readBytes > transfer->m_request.bodyLimit + transfer->m_request.headLimit)
            transfer->m_tooLarge = true;
        return 0;
    }

    /** A name lookup starts: the exchange waits for a name server until a socket is opened. */
    static int onLookupStart(void *, void *, void *object)
    {
        static_cast<HttpTransfer *>(object)->m_lookingUp = true;
        return 0;
    }

    /** A socket for the connection is made: whatever lookup there was has an answer. */
    static int onSocketMade(void *object, curl_socket_t, curlsocktype)
    {
        static_cast<HttpTransfer *>(object)->m_lookingUp = false;
        return CURL_SOCKOPT_OK;
    }

    /** Called after every read: ends an exchange that went past a limit where no other callback could. */
    static int onProgress(void *object, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<HttpTransfer *>(object)->m_tooLarge ? 1 : 0;
    }
};

HttpTransfer::HttpTransfer(Request request) : m_request(std::move(request))
{
    static_assert(sizeof m_errorText >= CURL_ERROR_SIZE);
    m_silence.setSingleShot(true);
    QObject::connect(&m_silence, &QTimer::timeout, &m_silence, [this] { abort(silenceError()); });
    m_silence.start(m_request.silence);
    Multi::shared().enqueue(this);
}

void HttpTransfer::deferLibrary()
{
    Multi::s_deferred = true;
}

void HttpTransfer::loadLibrary()
{
    Multi::s_deferred = false;
    Multi::shared().load();
}

void HttpTransfer::failToStart(UrlError::Code code, const QString &why)
{
    m_stage = Stage::Ended;
    finish(UrlError::make(code, u"the transfer could not start: "_s + why));
}

UrlError HttpTransfer::silenceError() const
{
    if (!m_lookingUp)
        return UrlError::make(UrlError::Code::TimedOut, m_request.url.host());
    // A name server that never answers looks like a silent server unless the line tells them apart.
    const QString name = m_proxy.isEmpty() ? m_request.url.host() : u"the proxy "_s + ProxyChoice::displayName(m_proxy);
    const QString seconds = QString::number(double(m_request.silence.count()) / 1000.0);
    return UrlError::make(UrlError::Code::TimedOut,
                          u"the name lookup of %1 did not finish in %2 s"_s.arg(name, seconds));
}

void HttpTransfer::start()
{
    m_easy = curl().easy_init();
    if (!m_easy) {
        failToStart(UrlError::Code::Other, u"no transfer handle"_s);
        return;
    }
    for (const QByteArray &line : m_request.headerLines)
        m_headers = curl().slist_append(m_headers, line.constData());
    m_proxy = ProxyChoice::forUrl(m_request.url, ProxyChoice::processEnvironment());

    CURL *easy = m_easy;
    const auto set = curl().easy_setopt;
    set(easy, CURLOPT_URL, m_request.url.toEncoded(QUrl::RemoveFragment).constData());
    set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    set(easy, CURLOPT_HTTPGET, 1L);
    set(easy, CURLOPT_HTTPHEADER, m_headers);
    // Chosen here rather than by libcurl, so that a failure can name the proxy; "" is none.
    set(easy, CURLOPT_PROXY, m_proxy.constData());
    // Every encoding libcurl can decode is offered, and bodies arrive decoded.
    set(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Signals would reach every thread of the process; time-outs are the event loop's.
    set(easy, CURLOPT_NOSIGNAL, 1L);
    // An exchange taken off during a name lookup leaves the resolver thread to finish on its
    // own: waiting for it would hold the main thread as long as a silent name server does.
    set(easy, CURLOPT_QUICK_EXIT, 1L);
    set(easy, CURLOPT_HEADERFUNCTION, &Callbacks::onHeader);
    set(easy, CURLOPT_HEADERDATA, this);
    set(easy, CURLOPT_WRITEFUNCTION, &Callbacks::onBody);
    set(easy, CURLOPT_WRITEDATA, this);
    // The trace is the only view of the bytes as read; nothing of it is printed.
    set(easy, CURLOPT_DEBUGFUNCTION, &Callbacks::onTrace);
    set(easy, CURLOPT_DEBUGDATA, this);
    set(easy, CURLOPT_VERBOSE, 1L);
    set(easy, CURLOPT_RESOLVER_START_FUNCTION, &Callbacks::onLookupStart);
    set(easy, CURLOPT_RESOLVER_START_DATA, this);
    set(easy, CURLOPT_SOCKOPTFUNCTION, &Callbacks::onSocketMade);
    set(easy, CURLOPT_SOCKOPTDATA, this);
    set(easy, CURLOPT_XFERINFOFUNCTION, &Callbacks::onProgress);
    set(easy, CURLOPT_XFERINFODATA, this);
    set(easy, CURLOPT_NOPROGRESS, 0L);
    set(easy, CURLOPT_ERRORBUFFER, m_errorText);
    set(easy, CURLOPT_PRIVATE, this);

    if (!Multi::shared().add(this)) {
        failToStart(UrlError::Code::Other, u"the transfer was refused"_s);
        return;
    }
    m_stage = Stage::Running;
}

HttpTransfer::~HttpTransfer()
{
    Multi::shared().remove(this);
    if (m_easy)
        curl().easy_cleanup(m_easy);
    if (m_headers)
        curl().slist_free_all(m_headers);
    // A large body that was refused or cut off: the allocator would keep its room for good.
    if (m_body.capacity() > largeBody) {
        m_body = QByteArray();
        malloc_trim(0);
    }
}

void HttpTransfer::abort(UrlError error)
{
    if (m_outcome)
        return;
    // An exchange taken off before its end never goes back to the pool: its connection closes.
    Multi::shared().remove(this);
    m_stage = Stage::Ended;
    finish(std::move(error));
}

Result<HttpTransfer::Response> HttpTransfer::outcomeOf(int result)
{
    const auto code = static_cast<CURLcode>(result);
    const QString host = m_request.url.host();
    // libcurl refuses on its own a single header line longer than it can hold.
    if (m_tooLarge || (code == CURLE_OUT_OF_MEMORY && !m_headEnded))
        return UrlError::make(UrlError::Code::TooLarge, host);
    if (code != CURLE_OK) {
        const QString text = m_errorText[0] ? QString::fromUtf8(m_errorText).trimmed()
                                            : QString::fromUtf8(curl().easy_strerror(code));
        if (!m_proxy.isEmpty()) {
            // The proxy's own failures would otherwise read as the server's.
            const QString proxy = ProxyChoice::displayName(m_proxy);
            long tunnelStatus = 0;
            curl().easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus);
            if (code == CURLE_COULDNT_RESOLVE_PROXY)
                return UrlError::make(UrlError::Code::CannotConnect, u"the proxy %1 could not be found"_s.arg(proxy));
            if (code == CURLE_COULDNT_CONNECT)
                return UrlError::make(UrlError::Code::CannotConnect, u"the proxy %1 could not be reached"_s.arg(proxy));
            if (code == CURLE_PROXY || tunnelStatus >= 300)
                return UrlError::make(UrlError::Code::CannotConnect,
                                      u"the proxy %1 refused the connection: %2"_s.arg(proxy, text));
        }
        return UrlError::make(codeFor(code), text);
    }
    long status = 0;
    curl().easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    const char *location = nullptr;
    curl().easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &location);
    const char *contentType = nullptr;
    curl().easy_getinfo(m_easy, CURLINFO_CONTENT_TYPE, &contentType);
    if (m_body.capacity() > largeBody)
        Multi::shared().watchUntilReleased(m_body);
    return Response{static_cast<int>(status), std::move(m_body), location ? QUrl::fromEncoded(location) : QUrl(),
                    contentType ? QByteArray(contentType).split(';').first().trimmed().toLower() : QByteArray(),
                    ProxyChoice::relays(m_proxy, m_request.url) ? ProxyChoice::displayName(m_proxy) : QString()};
}

void HttpTransfer::finish(Result<Response> outcome)
{
    m_silence.stop();
    m_outcome = std::move(outcome);
    // Resumed from the loop, never from inside a notifier, a timer or a destructor that
    // ended the exchange: the coroutine may well destroy this transfer and its timer.
    if (m_waiter)
        QMetaObject::invokeMethod(&m_silence, [this] { std::exchange(m_waiter, {}).resume(); }, Qt::QueuedConnection);
}
