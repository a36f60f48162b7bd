/*
 * Widget tests for SettingsView over a real ScoreModel with a temporary store, a fake login-item
 * service, a loopback fixture server for the update feed and an Updater created per test. make()
 * wires these into ViewServices and sizes the view. Tests find controls by accessible name or
 * text, click them, then check the model, store, service counters, server requests and the URLs
 * caught by UrlRecorder. A bundle with no feed URL gets an updater with no controller, and the
 * screen then shows no update rows.
 */
#include "views/settingsview.h"

#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/userdefaults.h"
#include "services/scoremodel.h"
#include "services/updater.h"
#include "support/fakeloginitems.h"
#include "support/fakescoressource.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"
#include "support/screenshots.h"
#include "support/temporaryhome.h"
#include "views/viewtesting.h"
#include "views/viewwidgets.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Switches are looked up by accessible name, passing the row title.
SwitchButton *findSwitch(const QWidget &root, const QString &title)
{
    return findByAccessibleName<SwitchButton>(root, title);
}

// Fixed instant for the clock, so time-based behaviour is the same on every run.
const QDateTime s_now(QDate(2025, 1, 4), QTime(12, 0), Qt::UTC);

/** A settings screen over a model with a temporary store, a fake login item and an updater of its own. */
class SettingsViewTest : public testing::Test
{
protected:
    // Adds a short version and a build number on top of any given keys, so the version line reads
    // "2.1 (12)". It also sets an installed path, so the copy counts as installed.
    Bundle installedBundle(QJsonObject info = {}) const
    {
        info.insert(u"CFBundleShortVersionString"_s, u"2.1"_s);
        info.insert(u"CFBundleVersion"_s, u"12"_s);
        return Bundle(std::move(info), u"/opt/quenzo"_s);
    }

    /** Builds the screen; with `feed`, the updater is started over the loopback server. */
    std::unique_ptr<SettingsView> make(const Bundle &with, bool startUpdater = false)
    {
        // The bundle goes into a fixture member, so the updater and the login context are built
        // from an object that lives for the whole test.
        bundle = with;
        // Each call makes a new updater. It is started only on request, so tests without a feed
        // never reach the server.
        updater = std::make_unique<Updater>(bundle, defaults, clock);
        if (startUpdater)
            updater->start();
        ViewServices services{&clock, LaunchAtLogin::Context{bundle, defaults, loginItems}, updater.get()};
        auto view = std::make_unique<SettingsView>(model, services);
        // A fixed width of 340 with the height taken from sizeHint, the same size the screenshot
        // test uses.
        view->resize(340, view->sizeHint().height());
        return view;
    }

    // Declaration order is initialisation order: home before defaults, defaults and clock before
    // model, bundle before the updater that make() builds from it.
    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    FakeScoresSource source;
    FixedClock clock{s_now};
    ScoreModel model{source, {}, &defaults, std::nullopt, clock};
    FakeLoginItems loginItems;
    FixtureServer server;
    Bundle bundle;
    std::unique_ptr<Updater> updater;
    LogCapture log;
    UrlRecorder urls;
};

// The check starts before the screen is shown, so the button must open already showing the
// checking text, disabled, and must re-enable on its own when canCheck turns true. Automatic
// checks are off, so only this check runs.
TEST_F(SettingsViewTest, CheckNowEnablesItselfWhenACheckEnds)
{
    // A slow feed keeps the first check running while the screen opens.
    server.route(u"/updates.json"_s, FixtureServer::Response{200, fixture(u"updates/same.json"_s), "application/json", 300});
    defaults.set(u"updateChecksAutomatically"_s, false);
    auto view = make(installedBundle({{u"UpdateFeedURL"_s, server.base() + u"updates.json"_s}}), true);
    ASSERT_NE(updater->controller(), nullptr);
    updater->controller()->checkForUpdates();
    ASSERT_FALSE(updater->canCheck());
    view->show();

    // It says that a check runs.
    QPushButton *check = findButton(*view, u"Checking\u2026"_s);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return updater->canCheck(); }));
    EXPECT_TRUE(check->isEnabled());
    EXPECT_EQ(check->text(), u"Check Now"_s);

    // The version row's label comes from the bundle keys added by installedBundle.
    EXPECT_NE(findLabel(*view, u"Version 2.1 (12)"_s), nullptr);
    // "Update automatically" shows the framework's flag and writes it.
    SwitchButton *automatic = findSwitch(*view, u"Update automatically"_s);
    ASSERT_NE(automatic, nullptr);
    EXPECT_FALSE(automatic->isChecked());
    // Clicking the switch writes the framework's automatic-check flag, which then reads true.
    automatic->click();
    EXPECT_TRUE(updater->controller()->automaticallyChecksForUpdates());
}

