/*
 * Chooses the Qt platform and checks that an X11 display can be reached, before any application
 * object exists. main() first sets QT_QPA_PLATFORM from platformFor(). It then calls
 * reachesDisplay(), which reads the system environment, so under Wayland displayProblem() already
 * sees "xcb". reachesDisplay() passes the environment to displayProblem() and reports any problem.
 */
#include "windowsystem.h"

#include "platform/log.h"

#include <cstdio>
#include <cstring>

#include <xcb/xcb.h>

using namespace Qt::Literals::StringLiterals;

std::optional<QByteArray> WindowSystem::platformFor(const QProcessEnvironment &environment)
{
    // Qt treats an empty QT_QPA_PLATFORM as unset, and so do we.
    if (environment.value(u"WAYLAND_DISPLAY"_s).isEmpty() || !environment.value(u"QT_QPA_PLATFORM"_s).isEmpty())
        return std::nullopt;
    return QByteArray("xcb");
}

std::optional<QString> WindowSystem::displayProblem(const QProcessEnvironment &environment, int argc,
                                                    const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        // Only exact matches of these four spellings count; any one of them after the program name
        // leaves the display question to Qt.
        for (const char *option : {"-platform", "--platform", "-display", "--display"}) {
            if (std::strcmp(argv[i], option) == 0)
                return std::nullopt;
        }
    }
    // Qt's own platform on Linux is X11 when none is chosen.
    const QString platform = environment.value(u"QT_QPA_PLATFORM"_s);
    // An empty value (Qt then picks X11 on Linux), "xcb", or "xcb:" followed by more text goes on
    // to the X11 check; any other platform returns nothing.
    if (!platform.isEmpty() && platform != u"xcb"_s && !platform.startsWith(u"xcb:"_s))
        return std::nullopt;

    const QString display = environment.value(u"DISPLAY"_s);
    if (display.isEmpty()) {
        if (!environment.value(u"WAYLAND_DISPLAY"_s).isEmpty())
            return u"Quenzo needs a graphical session with X11 (XWayland under Wayland): DISPLAY is not set"_s;
        return u"Quenzo needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set"_s;
    }
    // One connection attempt to $DISPLAY; xcb_connect returns a connection object even on failure,
    // so it is always disconnected before the result is used.
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool refused = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (refused)
        return u"Quenzo needs a graphical session: cannot connect to the display "_s + display + u" (DISPLAY)"_s;
    return std::nullopt;
}

bool WindowSystem::reachesDisplay(int argc, const char *const *argv)
{
    const std::optional<QString> problem = displayProblem(QProcessEnvironment::systemEnvironment(), argc, argv);
    if (!problem)
        return true;
    Log::error("%{public}s", *problem);
    // Left to Qt, the start would abort with only its advice to reinstall; the user sees this line instead.
    if (!Log::isEchoedToStderr())
        std::fprintf(stderr, "%s\n", problem->toLocal8Bit().constData());
    return false;
}
