#include "urlsession.h"

#include "platform/bundle.h"
#include "platform/httptransfer.h"

#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

/** As many hops as a browser follows before it gives up. */
constexpr int maxRedirects = 50;

bool isWebScheme(const QString &scheme)
{
    return scheme == u"http"_s || scheme == u"https"_s;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isSameOrigin(const QUrl &from, const QUrl &to)
{
    const int port = from.scheme() == u"https"_s ? 443 : 80;
    return from.scheme() == to.scheme() && from.host() == to.host() && from.port(port) == to.port(port);
}

/** A header line as libcurl takes it; "Name;" sends a header whose value is empty. */
QByteArray headerLine(const QByteArray &name, const QByteArray &value)
{
    return value.isEmpty() ? name + ';' : name + ": " + value;
}

} // namespace

UrlSession::UrlSession(std::chrono::milliseconds timeout, std::chrono::milliseconds deadline, qsizetype bodyLimit)
    : m_timeout(timeout)
    , m_deadline(deadline)
    , m_bodyLimit(bodyLimit)
{
}

void UrlSession::deferTransport()
{
    HttpTransfer::deferLibrary();
}

void UrlSession::loadTransport()
{
    HttpTransfer::loadLibrary();
}

QByteArray UrlSession::userAgent()
{
    return "Quenzo/" + Bundle::main().version().toUtf8();
}

std::optional<QString> UrlSession::redirectRefusal(const QUrl &from, const QUrl &to, bool carriesCredentials)
{
    const QString refused = u"the redirect from %1 to %2 was refused"_s;
    if (!isWebScheme(to.scheme()))
        return refused.arg(from.host(), u"a %1: address"_s.arg(to.scheme().isEmpty() ? u"schemeless"_s : to.scheme()))
             + u": only http and https are followed"_s;
    if (to.host().isEmpty())
        return refused.arg(from.host(), u"an address without a host"_s);
    if (from.scheme() == u"https"_s && to.scheme() != u"https"_s)
        return refused.arg(from.host(), to.host()) + u": it leaves https for plain http"_s;
    if (carriesCredentials && !isSameOrigin(from, to))
        return refused.arg(from.host(), to.host()) + u": the request's credentials stay with their origin"_s;
    return std::nullopt;
}

QCoro::Task<Result<HttpResponse>> UrlSession::get(QUrl url, Headers headers, QPointer<QObject> context)
{
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty())
        co_return UrlError::make(UrlError::Code::BadUrl, url.toDisplayString());

    // Every request goes to the network, and says so to caches on the way. A header of the
    // caller's replaces the session's own of that name.
    Headers all{{"User-Agent", userAgent()}, {"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
    bool carriesCredentials = false;
    for (const auto &header : headers) {
        const QByteArray &name = header.first;
        std::erase_if(all, [&name](const auto &own) { return own.first.compare(name, Qt::CaseInsensitive) == 0; });
        carriesCredentials = carriesCredentials || name.compare("Authorization", Qt::CaseInsensitive) == 0;
    }
    all.insert(all.end(), headers.begin(), headers.end());
    std::vector<QByteArray> lines;
    for (const auto &[name, value] : all)
        lines.push_back(headerLine(name, value));

    // The hop in flight; the deadline and the owner's end abort it.
    HttpTransfer *current = nullptr;
    // The silence time-out only measures silence: a server that sends a byte now and then
    // would hold the request for ever.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &deadline, [&current, &url] {
        if (current)
            current->abort(UrlError::make(UrlError::Code::TimedOut, url.host()));
    });
    bool cancelled = false;
    if (context) {
        // Connected through the timer, so the connection ends with this request.
        QObject::connect(context, &QObject::destroyed, &deadline, [&current, &cancelled, &url] {
            cancelled = true;
            if (current)
                current->abort(UrlError::make(UrlError::Code::Cancelled, url.host()));
        });
    }
    deadline.start(m_deadline);

    QUrl address = url;
    for (int hop = 0;; ++hop) {
        HttpTransfer transfer({address, lines, m_timeout, headLimit, m_bodyLimit});
        current = &transfer;
        Result<HttpTransfer::Response> response = co_await transfer.outcome();
        current = nullptr;
        if (cancelled)
            co_return UrlError::make(UrlError::Code::Cancelled, url.host());
        if (!response)
            co_return response.error();
        const QUrl &location = response->location;
        if (!isRedirect(response->status) || location.isEmpty())
            co_return HttpResponse{response->status, std::move(response->body), std::move(response->contentType),
                                   std::move(response->relayingProxy)};
        if (hop == maxRedirects)
            co_return UrlError::make(UrlError::Code::Other, u"too many redirects from "_s + url.host());
        if (const std::optional<QString> refusal = redirectRefusal(address, location, carriesCredentials))
            co_return UrlError::make(UrlError::Code::Other, *refusal);
        address = location;
    }
}
