// The alert pill on a real X server: a status controller that counts its item as hidden
// shows the pill on an alert and takes it away after its hold, with time on a fixed clock.

#include "menubar/alertpill.h"
#include "menubar/statuscontroller.h"
#include "menubar/statustest.h"
#include "platform/gui/panelwindow.h"
#include "support/screenshots.h"
#include "support/waituntil.h"
#include "support/x11session.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<X11Window> viewable(const X11Client &client, std::uint32_t id)
{
    for (const X11Window &window : client.topLevelWindows()) {
        if (window.id == id && window.viewable)
            return window;
    }
    return std::nullopt;
}

} // namespace

class PillOnX11 : public StatusTest
{
};

TEST_F(PillOnX11, AppearsOnAnAlertAndLeavesAfterItsHold)
{
    X11Client screen(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(screen.isConnected());
    build({Engine::followedTeam("nfl", "1", "AWY")});
    Game game = Engine::game("nfl", "11", GameState::Live, 14, 7);
    game.away.team.color = u"e31837"_s;
    game.home.team.color = u"00338d"_s;
    model->setNow(clock.now());
    model->setGames({game});
    model->setCurrent(game);

    StatusController controller(*model, true, environment());
    const auto id = std::uint32_t(controller.pill().panel().winId());
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(viewable(screen, id));

    // The alert: the render timer picks it up.
    model->setHighlight(ScoreModel::Highlight{u"11"_s, u"1"_s, u"TD"_s, clock.now()});
    std::optional<X11Window> pill;
    ASSERT_TRUE(waitUntil([&] { return (pill = viewable(screen, id)).has_value(); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !controller.pill().panel().isAnimating(); }, 5000));
    pill = viewable(screen, id);
    ASSERT_TRUE(pill);
    // Centred, six pixels under the 22-pixel bar.
    EXPECT_EQ(pill->geometry.top(), 22 + 6);
    EXPECT_LE(std::abs(pill->geometry.center().x() - 1024 / 2), 1);
    EXPECT_EQ(screen.atomNames(id, "_NET_WM_WINDOW_TYPE"), std::vector<QString>{u"_NET_WM_WINDOW_TYPE_NOTIFICATION"_s});
    EXPECT_EQ(screen.cardinals(id, "_NET_WM_DESKTOP"), std::vector<std::uint32_t>{0xFFFFFFFFu});
    const QImage shot = screen.grabScreen();
    saveScreenshot(shot.copy(QRect(pill->geometry.x() - 20, 0, pill->geometry.width() + 40, pill->geometry.bottom() + 20)),
                   u"pill-xvfb"_s);
    // The capsule is cut out: the corner shows the root window, the middle of an end the pill.
    const QRect g = pill->geometry;
    EXPECT_NE(shot.pixel(g.left(), g.top()), shot.pixel(g.left() + 6, g.center().y()));
    EXPECT_LT(qGray(shot.pixel(g.left() + 6, g.center().y())), 40);

    // Still up just before its hold ends; gone after.
    clock.advanceMSecs(5900);
    model->setNow(clock.now());
    waitUntil([] { return false; }, 600);
    EXPECT_TRUE(viewable(screen, id));
    clock.advanceMSecs(100);
    model->setNow(clock.now());
    EXPECT_TRUE(waitUntil([&] { return !viewable(screen, id); }, 5000));
    EXPECT_FALSE(controller.pill().panel().isVisible());
}
