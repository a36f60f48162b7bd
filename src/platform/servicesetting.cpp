/*
 * Reads an outside service's setting from the environment, where an empty variable counts as
 * unset.
 */
#include "servicesetting.h"

namespace ServiceSetting {

QString value(const char *variable, const QString &fallback)
{
    const QString configured = qEnvironmentVariable(variable);
    return configured.isEmpty() ? fallback : configured;
}

} // namespace ServiceSetting
