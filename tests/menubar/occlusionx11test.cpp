// A covered status item on a real X server: windows of another client mapped over it, beside
// it and under it, seen through the stacking order; and the pill that then shows an alert
// above the window that covers the item.

#include "menubar/alertpill.h"
#include "menubar/statuscontroller.h"
#include "menubar/statustest.h"
#include "platform/gui/panelwindow.h"
#include "platform/gui/x11window.h"
#include "support/screenshots.h"
#include "support/waituntil.h"
#include "support/x11session.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace Qt::Literals::StringLiterals;

namespace {

/** The place of a window in the stacking order, bottom first; -1 when it is not a top-level window. */
bool isViewable(const X11Client &client, std::uint32_t id)
{
    for (const X11Window &window : client.topLevelWindows()) {
        if (window.id == id)
            return window.viewable;
    }
    return false;
}

/** Lets the application read its events for a while. */
void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace

class OcclusionOnX11 : public StatusTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.isConnected());
        build({Engine::followedTeam("nfl", "1", "AWY")});
        game.away.team.color = u"e31837"_s;
        game.home.team.color = u"00338d"_s;
        model->setNow(clock.now());
        model->setGames({game});
        model->setCurrent(game);
    }

    /** Waits until the last visibility line is `line`. */
    bool logSays(const QString &line)
    {
        return waitUntil(
            [&] {
                const std::vector<QString> lines = Engine::linesStartingWith(log, u"status item"_s);
                return !lines.empty() && lines.back() == line;
            },
            5000);
    }

    X11Client screen{qEnvironmentVariable("DISPLAY")};
    Game game = Engine::game("nfl", "11", GameState::Live, 14, 7);
};

TEST_F(OcclusionOnX11, AWindowOverTheItemHidesItAndThePillShowsAboveThatWindow)
{
    StatusController controller(*model, false, environment());
    ASSERT_TRUE(logSays(u"status item visible"_s));
    const QRect item = controller.item().geometry();

    // Over a part of the item only: it can still be seen.
    const std::uint32_t part = screen.createWindow(QRect(item.x(), 0, item.width() / 2, 200), 0x808080);
    screen.setMapped(part, true);
    settle(600);
    EXPECT_EQ(Engine::linesStartingWith(log, u"status item"_s).back(), u"status item visible"_s);

    // A full-screen window of another application.
    const std::uint32_t cover = screen.createWindow(QRect(0, 0, 1024, 600), 0xFFFFFF);
    screen.setMapped(cover, true);
    EXPECT_TRUE(logSays(u"status item hidden: occluded"_s));

    // An alert now shows the pill, over the full-screen window.
    const auto pill = std::uint32_t(controller.pill().panel().winId());
    model->setHighlight(ScoreModel::Highlight{u"11"_s, u"1"_s, u"TD"_s, clock.now()});
    ASSERT_TRUE(waitUntil([&] { return isViewable(screen, pill); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !controller.pill().panel().isAnimating(); }, 5000));
    EXPECT_GT(screen.stackingIndex(pill), screen.stackingIndex(cover));
    const QRect drawn = controller.pill().panel().geometry();
    QImage shot;
    // The pill's middle is dark on the white window once it is drawn.
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = screen.grabScreen();
            return qGray(shot.pixel(drawn.left() + 8, drawn.center().y())) < 60;
        },
        5000));
    saveScreenshot(shot.copy(QRect(0, 0, 1024, drawn.bottom() + 40)), u"pill-over-fullscreen-xvfb"_s);
    // Outside the pill, the full-screen window still shows.
    EXPECT_EQ(QColor(shot.pixel(5, 300)), QColor(Qt::white));

    // The panel bypasses the window manager and asks to be kept above as a notification.
    const auto isPill = [&](const X11Window &window) { return window.id == pill; };
    const std::vector<X11Window> windows = screen.topLevelWindows();
    const auto panel = std::find_if(windows.begin(), windows.end(), isPill);
    ASSERT_NE(panel, windows.end());
    EXPECT_TRUE(panel->overrideRedirect);
    EXPECT_EQ(screen.atomNames(pill, "_NET_WM_WINDOW_TYPE"), std::vector<QString>{u"_NET_WM_WINDOW_TYPE_NOTIFICATION"_s});
    const std::vector<QString> states = screen.atomNames(pill, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), u"_NET_WM_STATE_ABOVE"_s), states.end());

    // The item raised above the window: nothing covers it any more.
    screen.raise(std::uint32_t(controller.item().winId()));
    EXPECT_TRUE(logSays(u"status item visible"_s));
    screen.raise(cover);
    EXPECT_TRUE(logSays(u"status item hidden: occluded"_s));

    // The window unmapped.
    screen.setMapped(cover, false);
    EXPECT_TRUE(logSays(u"status item visible"_s));
    screen.destroyWindow(cover);
    screen.destroyWindow(part);
}

