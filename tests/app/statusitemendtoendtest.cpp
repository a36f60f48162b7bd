// The built application on an X server of the test's own, with a compositor, against a
// loopback ESPN: the status item shows the game in team colours, reserves its strip like a
// desktop panel, and a click on it opens the popover.

#include "app/appenvironment.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"
#include "support/screenshots.h"
#include "support/waituntil.h"
#include "support/x11session.h"
#include "views/teamcolor.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize screenSize{1024, 600};

/** Whether some pixel of `area` is within a few steps of `colour` on every channel. */
bool hasColour(const QImage &image, const QRect &area, const QColor &colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= 4 && std::abs(pixel.green() - colour.green()) <= 4
                && std::abs(pixel.blue() - colour.blue()) <= 4)
                return true;
        }
    }
    return false;
}

/** The viewable top-level window of this name, if any. */
std::optional<X11Window> windowNamed(const X11Client &client, const QString &name)
{
    for (const X11Window &window : client.topLevelWindows()) {
        if (window.viewable && window.name == name)
            return window;
    }
    return std::nullopt;
}

/** The viewable pop-up windows (they bypass the window manager) of this width. */
std::vector<X11Window> popupsOfWidth(const X11Client &client, int width)
{
    std::vector<X11Window> popups;
    for (const X11Window &window : client.topLevelWindows()) {
        if (window.viewable && window.overrideRedirect && window.geometry.width() == width)
            popups.push_back(window);
    }
    return popups;
}

/** The built app on the X server `display`, reading its feeds from `server`; killed when it goes. */
class AppOnScreen
{
public:
    AppOnScreen(const QString &display, const FixtureServer &server)
    {
        QProcessEnvironment environment = appEnvironment(m_home, server);
        environment.insert(u"DISPLAY"_s, display);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(QUENZO_EXECUTABLE), {});
    }
    ~AppOnScreen()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    AppOnScreen(const AppOnScreen &) = delete;
    AppOnScreen &operator=(const AppOnScreen &) = delete;

    bool started() { return m_home.isValid() && m_process.waitForStarted(5000); }
    /** Whether it still runs; takes in what it wrote to stderr meanwhile. */
    bool running()
    {
        errors += m_process.readAllStandardError();
        return m_process.state() == QProcess::Running;
    }

    /** What it wrote to stderr, as of the last running(). */
    QByteArray errors;

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

/** Clicks `at` and waits until `app` shows its popover (its 340 px pop-ups are in `popovers`) or ends. */
bool clickForPopover(const X11Client &screen, QPoint at, AppOnScreen &app, std::vector<X11Window> &popovers)
{
    screen.click(at);
    return waitUntil(
        [&] {
            popovers = popupsOfWidth(screen, 340);
            return !app.running() || !popovers.empty();
        },
        10000);
}

Team team(const char *id, const char *abbreviation, const char *colour)
{
    return Team{QString::fromLatin1(id), QString::fromLatin1(abbreviation), {}, {}, QString::fromLatin1(colour), std::nullopt,
                std::nullopt};
}

} // namespace

