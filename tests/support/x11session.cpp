/*
 * Starts and stops X servers, a compositor and a window manager for tests, and drives an X display
 * through XCB. spawn() and stop() run child processes; startServer() learns the display number
 * from a pipe handed to the server as fd 3. XvfbServer, XorgServer and Openbox build on these and
 * leave an error text when a step fails, with an empty display for the two servers. X11Client
 * holds one connection and its root window; most members return an empty or zero result when that
 * connection could not be made, and those that change state end with a round trip so the server
 * has applied them before the test looks.
 */
#include "support/x11session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <algorithm>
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

/**
 * Starts `program` with `arguments`, DISPLAY set when given, and `keepFd` open as fd 3;
 * 0 on failure. `quiet`: its stdout and stderr go nowhere.
 */
pid_t spawn(const QString &program, const QStringList &arguments, const QString &display = {}, int keepFd = -1,
            bool quiet = false)
{
    // argv holds pointers into words, so words must stay alive and unchanged until posix_spawn has
    // used them.
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> words{path};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> variables;
    // Copies the current environment, dropping any DISPLAY entry only when a new one is given, so
    // the child sees exactly one DISPLAY.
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
    // A dup2 copy does not carry close-on-exec, so a pipe end made with O_CLOEXEC still reaches
    // the child as fd 3 while the original closes.
    if (keepFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    if (quiet) {
        // stdout is opened on /dev/null first and then copied onto stderr; the child carries out
        // the actions in this order.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno; any nonzero value becomes pid
    // 0, which callers take as not started.
    return failed ? 0 : pid;
}

void stop(pid_t pid)
{
    // Pid 0 means nothing was started; kill() with 0 would signal the whole process group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Up to 500 checks 10 ms apart: about five seconds for SIGTERM before SIGKILL.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        QThread::msleep(10);
    }
    kill(pid, SIGKILL);
    // The blocking waitpid reaps the child so it does not stay a zombie.
    waitpid(pid, nullptr, 0);
}

/**
 * Starts an X server that writes its display number to fd 3 once it accepts clients
 * (-displayfd 3 among `arguments`); its display, or empty with `error` set.
 */
QString startServer(const QString &program, const QStringList &arguments, pid_t &pid, QString &error, bool quiet)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        error = program + u" is not installed"_s;
        return {};
    }
    int pipe[2];
    // O_CLOEXEC keeps both ends out of the child; only the write end reaches the server, through
    // its copy as fd 3.
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        error = u"no pipe for "_s + program;
        return {};
    }
    pid = spawn(path, arguments, {}, pipe[1], quiet);
    // The parent drops its write end at once so that, if the server exits, read() returns 0 and
    // the loop ends instead of waiting out the poll.
    close(pipe[1]);
    QByteArray number;
    pollfd readable{pipe[0], POLLIN, 0};
    // Reads until a newline, waiting at most 10 s per poll; the server writes its number once it
    // accepts clients.
    while (pid && !number.contains('\n') && poll(&readable, 1, 10000) > 0) {
        char buffer[32];
        const ssize_t count = read(pipe[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        number.append(buffer, count);
    }
    close(pipe[0]);
    if (!number.contains('\n')) {
        error = program + u" did not report its display"_s;
        return {};
    }
    // A reply "99\n" becomes the display ":99".
    return u":"_s + QString::fromLatin1(number.trimmed());
}

/** Waits until some client owns `selection` on `display` (a compositor or window manager taking over). */
bool waitForSelectionOwner(const QString &display, const QByteArray &selection)
{
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), nullptr);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, selection.size(), selection.constData()), nullptr);
    bool owned = false;
    QElapsedTimer waited;
    waited.start();
    // Polls the owner every 20 ms for up to 10 s; a missing atom reply skips the loop and yields
    // false.
    while (atom && !owned && waited.elapsed() < 10000) {
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        // An owner of XCB_NONE means nobody holds the selection yet.
        owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
        if (!owned)
            QThread::msleep(20);
    }
    std::free(atom);
    xcb_disconnect(c);
    return owned;
}

