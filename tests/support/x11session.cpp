#include "support/x11session.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/** Starts `program` with `arguments`, DISPLAY set when given, and `keepFd` open as fd 3; 0 on failure. */
pid_t spawn(const QString &program, const QStringList &arguments, const QString &display = {}, int keepFd = -1)
{
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> words{path};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> variables;
    for (char **variable = environ; *variable; ++variable) {
        if (display.isEmpty() || std::strncmp(*variable, "DISPLAY=", 8) != 0)
            variables.emplace_back(*variable);
    }
    if (!display.isEmpty())
        variables.push_back("DISPLAY=" + display.toLatin1());
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        QThread::msleep(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

XvfbServer::XvfbServer(QSize size, bool compositor, const QStringList &arguments)
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    if (xvfb.isEmpty()) {
        m_error = u"Xvfb is not installed"_s;
        return;
    }
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        m_error = u"no pipe for Xvfb"_s;
        return;
    }
    // -displayfd picks a free display and writes its number once the server accepts clients.
    m_server = spawn(xvfb,
                     QStringList{u"-displayfd"_s, u"3"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s,
                                 u"%1x%2x24"_s.arg(size.width()).arg(size.height())}
                         + arguments,
                     {}, pipe[1]);
    close(pipe[1]);
    QByteArray number;
    pollfd readable{pipe[0], POLLIN, 0};
    while (m_server && !number.contains('\n') && poll(&readable, 1, 10000) > 0) {
        char buffer[32];
        const ssize_t count = read(pipe[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        number.append(buffer, count);
    }
    close(pipe[0]);
    if (!number.contains('\n')) {
        m_error = u"Xvfb did not report its display"_s;
        return;
    }
    m_display = u":"_s + QString::fromLatin1(number.trimmed());

    if (!compositor)
        return;
    const QString xcompmgr = QStandardPaths::findExecutable(u"xcompmgr"_s);
    m_compositor = xcompmgr.isEmpty() ? 0 : spawn(xcompmgr, {}, m_display);
    if (!m_compositor) {
        m_error = u"xcompmgr did not start"_s;
        m_display.clear();
        return;
    }
    // The compositor is ready once it owns the compositing selection of screen 0.
    xcb_connection_t *c = xcb_connect(m_display.toLatin1().constData(), nullptr);
    const QByteArray selection = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, selection.size(), selection.constData()), nullptr);
    bool owned = false;
    QElapsedTimer waited;
    waited.start();
    while (atom && !owned && waited.elapsed() < 10000) {
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
        if (!owned)
            QThread::msleep(20);
    }
    std::free(atom);
    xcb_disconnect(c);
    if (!owned) {
        m_error = u"xcompmgr did not take over the screen"_s;
        m_display.clear();
    }
}

XvfbServer::~XvfbServer()
{
    stop(m_compositor);
    stop(m_server);
}

X11Client::X11Client(const QString &display)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    m_connection = c;
    m_root = screens.data->root;
    m_size = QSize(screens.data->width_in_pixels, screens.data->height_in_pixels);
}

X11Client::~X11Client()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

QImage X11Client::grabScreen() const
{
    if (!m_connection)
        return {};
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, quint16(m_size.width()), quint16(m_size.height()), ~0u),
        nullptr);
    if (!reply)
        return {};
    // A 24-bit screen comes as 32 bits per pixel, blue first: Qt's RGB32.
    const int length = xcb_get_image_data_length(reply);
    const QImage view(xcb_get_image_data(reply), m_size.width(), m_size.height(), length / m_size.height(), QImage::Format_RGB32);
    QImage image = view.copy();
    std::free(reply);
    return image;
}

std::vector<X11Window> X11Client::topLevelWindows() const
{
    std::vector<X11Window> windows;
    if (!m_connection)
        return windows;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
    if (!tree)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        X11Window window;
        window.id = children[i];
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr);
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
        xcb_get_property_reply_t *name = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr);
        if (geometry)
            window.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        if (attributes) {
            window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            window.overrideRedirect = attributes->override_redirect;
        }
        if (name && name->format == 8)
            window.name = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(name)), xcb_get_property_value_length(name));
        std::free(geometry);
        std::free(attributes);
        std::free(name);
        windows.push_back(window);
    }
    std::free(tree);
    return windows;
}

std::uint32_t X11Client::atom(const char *name) const
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr);
    const std::uint32_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

std::vector<QString> X11Client::atomNames(std::uint32_t window, const char *property) const
{
    std::vector<QString> names;
    if (!m_connection)
        return names;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
            xcb_get_atom_name_reply_t *name = xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atoms[i]), nullptr);
            if (name)
                names.push_back(QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
            std::free(name);
        }
    }
    std::free(reply);
    return names;
}

std::vector<std::uint32_t> X11Client::cardinals(std::uint32_t window, const char *property) const
{
    std::vector<std::uint32_t> values;
    if (!m_connection)
        return values;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_CARDINAL, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

void X11Client::click(QPoint at) const
{
    if (!m_connection)
        return;
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(at.x()), qint16(at.y()), 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // A round trip, so the server has taken all three before the test goes on.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

namespace {

/** Waits until the server has handled everything sent so far. */
void roundTrip(xcb_connection_t *c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

std::uint32_t X11Client::createWindow(const QRect &geometry, std::uint32_t colour) const
{
    if (!m_connection)
        return 0;
    const xcb_window_t window = xcb_generate_id(m_connection);
    const quint32 values[] = {colour};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, qint16(geometry.x()), qint16(geometry.y()),
                      quint16(geometry.width()), quint16(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    roundTrip(m_connection);
    return window;
}

void X11Client::setMapped(std::uint32_t window, bool mapped) const
{
    if (!m_connection)
        return;
    if (mapped)
        xcb_map_window(m_connection, window);
    else
        xcb_unmap_window(m_connection, window);
    roundTrip(m_connection);
}

void X11Client::raise(std::uint32_t window) const
{
    if (!m_connection)
        return;
    const quint32 values[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    roundTrip(m_connection);
}

void X11Client::destroyWindow(std::uint32_t window) const
{
    if (!m_connection)
        return;
    xcb_destroy_window(m_connection, window);
    roundTrip(m_connection);
}
