/*
 * Implements the feeds' GET path. fetch() awaits the session's response, then turns an HTTP status
 * other than 200 into statusError() and a web-page body into webPage()'s error, and only then
 * hands back the raw bytes. encoded() and webAddress() prepare the addresses that the header's
 * get() checks before anything is sent.
 */
#include "http.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace HTTP {

UrlSession &session()
{
    // A function-local static is built once, on the first call, even when several threads make
    // that call, and it lives until the process exits.
    static UrlSession shared(UrlSession::defaultTimeout);
    return shared;
}

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::optional<QUrl> webAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    // StrictMode refuses malformed text instead of repairing it. A relative address, or one
    // without a host such as a bare path, is refused here, so no request is sent.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<Result<QByteArray>> fetch(UrlSession *session, QUrl url)
{
    Result<HttpResponse> response = co_await session->get(url);
    if (!response)
        co_return response.error();
    if (response->isHttp() && response->status != 200)
        co_return statusError(*response, url);
    if (std::optional<DecodingError> page = webPage(*response, url))
        co_return *std::move(page);
    co_return std::move(response).value().body;
}

UrlError statusError(const HttpResponse &response, const QUrl &url)
{
    const QString status = QString::number(response.status);
    // A proxy's refusal would otherwise read as the server's.
    if (response.isFromProxy())
        return UrlError::make(UrlError::Code::BadServerResponse,
                              u"HTTP %1 from the proxy %2 on the way to %3"_s.arg(status, response.relayingProxy, url.host()));
    return UrlError::make(UrlError::Code::BadServerResponse, u"HTTP %1 from %2"_s.arg(status, url.host()));
}

std::optional<DecodingError> webPage(const HttpResponse &response, const QUrl &url)
{
    const QByteArray &body = response.body;
    // JSON's own blanks; whatever else comes first decides.
    const auto first = std::find_if(body.begin(), body.end(), [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
    // An empty or all-blank body is not called a page; what it decodes to is left to the caller's
    // decoder.
    if (first == body.end())
        return std::nullopt;
    const bool html = response.contentType == "text/html" || response.contentType == "application/xhtml+xml";
    // A body starting "<!DOCTYPE" is a page whatever its content type. A text/html body starting
    // "{" goes on to the JSON decoder. A text/html body starting "Sign in" is a page.
    if (*first != '<' && !(html && *first != '{' && *first != '['))
        return std::nullopt;
    const QString reason = u"%1 sent a web page, not the JSON data asked for (a network that asks for a login may be the cause)"_s;
    return DecodingError{{}, reason.arg(url.host())};
}

} // namespace HTTP