TEST_F(SettingsViewTest, CheckNowSaysItIsCheckingAndStartsNoOtherCheckUntilTheAnswerIsUp)
{
    // A slow feed: the user waits for the answer.
    server.route(u"/updates.json"_s, FixtureServer::Response{200, fixture(u"updates/same.json"_s), "application/json", 300});
    defaults.set(u"updateChecksAutomatically"_s, false);
    auto view = make(installedBundle({{u"UpdateFeedURL"_s, server.base() + u"updates.json"_s}}), true);
    ASSERT_NE(updater->controller(), nullptr);
    view->show();
    QPushButton *check = findButton(*view, u"Check Now"_s);
    ASSERT_NE(check, nullptr);
    // Width recorded so the check below can confirm the button keeps its size when its text
    // changes to the longer checking text.
    const int width = check->width();

    // What the button shows when the answer comes, which is when its window opens.
    std::optional<std::pair<QString, bool>> atTheAnswer;
    // Records the button's text and enabled state at the moment the no-update answer arrives;
    // using the button as context object ties the connection to its lifetime.
    QObject::connect(updater->controller(), &UpdaterController::noUpdateFound, check,
                     [&] { atTheAnswer = {check->text(), check->isEnabled()}; });
    // The click must switch the text and disable the button right away, before the answer.
    check->click();
    EXPECT_EQ(check->text(), u"Checking\u2026"_s);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_EQ(check->width(), width);
    saveScreenshot(*view, u"settings-checking"_s);
    // Clicked again meanwhile, it asks nothing more of the feed.
    check->click();

    // Waits for the check to finish. The button must still read checking and be disabled when the
    // answer arrives, then go back to Check Now. The server must have seen exactly one request, so
    // the second click asked nothing of it.
    ASSERT_TRUE(waitUntil([&] { return updater->canCheck(); }));
    ASSERT_TRUE(atTheAnswer);
    EXPECT_EQ(*atTheAnswer, std::make_pair(u"Checking\u2026"_s, false));
    EXPECT_EQ(check->text(), u"Check Now"_s);
    EXPECT_TRUE(check->isEnabled());
    EXPECT_EQ(server.requests().size(), 1u);
}

// No feed URL gives no controller, so neither update row exists. The copy is installed, so Open at
// login is usable and shows no note.
TEST_F(SettingsViewTest, WithoutAnUpdaterThereAreNoUpdateRows)
{
    auto view = make(installedBundle());
    EXPECT_EQ(updater->controller(), nullptr);
    EXPECT_EQ(findButton(*view, u"Check Now"_s), nullptr);
    EXPECT_EQ(findSwitch(*view, u"Update automatically"_s), nullptr);
    SwitchButton *login = findSwitch(*view, u"Open at login"_s);
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->isEnabled());
    EXPECT_EQ(findLabel(*view, u"Available once Quenzo is installed"_s), nullptr);
}

// A bundle without an installed path disables the switch and shows the note; a click on the
// disabled switch never reaches the service.
TEST_F(SettingsViewTest, OutsideAnInstalledCopyOpenAtLoginCannotBeSwitched)
{
    auto view = make(Bundle({{u"CFBundleVersion"_s, u"12"_s}}, std::nullopt));
    view->show();
    SwitchButton *login = findSwitch(*view, u"Open at login"_s);
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->isEnabled());
    EXPECT_NE(findLabel(*view, u"Available once Quenzo is installed"_s), nullptr);
    login->click();
    EXPECT_EQ(loginItems.registerCalls, 0);
}

// The approval button exists from the start but stays hidden until registration needs approval.
// Then the switch returns to off and the button appears; clicking it opens the service's approval
// location, recorded by urls.
TEST_F(SettingsViewTest, OpenAtLoginAwaitingApprovalReturnsToOffAndOffersTheApproval)
{
    loginItems.registrationNeedsApproval = true;
    auto view = make(installedBundle());
    view->show();
    SwitchButton *login = findSwitch(*view, u"Open at login"_s);
    QPushButton *approve = findButton(*view, u"Allow Quenzo in Autostart…"_s);
    ASSERT_NE(login, nullptr);
    ASSERT_NE(approve, nullptr);
    EXPECT_FALSE(approve->isVisible());

    login->click();
    EXPECT_EQ(loginItems.registerCalls, 1);
    EXPECT_FALSE(login->isChecked());
    EXPECT_TRUE(approve->isVisible());

    approve->click();
    EXPECT_EQ(urls.opened, std::vector<QUrl>{QUrl(u"file:///login-items"_s)});
}

