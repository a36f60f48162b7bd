#include "urlsession.h"

#include "platform/bundle.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

UrlError::Code codeFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return UrlError::Code::TimedOut;
    case QNetworkReply::RemoteHostClosedError:
        return UrlError::Code::ConnectionLost;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return UrlError::Code::CannotConnect;
    case QNetworkReply::ProtocolUnknownError:
        return UrlError::Code::BadUrl;
    default:
        return UrlError::Code::Other;
    }
}

/**
 * Whether the transfer itself failed. Qt also reports an HTTP status of 400 or more as a
 * content, server or protocol error; those responses are complete and go to the caller
 * with their status. Below 400 Qt reports no status as an error, so any error there (a
 * body that would not decompress, say) is the transfer's.
 */
bool isTransportFailure(QNetworkReply::NetworkError error, const QVariant &status)
{
    if (error == QNetworkReply::NoError)
        return false;
    return (error < QNetworkReply::ContentAccessDenied) || error == QNetworkReply::ProtocolFailure
        || !status.isValid() || status.toInt() < 400;
}

/** Qt's text for an error, without the dangling colon some of them end in. */
QString errorText(const QNetworkReply &reply)
{
    QString text = reply.errorString().trimmed();
    while (text.endsWith(u':'))
        text.chop(1);
    return text;
}

/**
 * Whether a complete-looking response carries less body than its head announced. Qt can
 * finish a response whose connection closed mid-body without any error, under load.
 * Responses to which no body belongs are not measured, and Qt drops Content-Length when
 * it decompresses a body, so a decoded body is never compared with its encoded length.
 */
bool isShortOfItsLength(const QNetworkReply &reply, int status, qsizetype received)
{
    if ((status >= 100 && status < 200) || status == 204 || status == 304)
        return false;
    bool ok = false;
    const qint64 announced = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok && received < announced;
}

} // namespace

UrlSession::UrlSession(std::chrono::milliseconds timeout, std::chrono::milliseconds deadline)
    : m_timeout(timeout)
    , m_deadline(deadline)
{
}

QNetworkAccessManager &UrlSession::network()
{
    // Never destroyed: it must outlive every session, those of static objects included,
    // and Qt's network internals may already be gone at static destruction.
    static QNetworkAccessManager *const shared = [] {
        auto *manager = new QNetworkAccessManager;
        // No disk cache is ever attached; requests also say so explicitly.
        manager->setCache(nullptr);
        return manager;
    }();
    return *shared;
}

QByteArray UrlSession::userAgent()
{
    return "Quenzo/" + Bundle::main().version().toUtf8();
}

QCoro::Task<Result<HttpResponse>> UrlSession::get(QUrl url, Headers headers, QPointer<QObject> context)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        co_return UrlError::make(UrlError::Code::BadUrl, url.toDisplayString());

    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    bool carriesCredentials = false;
    for (const auto &[name, value] : headers) {
        request.setRawHeader(name, value);
        carriesCredentials = carriesCredentials || name.compare("Authorization", Qt::CaseInsensitive) == 0;
    }
    // Qt would repeat every header, the key included, to whatever host a redirect names.
    if (carriesCredentials)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    const std::unique_ptr<QNetworkReply, DeleteLater> reply(network().get(request));
    // The transfer time-out and the deadline end a request with OperationCanceledError too;
    // only the abort for a destroyed context counts as a cancellation.
    auto cancelled = std::make_shared<bool>(false);
    QMetaObject::Connection abortOnContext;
    if (context) {
        QNetworkReply *raw = reply.get();
        abortOnContext = QObject::connect(context, &QObject::destroyed, raw, [raw, cancelled] {
            *cancelled = true;
            raw->abort();
        });
    }

    // The transfer time-out only measures silence: a server that sends a byte now and then
    // would hold the request for ever. Aborting ends it like that time-out does.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline.start(m_deadline);

    co_await reply.get();
    deadline.stop();
    QObject::disconnect(abortOnContext);

    if (*cancelled)
        co_return UrlError::make(UrlError::Code::Cancelled, url.host());
    // A failure after the head arrived (dropped connection, silence mid-body) still carries
    // a status; it is a failed transfer all the same, never a short body.
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::OperationCanceledError)
        co_return UrlError::make(UrlError::Code::TimedOut, url.host());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(error, status))
        co_return UrlError::make(codeFor(error), errorText(*reply));
    QByteArray body = reply->readAll();
    if (status.isValid() && isShortOfItsLength(*reply, status.toInt(), body.size()))
        co_return UrlError::make(UrlError::Code::ConnectionLost,
                                 u"the connection closed before the whole body arrived from "_s + url.host());
    co_return HttpResponse{status.isValid() ? status.toInt() : 0, std::move(body)};
}
