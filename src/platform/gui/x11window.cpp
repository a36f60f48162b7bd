#include "x11window.h"

#include "platform/xcbreply.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QRect>
#include <QSocketNotifier>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <memory>
#include <tuple>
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

void X11::reserveTop(QWindow &window, const TopStrut &strut)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const auto top = quint32(std::max(0, strut.bottom));
    const auto first = quint32(std::max(0, strut.startX));
    const auto last = quint32(std::max(strut.startX, strut.endX - 1)); // the range's end is inclusive
    // left, right, top, bottom, then the start and end of each edge's range.
    setProperty(c, window, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, {0, 0, top, 0, 0, 0, 0, 0, first, last, 0, 0});
    // Window managers that know only this one (fluxbox among them) take it across the whole edge.
    setProperty(c, window, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, {0, 0, top, 0});
}

void X11::reserveNothing(QWindow &window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    setProperty(c, window, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, std::vector<quint32>(12, 0));
    setProperty(c, window, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, std::vector<quint32>(4, 0));
}

void X11::setNativeGeometry(QWindow &window, const QRect &native)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    const quint32 values[] = {quint32(native.x()), quint32(native.y()), quint32(std::max(1, native.width())),
                              quint32(std::max(1, native.height()))};
    xcb_configure_window(c, xcb_window_t(window.winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c);
}

namespace {

/** The CARDINAL values of a property reply; empty when absent or of another kind. */
std::vector<quint32> cardinals(xcb_get_property_reply_t *reply)
{
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32)
        return {};
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply));
    return {values, values + xcb_get_property_value_length(reply) / 4};
}

/** A window's top strut from its two hints; the newer one wins when both are set, as window managers read them. */
std::optional<TopStrut> topStrutOf(const std::vector<quint32> &partial, const std::vector<quint32> &whole)
{
    if (partial.size() >= 12) {
        if (partial[2] == 0)
            return std::nullopt;
        return TopStrut{int(std::min<quint32>(partial[2], INT_MAX)), int(std::min<quint32>(partial[8], INT_MAX)),
                        int(std::min<quint32>(partial[9], INT_MAX - 1)) + 1};
    }
    if (whole.size() >= 4 && whole[2] != 0)
        return TopStrut{int(std::min<quint32>(whole[2], INT_MAX)), 0, INT_MAX};
    return std::nullopt;
}

/** The work area of `desktop` from the root's list of them, one x, y, width, height each. */
std::optional<QRect> workAreaOf(const std::vector<quint32> &areas, quint32 desktop)
{
    const std::size_t first = areas.size() >= 4 * (std::size_t(desktop) + 1) ? 4 * std::size_t(desktop) : 0;
    if (areas.size() < first + 4)
        return std::nullopt;
    const auto coordinate = [&](std::size_t i) { return int(std::min<quint32>(areas[first + i], INT_MAX / 2)); };
    return QRect(coordinate(0), coordinate(1), coordinate(2), coordinate(3));
}

/** The child of `root` that holds `window` (itself when it is one); none when it is gone. */
xcb_window_t topLevelOf(xcb_connection_t *c, xcb_window_t window, xcb_window_t root)
{
    for (int depth = 0; depth < 32; ++depth) {
        auto tree = replyTo(c, &xcb_query_tree_reply, xcb_query_tree(c, window));
        if (!tree || tree->parent == XCB_WINDOW_NONE)
            return XCB_WINDOW_NONE;
        if (tree->parent == root)
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

/** Where each window stands in the tree, asked for all at once; none for a window gone. */
std::vector<XcbReply<xcb_query_tree_reply_t>> treesOf(xcb_connection_t *c, const std::vector<xcb_window_t> &windows)
{
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const xcb_window_t window : windows)
        cookies.push_back(xcb_query_tree(c, window));
    std::vector<XcbReply<xcb_query_tree_reply_t>> trees;
    trees.reserve(windows.size());
    for (const xcb_query_tree_cookie_t cookie : cookies)
        trees.push_back(replyTo(c, &xcb_query_tree_reply, cookie));
    return trees;
}

/** The parent of each window; none for a window gone. */
std::vector<xcb_window_t> parentsOf(xcb_connection_t *c, const std::vector<xcb_window_t> &windows)
{
    std::vector<xcb_window_t> parents;
    for (const auto &tree : treesOf(c, windows))
        parents.push_back(tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE));
    return parents;
}

