#include "httptransfer.h"

#include <QSocketNotifier>
#include <QThread>

#include <curl/curl.h>
#include <malloc.h>

#include <algorithm>
#include <climits>

using namespace Qt::Literals::StringLiterals;

namespace {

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
 * Never destroyed, like a network stack that outlives every session.
 */
class HttpTransfer::Multi
{
public:
    static Multi &shared()
    {
        static Multi *const multi = new Multi;
        return *multi;
    }

    bool add(HttpTransfer *transfer)
    {
        Q_ASSERT(QThread::currentThread() == m_timer.thread());
        return curl_multi_add_handle(m_multi, transfer->m_easy) == CURLM_OK;
    }
    void remove(HttpTransfer *transfer) { curl_multi_remove_handle(m_multi, transfer->m_easy); }

private:
    Multi()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl_multi_init();
        // As many as a browser opens to one host over HTTP/1.1; more requests wait their turn.
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Multi::onSocket);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Multi::onTimer);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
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
            curl_multi_assign(m_multi, socket, watch);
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
        curl_multi_socket_action(m_multi, socket, events, &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL *easy = message->easy_handle;
            const CURLcode code = message->data.result;
            char *owner = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
            auto *transfer = reinterpret_cast<HttpTransfer *>(owner);
            curl_multi_remove_handle(m_multi, easy);
            transfer->m_running = false;
            transfer->finish(transfer->outcomeOf(code));
        }
    }

    CURLM *m_multi = nullptr;
    /** libcurl's one time-out; also the parent of every notifier. */
    QTimer m_timer;
};

HttpTransfer::HttpTransfer(Request request) : m_request(std::move(request))
{
    static_assert(sizeof m_errorText >= CURL_ERROR_SIZE);
    Multi &multi = Multi::shared();
    m_easy = curl_easy_init();
    if (!m_easy) {
        finish(UrlError::make(UrlError::Code::Other, u"the transfer could not start"_s));
        return;
    }
    for (const QByteArray &line : m_request.headerLines)
        m_headers = curl_slist_append(m_headers, line.constData());

    CURL *easy = m_easy;
    curl_easy_setopt(easy, CURLOPT_URL, m_request.url.toEncoded(QUrl::RemoveFragment).constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers);
    // Every encoding libcurl can decode is offered, and bodies arrive decoded.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Signals would reach every thread of the process; time-outs are the event loop's.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);

    m_silence.setSingleShot(true);
    QObject::connect(&m_silence, &QTimer::timeout, &m_silence,
                     [this] { abort(UrlError::make(UrlError::Code::TimedOut, m_request.url.host())); });
    if (!multi.add(this)) {
        finish(UrlError::make(UrlError::Code::Other, u"the transfer could not start"_s));
        return;
    }
    m_running = true;
    m_silence.start(m_request.silence);
}

HttpTransfer::~HttpTransfer()
{
    if (m_running)
        Multi::shared().remove(this);
    curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headers);
    // A large body that was refused or cut off: the allocator would keep its room for good.
    if (m_body.capacity() > 4 * 1024 * 1024) {
        m_body = QByteArray();
        malloc_trim(0);
    }
}

void HttpTransfer::abort(UrlError error)
{
    if (m_outcome)
        return;
    // An exchange taken off before its end never goes back to the pool: its connection closes.
    if (m_running) {
        Multi::shared().remove(this);
        m_running = false;
    }
    finish(std::move(error));
}

size_t HttpTransfer::onHeader(char *data, size_t size, size_t count, void *object)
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

size_t HttpTransfer::onBody(char *data, size_t size, size_t count, void *object)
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

Result<HttpTransfer::Response> HttpTransfer::outcomeOf(int result)
{
    const auto code = static_cast<CURLcode>(result);
    const QString host = m_request.url.host();
    // libcurl refuses on its own a single header line longer than it can hold.
    if (m_tooLarge || (code == CURLE_OUT_OF_MEMORY && !m_headEnded))
        return UrlError::make(UrlError::Code::TooLarge, host);
    if (code != CURLE_OK) {
        const QString text = m_errorText[0] ? QString::fromUtf8(m_errorText).trimmed()
                                            : QString::fromUtf8(curl_easy_strerror(code));
        return UrlError::make(codeFor(code), text);
    }
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    const char *location = nullptr;
    curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &location);
    return Response{static_cast<int>(status), std::move(m_body), location ? QUrl::fromEncoded(location) : QUrl()};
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