TEST(StatusItemEndToEnd, ShowsTheGameReservesItsStripAndOpensThePopover)
{
    XvfbServer xvfb(screenSize, true);
    ASSERT_FALSE(xvfb.display().isEmpty()) << xvfb.error().toStdString();
    X11Client screen(xvfb.display());
    ASSERT_TRUE(screen.isConnected());

    FixtureServer server;
    server.route(u"/football/nfl/scoreboard"_s, 200, fixture(u"e2e/scoreboard-live-colours.json"_s));
    server.route(u"/football/nfl/teams/12/schedule"_s, 200, fixture(u"e2e/schedule-empty.json"_s));


    AppOnScreen app(xvfb.display(), server);
    ASSERT_TRUE(app.started());
    const QByteArray &errors = app.errors;
    const auto running = [&] { return app.running(); };

    // The item appears at the top right with the game's title in team colours.
    std::optional<X11Window> item;
    QImage shot;
    const QColor chiefs = *TeamColor::accent(team("12", "KC", "e31837"), false).color.srgb();
    const QColor broncos = *TeamColor::accent(team("7", "DEN", "fb4f14"), false).color.srgb();
    const bool titled = waitUntil(
        [&] {
            if (!running())
                return true;
            item = windowNamed(screen, u"Quenzo"_s);
            if (!item)
                return false;
            shot = screen.grabScreen();
            return hasColour(shot, item->geometry, chiefs) && hasColour(shot, item->geometry, broncos);
        },
        30000);
    saveScreenshot(shot, u"statusitem-xvfb"_s);
    ASSERT_TRUE(titled && item) << errors.toStdString();
    ASSERT_TRUE(running()) << errors.toStdString();
    EXPECT_EQ(item->geometry.height(), 22);
    EXPECT_EQ(item->geometry.top(), 0);
    EXPECT_EQ(item->geometry.right(), screenSize.width() - 1);
    EXPECT_GT(item->geometry.width(), 60);
    EXPECT_TRUE(waitUntil([&] { return running() && errors.contains("status item visible"); }, 10000)) << errors.toStdString();
    EXPECT_FALSE(errors.contains("status item hidden")) << errors.toStdString();

    // A dock that keeps its own stretch of the top edge clear of other windows.
    EXPECT_EQ(screen.atomNames(item->id, "_NET_WM_WINDOW_TYPE"), std::vector<QString>{u"_NET_WM_WINDOW_TYPE_DOCK"_s});
    const std::vector<std::uint32_t> strut = screen.cardinals(item->id, "_NET_WM_STRUT_PARTIAL");
    ASSERT_EQ(strut.size(), 12u);
    EXPECT_EQ(strut[2], 22u);
    EXPECT_EQ(strut[8], std::uint32_t(item->geometry.left()));
    EXPECT_EQ(strut[9], std::uint32_t(item->geometry.right()));
    // Window managers that read only the older hint (fluxbox) keep the strip clear too.
    EXPECT_EQ(screen.cardinals(item->id, "_NET_WM_STRUT"), (std::vector<std::uint32_t>{0, 0, 22, 0}));
    const std::vector<QString> states = screen.atomNames(item->id, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), u"_NET_WM_STATE_SKIP_TASKBAR"_s), states.end());

    // A click opens the popover right below the item.
    std::vector<X11Window> popovers;
    EXPECT_TRUE(clickForPopover(screen, item->geometry.center(), app, popovers)) << errors.toStdString();
    ASSERT_EQ(popovers.size(), 1u) << errors.toStdString();
    // Drawn once its middle no longer shows the empty screen around it.
    const QPoint middle = popovers.front().geometry.center();
    const QPoint outside(10, screenSize.height() - 10);
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = screen.grabScreen();
            return shot.pixel(middle) != shot.pixel(outside);
        },
        10000));
    saveScreenshot(shot, u"popover-open-xvfb"_s);
    EXPECT_EQ(popovers.front().geometry.top(), 22);
    // It opened at the size of its content, header to footer, and did not grow once shown.
    const std::vector<X11Window> drawn = popupsOfWidth(screen, 340);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn.front().geometry, popovers.front().geometry);
    EXPECT_LE(popovers.front().geometry.right(), screenSize.width() - 1);

    // A click elsewhere closes it; the app keeps running.
    screen.click(QPoint(100, 400));
    EXPECT_TRUE(waitUntil([&] { return popupsOfWidth(screen, 340).empty(); }, 10000));
    EXPECT_TRUE(running()) << errors.toStdString();
}

