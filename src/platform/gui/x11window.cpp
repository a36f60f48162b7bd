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

namespace {

/** What an event says may have changed. */
struct Changes
{
    bool stacking = false;
    bool struts = false;
};

/** The properties whose change can move the docks' struts: on the root window, and on a dock. */
struct WatchedProperties
{
    xcb_atom_t rootFirst;
    xcb_atom_t rootSecond;
    xcb_atom_t dockFirst;
    xcb_atom_t dockSecond;
};

Changes changesOf(const xcb_generic_event_t &event, xcb_window_t root, const WatchedProperties &watched)
{
    switch (event.response_type & 0x7F) {
    case XCB_MAP_NOTIFY:
        // A panel shown without a window manager to list it; menus and pop-ups are no panels.
        return {true, !reinterpret_cast<const xcb_map_notify_event_t &>(event).override_redirect};
    case XCB_UNMAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
        return {true, true};
    case XCB_CONFIGURE_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
        return {true, false};
    case XCB_DESTROY_NOTIFY:
        return {false, true};
    case XCB_PROPERTY_NOTIFY: {
        const auto &property = reinterpret_cast<const xcb_property_notify_event_t &>(event);
        if (property.window == root)
            return {false, property.atom == watched.rootFirst || property.atom == watched.rootSecond};
        return {false, property.atom == watched.dockFirst || property.atom == watched.dockSecond};
    }
    default:
        return {};
    }
}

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
    const std::pair<std::uint32_t *, const char *> names[] = {
        {&m_atoms.clientList, "_NET_CLIENT_LIST"},         {&m_atoms.workArea, "_NET_WORKAREA"},
        {&m_atoms.strut, "_NET_WM_STRUT"},                 {&m_atoms.strutPartial, "_NET_WM_STRUT_PARTIAL"},
        {&m_atoms.windowType, "_NET_WM_WINDOW_TYPE"},      {&m_atoms.dock, "_NET_WM_WINDOW_TYPE_DOCK"}};
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto &[value, name] : names)
        cookies.push_back(xcb_intern_atom(c, 0, quint16(std::strlen(name)), name));
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        auto reply = replyTo(c, &xcb_intern_atom_reply, cookies[i]);
        *names[i].first = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DesktopWatch::readEvents);
    // Where the item goes depends on the panels from the start, so they are read now.
    m_struts = readStruts();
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

void X11::DesktopWatch::takeEvents(bool queuedOnly)
{
    const WatchedProperties watched{m_atoms.clientList, m_atoms.workArea, m_atoms.strut, m_atoms.strutPartial};
    Changes changes;
    while (xcb_generic_event_t *event = queuedOnly ? xcb_poll_for_queued_event(m_connection) : xcb_poll_for_event(m_connection)) {
        const Changes each = changesOf(*event, m_root, watched);
        // A window shown, reparented or gone is looked at afresh: its type may have been set since.
        switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
            m_docks.erase(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window);
            break;
        case XCB_REPARENT_NOTIFY:
            m_docks.erase(reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window);
            break;
        case XCB_DESTROY_NOTIFY:
            m_docks.erase(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
            break;
        default:
            break;
        }
        changes.stacking = changes.stacking || each.stacking;
        changes.struts = changes.struts || each.struts;
        std::free(event);
    }
    // The struts first: a panel that comes up over the item moves it before the stacking is read.
    if (changes.struts)
        scheduleOnce(m_strutQueryPending, &DesktopWatch::queryStruts);
    if (changes.stacking)
        scheduleOnce(m_queryPending, &DesktopWatch::query);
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
    std::vector<TopStrut> struts = readStruts();
    takeEvents(true);
    if (struts == m_struts)
        return;
    m_struts = std::move(struts);
    Q_EMIT strutsChanged();
}

std::vector<std::uint32_t> X11::DesktopWatch::candidates() const
{
    xcb_connection_t *c = m_connection;
    const auto listCookie = xcb_get_property(c, 0, m_root, m_atoms.clientList, XCB_ATOM_WINDOW, 0, 4096);
    const auto treeCookie = xcb_query_tree(c, m_root);
    std::vector<std::uint32_t> windows;
    if (auto list = replyTo(c, &xcb_get_property_reply, listCookie);
        list && list->type == XCB_ATOM_WINDOW && list->format == 32) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
        windows.insert(windows.end(), ids, ids + xcb_get_property_value_length(list.get()) / 4);
    }
    // Without a window manager, or beside one that lists no docks, a panel is a child of the root.
    if (auto tree = replyTo(c, &xcb_query_tree_reply, treeCookie)) {
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree.get()));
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
        if (window != own && !m_docks.contains(window))
            unseen.push_back(window);
    }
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
        m_docks[unseen[i]] = dock && !sameApplication;
        if (m_docks[unseen[i]]) {
            // Its struts may change while it stays up; a window gone meanwhile only earns an error.
            const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, unseen[i], XCB_CW_EVENT_MASK, &mask);
        }
    }
    xcb_flush(c);
}

std::vector<TopStrut> X11::DesktopWatch::readStruts()
{
    ++m_strutReadCount;
    xcb_connection_t *c = m_connection;
    const std::uint32_t own = m_window && m_window->handle() ? std::uint32_t(m_window->winId()) : 0;
    const std::vector<std::uint32_t> windows = candidates();
    // Forget windows that are gone, so a reused id is looked at afresh.
    std::erase_if(m_docks, [&](const auto &entry) { return !std::binary_search(windows.begin(), windows.end(), entry.first); });
    classify(windows, own);

    struct Cookies
    {
        xcb_get_window_attributes_cookie_t state;
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t whole;
    };
    std::vector<Cookies> cookies;
    for (const auto &[window, dock] : m_docks) {
        if (dock)
            cookies.push_back({xcb_get_window_attributes(c, window),
                               xcb_get_property(c, 0, window, m_atoms.strutPartial, XCB_ATOM_CARDINAL, 0, 12),
                               xcb_get_property(c, 0, window, m_atoms.strut, XCB_ATOM_CARDINAL, 0, 4)});
    }
    std::vector<TopStrut> struts;
    for (const Cookies &each : cookies) {
        auto state = replyTo(c, &xcb_get_window_attributes_reply, each.state);
        auto partial = replyTo(c, &xcb_get_property_reply, each.partial);
        auto whole = replyTo(c, &xcb_get_property_reply, each.whole);
        // A withdrawn panel reserves nothing.
        if (!state || state->map_state == XCB_MAP_STATE_UNMAPPED)
            continue;
        if (const std::optional<TopStrut> strut = topStrutOf(cardinals(partial.get()), cardinals(whole.get())))
            struts.push_back(*strut);
    }
    std::sort(struts.begin(), struts.end());
    return struts;
}
X11::DesktopWatch::Reading X11::DesktopWatch::read() const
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