/** Enough windows inside frames to find every panel, and a bound on a pathological tree. */
constexpr std::size_t mostInsideFrames = 1024;

} // namespace

X11::DesktopWatch::DesktopWatch(QWindow &window, QObject *parent)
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
    m_rootSize = QSize(screens.data->width_in_pixels, screens.data->height_in_pixels);
    const std::pair<std::uint32_t *, const char *> names[] = {
        {&m_atoms.clientList, "_NET_CLIENT_LIST"},         {&m_atoms.workArea, "_NET_WORKAREA"},
        {&m_atoms.currentDesktop, "_NET_CURRENT_DESKTOP"}, {&m_atoms.strut, "_NET_WM_STRUT"},
        {&m_atoms.strutPartial, "_NET_WM_STRUT_PARTIAL"},  {&m_atoms.windowType, "_NET_WM_WINDOW_TYPE"},
        {&m_atoms.dock, "_NET_WM_WINDOW_TYPE_DOCK"}};
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto &[value, name] : names)
        cookies.push_back(xcb_intern_atom(c, 0, quint16(std::strlen(name)), name));
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        auto reply = replyTo(c, &xcb_intern_atom_reply, cookies[i]);
        *names[i].first = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DesktopWatch::readEvents);
    // Where the item goes depends on the panels from the start, so they are read now.
    m_reservations = readStruts();
    scheduleOnce(m_queryPending, &DesktopWatch::query);
}

