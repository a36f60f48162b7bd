// The status item on a desktop as users have one (Xorg's dummy driver with RandR screens,
// openbox): it keeps to the top edge of the primary screen and reserves its own strip and no
// more through changes of resolution, of the primary screen and of the screens themselves;
// two items do not push each other down; beside a desktop panel at the top it sits just
// below the panel and comes back up when the panel goes, and so below space the desktop
// reserves with no window there and below a taskbar kept in a frame; a panel that reserves
// nothing is never covered; started under a full-screen window, the first visibility line
// already says that it is covered; and at any scale factor (CTest runs these at 1.25, 1.5 and
// 1.75 too) a title that fits is shown whole and the strip lies flush below a panel.

#include "menubar/statuscontroller.h"
#include "menubar/statustest.h"
#include "platform/gui/statusitem.h"
#include "support/samplegames.h"
#include "support/screenshots.h"
#include "support/waituntil.h"
#include "support/x11session.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const Color lightBar = Color::rgb(0.93, 0.93, 0.94);
const Color darkBar = Color::rgb(0.13, 0.13, 0.14);

QString display()
{
    return qEnvironmentVariable("DISPLAY");
}

/** The strut that reserves `frame`'s strip from the top of the desktop, as the X server holds it. */
std::vector<std::uint32_t> strutOf(const QRect &frame)
{
    const auto bottom = std::uint32_t(frame.y() + frame.height());
    return {0, 0, bottom, 0, 0, 0, 0, 0, std::uint32_t(frame.x()), std::uint32_t(frame.x() + frame.width() - 1), 0, 0};
}

/** The top of the window manager's work area on the first desktop; -1 when it has none. */
int workAreaTop(const X11Client &client)
{
    const std::vector<std::uint32_t> area = client.cardinals(client.root(), "_NET_WORKAREA");
    return area.size() >= 4 ? int(area[1]) : -1;
}

/** "x,y width x height" */
std::string describe(const QRect &rect)
{
    return QString(u"%1,%2 %3x%4"_s).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

/** Where an item `width` wide belongs on `primary`: at its top edge, at its right. */
QRect topRight(const QRect &primary, int width)
{
    return {primary.x() + primary.width() - width, primary.y(), width, int(StatusItemWindow::thickness)};
}

/** One change of the screens, made by one run of xrandr, and what it leaves. */
struct ScreenStep
{
    QStringList xrandr;
    /** The primary screen afterwards, in Qt's global coordinates. */
    QRect primary;
    /** Whether the item may reserve its strip there: no screen lies above it. */
    bool reserves = true;
};

struct ScreenChangeCase
{
    const char *name;
    std::vector<ScreenStep> steps;
};
QUENZO_PRINT_CASE_BY_NAME(ScreenChangeCase)

/**
 * A RandR 1.5 monitor: Qt and the window manager take each for a screen. `primary` marks
 * the primary one; `output`: it shows the dummy driver's one output.
 */
QStringList monitor(const QString &name, const QRect &rect, bool primary, bool output)
{
    return {u"--setmonitor"_s, (primary ? u"*"_s : QString()) + name,
            u"%1/100x%2/100+%3+%4"_s.arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()),
            output ? u"DUMMY0"_s : u"none"_s};
}

QStringList removeMonitor(const QString &name)
{
    return {u"--delmonitor"_s, name};
}

QStringList mode(const char *size)
{
    return {u"--output"_s, u"DUMMY0"_s, u"--mode"_s, QString::fromLatin1(size)};
}

// Without a primary output the primary monitor is the one marked so; with one, the monitor
// that shows it. Switching the output's flag switches the primary screen as display
// settings do, and the screens stay what they were.
const QStringList noPrimaryOutput = {u"--noprimary"_s};
const QStringList primaryOutput = {u"--output"_s, u"DUMMY0"_s, u"--primary"_s};
const QRect wholeScreen(0, 0, 1280, 800);
const QRect leftHalf(0, 0, 640, 800);
const QRect rightHalf(640, 0, 640, 800);

