/*
 * Builds the readable texts of the error types. make maps each URL error code to a fixed phrase
 * and appends the detail. A decoding error names its key path when one is known.
 * Error::description dispatches on whichever alternative the error holds.
 */
#include "error.h"

using namespace Qt::Literals::StringLiterals;

UrlError UrlError::make(Code code, const QString &detail)
{
    QString text;
    switch (code) {
    case Code::BadUrl:
        text = u"unsupported URL"_s;
        break;
    case Code::BadServerResponse:
        text = u"bad server response"_s;
        break;
    case Code::TimedOut:
        text = u"the request timed out"_s;
        break;
    case Code::CannotConnect:
        text = u"could not connect to the server"_s;
        break;
    case Code::ConnectionLost:
        text = u"the network connection was lost"_s;
        break;
    case Code::TooLarge:
        text = u"the response is too large"_s;
        break;
    case Code::Cancelled:
        text = u"cancelled"_s;
        break;
    // Other and TransportUnavailable share one phrase; their codes still tell them apart.
    case Code::Other:
    case Code::TransportUnavailable:
        text = u"the request failed"_s;
        break;
    }
    // For example, make(TimedOut, "host") gives "the request timed out: host".
    if (!detail.isEmpty())
        text += u": "_s + detail;
    return {code, text};
}

QString DecodingError::description() const
{
    // An empty key path means the whole body failed, so no location is named.
    if (keyPath.isEmpty())
        return u"the data couldn't be read: "_s + reason;
    return u"the data couldn't be read at "_s + keyPath + u": "_s + reason;
}

QString Error::description() const
{
    if (const UrlError *url = urlError())
        return url->description;
    // The variant has only two alternatives, so anything that is not a URL error is a decoding
    // error.
    return std::get<DecodingError>(m_error).description();
}
