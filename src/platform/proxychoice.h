#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QUrl;

/**
 * Which proxy a request goes through, from the variables that curl and most Unix tools read:
 * `http_proxy` for http (never its upper-case form, which a CGI environment lets a client
 * set), `https_proxy` or `HTTPS_PROXY` for https, else `all_proxy` or `ALL_PROXY`; none for
 * a host that `no_proxy` (or `NO_PROXY`) names. The transport decides this itself and hands
 * libcurl the answer, so that a failure can say whether the proxy or the server was out of
 * reach.
 */
namespace ProxyChoice {

/** Reads one environment variable; an unset variable reads as empty. */
using Environment = std::function<QByteArray(const char *name)>;

/** The process's own environment. */
[[nodiscard]] Environment processEnvironment();

/** The proxy for `url` as the variable spells it (credentials included), or empty for none. */
[[nodiscard]] QByteArray forUrl(const QUrl &url, const Environment &environment);

/**
 * Whether the `no_proxy` list keeps `host` away from proxies: "*" keeps every host; an
 * entry keeps the host it names and, for a name, its subdomains (a leading dot changes
 * nothing); an address with a prefix length ("10.0.0.0/8") keeps the addresses in it.
 */
[[nodiscard]] bool bypasses(const QString &host, const QByteArray &noProxy);

/**
 * Whether `proxy` passes a request for `url` on as it is, rather than through a tunnel: an
 * http or https proxy asked for a plain-http address. Such a proxy answers for itself in
 * statuses (407, or 502, 503 and 504 for a server it could not reach).
 */
[[nodiscard]] bool relays(const QByteArray &proxy, const QUrl &url);

/** How a line names `proxy`: scheme, host and port, never its credentials. */
[[nodiscard]] QString displayName(const QByteArray &proxy);

} // namespace ProxyChoice
