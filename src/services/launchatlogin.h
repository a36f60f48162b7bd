#pragma once

#include "platform/bundle.h"
#include "platform/userdefaults.h"
#include "services/loginitems.h"

#include <QUrl>

#include <functional>

/**
 * Opening at login: registered once, automatically, on the first launch of a copy installed
 * where applications are, and on demand from the settings. The login-item service holds
 * whether it is on; the only fact kept here is "launchAtLoginSetUp" in the user defaults.
 */
namespace LaunchAtLogin {

/** True once set() has run, whatever it asked and whatever came of it. */
inline constexpr const char *setUpKey = "launchAtLoginSetUp";

/** What launch at login works with; by default the running application's own. */
struct Context
{
    const Bundle &bundle = Bundle::main();
    UserDefaults &defaults = UserDefaults::standard();
    LoginItemService &loginItems = LoginItemService::mainApp();
};

/**
 * Registers or unregisters the login item. A failure is logged and otherwise ignored;
 * in every case the set-up key becomes true.
 */
void set(bool enabled, const Context &context = {});

/**
 * Registers the login item when this is an installed copy, set() never ran before and
 * the copy is in the applications folder (Bundle::isInApplicationsFolder); tested in that
 * order, stopping silently.
 */
void enableOnFirstLaunch(const Context &context = {});

/** What the login-item service reports, for the settings. */
[[nodiscard]] LoginItemService::Status status(const Context &context = {});

/** Hands the place where login items are managed to `openUrl` (the user interface opens it). */
void openLoginItemsSettings(const std::function<void(const QUrl &)> &openUrl, const Context &context = {});

} // namespace LaunchAtLogin
