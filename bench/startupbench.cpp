// Start -> status item on the screen, against a bare Qt Widgets application showing one
// window: both started under one Xvfb with a compositor in the same run, turn about, and
// timed from outside, from the spawn to the server's MapNotify of the first top-level window
// the new process maps. Quenzo follows a team and reads its feeds from a loopback server.

#include "app/appenvironment.h"
#include "support/fixtureserver.h"
#include "support/x11session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(QUENZO_FIXTURES_DIR "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** Watches the root window of a display for newly mapped top-level windows. */
class MapWatcher
{
public:
    explicit MapWatcher(const QString &display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = atom("_NET_WM_PID");
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_notifier.emplace(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    }
    ~MapWatcher() { xcb_disconnect(m_connection); }
    MapWatcher(const MapWatcher &) = delete;
    MapWatcher &operator=(const MapWatcher &) = delete;

    [[nodiscard]] bool isConnected() const { return !xcb_connection_has_error(m_connection); }

    /** Forgets the events that came before. */
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    /**
     * Runs the event loop (the loopback server answers meanwhile) until a window of process
     * `pid` is mapped; the time of that MapNotify's arrival, or none after `timeoutMs`.
     */
    std::optional<Clock::time_point> waitForMapOf(pid_t pid, int timeoutMs)
    {
        QEventLoop loop;
        std::optional<Clock::time_point> mapped;
        const auto readEvents = [&] {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const Clock::time_point arrived = Clock::now();
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !mapped) {
                    const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
                    if (ownerOf(map->window) == pid) {
                        mapped = arrived;
                        loop.quit();
                    }
                }
                std::free(event);
            }
        };
        const QMetaObject::Connection readable = QObject::connect(&*m_notifier, &QSocketNotifier::activated, &loop, readEvents);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // Events that arrived while an owner was asked for wait in xcb's queue, unseen by the notifier.
        QTimer::singleShot(0, &loop, readEvents);
        loop.exec();
        QObject::disconnect(readable);
        return mapped;
    }

private:
    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    pid_t ownerOf(xcb_window_t window) const
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = pid_t(*static_cast<const uint32_t *>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_pidAtom = XCB_NONE;
    std::optional<QSocketNotifier> m_notifier;
};

/** Starts `program` with exactly `environment`; 0 on failure. */
pid_t spawn(const QByteArray &program, const QProcessEnvironment &environment)
{
    std::vector<QByteArray> variables;
    for (const QString &name : environment.keys())
        variables.push_back((name + u'=' + environment.value(name)).toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    QByteArray path = program;
    char *argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : 0;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/** Everything both programs share: the X server, the loopback feeds, a home of their own. */
struct Stage
{
    Stage()
        : xvfb(QSize(1280, 800), true)
    {
        server.route(u"/football/nfl/scoreboard"_s, 200, fixture("e2e/scoreboard-live-colours.json"));
        server.route(u"/football/nfl/teams/12/schedule"_s, 200, fixture("e2e/schedule-empty.json"));

        environment = appEnvironment(home, server);
        environment.insert(u"DISPLAY"_s, xvfb.display());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        // Nothing in the terminal while the benchmark reports.
        environment.insert(u"QUENZO_LOG_STDERR"_s, u"0"_s);
    }

    XvfbServer xvfb;
    FixtureServer server;
    QTemporaryDir home;
    QProcessEnvironment environment;
};

/** Milliseconds from the spawn of `program` to the map of its first window; negative on failure. */
double startToMapped(Stage &stage, MapWatcher &watcher, const QByteArray &program)
{
    watcher.drain();
    const Clock::time_point started = Clock::now();
    const pid_t pid = spawn(program, stage.environment);
    if (!pid)
        return -1;
    const std::optional<Clock::time_point> mapped = watcher.waitForMapOf(pid, 20000);
    stop(pid);
    if (!mapped)
        return -1;
    return std::chrono::duration<double, std::milli>(*mapped - started).count();
}

void StartToMapped(benchmark::State &state)
{
    Stage stage;
    if (stage.xvfb.display().isEmpty()) {
        state.SkipWithError(stage.xvfb.error().toStdString().c_str());
        return;
    }
    MapWatcher watcher(stage.xvfb.display());
    if (!watcher.isConnected()) {
        state.SkipWithError("no connection to Xvfb");
        return;
    }
    const QByteArray quenzo = QUENZO_EXECUTABLE;
    const QByteArray bare = QUENZO_BARE_WINDOW;
    // Loads both programs' libraries into the page cache before anything counts.
    if (startToMapped(stage, watcher, bare) < 0 || startToMapped(stage, watcher, quenzo) < 0) {
        state.SkipWithError("a program showed no window");
        return;
    }

    std::vector<double> bareTimes;
    std::vector<double> quenzoTimes;
    bool quenzoFirst = false;
    for (auto _ : state) {
        // Turn about, so a drift of the machine's load falls on both alike.
        double first = startToMapped(stage, watcher, quenzoFirst ? quenzo : bare);
        double second = startToMapped(stage, watcher, quenzoFirst ? bare : quenzo);
        if (quenzoFirst)
            std::swap(first, second);
        if (first < 0 || second < 0) {
            state.SkipWithError("a program showed no window");
            return;
        }
        bareTimes.push_back(first);
        quenzoTimes.push_back(second);
        quenzoFirst = !quenzoFirst;
        state.SetIterationTime(second / 1000);
    }
    const double bareMedian = median(bareTimes);
    const double quenzoMedian = median(quenzoTimes);
    state.counters["bare_ms"] = bareMedian;
    state.counters["quenzo_ms"] = quenzoMedian;
    state.counters["ratio"] = bareMedian > 0 ? quenzoMedian / bareMedian : 0;
}

} // namespace

// The reported time is Quenzo's; the counters hold the medians of both and their ratio.
BENCHMARK(StartToMapped)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
