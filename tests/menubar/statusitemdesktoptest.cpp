// The status item on a desktop as users have one (Xorg's dummy driver with RandR screens,
// openbox): it keeps to the top edge of the primary screen and reserves its own strip and no
// more through changes of resolution, of the primary screen and of the screens themselves;
// two items do not push each other down; beside a desktop panel at the top it sits just
// below the panel and comes back up when the panel goes; started under a full-screen
// window, the first visibility line already says that it is covered; and at any scale
// factor (CTest runs these at 1.25, 1.5 and 1.75 too) a title that fits is shown whole.

#include "menubar/statuscontroller.h"
#include "menubar/statustest.h"
#include "platform/gui/statusitem.h"
#include "support/samplegames.h"
#include "support/screenshots.h"
#include "support/waituntil.h"
#include "support/x11session.h"

#include <QGuiApplication>
#include <QScreen>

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

TEST_F(StatusControllerOnADesktop, BesideATopPanelItSitsJustBelowItAndComesBackUpWhenItGoes)
{
    X11Client client(display());
    ASSERT_TRUE(client.isConnected());
    build({Engine::followedTeam("nfl", "1", "AWY")});
    StatusController controller(*model, false, environment());
    const StatusItemWindow &item = controller.item();
    const auto id = std::uint32_t(item.winId());
    const auto lines = [&] { return Engine::linesStartingWith(log, u"status item"_s); };
    // Where it is, what it reserves in both hints, and what the window manager leaves maximised windows.
    const auto placedAt = [&](int top) {
        const QRect frame = item.geometry();
        return frame == topRight(wholeScreen, frame.width()).translated(0, top)
            && client.cardinals(id, "_NET_WM_STRUT_PARTIAL") == strutOf(frame)
            && client.cardinals(id, "_NET_WM_STRUT") == std::vector<std::uint32_t>{0, 0, std::uint32_t(top + 22), 0}
            && workAreaTop(client) == top + 22;
    };
    const auto where = [&] {
        const std::vector<std::uint32_t> strut = client.cardinals(id, "_NET_WM_STRUT");
        return describe(item.geometry()) + ", strut top " + (strut.size() == 4 ? std::to_string(strut[2]) : "none")
            + ", work area top " + std::to_string(workAreaTop(client));
    };
    ASSERT_TRUE(waitUntil([&] { return placedAt(0) && !lines().empty(); })) << where();

    // A panel comes up across the top and is raised, as taskbars raise themselves.
    auto panel = std::make_unique<TopPanel>(client, 30);
    client.setMapped(panel->window(), true);
    client.raise(panel->window());
    EXPECT_TRUE(waitUntil([&] { return placedAt(30); })) << where();
    // Right below the panel, which lies where it asked to be.
    EXPECT_EQ(client.geometryOf(panel->window()), QRect(0, 0, wholeScreen.width(), 30));
    EXPECT_FALSE(client.geometryOf(panel->window()).intersects(item.geometry()));
    saveScreenshot(client.grabScreen().copy(0, 0, 1280, 80), u"statusitem-below-a-top-panel"_s);

    // The panel grows.
    panel->reserve(40);
    EXPECT_TRUE(waitUntil([&] { return placedAt(40); })) << where();

    // And goes: the item is back at the top edge.
    panel.reset();
    EXPECT_TRUE(waitUntil([&] { return placedAt(0); })) << where();
    // Seen all along: a few renders later it has never been called hidden.
    waitUntil([] { return false; }, 600);
    EXPECT_EQ(lines(), std::vector<QString>{u"status item visible"_s});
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
