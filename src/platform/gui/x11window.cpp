#include "x11window.h"

#include "platform/xcbreply.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QRect>
#include <QSocketNotifier>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <memory>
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

void X11::keepAbove(QWindow &window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    setProperty(c, window, "_NET_WM_STATE", XCB_ATOM_ATOM, {atom(c, "_NET_WM_STATE_ABOVE")}, XCB_PROP_MODE_APPEND);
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

void X11::reserveNothing(QWindow &window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    setProperty(c, window, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, std::vector<quint32>(12, 0));
}

namespace {

/** Events on the root window that can change what lies above a window. */
bool changesStacking(const xcb_generic_event_t &event)
{
    switch (event.response_type & 0x7F) {
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
        return true;
    default:
        return false;
    }
}

/** Takes the events that `next` hands out; true when one of them can change the stacking. */
bool takeEvents(xcb_connection_t *c, xcb_generic_event_t *(*next)(xcb_connection_t *))
{
    bool changed = false;
    while (xcb_generic_event_t *event = next(c)) {
        changed = changesStacking(*event) || changed;
        std::free(event);
    }
    return changed;
}

} // namespace

X11::CoverWatch::CoverWatch(QWindow &window, QObject *parent)
    : QObject(parent)
    , m_window(&window)
{
    if (!isActive())
        return;
    // The same server as Qt's; a connection of our own so that its event mask on the root
    // window is ours alone and Qt never sees events it did not ask for.
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    m_root = screens.data->root;
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CoverWatch::readEvents);
    scheduleQuery();
}

X11::CoverWatch::~CoverWatch()
{
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11::CoverWatch::readEvents()
{
    const bool changed = takeEvents(m_connection, &xcb_poll_for_event);
    if (xcb_connection_has_error(m_connection)) {
        // The server went away; nothing will change any more.
        m_notifier->setEnabled(false);
        return;
    }
    if (changed)
        scheduleQuery();
}

void X11::CoverWatch::scheduleQuery()
{
    // A burst of events (a window mapped and moved at once) costs one reading.
    if (m_queryPending)
        return;
    m_queryPending = true;
    QMetaObject::invokeMethod(this, &CoverWatch::query, Qt::QueuedConnection);
}

void X11::CoverWatch::query()
{
    m_queryPending = false;
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    ++m_queryCount;
    const Reading reading = read();
    m_viewable = reading.viewable;
    m_covered = reading.covered;
    // Events that came in while waiting for the replies sit in xcb's queue, out of the
    // socket notifier's sight.
    if (takeEvents(m_connection, &xcb_poll_for_queued_event))
        scheduleQuery();
}

X11::CoverWatch::Reading X11::CoverWatch::read() const
{
    xcb_connection_t *c = m_connection;
    // Never creates the native window just to look at it.
    if (!m_window || !m_window->handle())
        return {};
    const auto item = xcb_window_t(m_window->winId());

    // Whether it is shown, where it lies on the root window, and which child of the root
    // holds it (a window manager may have put it in a frame).
    auto state = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, item), nullptr));
    auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, item), nullptr));
    auto origin = owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, item, m_root, 0, 0), nullptr));
    if (!state || state->map_state != XCB_MAP_STATE_VIEWABLE || !geometry || !origin)
        return {};
    const QRect itemRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    xcb_window_t topLevel = item;
    for (int depth = 0; depth < 32; ++depth) {
        auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, topLevel), nullptr));
        if (!tree)
            return {};
        if (tree->parent == m_root)
            break;
        if (tree->parent == XCB_WINDOW_NONE)
            return {};
        topLevel = tree->parent;
    }

    auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, m_root), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int index = 0;
    while (index < count && children[index] != topLevel)
        ++index;
    if (index == count)
        return {};

    // The children come bottom to top: only those after ours lie above it. Ask for all of
    // them at once, then read the answers.
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
    for (int i = index + 1; i < count; ++i)
        cookies.emplace_back(xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i]));
    bool covered = false;
    for (const auto &[attributesCookie, geometryCookie] : cookies) {
        auto attributes = owned(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
        auto above = owned(xcb_get_geometry_reply(c, geometryCookie, nullptr));
        // Input-only windows draw nothing; a window gone meanwhile covers nothing.
        if (covered || !attributes || !above || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        const int border = above->border_width;
        const QRect outer(above->x, above->y, above->width + 2 * border, above->height + 2 * border);
        covered = outer.contains(itemRect);
    }
    return {true, covered};
}
