#include "proxychoice.h"

#include "platform/ipaddress.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace ProxyChoice {

namespace {

/** The first of `names` that is set and not empty. */
QByteArray firstSet(const Environment &environment, std::initializer_list<const char *> names)
{
    // The order of names sets precedence, so the lower-case name wins when both are set; a value
    // of only spaces trims to empty and counts as unset.
    for (const char *name : names) {
        QByteArray value = environment(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString withoutTrailingDot(QString name)
{
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

bool entryKeeps(const QString &host, const std::optional<IpAddress> &address, QString entry)
{
    // An address host matches only address entries: "[::1]" loses its brackets, and an entry with
    // a slash is read as a subnet; a name entry fails to parse and keeps nothing.
    if (address) {
        if (entry.startsWith(u'[') && entry.endsWith(u']'))
            entry = entry.mid(1, entry.size() - 2);
        if (entry.contains(u'/')) {
            const std::optional<IpSubnet> subnet = IpSubnet::parse(entry);
            return subnet && subnet->contains(*address);
        }
        const std::optional<IpAddress> other = IpAddress::parse(entry);
        return other && address->isSameHost(*other);
    }
    // ".example.com" and "example.com." both reduce to "example.com", while an entry of just "."
    // becomes empty and keeps nothing.
    if (entry.startsWith(u'.'))
        entry.remove(0, 1);
    entry = withoutTrailingDot(entry);
    if (entry.isEmpty())
        return false;
    const QString name = withoutTrailingDot(host);
    if (name.compare(entry, Qt::CaseInsensitive) == 0)
        return true;
    // The suffix must start at a label boundary: "example.com" keeps "api.example.com" but not
    // "badexample.com", whose character before the suffix is 'b'.
    return name.size() > entry.size() && name.endsWith(entry, Qt::CaseInsensitive)
        && name.at(name.size() - entry.size() - 1) == u'.';
}

QUrl proxyUrl(const QByteArray &proxy)
{
    const QString text = QString::fromLocal8Bit(proxy);
    // Without a scheme a proxy speaks plain HTTP, as curl takes it.
    return QUrl(text.contains(u"://"_s) ? text : u"http://"_s + text);
}

} // namespace

Environment processEnvironment()
{
    return [](const char *name) { return qgetenv(name); };
}

bool bypasses(const QString &host, const QByteArray &noProxy)
{
    const QString list = QString::fromLocal8Bit(noProxy).trimmed();
    // Only a whole list of "*" keeps every host; "*" among other entries is matched as an ordinary
    // name.
    if (list == u"*"_s)
        return true;
    const std::optional<IpAddress> address = IpAddress::parse(host);
    static const QRegularExpression separators(u"[,\\s]+"_s);
    for (const QString &entry : list.split(separators, Qt::SkipEmptyParts)) {
        if (entryKeeps(host, address, entry))
            return true;
    }
    return false;
}

QByteArray forUrl(const QUrl &url, const Environment &environment)
{
    if (bypasses(url.host(), firstSet(environment, {"no_proxy", "NO_PROXY"})))
        return {};
    // Any scheme but https, ftp included, reads only the lower-case http_proxy.
    const QByteArray own = url.scheme() == u"https"_s ? firstSet(environment, {"https_proxy", "HTTPS_PROXY"})
                                                      : firstSet(environment, {"http_proxy"});
    return own.isEmpty() ? firstSet(environment, {"all_proxy", "ALL_PROXY"}) : own;
}

bool relays(const QByteArray &proxy, const QUrl &url)
{
    // Only plain-http requests are relayed; an https request is tunnelled whatever the proxy's
    // scheme.
    if (proxy.isEmpty() || url.scheme() != u"http"_s)
        return false;
    const QString scheme = proxyUrl(proxy).scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

QString displayName(const QByteArray &proxy)
{
    const QUrl url = proxyUrl(proxy);
    if (!url.isValid() || url.host().isEmpty())
        return u"(unreadable address)"_s;
    const QString host = url.host().contains(u':') ? u'[' + url.host() + u']' : url.host();
    return url.scheme() + u"://"_s + host + (url.port() >= 0 ? u':' + QString::number(url.port()) : QString());
}

} // namespace ProxyChoice