TEST(StatusItemEndToEnd, AFiveThousandCharacterTitleIsCrowdedOutSoAnAlertShowsThePill)
{
    constexpr QSize wide{1440, 900};
    XvfbServer xvfb(wide, true);
    ASSERT_FALSE(xvfb.display().isEmpty()) << xvfb.error().toStdString();
    X11Client screen(xvfb.display());
    ASSERT_TRUE(screen.isConnected());

    // The opponent's abbreviation, as a feed might send it, is 5,000 characters long; from
    // the second poll on, the Chiefs have scored a touchdown.
    QByteArray scoreboard = fixture(u"e2e/scoreboard-live-colours.json"_s);
    ASSERT_EQ(scoreboard.count("\"abbreviation\": \"DEN\""), 1);
    scoreboard.replace("\"abbreviation\": \"DEN\"", "\"abbreviation\": \"" + QByteArray(5000, 'D') + '"');
    QByteArray touchdown = scoreboard;
    ASSERT_EQ(touchdown.count("\"score\": \"7\""), 1);
    touchdown.replace("\"score\": \"7\"", "\"score\": \"14\"");
    FixtureServer server;
    int scoreboards = 0;
    server.route(u"/football/nfl/scoreboard"_s, [&](const FixtureServer::Request &) {
        return FixtureServer::Response{200, ++scoreboards == 1 ? scoreboard : touchdown};
    });
    server.route(u"/football/nfl/teams/12/schedule"_s, 200, fixture(u"e2e/schedule-empty.json"_s));

    AppOnScreen app(xvfb.display(), server);
    ASSERT_TRUE(app.started());
    const QByteArray &errors = app.errors;
    const auto running = [&] { return app.running(); };

    // Half the screen's width at its top right, drawn cut: crowded out, though on the screen.
    std::optional<X11Window> item;
    EXPECT_TRUE(waitUntil(
        [&] {
            item = windowNamed(screen, u"Quenzo"_s);
            return !running() || (item && item->geometry.width() > 200);
        },
        30000))
        << errors.toStdString();
    ASSERT_TRUE(item && running()) << errors.toStdString();
    EXPECT_EQ(item->geometry, QRect(720, 0, 720, 22));
    EXPECT_TRUE(waitUntil([&] { return running() && errors.contains("status item hidden: crowded out"); }, 10000))
        << errors.toStdString();
    // Drawn from its start: the away team's swatch, then as much of the name as fits.
    const QColor broncos = *TeamColor::accent(team("7", "DEN", "fb4f14"), false).color.srgb();
    QImage shot;
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = screen.grabScreen();
            return hasColour(shot, item->geometry, broncos);
        },
        10000));
    saveScreenshot(shot.copy(QRect(0, 0, wide.width(), 60)), u"statusitem-long-title-xvfb"_s);

    // A click still opens the popover below it, on the screen, and asks for a poll at once.
    std::vector<X11Window> popovers;
    EXPECT_TRUE(clickForPopover(screen, item->geometry.center(), app, popovers)) << errors.toStdString();
    ASSERT_EQ(popovers.size(), 1u) << errors.toStdString();
    EXPECT_EQ(popovers.front().geometry.top(), 22);
    EXPECT_LE(popovers.front().geometry.right(), wide.width() - 1);

    // The poll finds the touchdown: the item cannot show it, so the pill does.
    std::optional<X11Window> pill;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const X11Window &window : screen.topLevelWindows()) {
                if (window.viewable && window.overrideRedirect
                    && screen.atomNames(window.id, "_NET_WM_WINDOW_TYPE")
                        == std::vector<QString>{u"_NET_WM_WINDOW_TYPE_NOTIFICATION"_s})
                    pill = window;
            }
            return !running() || pill;
        },
        20000))
        << errors.toStdString();
    ASSERT_TRUE(pill && running()) << errors.toStdString();
    EXPECT_TRUE(errors.contains("alert e2e-1: KC TD")) << errors.toStdString();
    // Once it has slid into place.
    waitUntil([] { return false; }, 500);
    shot = screen.grabScreen();
    saveScreenshot(shot.copy(QRect(0, 0, wide.width(), 120)), u"statusitem-long-title-pill-xvfb"_s);
}
