#pragma once

class QWindow;

/**
 * The few X11 window properties Qt has no API for: the window types and hints that desktop
 * panels and notification bubbles use. Every function does nothing when the application does
 * not run on an X server (offscreen, or a platform other than xcb).
 */
namespace X11 {

/** Whether the application talks to an X server. */
[[nodiscard]] bool isActive();

enum class WindowType {
    /** A panel: never focused, never in a taskbar, may reserve a screen edge. */
    Dock,
    /** A bubble over everything else. */
    Notification,
};

/** Sets the window's type; call once its native window exists, before it is shown. */
void setWindowType(QWindow &window, WindowType type);

/** Shows the window on every desktop and keeps it out of taskbars and pagers; before it is shown. */
void setOnAllDesktops(QWindow &window);

/**
 * Reserves the top edge of the root window down to `bottom`, over the x range
 * [startX, endX], all in device-independent pixels, so maximised windows keep clear of it.
 */
void reserveTop(QWindow &window, double bottom, double startX, double endX);

} // namespace X11