const QRect lowerHalf(0, 400, 1280, 400);

class ScreenChanges : public ::testing::TestWithParam<ScreenChangeCase>
{
};

} // namespace

TEST_P(ScreenChanges, LeaveTheItemAtTheTopEdgeReservingItsOwnStrip)
{
    X11Client client(display());
    ASSERT_TRUE(client.isConnected());
    StatusItemWindow item(lightBar, darkBar);
    item.setLength(100);
    item.show();
    const auto id = std::uint32_t(item.winId());
    // In place, and its strip kept clear by the window manager.
    ASSERT_TRUE(waitUntil([&] { return client.cardinals(id, "_NET_WM_STRUT_PARTIAL") == strutOf(item.geometry()) && workAreaTop(client) == 22; }))
        << describe(item.geometry()) << " screen " << describe(QGuiApplication::primaryScreen()->geometry()) << " strut "
        << client.cardinals(id, "_NET_WM_STRUT_PARTIAL").size() << " area " << workAreaTop(client);
    ASSERT_EQ(item.geometry(), topRight(wholeScreen, 100));

    int number = 0;
    for (const ScreenStep &step : GetParam().steps) {
        ++number;
        ASSERT_TRUE(xrandr(display(), step.xrandr)) << "xrandr " << step.xrandr.join(u' ').toStdString();
        const QRect frame = topRight(step.primary, 100);
        const std::vector<std::uint32_t> strut = step.reserves ? strutOf(frame) : std::vector<std::uint32_t>(12, 0);
        // The window manager's work area says what maximised windows get; over a strut that
        // reaches down through space no screen shows, its value is the window manager's own.
        const std::optional<int> workArea = !step.reserves ? 0 : frame.y() == 0 ? std::optional<int>(22) : std::nullopt;
        const bool settled = waitUntil(
            [&] {
                const QScreen *primary = QGuiApplication::primaryScreen();
                return primary && primary->geometry() == step.primary && item.geometry() == frame
                    && client.cardinals(id, "_NET_WM_STRUT_PARTIAL") == strut
                    && (!workArea || workAreaTop(client) == *workArea);
            },
            10000);
        EXPECT_TRUE(settled) << "after step " << number << ": primary " << describe(QGuiApplication::primaryScreen()->geometry())
                             << ", item " << describe(item.geometry()) << ", strut top "
                             << client.cardinals(id, "_NET_WM_STRUT_PARTIAL").at(2) << ", work area top "
                             << workAreaTop(client);
    }
    saveScreenshot(client.grabScreen().copy(0, 0, 1280, 60), u"statusitem-after-screen-changes-"_s + QString::fromLatin1(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ScreenChanges,
    ::testing::Values(
        // A laptop docked and undocked: each change of resolution used to move the item down by its own height.
        ScreenChangeCase{"ResolutionChanges",
                         {{mode("1024x768"), QRect(0, 0, 1024, 768)},
                          {mode("1280x800"), wholeScreen},
                          {mode("1024x768"), QRect(0, 0, 1024, 768)}}},
        ScreenChangeCase{"PrimarySwitches",
                         {{noPrimaryOutput + monitor(u"left"_s, leftHalf, false, true) + monitor(u"right"_s, rightHalf, true, false),
                           rightHalf},
                          {primaryOutput, leftHalf},
                          {noPrimaryOutput, rightHalf},
                          {primaryOutput, leftHalf}}},
        // A top strut counts from the top of the desktop: below another screen there is nothing the item may reserve.
        ScreenChangeCase{"ScreensAddedAboveAndRemoved",
                         {{noPrimaryOutput + monitor(u"lower"_s, lowerHalf, true, true), lowerHalf},
                          {monitor(u"upper"_s, QRect(0, 0, 1280, 400), false, false), lowerHalf, false},
                          {removeMonitor(u"upper"_s), lowerHalf},
                          {removeMonitor(u"lower"_s), wholeScreen}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StatusItemOnADesktop, TwoItemsBothKeepToTheTopEdge)
{
    X11Client client(display());
    ASSERT_TRUE(client.isConnected());
    const auto reserved = [&](const StatusItemWindow &item) {
        return client.cardinals(std::uint32_t(item.winId()), "_NET_WM_STRUT_PARTIAL") == strutOf(item.geometry());
    };
    // As two copies of the app with their own runtime folders would: the second comes up
    // once the window manager keeps the first one's strip clear.
    StatusItemWindow first(lightBar, darkBar);
    first.setLength(100);
    first.show();
    ASSERT_TRUE(waitUntil([&] {
        return reserved(first) && workAreaTop(client) == 22 && QGuiApplication::primaryScreen()->availableGeometry().top() == 22;
    }));
    StatusItemWindow second(lightBar, darkBar);
    second.setLength(140);
    second.show();
    EXPECT_TRUE(waitUntil([&] {
        return reserved(first) && reserved(second) && workAreaTop(client) == 22 && first.geometry() == topRight(wholeScreen, 100)
            && second.geometry() == topRight(wholeScreen, 140);
    })) << describe(first.geometry()) << " and " << describe(second.geometry());

    // And after a change of resolution, when each places itself again.
    ASSERT_TRUE(xrandr(display(), mode("1024x768")));
    const QRect smaller(0, 0, 1024, 768);
    EXPECT_TRUE(waitUntil([&] {
        return reserved(first) && reserved(second) && workAreaTop(client) == 22
            && first.geometry() == topRight(smaller, 100) && second.geometry() == topRight(smaller, 140);
    })) << describe(first.geometry()) << " and " << describe(second.geometry());
}

class StatusControllerOnADesktop : public StatusTest
{
};

TEST_F(StatusControllerOnADesktop, StartedUnderAFullScreenWindowItsFirstVisibilityLineSaysItIsCovered)
{
    X11Client client(display());
    ASSERT_TRUE(client.isConnected());
    build({Engine::followedTeam("nfl", "1", "AWY")});
    // The window the user is in, full screen and focused.
    const std::uint32_t film = client.createWindow(QRect(0, 0, 1280, 800), 0x203040);
    client.setAtoms(film, "_NET_WM_STATE", {u"_NET_WM_STATE_FULLSCREEN"_s});
    client.setMapped(film, true);
    ASSERT_TRUE(waitUntil([&] {
        client.activate(film);
        return client.activeWindow() == film;
    }));

    StatusController controller(*model, false, environment());
    const auto lines = [&] { return Engine::linesStartingWith(log, u"status item"_s); };
    ASSERT_TRUE(waitUntil([&] { return !lines().empty(); }, 5000));
    EXPECT_EQ(lines().front(), u"status item hidden: occluded"_s);
    // And it stays the one line: nothing changed.
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(lines(), std::vector<QString>{u"status item hidden: occluded"_s});
    client.destroyWindow(film);
}

namespace {

/** A stand-in for a desktop panel across the top of the screen: a dock that reserves the top of it. */
class TopPanel
{
public:
    TopPanel(const X11Client &client, int height) : m_client(client)
    {
        m_window = client.createWindow(QRect(0, 0, wholeScreen.width(), height), 0x3c4b5a);
        client.setAtoms(m_window, "_NET_WM_WINDOW_TYPE", {u"_NET_WM_WINDOW_TYPE_DOCK"_s});
        // Where it asked to be, as panels say it: else the window manager places it as it likes.
        const std::uint32_t userPositionAndSize = 1 | 2;
        std::vector<std::uint32_t> hints(18, 0);
        hints[0] = userPositionAndSize;
        hints[3] = std::uint32_t(wholeScreen.width());
        hints[4] = std::uint32_t(height);
        client.setCardinals(m_window, "WM_NORMAL_HINTS", hints, "WM_SIZE_HINTS");
        reserve(height);
    }
    ~TopPanel() { m_client.destroyWindow(m_window); }
    TopPanel(const TopPanel &) = delete;
    TopPanel &operator=(const TopPanel &) = delete;

    /** Reserves the top `height` pixels across the screen, in both hints, as panels do. */
    void reserve(int height) const
    {
        const auto top = std::uint32_t(height);
        const auto last = std::uint32_t(wholeScreen.width() - 1);
        m_client.setCardinals(m_window, "_NET_WM_STRUT_PARTIAL", {0, 0, top, 0, 0, 0, 0, 0, 0, last, 0, 0});
        m_client.setCardinals(m_window, "_NET_WM_STRUT", {0, 0, top, 0});
    }
    [[nodiscard]] std::uint32_t window() const { return m_window; }

private:
    const X11Client &m_client;
    std::uint32_t m_window = 0;
};

} // namespace

namespace {

/**
 * The item lies `top` pixels down at the right of the screen, reserves its strip and all above
 * it in both hints, and the window manager leaves maximised windows what lies below.
 */
bool placedAt(const X11Client &client, const StatusItemWindow &item, int top)
{
    const auto id = std::uint32_t(item.winId());
    const QRect frame = item.geometry();
    return frame == topRight(wholeScreen, frame.width()).translated(0, top) && client.geometryOf(id) == frame
        && client.cardinals(id, "_NET_WM_STRUT_PARTIAL") == strutOf(frame)
        && client.cardinals(id, "_NET_WM_STRUT") == std::vector<std::uint32_t>{0, 0, std::uint32_t(top + 22), 0}
        && workAreaTop(client) == top + 22;
}

std::string where(const X11Client &client, const StatusItemWindow &item)
{
    const std::vector<std::uint32_t> strut = client.cardinals(std::uint32_t(item.winId()), "_NET_WM_STRUT");
    return describe(item.geometry()) + " (" + describe(client.geometryOf(std::uint32_t(item.winId()))) + " on the server), strut top "
        + (strut.size() == 4 ? std::to_string(strut[2]) : "none") + ", work area top " + std::to_string(workAreaTop(client));
}

/** Lets the event loop run for `ms`: whatever is going to happen meanwhile, happens. */
void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace

TEST_F(StatusControllerOnADesktop, BesideATopPanelItSitsJustBelowItAndComesBackUpWhenItGoes)
{
    X11Client client(display());
    ASSERT_TRUE(client.isConnected());
    build({Engine::followedTeam("nfl", "1", "AWY")});
    StatusController controller(*model, false, environment());
    const StatusItemWindow &item = controller.item();
    const auto lines = [&] { return Engine::linesStartingWith(log, u"status item"_s); };
    ASSERT_TRUE(waitUntil([&] { return placedAt(client, item, 0) && !lines().empty(); })) << where(client, item);

    // A panel comes up across the top and is raised, as taskbars raise themselves.
    auto panel = std::make_unique<TopPanel>(client, 30);
    client.setMapped(panel->window(), true);
    client.raise(panel->window());
    EXPECT_TRUE(waitUntil([&] { return placedAt(client, item, 30); })) << where(client, item);
    // Right below the panel, which lies where it asked to be.
    EXPECT_EQ(client.geometryOf(panel->window()), QRect(0, 0, wholeScreen.width(), 30));
    EXPECT_FALSE(client.geometryOf(panel->window()).intersects(item.geometry()));
    saveScreenshot(client.grabScreen().copy(0, 0, 1280, 80), u"statusitem-below-a-top-panel"_s);

    // The panel grows.
    panel->reserve(40);
    EXPECT_TRUE(waitUntil([&] { return placedAt(client, item, 40); })) << where(client, item);

    // And goes: the item is back at the top edge.
    panel.reset();
    EXPECT_TRUE(waitUntil([&] { return placedAt(client, item, 0); })) << where(client, item);
    // Seen all along: a few renders later it has never been called hidden.
    settle(600);
    EXPECT_EQ(lines(), std::vector<QString>{u"status item visible"_s});
}

TEST_F(StatusControllerOnADesktop, BelowSpaceTheDesktopReservesWithoutAWindowItSitsThereAndStaysPut)
{
    X11Client client(display());
    ASSERT_TRUE(client.isConnected());
    // openbox with margins takes the top 32 pixels with no window there, as GNOME Shell's top bar does.
    QTemporaryDir folder;
    QFile config(folder.filePath(u"rc.xml"_s));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                 "<margins><top>32</top><bottom>0</bottom><left>0</left><right>0</right></margins></openbox_config>\n");
    config.close();
    Openbox margins(display(), {u"--replace"_s, u"--config-file"_s, config.fileName()});
    ASSERT_EQ(margins.error(), QString());
    ASSERT_TRUE(waitUntil([&] { return workAreaTop(client) == 32; }, 10000)) << "work area top " << workAreaTop(client);

    build({Engine::followedTeam("nfl", "1", "AWY")});
    StatusController controller(*model, false, environment());
    const StatusItemWindow &item = controller.item();
    const auto lines = [&] { return Engine::linesStartingWith(log, u"status item"_s); };
    ASSERT_TRUE(waitUntil([&] { return placedAt(client, item, 32) && !lines().empty(); }, 10000)) << where(client, item);
    saveScreenshot(client.grabScreen().copy(0, 0, 1280, 80), u"statusitem-below-a-reserved-top"_s);

    // Every window that comes and goes has the reservations read again: the item reads its own
    // strip back in the work area each time, and stays where it is.
    for (int round = 0; round < 4; ++round) {
        const std::uint32_t window = client.createWindow(QRect(100, 200, 400, 300), 0x336699);
        client.setMapped(window, true);
        settle(200);
        client.destroyWindow(window);
        settle(200);
        EXPECT_TRUE(placedAt(client, item, 32)) << "after round " << round << ": " << where(client, item);
    }
    EXPECT_EQ(lines(), std::vector<QString>{u"status item visible"_s});
}

TEST_F(StatusControllerOnADesktop, BelowATaskbarKeptInTheWindowManagersOwnFrameItSitsBelowIt)
{
    X11Client client(display());
    ASSERT_TRUE(client.isConnected());
    build({Engine::followedTeam("nfl", "1", "AWY")});
    StatusController controller(*model, false, environment());
    const StatusItemWindow &item = controller.item();
    ASSERT_TRUE(waitUntil([&] { return placedAt(client, item, 0); })) << where(client, item);

    // As icewm keeps its taskbar: a window with a top strut inside a frame of the window
    // manager's own, neither a dock nor listed among the clients.
    const std::uint32_t frame = client.createWindow(QRect(0, 0, wholeScreen.width(), 26), 0x202020, true);
    client.setMapped(frame, true);
    const std::uint32_t taskbar = client.createWindow(QRect(0, 0, wholeScreen.width(), 26), 0x3c4b5a, true);
    client.setCardinals(taskbar, "_NET_WM_STRUT", {0, 0, 26, 0});
    client.reparent(taskbar, frame, QPoint(0, 0));
    client.setMapped(taskbar, true);
    EXPECT_TRUE(waitUntil([&] { return placedAt(client, item, 26); })) << where(client, item);

    // Its strut changes, and it goes.
    client.setCardinals(taskbar, "_NET_WM_STRUT", {0, 0, 24, 0});
    EXPECT_TRUE(waitUntil([&] { return placedAt(client, item, 24); })) << where(client, item);
    client.destroyWindow(frame);
    EXPECT_TRUE(waitUntil([&] { return placedAt(client, item, 0); })) << where(client, item);
}

namespace {

/** A top panel that reserves nothing, and how it shows and hides itself. */
struct ShowingCase
{
    const char *name;
    /** It is never hidden ("windows go below"). */
    bool alwaysShown;
    /** It maps and unmaps its window; else it grows out of a one-pixel strip and shrinks back. */
    bool maps;
};
QUENZO_PRINT_CASE_BY_NAME(ShowingCase)

class PanelsThatReserveNothing : public StatusControllerOnADesktop, public ::testing::WithParamInterface<ShowingCase>
{
};

/** Every pixel of `area` on the screen is `colour` (0xRRGGBB). */
bool allOf(const X11Client &client, const QRect &area, std::uint32_t colour)
{
    const QImage shot = client.grabScreen().copy(area).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if ((shot.pixel(x, y) & 0xFFFFFF) != colour)
                return false;
        }
    }
    return !shot.isNull();
}

} // namespace

TEST_P(PanelsThatReserveNothing, AreNeverCoveredByTheItemAndItIsSeenOnceTheyHide)
{
    const ShowingCase &row = GetParam();
    X11Client client(display());
    ASSERT_TRUE(client.isConnected());
    const QRect shown(0, 0, wholeScreen.width(), 40);
    const QRect hidden(0, 0, wholeScreen.width(), 1);
    const std::uint32_t colour = 0x3c4b5a;
    TopPanel panel(client, 40);
    panel.reserve(0);
    if (!row.alwaysShown && !row.maps)
        client.configure(panel.window(), hidden);
    client.setMapped(panel.window(), row.alwaysShown || !row.maps);

    build({Engine::followedTeam("nfl", "1", "AWY")});
    StatusController controller(*model, false, environment());
    const StatusItemWindow &item = controller.item();
    const auto lines = [&] { return Engine::linesStartingWith(log, u"status item"_s); };
    ASSERT_TRUE(waitUntil([&] { return !lines().empty() && !client.geometryOf(std::uint32_t(item.winId())).isEmpty(); }, 5000));
    settle(500);

    const auto show = [&] {
        // As xfce4-panel and mate-panel come out: where they are in the stacking order.
        if (row.maps)
            client.setMapped(panel.window(), true);
        else
            client.configure(panel.window(), shown);
    };
    const auto hide = [&] {
        if (row.maps)
            client.setMapped(panel.window(), false);
        else
            client.configure(panel.window(), hidden);
    };
    for (int round = 0; round < (row.alwaysShown ? 1 : 2); ++round) {
        if (!row.alwaysShown)
            show();
        EXPECT_TRUE(waitUntil([&] { return client.geometryOf(panel.window()) == shown && allOf(client, shown, colour); }, 5000))
            << "round " << round << ": the item at " << where(client, item);
        saveScreenshot(client.grabScreen().copy(0, 0, 1280, 80), u"statusitem-beside-a-shown-panel-"_s + QString::fromLatin1(row.name));
        if (row.alwaysShown)
            break;
        hide();
        // Seen again, and where it was: it does not move as the panel comes and goes.
        EXPECT_TRUE(waitUntil([&] { return controller.hiddenReason() == std::nullopt; }, 5000)) << where(client, item);
        settle(500);
        EXPECT_EQ(controller.hiddenReason(), std::nullopt) << where(client, item);
    }
    if (row.alwaysShown) {
        // Below it, and seen all along.
        EXPECT_TRUE(placedAt(client, item, 40)) << where(client, item);
        EXPECT_EQ(lines(), std::vector<QString>{u"status item visible"_s});
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PanelsThatReserveNothing,
                         ::testing::Values(ShowingCase{"WindowsGoBelow", true, false}, ShowingCase{"GrowsOutWhenShown", false, false},
                                           ShowingCase{"MapsWhenShown", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StatusControllerOnADesktop, BelowAPanelItLiesFlushAndEndsAtTheScreensEdgeAtAnyScale)
{
    X11Client client(display());
    ASSERT_TRUE(client.isConnected());
    TopPanel panel(client, 40);
    client.setMapped(panel.window(), true);
    build({Engine::followedTeam("nfl", "1", "AWY")});
    StatusController controller(*model, false, environment());
    const StatusItemWindow &item = controller.item();
    const auto id = std::uint32_t(item.winId());
    // In the server's pixels, whatever the scale: right below the panel, ending at the screen's
    // right edge, and reserving just that.
    const auto flush = [&] {
        const QRect strip = client.geometryOf(id);
        return strip.y() == 40 && strip.x() + strip.width() == wholeScreen.width()
            && client.cardinals(id, "_NET_WM_STRUT_PARTIAL") == strutOf(strip);
    };
    EXPECT_TRUE(waitUntil(flush, 5000)) << describe(client.geometryOf(id)) << " at " << item.devicePixelRatioF();
}

namespace {

struct TitleCase
{
    const char *name;
    Game game;
};
QUENZO_PRINT_CASE_BY_NAME(TitleCase)

/** A live NFL game between two teams, `period` and `clock` into it. */
Game liveFootball(const char *away, qint64 awayScore, const char *home, qint64 homeScore, int period, const char *clock)
{
    Game game = Sample::matchup(u"501"_s, u"nfl"_s, QString::fromLatin1(away), QString::fromLatin1(home),
                                Sample::utc(2026, 12, 13, 18), GameState::Live);
    game.away.score = awayScore;
    game.home.score = homeScore;
    game.period = period;
    game.displayClock = QString::fromLatin1(clock);
    game.shortDetail = game.displayClock + u" - "_s + QString::number(period) + u"th"_s;
    game.away.team.color = u"5a1414"_s;
    game.home.team.color = u"004c54"_s;
    return game;
}

Game withPossession(Game game)
{
    game.possessionTeamId = game.home.team.id;
    return game;
}

Game beforeKickOff()
{
    return Sample::kcAtBuf();
}

Game final(Game game)
{
    game.state = GameState::Post;
    game.shortDetail = u"Final"_s;
    return game;
}

class TitlesAtAnyScale : public StatusControllerOnADesktop, public ::testing::WithParamInterface<TitleCase>
{
};

} // namespace

TEST_P(TitlesAtAnyScale, ATitleThatFitsIsShownWholeAndNeverCrowdedOut)
{
    X11Client client(display());
    ASSERT_TRUE(client.isConnected());
    build({Engine::followedTeam("nfl", "1", "AWY")});
    const Game &game = GetParam().game;
    model->setGames({game});
    model->setCurrent(game);
    StatusController controller(*model, false, environment());
    const StatusItemWindow &item = controller.item();
    const auto id = std::uint32_t(item.winId());
    const auto lines = [&] { return Engine::linesStartingWith(log, u"status item"_s); };
    ASSERT_TRUE(waitUntil([&] { return !lines().empty() && !client.geometryOf(id).isEmpty(); }, 5000));
    // Long enough for the window manager to have taken the size Qt asked for and sized the strip its own way.
    waitUntil([] { return false; }, 500);

    const double ratio = item.devicePixelRatioF();
    const double title = item.attributedTitle().measure().width;
    const QRect onServer = client.geometryOf(id);
    // The title and the padding on both sides, in whole device pixels, fit the strip as the server shows it.
    EXPECT_GE(onServer.width(), std::ceil((title + 2 * StatusItemWindow::padding) * ratio - 1e-6))
        << "title " << title << " at " << ratio << ", strip " << describe(item.geometry()) << " (" << describe(onServer)
        << " on the server)";
    EXPECT_EQ(item.drawnTitle(), item.attributedTitle());
    EXPECT_EQ(controller.hiddenReason(), std::nullopt);
    EXPECT_EQ(lines(), std::vector<QString>{u"status item visible"_s});
    saveScreenshot(client.grabScreen().copy(onServer.adjusted(-8, 0, 0, 8)),
                   u"statusitem-title-"_s + QString::fromLatin1(GetParam().name) + u"-at-"_s + QString::number(ratio));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TitlesAtAnyScale,
    ::testing::Values(TitleCase{"WithThePossessionMark", withPossession(liveFootball("WSH", 24, "PHI", 21, 4, "1:52"))},
                      TitleCase{"LiveFootball", liveFootball("KC", 7, "DEN", 3, 2, "5:00")},
                      TitleCase{"HighScores", liveFootball("BUF", 118, "MIA", 121, 4, "0:45")},
                      TitleCase{"ShortNames", liveFootball("SF", 3, "LA", 0, 1, "14:59")},
                      TitleCase{"BeforeKickOff", beforeKickOff()},
                      TitleCase{"Final", final(liveFootball("GB", 31, "CHI", 28, 4, "0:00"))}),
    [](const auto &info) { return std::string(info.param.name); });
