// The update window on a desktop with a window manager: an offer from a scheduled check
// comes up without taking the focus from the window the user is in, and while it is up the
// status item opens its popover and the alert pill opens its link as always.

#include "menubar/alertpill.h"
#include "menubar/statuscontroller.h"
#include "menubar/statustest.h"
#include "menubar/updateoffer.h"
#include "platform/gui/panelwindow.h"
#include "platform/gui/popoverwindow.h"
#include "platform/userdefaults.h"
#include "services/updater.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"
#include "support/screenshots.h"
#include "support/temporaryhome.h"
#include "support/urlrecorder.h"
#include "support/waituntil.h"
#include "support/x11session.h"

#include <QMessageBox>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class GentleReminders final : public UpdaterUserDriverDelegate
{
public:
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
};

} // namespace

class UpdateOfferOnADesktop : public StatusTest
{
};

TEST_F(UpdateOfferOnADesktop, AScheduledOfferKeepsTheUsersWindowActiveAndTheItemAndPillWorking)
{
    X11Client client(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(client.isConnected());
    UrlRecorder urls;
    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    FixtureServer server;
    server.route(u"/updates.json"_s, 200, fixture(u"updates/newer.json"_s));

    build({Engine::followedTeam("nfl", "1", "AWY")});
    Game game = Engine::game("nfl", "11", GameState::Live, 14, 7);
    game.link = QUrl(u"https://example.com/game/11"_s);
    model->setNow(clock.now());
    model->setGames({game});
    model->setCurrent(game);
    // Counted as hidden, so an alert brings up the pill.
    StatusController controller(*model, true, environment());

    // The window the user is typing in.
    const std::uint32_t editor = client.createWindow(QRect(100, 200, 600, 400), 0xF0F0F0);
    client.setMapped(editor, true);
    ASSERT_TRUE(waitUntil([&] {
        client.activate(editor);
        return client.activeWindow() == editor;
    }));

    // The first automatic check finds a newer version.
    GentleReminders gentle;
    UpdaterController updater({server.base() + u"updates.json"_s, u"1.9.3"_s}, defaults, clock, &gentle);
    UpdateOffer offer(u"1.9.3"_s);
    offer.listenTo(updater);
    updater.startUpdater();
    ASSERT_TRUE(waitUntil([&] { return offer.window() && offer.window()->windowHandle() && offer.window()->windowHandle()->isExposed(); }));
    waitUntil([] { return false; }, 500);
    saveScreenshot(client.grabScreen(), u"update-offer-scheduled"_s);
    EXPECT_EQ(client.activeWindow(), editor) << "the offer took the focus";

    // A click on the item opens the popover, a click elsewhere closes it.
    client.click(controller.item().geometry().center());
    EXPECT_TRUE(waitUntil([&] { return controller.popover().isShown(); }, 5000)) << "the item did not answer the click";
    client.click(QPoint(400, 700));
    EXPECT_TRUE(waitUntil([&] { return !controller.popover().isShown(); }, 5000));

    // An alert brings up the pill; a click on it opens the game's page and hides it.
    model->setHighlight(ScoreModel::Highlight{u"11"_s, u"1"_s, u"TD"_s, clock.now()});
    PanelWindow &pill = controller.pill().panel();
    ASSERT_TRUE(waitUntil([&] { return pill.isVisible() && !pill.isAnimating(); }, 5000));
    client.click(pill.geometry().center());
    EXPECT_TRUE(waitUntil([&] { return !urls.opened.empty() && !pill.isVisible(); }, 5000))
        << "the pill did not answer the click";
    EXPECT_EQ(urls.opened, std::vector<QUrl>{game.link.value()});
    EXPECT_TRUE(offer.window() && offer.window()->isVisible());
    client.destroyWindow(editor);
}
