/*
 * Carries out launch at login through a Context. set() asks the login-item service to register or
 * unregister, then marks the set-up key. enableOnFirstLaunch() calls set(true) only when all three
 * of its checks pass. The other two functions pass the service's answers straight through.
 */
#include "launchatlogin.h"

#include "platform/log.h"

namespace LaunchAtLogin {

void set(bool enabled, const Context &context)
{
    const std::optional<LoginItemService::Failure> failure =
        enabled ? context.loginItems.registerApp() : context.loginItems.unregisterApp();
    if (failure)
        Log::error("launch at login %s failed: %{public}s", enabled ? "register" : "unregister", failure->description);
    // This is written even after a logged failure, so a later launch finds the key true and
    // enableOnFirstLaunch never tries again.
    context.defaults.set(QString::fromLatin1(setUpKey), true);
}

void enableOnFirstLaunch(const Context &context)
{
    if (!context.bundle.isInstalled())
        return;
    if (context.defaults.boolValue(QString::fromLatin1(setUpKey)))
        return;
    if (!context.bundle.isInApplicationsFolder())
        return;
    set(true, context);
    Log::notice("launch at login enabled on first launch");
}

LoginItemService::Status status(const Context &context)
{
    return context.loginItems.status();
}

void openLoginItemsSettings(const std::function<void(const QUrl &)> &openUrl, const Context &context)
{
    openUrl(context.loginItems.settingsUrl());
}

} // namespace LaunchAtLogin
