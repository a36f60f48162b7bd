#pragma once

#include "platform/clock.h"
#include "services/launchatlogin.h"

#include <QAccessible>

class Updater;

/** What the popover's views use besides the model; the defaults are the running application's. */
struct ViewServices
{
    /** Time for the relative "… ago" texts and the chart's window. */
    const Clock *clock = &Clock::system();
    /** The login item and the bundle whose version the settings show. */
    LaunchAtLogin::Context login{};
    /** The updater the settings read; none: Updater::shared(). */
    Updater *updater = nullptr;
    /** Whether an assistive tool follows the keyboard: the scores then open with it on their first control. */
    bool (*assistiveToolListens)() = &QAccessible::isActive;
};
