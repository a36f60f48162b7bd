#pragma once

#include <QString>

#include <cassert>
#include <utility>
#include <variant>

/** A failure of a URL request, in the vocabulary of the platform's URL session. */
struct UrlError
{
    enum class Code {
        BadUrl,            ///< the address does not parse
        BadServerResponse, ///< the server answered, but not as required (status other than 200)
        TimedOut,          ///< no data for the session's time-out
        CannotConnect,     ///< the host could not be found or refused the connection
        ConnectionLost,    ///< the connection closed before the whole response arrived
        TooLarge,          ///< the response's head or body went past the session's limit
        Cancelled,         ///< the request was cancelled by its owner
        Other,             ///< any other transport failure (TLS, protocol, ...)
        /// the transport's library could not be loaded or started: no request can go out
        /// until the app is installed again, so trying again never helps
        TransportUnavailable,
    };

    Code code = Code::Other;
    /** Readable, for log lines: what failed and where, never a response body. */
    QString description;

    bool operator==(const UrlError &) const = default;

    /** An error with the standard text of its code, followed by the detail when given. */
    [[nodiscard]] static UrlError make(Code code, const QString &detail = {});
};

/** A response that could not be read as the expected JSON. */
struct DecodingError
{
    /** Where decoding failed, as a key path ("events[0].date"); empty for the whole body. */
    QString keyPath;
    QString reason;

    bool operator==(const DecodingError &) const = default;

    [[nodiscard]] QString description() const;
};

/** The error of an operation: a transport failure or an unreadable response. */
class Error
{
public:
    Error(UrlError error) : m_error(std::move(error)) { }
    Error(DecodingError error) : m_error(std::move(error)) { }

    bool isUrlError() const { return std::holds_alternative<UrlError>(m_error); }
    bool isDecodingError() const { return std::holds_alternative<DecodingError>(m_error); }
    /** The URL error, or nullptr for a decoding error. */
    const UrlError *urlError() const { return std::get_if<UrlError>(&m_error); }
    const DecodingError *decodingError() const { return std::get_if<DecodingError>(&m_error); }
    bool isCancelled() const { return urlError() && urlError()->code == UrlError::Code::Cancelled; }

    /** The readable description that the log lines carry. */
    [[nodiscard]] QString description() const;

    bool operator==(const Error &) const = default;

private:
    std::variant<UrlError, DecodingError> m_error;
};

/** A value or the error that prevented it. */
template<typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) { }
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) { }
    Result(UrlError error) : m_state(std::in_place_index<1>, Error(std::move(error))) { }
    Result(DecodingError error) : m_state(std::in_place_index<1>, Error(std::move(error))) { }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() &
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    const T &value() const &
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    T &&value() &&
    {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }

    const Error &error() const
    {
        assert(!ok());
        return std::get<1>(m_state);
    }

    T valueOr(T fallback) const & { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> m_state;
};
