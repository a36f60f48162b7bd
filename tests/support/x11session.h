#pragma once

// An X server of a test's own and a plain xcb client that looks at its windows from the
// outside, the way a window manager or a user would.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

/**
 * Xvfb on a display number it picks itself (so tests can run side by side), with xcompmgr
 * drawing translucent windows when asked. Both end with the object. Needs no Qt event
 * loop, so a test's main() can start it before the application object connects.
 */
class XvfbServer
{
public:
    /** `arguments` go to Xvfb after its own (an extension turned off, say). */
    explicit XvfbServer(QSize size = {1280, 800}, bool compositor = true, const QStringList &arguments = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    /** Empty when the server did not come up; see error(). */
    [[nodiscard]] const QString &display() const { return m_display; }
    [[nodiscard]] const QString &error() const { return m_error; }

private:
    pid_t m_server = 0;
    pid_t m_compositor = 0;
    QString m_display;
    QString m_error;
};

/**
 * Xorg with the dummy video driver on a display it picks itself, at `size`: unlike Xvfb its
 * one RandR output, DUMMY0, changes its mode as a real monitor does, and RandR 1.5 monitors
 * set on it (`xrandr --setmonitor`) are the screens Qt and window managers see, so screens
 * can be added, removed and made primary. Needs the right to start Xorg (root, here). Ends
 * with the object.
 */
class XorgServer
{
public:
    explicit XorgServer(QSize size = {1280, 800});
    ~XorgServer();
    XorgServer(const XorgServer &) = delete;
    XorgServer &operator=(const XorgServer &) = delete;

    /** Empty when the server did not come up; see error(). */
    [[nodiscard]] const QString &display() const { return m_display; }
    [[nodiscard]] const QString &error() const { return m_error; }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    pid_t m_server = 0;
    QString m_display;
    QString m_error;
};

/**
 * The openbox window manager on a display, ready once constructed; ends with the object.
 * `arguments` go to openbox (`--replace` and a `--config-file` of a test's own, say).
 */
class Openbox
{
public:
    explicit Openbox(const QString &display, const QStringList &arguments = {});
    ~Openbox();
    Openbox(const Openbox &) = delete;
    Openbox &operator=(const Openbox &) = delete;

    /** Empty when it runs. */
    [[nodiscard]] const QString &error() const { return m_error; }

private:
    pid_t m_process = 0;
    QString m_error;
};

/** Runs the xrandr program on `display` with `arguments`, as a display settings tool would; false when it failed. */
bool xrandr(const QString &display, const QStringList &arguments);

/** A window as the X server sees it. */
struct X11Window
{
    std::uint32_t id = 0;
    /** Relative to the root window. */
    QRect geometry;
    bool viewable = false;
    bool overrideRedirect = false;
    /** WM_NAME */
    QString name;
};

/** An xcb connection of the test's own to a display. */
class X11Client
{
public:
    explicit X11Client(const QString &display);
    ~X11Client();
    X11Client(const X11Client &) = delete;
    X11Client &operator=(const X11Client &) = delete;

    [[nodiscard]] bool isConnected() const { return m_connection != nullptr; }
    /** The whole screen as it is shown. */
    [[nodiscard]] QImage grabScreen() const;
    /** The children of the root window, bottom to top. */
    [[nodiscard]] std::vector<X11Window> topLevelWindows() const;
    /** Where any window lies on the root window and how large it is, in the server's pixels; empty when it is gone. */
    [[nodiscard]] QRect geometryOf(std::uint32_t window) const;
    /** The names of the atoms in an ATOM property; empty when absent. */
    [[nodiscard]] std::vector<QString> atomNames(std::uint32_t window, const char *property) const;
    /** The values of a CARDINAL property; empty when absent. */
    [[nodiscard]] std::vector<std::uint32_t> cardinals(std::uint32_t window, const char *property) const;
    /** Moves the pointer to `at` and presses and releases the left button, through XTest. */
    void click(QPoint at) const;
    /** Presses and releases the key of an X keysym (0xff0d Return, 0xff1b Escape), through XTest. */
    void pressKey(std::uint32_t keysym) const;

    [[nodiscard]] std::uint32_t root() const { return m_root; }
    /** The window the window manager names active (_NET_ACTIVE_WINDOW); 0 when none. */
    [[nodiscard]] std::uint32_t activeWindow() const;
    /** Asks the window manager to activate a window, as a pager or a taskbar does. */
    void activate(std::uint32_t window) const;
    /** Sets an ATOM property to the named atoms; for the hints a window carries before it is mapped. */
    void setAtoms(std::uint32_t window, const char *property, const std::vector<QString> &names) const;

    /** Sets a property of 32-bit values, CARDINAL unless `type` names another, as a panel sets its struts. */
    void setCardinals(std::uint32_t window, const char *property, const std::vector<std::uint32_t> &values,
                      const char *type = "CARDINAL") const;

    /**
     * A plain window of this client's, filled with `colour` (0xRRGGBB), not yet mapped; with
     * `overrideRedirect` the window manager leaves it alone, as it leaves its own frames.
     */
    [[nodiscard]] std::uint32_t createWindow(const QRect &geometry, std::uint32_t colour, bool overrideRedirect = false) const;
    /** Moves a window into `parent` at `at`, as a window manager puts a client in its frame. */
    void reparent(std::uint32_t window, std::uint32_t parent, QPoint at) const;
    /** Asks for a window's place and size, as a client does. */
    void configure(std::uint32_t window, const QRect &geometry) const;
    /**
     * Sends a window a configure event that says where it is and moves nothing, as window
     * managers send their clients (xfwm4 once a second for a panel whose clock shows seconds).
     */
    void sendConfigureNotify(std::uint32_t window) const;
    /** Maps or unmaps a window; without a window manager, mapping keeps its place in the stacking order. */
    void setMapped(std::uint32_t window, bool mapped) const;
    /** The children of the root window, bottom to top, by id. */
    [[nodiscard]] int stackingIndex(std::uint32_t window) const;
    /** Puts any window on top of its siblings. */
    void raise(std::uint32_t window) const;
    void destroyWindow(std::uint32_t window) const;

private:
    [[nodiscard]] std::uint32_t atom(const char *name) const;

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
};