TEST_F(OcclusionOnX11, APillShownAgainComesAboveAWindowMappedSinceItsLastShow)
{
    StatusController controller(*model, false, environment());
    const auto pill = std::uint32_t(controller.pill().panel().winId());
    ASSERT_TRUE(logSays(u"status item visible"_s));
    const std::uint32_t cover = screen.createWindow(QRect(0, 0, 1024, 600), 0xFFFFFF);
    screen.setMapped(cover, true);
    ASSERT_TRUE(logSays(u"status item hidden: occluded"_s));

    model->setHighlight(ScoreModel::Highlight{u"11"_s, u"1"_s, u"TD"_s, clock.now()});
    ASSERT_TRUE(waitUntil([&] { return isViewable(screen, pill); }, 5000));
    clock.advanceMSecs(6000);
    model->setNow(clock.now());
    ASSERT_TRUE(waitUntil([&] { return !isViewable(screen, pill); }, 5000));

    // Another full-screen window comes up while the pill is away, above it in the stacking order.
    const std::uint32_t later = screen.createWindow(QRect(0, 0, 1024, 600), 0x336699);
    screen.setMapped(later, true);
    ASSERT_GT(screen.stackingIndex(later), screen.stackingIndex(pill));
    model->setHighlight(ScoreModel::Highlight{u"11"_s, u"1"_s, u"FG"_s, clock.now()});
    ASSERT_TRUE(waitUntil([&] { return isViewable(screen, pill); }, 5000));
    EXPECT_GT(screen.stackingIndex(pill), screen.stackingIndex(later));
    screen.destroyWindow(later);
    screen.destroyWindow(cover);
}

TEST(DesktopWatchOnX11, ReadsTheStackingOrderOnChangesOnlyAndSeesAWindowOverTheStrip)
{
    X11Client screen(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(screen.isConnected());
    QWidget strip(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    strip.setGeometry(900, 0, 100, 22);
    strip.show();
    ASSERT_NE(strip.windowHandle(), nullptr);
    X11::DesktopWatch watch(*strip.windowHandle());
    ASSERT_TRUE(waitUntil([&] { return isViewable(screen, std::uint32_t(strip.winId())) && watch.queryCount() > 0; }, 5000));
    settle(300);
    EXPECT_FALSE(watch.isCovered());

    // Nothing changes: nothing is read.
    const int idle = watch.queryCount();
    settle(1500);
    EXPECT_EQ(watch.queryCount(), idle);

    // A window mapped elsewhere on the screen is read about, but covers nothing; then all is quiet again.
    const std::uint32_t cover = screen.createWindow(QRect(0, 300, 1024, 300), 0xFFFFFF);
    screen.setMapped(cover, true);
    ASSERT_TRUE(waitUntil([&] { return watch.queryCount() > idle; }, 5000));
    settle(300);
    EXPECT_FALSE(watch.isCovered());
    const int afterMapping = watch.queryCount();
    settle(1500);
    EXPECT_EQ(watch.queryCount(), afterMapping);

    // A window exactly the strip's size over it covers it.
    const std::uint32_t exact = screen.createWindow(QRect(900, 0, 100, 22), 0x000000);
    screen.setMapped(exact, true);
    EXPECT_TRUE(waitUntil([&] { return watch.isCovered(); }, 5000));
    screen.setMapped(exact, false);
    EXPECT_TRUE(waitUntil([&] { return !watch.isCovered(); }, 5000));
    screen.destroyWindow(exact);
    screen.destroyWindow(cover);
}

TEST(DesktopWatchOnX11, AConfigureThatMovesNothingCausesNoReading)
{
    X11Client screen(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(screen.isConnected());
    QWidget strip(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    strip.setGeometry(900, 30, 100, 22);
    strip.show();
    ASSERT_NE(strip.windowHandle(), nullptr);
    X11::DesktopWatch watch(*strip.windowHandle());
    // A panel across the top, as the watch sees panels.
    const std::uint32_t panel = screen.createWindow(QRect(0, 0, 1024, 30), 0x3c4b5a);
    screen.setAtoms(panel, "_NET_WM_WINDOW_TYPE", {u"_NET_WM_WINDOW_TYPE_DOCK"_s});
    screen.setCardinals(panel, "_NET_WM_STRUT", {0, 0, 30, 0});
    screen.setMapped(panel, true);
    ASSERT_TRUE(waitUntil([&] { return watch.otherTopStruts() == std::vector<TopStrut>{{30, 0, INT_MAX}}; }, 5000));
    settle(300);
    const int stacking = watch.queryCount();
    const int struts = watch.strutReadCount();

    // A window manager's word to the panel a second, and the panel asking again for where it is.
    for (int second = 0; second < 20; ++second) {
        screen.sendConfigureNotify(panel);
        screen.configure(panel, QRect(0, 0, 1024, 30));
    }
    settle(1000);
    EXPECT_EQ(watch.queryCount(), stacking);
    EXPECT_EQ(watch.strutReadCount(), struts);

    // A panel that really moves is read about.
    screen.configure(panel, QRect(0, 0, 1024, 40));
    EXPECT_TRUE(waitUntil([&] { return watch.queryCount() > stacking; }, 5000));
    screen.destroyWindow(panel);
}
