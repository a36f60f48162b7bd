#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

#include <optional>

namespace WindowSystem {

/**
 * The Qt platform to ask for before the application object exists: "xcb" in a Wayland
 * session, where only X11 lets the status item and the pill place and stack themselves;
 * none when the user chose a platform or the session is not Wayland's.
 */
[[nodiscard]] std::optional<QByteArray> platformFor(const QProcessEnvironment &environment);

} // namespace WindowSystem
