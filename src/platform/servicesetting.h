#pragma once

#include <QString>

/** Where the app finds an outside service: every host is a setting. */
namespace ServiceSetting {

/**
 * The value of an outside service's setting: the environment variable when it is set and
 * not empty, else the public service's address.
 */
[[nodiscard]] QString value(const char *variable, const QString &fallback);

} // namespace ServiceSetting