/** Maps a window of its own on `display` and waits until a window manager marks it as managed (WM_STATE). */
bool waitUntilManaging(const QString &display)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), &screenNumber);
    // The unique_ptr disconnects on every return path, the early one on a connection error
    // included.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(c, &xcb_disconnect);
    if (xcb_connection_has_error(c))
        return false;
    // Walks to the screen the display name selected; without one it stays on screen 0.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screens.data->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray name = "WM_STATE";
    xcb_intern_atom_reply_t *state = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
    bool managed = false;
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0; state && !managed && waited.elapsed() < 10000; ++attempt) {
        // Mapped again now and then: a window manager still starting up may have let it
        // through unmanaged, or dropped its request.
        if (attempt % 10 == 0) {
            xcb_unmap_window(c, probe);
            xcb_map_window(c, probe);
        }
        xcb_get_property_reply_t *property =
            xcb_get_property_reply(c, xcb_get_property(c, 0, probe, state->atom, XCB_ATOM_ANY, 0, 2), nullptr);
        // A window manager sets WM_STATE on the windows it manages; a reply of type XCB_NONE means
        // the property does not exist yet.
        managed = property && property->type != XCB_NONE;
        std::free(property);
        if (!managed)
            QThread::msleep(20);
    }
    std::free(state);
    // The flush sends the destroy request, since no reply is awaited for it.
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return managed;
}

} // namespace

XvfbServer::XvfbServer(QSize size, bool compositor, const QStringList &arguments)
{
    // Asks for screen 0 at the requested size and 24-bit depth, e.g. 800x600x24, with the caller's
    // arguments appended.
    m_display = startServer(u"Xvfb"_s,
                            QStringList{u"-displayfd"_s, u"3"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s,
                                        u"%1x%2x24"_s.arg(size.width()).arg(size.height())}
                                + arguments,
                            m_server, m_error, false);
    // Without a display there is nothing to composite on; without the compositor flag the server
    // alone is the result.
    if (m_display.isEmpty() || !compositor)
        return;
    const QString xcompmgr = QStandardPaths::findExecutable(u"xcompmgr"_s);
    // An xcompmgr that is not installed and one that fails to spawn both leave pid 0 and the same
    // error.
    m_compositor = xcompmgr.isEmpty() ? 0 : spawn(xcompmgr, {}, m_display);
    if (!m_compositor) {
        m_error = u"xcompmgr did not start"_s;
        // Clearing the display marks the whole setup as failed while Xvfb still runs; the
        // destructor still stops it.
        m_display.clear();
        return;
    }
    // The compositor is ready once it owns the compositing selection of screen 0.
    if (!waitForSelectionOwner(m_display, "_NET_WM_CM_S0")) {
        m_error = u"xcompmgr did not take over the screen"_s;
        m_display.clear();
    }
}

XvfbServer::~XvfbServer()
{
    // The compositor is a client of the server, so it is stopped first.
    stop(m_compositor);
    stop(m_server);
}

XorgServer::XorgServer(QSize size)
    : m_folder(std::make_unique<QTemporaryDir>())
{
    if (!m_folder->isValid()) {
        m_error = u"no folder for Xorg's configuration"_s;
        return;
    }
    // Output only, no input devices and no virtual-terminal switching: the machine's own
    // console and devices are left alone, and servers of tests that run side by side share
    // the terminal.
    const QString configuration = uR"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "%1x%2"
        Virtual 4096 4096
    EndSubSection
EndSection
)"_s.arg(size.width()).arg(size.height());
    // The configuration, with its Modes filled in as e.g. 1920x1080, goes into the temporary
    // folder, which lives as long as this object.
    QFile file(m_folder->filePath(u"xorg.conf"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(configuration.toUtf8()) < 0) {
        m_error = u"could not write Xorg's configuration"_s;
        return;
    }
    file.close();
    // Created empty and passed with -configdir, so the server reads its snippets from here.
    QDir(m_folder->path()).mkdir(u"xorg.conf.d"_s);
    // No GLX: the tests draw nothing in 3D and the server comes up faster without it.
    m_display = startServer(u"Xorg"_s,
                            {u"-displayfd"_s, u"3"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s, u"-sharevts"_s,
                             u"-novtswitch"_s, u"-extension"_s, u"GLX"_s, u"-config"_s, file.fileName(),
                             u"-configdir"_s, m_folder->filePath(u"xorg.conf.d"_s), u"-logfile"_s,
                             m_folder->filePath(u"xorg.log"_s)},
                            m_server, m_error, true);
}

XorgServer::~XorgServer()
{
    // Only the server was started here; the folder with its configuration and log goes with the
    // unique_ptr after this body.
    stop(m_server);
}

Openbox::Openbox(const QString &display, const QStringList &arguments)
{
    const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
    if (openbox.isEmpty()) {
        m_error = u"openbox is not installed"_s;
        return;
    }
    // Quiet, so the window manager's output stays out of the test log; no descriptor is passed as
    // fd 3.
    m_process = spawn(openbox, arguments, display, -1, true);
    // A window manager announces itself by taking the manager selection of screen 0, but
    // windows mapped while it still starts up may slip past it: it is ready once it
    // manages a window of its own.
    if (!m_process || !waitForSelectionOwner(display, "WM_S0") || !waitUntilManaging(display))
        m_error = u"openbox did not take over the screen"_s;
}

