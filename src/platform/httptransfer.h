#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <coroutine>
#include <optional>
#include <vector>

struct curl_slist;

/**
 * One HTTP GET exchange over libcurl, without following redirects. Every exchange of the
 * process runs on one libcurl multi handle that the event loop of the main thread drives:
 * sockets are non-blocking and watched with QSocketNotifiers, and each wake-up reads a
 * bounded amount, so no exchange can hold up another. Names are looked up on libcurl's
 * resolver threads, and an exchange ended during a lookup leaves its thread behind rather
 * than wait for it. The head and the body are read only up to their limits, and every
 * byte read for the response counts (chunk framing too); past either the exchange ends at
 * once as TooLarge and its connection is closed. The exchange starts when it is built (the
 * first one of the process once libcurl is loaded) and is awaited with `co_await`; it is
 * used from the main thread only.
 */
class HttpTransfer
{
public:
    struct Request
    {
        QUrl url;
        /** Extra header lines, "Name: value". */
        std::vector<QByteArray> headerLines;
        /** How long the exchange may go without any data before it ends as TimedOut. */
        std::chrono::milliseconds silence;
        qsizetype headLimit = 0;
        /** On the body as it is handed over, decompressed. */
        qsizetype bodyLimit = 0;
    };

    struct Response
    {
        int status = 0;
        QByteArray body;
        /** Where a 3xx response points, resolved against the request's address; empty for none. */
        QUrl location;
        /** The body's media type as the server gave it, lower-cased and without parameters; empty for none. */
        QByteArray contentType{};
        /**
         * The proxy that passed the request on as it was (plain http through an http proxy, no
         * tunnel), as a line names it; empty when none did. Its own refusals come as statuses.
         */
        QString relayingProxy{};
    };

    explicit HttpTransfer(Request request);
    /** Ends an exchange that is still running; its connection is closed. */
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer &) = delete;
    HttpTransfer &operator=(const HttpTransfer &) = delete;

    /** Ends the exchange now, closing its connection, with `error` as its outcome. */
    void abort(UrlError error);

    /**
     * From now until `loadLibrary()`, exchanges wait for libcurl instead of having it
     * loaded; called before the first exchange, it has no effect later.
     */
    static void deferLibrary();
    /** Has libcurl loaded now, off the main thread, unless it is in or on its way. */
    static void loadLibrary();

    /** What `co_await transfer.outcome()` waits for. */
    struct Awaiter
    {
        HttpTransfer *transfer;

        bool await_ready() const noexcept { return transfer->m_outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { transfer->m_waiter = waiter; }
        Result<Response> await_resume() { return std::move(*transfer->m_outcome); }
    };
    /** The response, or why there is none; awaited once. */
    Awaiter outcome() { return Awaiter{this}; }

private:
    class Multi;

    /** Hands the exchange to libcurl, once it is loaded. */
    void start();
    /** Ends the exchange with `code` before libcurl ever had it. */
    void failToStart(UrlError::Code code, const QString &why);
    /** What the silence time-out ends the exchange with. */
    UrlError silenceError() const;

    /** libcurl's callbacks into the exchange. */
    struct Callbacks;

    /** The outcome of an exchange that libcurl ended with `code`. */
    Result<Response> outcomeOf(int code);
    void finish(Result<Response> outcome);

    enum class Stage { Waiting, Running, Ended };

    Request m_request;
    /** The proxy the exchange goes through, as the environment gives it; empty for none. */
    QByteArray m_proxy;
    void *m_easy = nullptr;
    curl_slist *m_headers = nullptr;
    Stage m_stage = Stage::Waiting;
    qsizetype m_headBytes = 0;
    /** Every byte of the response as read, framing and all. */
    qsizetype m_readBytes = 0;
    /** Whether the last header line was the empty line that ends a head. */
    bool m_headEnded = false;
    bool m_tooLarge = false;
    /** Whether libcurl is looking up the name of the host it connects to. */
    bool m_lookingUp = false;
    QByteArray m_body;
    QTimer m_silence;
    char m_errorText[256] = {};
    std::optional<Result<Response>> m_outcome;
    std::coroutine_handle<> m_waiter;
};