// The login state is read again on each show: a change made in the service while the screen was
// hidden appears once it reappears. Clicking then unregisters and the switch goes off.
TEST_F(SettingsViewTest, OpenAtLoginIsReadAgainEachTimeTheScreenShows)
{
    auto view = make(installedBundle());
    view->show();
    SwitchButton *login = findSwitch(*view, u"Open at login"_s);
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->isChecked());

    // Enabled elsewhere while the screen was away.
    view->hide();
    loginItems.current = LoginItemService::Status::Enabled;
    view->show();
    EXPECT_TRUE(login->isChecked());

    login->click();
    EXPECT_EQ(loginItems.unregisterCalls, 1);
    EXPECT_FALSE(login->isChecked());
}

// Hold during calls starts checked because the model's flag is false; clicking it sets the flag.
// Clicking one odds switch emits one change and leaves only the other source. A later direct write
// to the model must update the switch without showing the screen again.
TEST_F(SettingsViewTest, SwitchesShowAndWriteTheModel)
{
    auto view = make(installedBundle());
    SwitchButton *hold = findSwitch(*view, u"Hold during calls"_s);
    SwitchButton *kalshi = findSwitch(*view, u"Kalshi"_s);
    ASSERT_NE(hold, nullptr);
    ASSERT_NE(kalshi, nullptr);
    EXPECT_TRUE(hold->isChecked());
    hold->click();
    EXPECT_TRUE(model.alertsDuringCalls());

    int oddsChanges = 0;
    QObject::connect(&model, &ScoreModel::oddsEnabledChanged, &model, [&oddsChanges] { ++oddsChanges; });
    kalshi->click();
    EXPECT_EQ(oddsChanges, 1);
    EXPECT_EQ(model.oddsEnabled(), ScoreModel::SourceSet{Odds::Source::Polymarket});

    // A change made elsewhere shows at once.
    model.setAlertsDuringCalls(false);
    EXPECT_TRUE(hold->isChecked());
}

// Twelve seconds is not offered, so the menu shows no selection and the model keeps 12. activated
// is emitted directly because, in Qt, only a user pick emits it; index 2 writes 10. A model write
// of 5 then moves the menu to that label.
TEST_F(SettingsViewTest, RotationMenuKeepsAnIntervalItDoesNotOfferUntilThePick)
{
    model.setRotateEvery(12);
    auto view = make(installedBundle());
    auto *menu = view->findChild<QComboBox *>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(model.rotateEvery(), 12);

    Q_EMIT menu->activated(2);
    EXPECT_EQ(model.rotateEvery(), 10);
    model.setRotateEvery(5);
    EXPECT_EQ(menu->currentText(), u"5 seconds"_s);
}

// Both footer URLs are built from the settings set on the temporary home, and UrlRecorder catches
// them in click order.
TEST_F(SettingsViewTest, FooterOpensThePrivacyPageAndTheContactAddress)
{
    home.set("QUENZO_WEB_ROOT", u"https://example.org"_s);
    home.set("QUENZO_CONTACT", u"fans@example.org"_s);
    auto view = make(installedBundle());
    findButton(*view, u"Privacy Policy"_s)->click();
    findButton(*view, u"Contact"_s)->click();
    EXPECT_EQ(urls.opened,
              (std::vector<QUrl>{QUrl(u"https://example.org/privacy"_s), QUrl(u"mailto:fans@example.org"_s)}));
}

// A Return key press sent straight to the view must emit done exactly once.
TEST_F(SettingsViewTest, ReturnPressesDone)
{
    auto view = make(installedBundle());
    view->show();
    int done = 0;
    QObject::connect(view.get(), &SettingsView::done, view.get(), [&done] { ++done; });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &press);
    EXPECT_EQ(done, 1);
}

// State for the screenshot: quarter-break alerts off, one odds source, a login item that needs
// approval, and a running updater with automatic checks off.
TEST_F(SettingsViewTest, Screenshot)
{
    server.route(u"/updates.json"_s, 200, fixture(u"updates/same.json"_s));
    defaults.set(u"updateChecksAutomatically"_s, false);
    model.setAlertBreaks(false);
    model.setOddsEnabled({Odds::Source::Kalshi});
    loginItems.current = LoginItemService::Status::RequiresApproval;
    auto view = make(installedBundle({{u"UpdateFeedURL"_s, server.base() + u"updates.json"_s}}), true);
    view->show();
    view->resize(340, view->sizeHint().height());
    const QImage image = saveScreenshot(*view, u"settings"_s);
    // The image is measured in device pixels, so a logical width of 340 scales by the device pixel
    // ratio.
    EXPECT_EQ(image.width(), 340 * image.devicePixelRatio());
}

} // namespace
