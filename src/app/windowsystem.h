#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace WindowSystem {

/**
 * The Qt platform to ask for before the application object exists: "xcb" in a Wayland
 * session, where only X11 lets the status item and the pill place and stack themselves;
 * none when the user chose a platform or the session is not Wayland's.
 */
[[nodiscard]] std::optional<QByteArray> platformFor(const QProcessEnvironment &environment);

/**
 * Why the app cannot show itself, as one line for the user; nothing when it can, or when
 * Qt is left to decide (a platform other than X11 chosen, or Qt's -platform or -display
 * given). X11 is tried by connecting once to $DISPLAY.
 */
[[nodiscard]] std::optional<QString> displayProblem(const QProcessEnvironment &environment, int argc,
                                                    const char *const *argv);

/**
 * Whether the app can show itself on this session's display; if not, says why in one line
 * in the log and on stderr. Called before the application object, which would abort.
 */
[[nodiscard]] bool reachesDisplay(int argc, const char *const *argv);

} // namespace WindowSystem
