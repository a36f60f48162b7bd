/*
 * Checks update feeds and versions without any network access. parseFeed decodes the JSON object,
 * then rejects a version that versionComponents cannot split into numbers and a page that
 * isWebPage refuses. compareVersions builds on versionComponents to order two versions
 * numerically. isAllowedFeedUrl decides where the feed may be fetched from: https to any host,
 * plain http only to a loopback host.
 */
#include "updatecheck.h"

#include "platform/ipaddress.h"
#include "platform/json.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace UpdateCheck {

std::optional<std::vector<quint64>> versionComponents(QStringView version)
{
    std::vector<quint64> components;
    // Splitting keeps empty parts, so "", ".1" or "1..2" yield an empty part and fail the check
    // below.
    for (const QStringView part : version.split(u'.')) {
        // Digits only: toULongLong alone would accept signs and spaces.
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        bool ok = false;
        const quint64 value = part.toULongLong(&ok);
        if (!ok)
            return std::nullopt; // too large
        components.push_back(value);
    }
    return components;
}

std::optional<std::strong_ordering> compareVersions(QStringView a, QStringView b)
{
    const auto left = versionComponents(a);
    const auto right = versionComponents(b);
    if (!left || !right)
        return std::nullopt;
    // The shorter side is padded with zeros: "1.2" against "1.2.0" compares 1 with 1, 2 with 2 and
    // 0 with 0, so they are equal. "1.10" is newer than "1.9" because 10 > 9 as numbers.
    const size_t count = std::max(left->size(), right->size());
    for (size_t i = 0; i < count; ++i) {
        const quint64 x = i < left->size() ? (*left)[i] : 0;
        const quint64 y = i < right->size() ? (*right)[i] : 0;
        if (x != y)
            return x <=> y;
    }
    return std::strong_ordering::equal;
}

Result<Release> parseFeed(const QByteArray &body)
{
    return Json::decode(body, [](const Json::Value &root) {
        const Json::Object object = root.toObject();
        Release release;
        const Json::Value version = object.required("version"_L1);
        release.version = version.toString();
        // The version is checked only while no failure is recorded yet, so a missing or non-text
        // field reports its own error instead.
        if (!object.failure()->failed() && !versionComponents(release.version))
            version.fail(u"not a version number"_s);
        const Json::Value url = object.required("url"_L1);
        release.page = QUrl(url.toString(), QUrl::StrictMode);
        if (!object.failure()->failed() && !isWebPage(release.page))
            url.fail(u"not a web address"_s);
        return release;
    });
}

bool isAllowedFeedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https"_s)
        return true;
    if (url.scheme() != u"http"_s)
        return false;
    // Plain http only where nobody can stand in between: the fixture servers of tests.
    if (url.host() == u"localhost"_s)
        return true;
    // Any host other than localhost passes only if it parses as an IP address that is loopback.
    const std::optional<IpAddress> address = IpAddress::parse(url.host());
    return address && address->isLoopback();
}

bool isWebPage(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s);
}

} // namespace UpdateCheck
