#include "http.h"

using namespace Qt::Literals::StringLiterals;

namespace HTTP {

UrlSession &session()
{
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
        co_return UrlError::make(UrlError::Code::BadServerResponse,
                                 u"HTTP %1 from %2"_s.arg(response->status).arg(url.host()));
    co_return std::move(response).value().body;
}

} // namespace HTTP