Openbox::~Openbox()
{
    stop(m_process);
}

// Runs the xrandr tool against `display`; true only when it ends normally with code 0 within 10 s,
// false when it is not installed.
bool xrandr(const QString &display, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(u"xrandr"_s);
    if (program.isEmpty())
        return false;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only DISPLAY differs from this process's environment.
    environment.insert(u"DISPLAY"_s, display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

X11Client::X11Client(const QString &display)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(display.toLatin1().constData(), &screenNumber);
    // xcb_connect returns a connection object even on error, and it still has to be freed;
    // m_connection stays null.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    m_connection = c;
    // The root of the screen the display name selected, e.g. screen 1 for ":99.1".
    m_root = screens.data->root;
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
    // The screen's size as it is now: RandR may have changed it since the connection was made.
    xcb_get_geometry_reply_t *root = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr);
    if (!root)
        return {};
    const QSize size(root->width, root->height);
    std::free(root);
    // A plane mask of all ones asks for every bit plane; ZPixmap gives whole pixels row by row.
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, quint16(size.width()), quint16(size.height()), ~0u),
        nullptr);
    if (!reply)
        return {};
    // A 24-bit screen comes as 32 bits per pixel, blue first: Qt's RGB32.
    const int length = xcb_get_image_data_length(reply);
    // The stride comes from the reply, e.g. 3200 bytes for a row of 800 pixels of 4 bytes, so any
    // row padding is honoured.
    const QImage view(xcb_get_image_data(reply), size.width(), size.height(), length / size.height(), QImage::Format_RGB32);
    // The view only points into the reply's buffer; the deep copy must happen before that buffer
    // is freed.
    QImage image = view.copy();
    std::free(reply);
    return image;
}

QRect X11Client::geometryOf(std::uint32_t window) const
{
    if (!m_connection)
        return {};
    // get_geometry gives x and y relative to the parent, such as a window manager's frame, so the
    // origin is translated to root coordinates instead.
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
    QRect rect;
    // Either reply missing gives a null QRect.
    if (geometry && origin)
        rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(origin);
    return rect;
}

std::vector<X11Window> X11Client::topLevelWindows() const
{
    std::vector<X11Window> windows;
    if (!m_connection)
        return windows;
    // The root's children come in stacking order, bottom first, so a window's index in the result
    // is its stacking position.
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
        // At most 256 32-bit units of WM_NAME are fetched, and only 8-bit formats are read as
        // text.
        xcb_get_property_reply_t *name = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr);
        // Relative to the root, since each window here is a child of it.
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
        // Each child is listed even when its replies failed, with the X11Window defaults for what
        // is missing.
        windows.push_back(window);
    }
    std::free(tree);
    return windows;
}

std::uint32_t X11Client::atom(const char *name) const
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr);
    // only_if_exists is 0, so an unknown name is created on the server; 0 comes back only when no
    // reply arrives.
    const std::uint32_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

std::vector<QString> X11Client::atomNames(std::uint32_t window, const char *property) const
{
    std::vector<QString> names;
    if (!m_connection)
        return names;
    // Reads up to 64 atoms of type ATOM and asks the server for each one's name, one round trip
    // per atom.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The value length counts bytes, hence the division by 4.
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
            xcb_get_atom_name_reply_t *name = xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atoms[i]), nullptr);
            // Atoms whose names cannot be fetched are skipped, so the list can be shorter than the
            // property.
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
    // Up to 64 values; a property of another type yields an empty list.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_CARDINAL, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