X11::DesktopWatch::~DesktopWatch()
{
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11::DesktopWatch::readEvents()
{
    takeEvents(false);
    if (xcb_connection_has_error(m_connection)) {
        // The server went away; nothing will change any more.
        m_notifier->setEnabled(false);
    }
}

bool X11::DesktopWatch::moves(const xcb_configure_notify_event_t &event)
{
    const Placement placement{QRect(event.x, event.y, event.width + 2 * event.border_width, event.height + 2 * event.border_width),
                              event.above_sibling};
    const auto [known, added] = m_placements.try_emplace(event.window, placement);
    if (added)
        return true;
    if (known->second == placement)
        return false;
    known->second = placement;
    return true;
}

void X11::DesktopWatch::takeEvents(bool queuedOnly)
{
    bool stacking = false;
    bool struts = false;
    bool resized = false;
    while (xcb_generic_event_t *event = queuedOnly ? xcb_poll_for_queued_event(m_connection) : xcb_poll_for_event(m_connection)) {
        // An event another client sent (window managers send configures that move nothing, a
        // panel's clock can cause one a second) says nothing about the server's windows.
        const bool sent = (event->response_type & 0x80) != 0;
        switch (sent ? 0 : event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY: {
            const auto &map = *reinterpret_cast<const xcb_map_notify_event_t *>(event);
            // Looked at afresh: its type may have been set since. Menus and pop-ups are no panels.
            m_known.erase(map.window);
            stacking = stacking || map.event == m_root;
            struts = struts || !map.override_redirect;
            break;
        }
        case XCB_UNMAP_NOTIFY:
            stacking = stacking || reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->event == m_root;
            struts = true;
            break;
        case XCB_REPARENT_NOTIFY: {
            const auto &reparent = *reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
            m_known.erase(reparent.window);
            if (reparent.parent != m_root)
                m_placements.erase(reparent.window);
            stacking = stacking || reparent.event == m_root;
            struts = true;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto &configure = *reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            if (configure.window == m_root) {
                // The screens changed.
                resized = QSize(configure.width, configure.height) != m_rootSize;
                m_rootSize = QSize(configure.width, configure.height);
                break;
            }
            // The root's children only: a window inside a frame moves with its frame.
            stacking = stacking || (configure.event == m_root && moves(configure));
            break;
        }
        case XCB_CIRCULATE_NOTIFY:
        case XCB_GRAVITY_NOTIFY:
            stacking = true;
            break;
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window;
            m_known.erase(gone);
            m_placements.erase(gone);
            struts = true;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto &property = *reinterpret_cast<const xcb_property_notify_event_t *>(event);
            const xcb_atom_t name = property.atom;
            if (property.window == m_root) {
                struts = struts || name == m_atoms.clientList || name == m_atoms.workArea || name == m_atoms.currentDesktop;
            } else if (name == m_atoms.strut || name == m_atoms.strutPartial || name == m_atoms.windowType) {
                m_known.erase(property.window);
                struts = true;
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    // The struts first: a panel that comes up over the item moves it before the stacking is read.
    if (struts)
        scheduleOnce(m_strutQueryPending, &DesktopWatch::queryStruts);
    if (stacking)
        scheduleOnce(m_queryPending, &DesktopWatch::query);
    if (resized)
        Q_EMIT strutsChanged();
}

void X11::DesktopWatch::scheduleOnce(bool &pending, void (DesktopWatch::*reading)())
{
    // A burst of events (a window mapped and moved at once) costs one reading.
    if (std::exchange(pending, true))
        return;
    QMetaObject::invokeMethod(this, reading, Qt::QueuedConnection);
}

bool X11::DesktopWatch::isConnected() const
{
    return m_connection && !xcb_connection_has_error(m_connection);
}

void X11::DesktopWatch::query()
{
    m_queryPending = false;
    if (!isConnected())
        return;
    ++m_queryCount;
    const Reading reading = read();
    m_viewable = reading.viewable;
    m_covered = reading.covered;
    // Events that came in while waiting for the replies sit in xcb's queue, out of the
    // socket notifier's sight.
    takeEvents(true);
}

void X11::DesktopWatch::queryStruts()
{
    m_strutQueryPending = false;
    if (!isConnected())
        return;
    Reservations reservations = readStruts();
    takeEvents(true);
    if (reservations == m_reservations)
        return;
    m_reservations = std::move(reservations);
    // The panels changed: whether ours stacks below them is looked at again.
    scheduleOnce(m_queryPending, &DesktopWatch::query);
    Q_EMIT strutsChanged();
}

std::vector<std::uint32_t> X11::DesktopWatch::candidates() const
{
    xcb_connection_t *c = m_connection;
    const auto listCookie = xcb_get_property(c, 0, m_root, m_atoms.clientList, XCB_ATOM_WINDOW, 0, 4096);
    const auto treeCookie = xcb_query_tree(c, m_root);
    std::vector<xcb_window_t> clients;
    if (auto list = replyTo(c, &xcb_get_property_reply, listCookie);
        list && list->type == XCB_ATOM_WINDOW && list->format == 32) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
        clients.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
    }
    std::vector<xcb_window_t> children;
    if (auto tree = replyTo(c, &xcb_query_tree_reply, treeCookie)) {
        const xcb_window_t *ids = xcb_query_tree_children(tree.get());
        children.assign(ids, ids + xcb_query_tree_children_length(tree.get()));
    }
    std::vector<std::uint32_t> windows(clients.begin(), clients.end());
    windows.insert(windows.end(), children.begin(), children.end());

    // The frames that hold a listed client (directly, or in a container of theirs) need no look inside.
    std::vector<xcb_window_t> holders;
    std::vector<xcb_window_t> framed;
    for (const xcb_window_t parent : parentsOf(c, clients)) {
        if (parent != XCB_WINDOW_NONE && parent != m_root) {
            holders.push_back(parent);
            framed.push_back(parent);
        }
    }
    for (const xcb_window_t parent : parentsOf(c, framed)) {
        if (parent != XCB_WINDOW_NONE && parent != m_root)
            holders.push_back(parent);
    }
    std::sort(holders.begin(), holders.end());

    // Without a window manager, or beside one that lists no docks, a panel is a child of the
    // root; a window manager that lists nothing keeps its clients (its own taskbar among them)
    // inside frames of its own, one or two windows down.
    std::vector<xcb_get_window_attributes_cookie_t> states;
    std::vector<xcb_window_t> unlisted;
    for (const xcb_window_t child : children) {
        if (!std::binary_search(holders.begin(), holders.end(), child)
            && std::find(clients.begin(), clients.end(), child) == clients.end()) {
            unlisted.push_back(child);
            states.push_back(xcb_get_window_attributes(c, child));
        }
    }
    std::vector<xcb_window_t> frames;
    for (std::size_t i = 0; i < unlisted.size(); ++i) {
        auto state = replyTo(c, &xcb_get_window_attributes_reply, states[i]);
        // Window managers make their frames override-redirect, as menus are; only what is
        // shown can hold a panel that is.
        if (state && state->map_state == XCB_MAP_STATE_VIEWABLE && state->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            frames.push_back(unlisted[i]);
    }
    for (int depth = 0; depth < 2 && !frames.empty() && windows.size() < mostInsideFrames; ++depth) {
        std::vector<xcb_window_t> inside;
        for (const auto &tree : treesOf(c, frames)) {
            if (tree) {
                const xcb_window_t *ids = xcb_query_tree_children(tree.get());
                inside.insert(inside.end(), ids, ids + xcb_query_tree_children_length(tree.get()));
            }
        }
        if (inside.size() > mostInsideFrames)
            inside.resize(mostInsideFrames);
        windows.insert(windows.end(), inside.begin(), inside.end());
        frames = std::move(inside);
    }
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    return windows;
}

void X11::DesktopWatch::classify(const std::vector<std::uint32_t> &windows, std::uint32_t own)
{
    xcb_connection_t *c = m_connection;
    std::vector<std::uint32_t> unseen;
    for (const std::uint32_t window : windows) {
        if (window != own && !m_known.contains(window))
            unseen.push_back(window);
    }
    if (own != 0)
        m_known[own] = Known{true, true};
    if (unseen.empty())
        return;
    // Another copy of this item has our class.
    const auto ownClassCookie = xcb_get_property(c, 0, own, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    for (const std::uint32_t window : unseen)
        cookies.emplace_back(xcb_get_property(c, 0, window, m_atoms.windowType, XCB_ATOM_ATOM, 0, 32),
                             xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
    const auto classOf = [](xcb_get_property_reply_t *reply) {
        return reply ? QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply))
                     : QByteArray();
    };
    const QByteArray ownClass = classOf(replyTo(c, &xcb_get_property_reply, ownClassCookie).get());
    for (std::size_t i = 0; i < unseen.size(); ++i) {
        auto type = replyTo(c, &xcb_get_property_reply, cookies[i].first);
        auto windowClass = replyTo(c, &xcb_get_property_reply, cookies[i].second);
        bool dock = false;
        if (type && type->type == XCB_ATOM_ATOM && type->format == 32) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(type.get()));
            const int count = xcb_get_property_value_length(type.get()) / 4;
            dock = std::find(atoms, atoms + count, m_atoms.dock) != atoms + count;
        }
        const bool sameApplication = !ownClass.isEmpty() && classOf(windowClass.get()) == ownClass;
        m_known[unseen[i]] = Known{sameApplication, dock};
        // Any window may come to reserve an edge, shown or hidden inside its frame; one gone
        // meanwhile only earns an error.
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, unseen[i], XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(c);
}

X11::DesktopWatch::Reservations X11::DesktopWatch::readStruts()
{
    ++m_strutReadCount;
    xcb_connection_t *c = m_connection;
    const std::uint32_t own = m_window && m_window->handle() ? std::uint32_t(m_window->winId()) : 0;
    const auto desktopCookie = xcb_get_property(c, 0, m_root, m_atoms.currentDesktop, XCB_ATOM_CARDINAL, 0, 1);
    const auto areaCookie = xcb_get_property(c, 0, m_root, m_atoms.workArea, XCB_ATOM_CARDINAL, 0, 4 * 64);
    const std::vector<std::uint32_t> windows = candidates();
    // Forget windows that are gone, so a reused id is looked at afresh.
    std::erase_if(m_known, [&](const auto &entry) { return !std::binary_search(windows.begin(), windows.end(), entry.first); });
    classify(windows, own);

    struct Cookies
    {
        std::uint32_t window;
        const Known *known;
        xcb_get_window_attributes_cookie_t state;
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t whole;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(m_known.size());
    for (const auto &[window, known] : m_known) {
        const bool otherDock = known.dock && !known.sameApplication;
        cookies.push_back({window, &known, xcb_get_window_attributes(c, window),
                           xcb_get_property(c, 0, window, m_atoms.strutPartial, XCB_ATOM_CARDINAL, 0, 12),
                           xcb_get_property(c, 0, window, m_atoms.strut, XCB_ATOM_CARDINAL, 0, 4),
                           otherDock ? xcb_get_geometry(c, window) : xcb_get_geometry_cookie_t{},
                           otherDock ? xcb_translate_coordinates(c, window, m_root, 0, 0) : xcb_translate_coordinates_cookie_t{}});
    }
    Reservations reservations;
    std::vector<std::uint32_t> otherDocks;
    for (const Cookies &each : cookies) {
        const bool otherDock = each.known->dock && !each.known->sameApplication;
        auto state = replyTo(c, &xcb_get_window_attributes_reply, each.state);
        auto partial = replyTo(c, &xcb_get_property_reply, each.partial);
        auto whole = replyTo(c, &xcb_get_property_reply, each.whole);
        auto geometry = otherDock ? replyTo(c, &xcb_get_geometry_reply, each.geometry) : owned<xcb_get_geometry_reply_t>(nullptr);
        auto origin = otherDock ? replyTo(c, &xcb_translate_coordinates_reply, each.origin)
                                : owned<xcb_translate_coordinates_reply_t>(nullptr);
        // A withdrawn window reserves nothing.
        if (!state || state->map_state == XCB_MAP_STATE_UNMAPPED)
            continue;
        if (const std::optional<TopStrut> strut = topStrutOf(cardinals(partial.get()), cardinals(whole.get()))) {
            reservations.deepest = std::max(reservations.deepest, strut->bottom);
            if (!each.known->sameApplication)
                reservations.struts.push_back(*strut);
        } else if (otherDock && state->map_state == XCB_MAP_STATE_VIEWABLE && geometry && origin) {
            reservations.docks.emplace_back(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        }
        if (otherDock)
            otherDocks.push_back(each.window);
    }
    std::sort(reservations.struts.begin(), reservations.struts.end());
    std::sort(reservations.docks.begin(), reservations.docks.end(),
              [](const QRect &a, const QRect &b) { return std::tuple(a.x(), a.y(), a.width(), a.height()) < std::tuple(b.x(), b.y(), b.width(), b.height()); });
    auto desktop = replyTo(c, &xcb_get_property_reply, desktopCookie);
    auto areas = replyTo(c, &xcb_get_property_reply, areaCookie);
    const std::vector<quint32> current = cardinals(desktop.get());
    reservations.workArea = workAreaOf(cardinals(areas.get()), current.empty() ? 0 : current.front());

    m_dockFrames.clear();
    for (const std::uint32_t dock : otherDocks) {
        if (const xcb_window_t frame = topLevelOf(c, dock, m_root); frame != XCB_WINDOW_NONE)
            m_dockFrames.push_back(frame);
    }
    return reservations;
}

void X11::DesktopWatch::lowerBelow(std::uint32_t topLevel, std::uint32_t item, std::uint32_t frame)
{
    xcb_connection_t *c = m_connection;
    if (topLevel == item) {
        // In no frame: right below the panel, its sibling.
        const quint32 values[] = {frame, XCB_STACK_MODE_BELOW};
        xcb_configure_window(c, item, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        // In a frame the panel is no sibling of ours; the window manager lowers the item within
        // the panels' layer (xfwm4 takes no restack message from a client, but takes this).
        const quint32 values[] = {XCB_STACK_MODE_BELOW};
        xcb_configure_window(c, item, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(c);
}

X11::DesktopWatch::Reading X11::DesktopWatch::read()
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
    const xcb_window_t topLevel = topLevelOf(c, item, m_root);
    if (topLevel == XCB_WINDOW_NONE)
        return {};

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

    // Another panel that shows itself over ours (one that hides, or lets windows go under it)
    // must stay above it: the children come bottom to top, and ours goes below the lowest
    // panel it lies above.
    for (int i = 0; i < index; ++i) {
        if (std::find(m_dockFrames.begin(), m_dockFrames.end(), children[i]) != m_dockFrames.end()) {
            lowerBelow(topLevel, item, children[i]);
            break;
        }
    }

    // Only those after ours lie above it. Ask for all of them at once, then read the answers.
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
