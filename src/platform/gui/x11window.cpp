#include "x11window.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const QByteArray &name)
{
    // Atoms live as long as the server; the main thread is the only caller.
    static QHash<QByteArray, xcb_atom_t> atoms;
    if (const auto found = atoms.constFind(name); found != atoms.constEnd())
        return *found;
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    if (value != XCB_ATOM_NONE)
        atoms.insert(name, value);
    return value;
}

void setProperty(xcb_connection_t *c, QWindow &window, const char *property, xcb_atom_t type,
                 const std::vector<quint32> &values, xcb_prop_mode_t mode = XCB_PROP_MODE_REPLACE)
{
    xcb_change_property(c, mode, xcb_window_t(window.winId()), atom(c, property), type, 32, quint32(values.size()),
                        values.data());
    xcb_flush(c);
}

/** Device-independent pixels to the server's pixels. */
quint32 native(const QWindow &window, double value)
{
    return quint32(std::max(0L, std::lround(value * window.devicePixelRatio())));
}

} // namespace

bool X11::isActive()
{
    return connection() != nullptr;
}

void X11::setWindowType(QWindow &window, WindowType type)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const char *name = type == WindowType::Dock ? "_NET_WM_WINDOW_TYPE_DOCK" : "_NET_WM_WINDOW_TYPE_NOTIFICATION";
    setProperty(c, window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {atom(c, name)});
}

void X11::setOnAllDesktops(QWindow &window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    setProperty(c, window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {0xFFFFFFFFu});
    // Qt merges its own states into this list when it maps the window.
    setProperty(c, window, "_NET_WM_STATE", XCB_ATOM_ATOM,
                {atom(c, "_NET_WM_STATE_STICKY"), atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")},
                XCB_PROP_MODE_APPEND);
}

void X11::reserveTop(QWindow &window, double bottom, double startX, double endX)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const quint32 top = native(window, bottom);
    const quint32 first = native(window, startX);
    const quint32 end = native(window, endX);
    const quint32 last = end > first ? end - 1 : first; // the range's end is inclusive
    // left, right, top, bottom, then the start and end of each edge's range.
    setProperty(c, window, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, {0, 0, top, 0, 0, 0, 0, 0, first, last, 0, 0});
}