std::uint32_t X11Client::activeWindow() const
{
    if (!m_connection)
        return 0;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::uint32_t window = 0;
    // The length check guards the dereference: an unset property comes with format 0 and no bytes,
    // and the result stays 0.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

void X11Client::activate(std::uint32_t window) const
{
    if (!m_connection)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // from a pager: honoured whatever the window manager thinks of focus stealing
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, where a window manager listens for such
    // requests.
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    // The round trip makes sure the server has handled the message, not that the window manager
    // has acted on it.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11Client::setAtoms(std::uint32_t window, const char *property, const std::vector<QString> &names) const
{
    if (!m_connection)
        return;
    std::vector<xcb_atom_t> atoms;
    // Each name is interned, so names the server has not seen yet are created.
    for (const QString &name : names)
        atoms.push_back(atom(name.toLatin1().constData()));
    // Replaces the whole property; an empty list leaves it present but empty.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_ATOM, 32,
                        std::uint32_t(atoms.size()), atoms.data());
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11Client::click(QPoint at) const
{
    if (!m_connection)
        return;
    // Moves the pointer to an absolute root position, then presses and releases button 1 there;
    // CURRENT_TIME asks for no delay.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(at.x()), qint16(at.y()), 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // A round trip, so the server has taken all three before the test goes on.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11Client::pressKey(std::uint32_t keysym) const
{
    if (!m_connection)
        return;
    // The key that types the symbol unshifted in the server's keyboard map.
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // Every keycode from min to max: 8 to 255 gives 248 keys.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(count)), nullptr);
    if (!mapping)
        return;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping);
    std::uint8_t keycode = 0;
    for (int i = 0; i < count && !keycode; ++i) {
        // Only the first symbol of each key, its unshifted one, is compared; a symbol reachable
        // only with Shift is not found and nothing is sent.
        if (mapping->keysyms_per_keycode > 0 && symbols[i * mapping->keysyms_per_keycode] == keysym)
            keycode = std::uint8_t(setup->min_keycode + i);
    }
    std::free(mapping);
    if (!keycode)
        return;
    xcb_test_fake_input(m_connection, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

namespace {

/** Waits until the server has handled everything sent so far. */
void roundTrip(xcb_connection_t *c)
{
    // GetInputFocus has a reply, and the server handles a connection's requests in order, so once
    // it arrives all earlier requests are done.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

void X11Client::setCardinals(std::uint32_t window, const char *property, const std::vector<std::uint32_t> &values,
                             const char *type) const
{
    if (!m_connection)
        return;
    // The type is named, e.g. "CARDINAL" or "WINDOW", and interned like the property.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(property), atom(type), 32,
                        std::uint32_t(values.size()), values.data());
    roundTrip(m_connection);
}

std::uint32_t X11Client::createWindow(const QRect &geometry, std::uint32_t colour, bool overrideRedirect) const
{
    if (!m_connection)
        return 0;
    const xcb_window_t window = xcb_generate_id(m_connection);
    // Values follow the mask bits in ascending order: BACK_PIXEL before OVERRIDE_REDIRECT.
    const quint32 values[] = {colour, overrideRedirect ? 1u : 0u};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, qint16(geometry.x()), qint16(geometry.y()),
                      quint16(geometry.width()), quint16(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    // The window is created unmapped; setMapped() shows it.
    roundTrip(m_connection);
    return window;
}

void X11Client::reparent(std::uint32_t window, std::uint32_t parent, QPoint at) const
{
    if (!m_connection)
        return;
    // `at` is relative to the new parent.
    xcb_reparent_window(m_connection, window, parent, qint16(at.x()), qint16(at.y()));
    roundTrip(m_connection);
}

void X11Client::configure(std::uint32_t window, const QRect &geometry) const
{
    if (!m_connection)
        return;
    // Values in the mask's bit order: x, y, width, height.
    const quint32 values[] = {quint32(geometry.x()), quint32(geometry.y()), quint32(geometry.width()), quint32(geometry.height())};
    xcb_configure_window(m_connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    roundTrip(m_connection);
}

void X11Client::sendConfigureNotify(std::uint32_t window) const
{
    if (!m_connection)
        return;
    // Root coordinates from geometryOf(), as a window manager's synthetic ConfigureNotify carries
    // for a reparented window.
    const QRect at = geometryOf(window);
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = window;
    event.window = window;
    event.x = qint16(at.x());
    event.y = qint16(at.y());
    event.width = quint16(at.width());
    event.height = quint16(at.height());
    // Sent to the window itself with StructureNotify, so its own client receives it, marked by the
    // server as sent.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&event));
    roundTrip(m_connection);
}

int X11Client::stackingIndex(std::uint32_t window) const
{
    const std::vector<X11Window> windows = topLevelWindows();
    // -1 when the window is not a direct child of the root, e.g. once a window manager has
    // reparented it into a frame.
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const X11Window &each) { return each.id == window; });
    return found == windows.end() ? -1 : int(found - windows.begin());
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
    // Above with no sibling named puts the window at the top of its siblings' stack.
    const quint32 values[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    roundTrip(m_connection);
}

void X11Client::destroyWindow(std::uint32_t window) const
{
    if (!m_connection)
        return;
    // After the round trip, topLevelWindows() no longer lists the window.
    xcb_destroy_window(m_connection, window);
    roundTrip(m_connection);
}
