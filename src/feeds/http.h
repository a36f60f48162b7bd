#pragma once

#include "platform/error.h"
#include "platform/json.h"
#include "platform/urlsession.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <type_traits>
#include <utility>

/**
 * The market feeds' HTTP helper: one shared session and a plain GET that requires status
 * 200 and decodes the JSON body. It logs nothing and never retries; callers log failures
 * with Error::description().
 */
namespace HTTP {

/**
 * The one session of the market feeds (the balldontlie feed sends through it too): 10 s
 * without data ends a request, no local cache. Built on first use and kept for the life
 * of the process.
 */
UrlSession &session();

/**
 * Sends a plain GET through `session` and returns the body: BadUrl for an address that
 * is not an absolute web address (no request is sent), the transport's error unchanged,
 * BadServerResponse for an HTTP status other than 200 (other 2xx included), and the
 * webPage() error for a web page. A response that is not HTTP has no status to check.
 */
[[nodiscard]] QCoro::Task<Result<QByteArray>> fetch(UrlSession *session, QUrl url);

/**
 * The BadServerResponse of a status other than 200 for `url`: "HTTP <status> from <host>",
 * or, for a proxy's own answer, "... from the proxy <proxy> on the way to <host>".
 */
[[nodiscard]] UrlError statusError(const HttpResponse &response, const QUrl &url);

/**
 * Why a body that is a web page cannot be the JSON every feed reads, as a login page
 * that a network shows in place of every address is; absent for any other body. A page
 * is what starts with "<", or is sent as HTML and does not start as a JSON object or array
 * would: bodies that could never decode, so the failure stays the same and only its words
 * change.
 */
[[nodiscard]] std::optional<DecodingError> webPage(const HttpResponse &response, const QUrl &url);

/**
 * Text from feed data made safe for one place in an address: everything but letters,
 * digits and "-._~" percent-encoded, so it stays one path segment or one query value.
 */
[[nodiscard]] QString encoded(const QString &text);

/** The web address of `address`, or absent when it does not parse as an absolute one. */
[[nodiscard]] std::optional<QUrl> webAddress(const QString &address);

/**
 * GET `address` through `session` and decode the body with `decode(Json::Value)` under
 * Json::decode's strict rules; the decode failure is the result when the body does not
 * read. Nothing partial is returned.
 */
template<typename Decode>
auto get(UrlSession *session, QString address, Decode decode)
    -> QCoro::Task<Result<std::invoke_result_t<Decode &, Json::Value>>>
{
    const std::optional<QUrl> url = webAddress(address);
    if (!url)
        co_return UrlError::make(UrlError::Code::BadUrl, address);
    Result<QByteArray> body = co_await fetch(session, *url);
    if (!body)
        co_return body.error();
    co_return Json::decode(*body, decode);
}

/** get() through the shared session(). */
template<typename Decode>
auto get(QString address, Decode decode) -> QCoro::Task<Result<std::invoke_result_t<Decode &, Json::Value>>>
{
    return get(&session(), std::move(address), std::move(decode));
}

} // namespace HTTP
