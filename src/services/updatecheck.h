#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <compare>
#include <optional>
#include <vector>

/**
 * The rules of an update check, without network: reading the update feed, comparing
 * versions and deciding which addresses may be used.
 *
 * The feed is one JSON object: {"version": "1.4.2", "url": "https://example.com/quenzo"},
 * the newest version and the web page that offers it.
 */
namespace UpdateCheck {

/** The newest release that the feed announces. */
struct Release
{
    QString version;
    QUrl page;

    bool operator==(const Release &) const = default;
};

/** The numeric components of "1.10.2"; absent unless the text is whole numbers joined by dots. */
[[nodiscard]] std::optional<std::vector<quint64>> versionComponents(QStringView version);

/**
 * Orders two versions component by component as numbers, missing trailing components
 * counting as 0 ("1.2" equals "1.2.0"); absent when either is not a version.
 */
[[nodiscard]] std::optional<std::strong_ordering> compareVersions(QStringView a, QStringView b);

/**
 * Reads the feed. Fails when "version" or "url" is missing or not text, when the version
 * is not numeric, or when the page is not an absolute http or https address.
 */
[[nodiscard]] Result<Release> parseFeed(const QByteArray &body);

/** Whether the feed may be fetched from `url`: https, or http to a loopback host only. */
[[nodiscard]] bool isAllowedFeedUrl(const QUrl &url);

/** Whether `url` is an absolute http or https address with a host. */
[[nodiscard]] bool isWebPage(const QUrl &url);

} // namespace UpdateCheck
