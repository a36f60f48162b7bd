/*
 * Tests of UpdateOffer, driven either through its offer call (version, page, and whether a
 * scheduled check found it) or through the signals of an UpdaterController it listens to. Each
 * test checks the one QMessageBox the offer keeps: its text and informative text, plain-text
 * format, non-modality, whether it shows without taking the focus, and its buttons. A UrlRecorder
 * collects the addresses that button clicks open. A later offer or a check's answer reuses the
 * same window rather than opening a second one.
 */
#include "menubar/updateoffer.h"

#include "platform/clock.h"
#include "platform/userdefaults.h"
#include "services/updater.h"
#include "support/fixtureserver.h"
#include "support/temporaryhome.h"
#include "support/urlrecorder.h"
#include "support/waituntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the first button whose label matches exactly, or nullptr when no label matches.
QAbstractButton *button(QMessageBox &window, const QString &text)
{
    for (QAbstractButton *candidate : window.buttons()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

TEST(UpdateOffer, ShowsTheNewVersionAsWrittenAndOpensItsPageOnRequest)
{
    UrlRecorder urls;
    UpdateOffer offer(u"1.2"_s);
    // The version carries markup so that the plain-text check below shows it is printed as
    // written, not rendered; false marks an offer the user asked for.
    offer.offer(u"1.3 <b>beta</b>"_s, QUrl(u"https://quenzo.app/releases/1.3"_s), false);

    QMessageBox *window = offer.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->text(), u"Quenzo 1.3 <b>beta</b> is available."_s);
    EXPECT_EQ(window->informativeText(), u"You have 1.2. Open its page to download it."_s);
    // An offer the user asked for may take the focus.
    EXPECT_FALSE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // It blocks nothing: the status item and the pill keep taking clicks.
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QAbstractButton *open = button(*window, u"Open Page"_s);
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(urls.opened, std::vector<QUrl>{QUrl(u"https://quenzo.app/releases/1.3"_s)});
}

TEST(UpdateOffer, LaterOpensNothing)
{
    UrlRecorder urls;
    UpdateOffer offer(u"1.2"_s);
    offer.offer(u"1.3"_s, QUrl(u"https://quenzo.app/releases/1.3"_s), false);
    QAbstractButton *later = button(*offer.window(), u"Later"_s);
    ASSERT_NE(later, nullptr);
    later->click();
    EXPECT_TRUE(urls.opened.empty());
}

TEST(UpdateOffer, ALaterOfferRetitlesTheOneWindowAndOpensTheNewerPage)
{
    UrlRecorder urls;
    UpdateOffer offer(u"1.2"_s);
    offer.offer(u"1.3"_s, QUrl(u"https://quenzo.app/releases/1.3"_s), false);
    QMessageBox *first = offer.window();
    // The second offer comes from a scheduled check; the same window pointer is kept and only its
    // text, page and focus behaviour change.
    offer.offer(u"1.4"_s, QUrl(u"https://quenzo.app/releases/1.4"_s), true);

    EXPECT_EQ(offer.window(), first);
    EXPECT_EQ(first->text(), u"Quenzo 1.4 is available."_s);
    // A scheduled check's offer does not take focus.
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    button(*first, u"Open Page"_s)->click();
    EXPECT_EQ(urls.opened, std::vector<QUrl>{QUrl(u"https://quenzo.app/releases/1.4"_s)});
}

TEST(UpdateOffer, ShowsWhatTheUpdaterFinds)
{
    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    // startUpdater is never called here; the test emits the signal itself, so only the wiring made
    // by listenTo is exercised.
    UpdaterController controller({u"https://quenzo.app/update.json"_s, u"1.2"_s}, defaults, Clock::system());
    UpdateOffer offer(u"1.2"_s);
    offer.listenTo(controller);
    // Listening alone creates no window.
    EXPECT_EQ(offer.window(), nullptr);

    Q_EMIT controller.updateFound(u"1.3"_s, QUrl(u"https://quenzo.app/releases/1.3"_s), true);

    ASSERT_NE(offer.window(), nullptr);
    EXPECT_EQ(offer.window()->text(), u"Quenzo 1.3 is available."_s);
}

TEST(UpdateOffer, AFailedCheckKeepsTheFeedsAddressApartFromTheFullStop)
{
    FixtureServer server;
    // The fixture answers with status 500, so the check fails whatever the body holds.
    server.route(u"/update.json"_s, 500, "{}");
    const QString address = server.base() + u"update.json"_s;
    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    // Automatic checks are turned off before the controller is built, so the failure comes from
    // the explicit check below.
    defaults.set(u"updateChecksAutomatically"_s, false);
    UpdaterController controller({address, u"1.2"_s}, defaults, Clock::system());
    UpdateOffer offer(u"1.2"_s);
    offer.listenTo(controller);
    controller.startUpdater();

    controller.checkForUpdates();
    // The check answers asynchronously over the fixture server, so the window is polled for.
    ASSERT_TRUE(waitUntil([&] { return offer.window() != nullptr; }));
    EXPECT_EQ(offer.window()->text(), u"Couldn't check for updates."_s);
    // The address as it can be copied, then the sentence's own full stop.
    EXPECT_EQ(offer.window()->informativeText(), u"HTTP status 500 from <"_s + address + u">."_s);
}

namespace {

// One row: the name that labels the test, the signal to emit, and the window's expected text and
// informative text.
struct AnswerCase
{
    const char *name;
    /** What the updater says after a check the user started. */
    std::function<void(UpdaterController &)> says;
    const char16_t *text;
    const char16_t *informativeText;
};
QUENZO_PRINT_CASE_BY_NAME(AnswerCase)

class CheckNowAnswer : public ::testing::TestWithParam<AnswerCase>
{
};

} // namespace

TEST_P(CheckNowAnswer, SaysWhatTheCheckFoundWithOneButtonAndOpensNothing)
{
    const AnswerCase &row = GetParam();
    UrlRecorder urls;
    TemporaryHome home;
    UserDefaults defaults{home.quenzoConfig()};
    UpdaterController controller({u"https://quenzo.app/update.json"_s, u"1.2"_s}, defaults, Clock::system());
    UpdateOffer offer(u"1.2"_s);
    offer.listenTo(controller);
    // An offer first: the answer replaces what the one window says and its buttons.
    offer.offer(u"1.3"_s, QUrl(u"https://quenzo.app/releases/1.3"_s), true);
    QMessageBox *window = offer.window();

    // Emits the row's signal on the controller, as if a check the user started had ended.
    row.says(controller);

    ASSERT_EQ(offer.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(window->text(), QString::fromUtf16(row.text));
    EXPECT_EQ(window->informativeText(), QString::fromUtf16(row.informativeText));
    // The user asked: the answer may take the focus.
    EXPECT_FALSE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // An answer has exactly one button, and clicking it opens no address, unlike Open Page.
    ASSERT_EQ(window->buttons().size(), 1);
    window->buttons().front()->click();
    EXPECT_TRUE(urls.opened.empty());
}

// The two failure rows show the informative text gaining a full stop after the message, and in the
// last row a capital first letter: "could not connect…" becomes "Could not connect…". The final
// lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Rows, CheckNowAnswer,
    ::testing::Values(
        AnswerCase{"UpToDate", [](UpdaterController &c) { Q_EMIT c.noUpdateFound(u"1.2"_s); }, u"Quenzo is up to date.",
                   u"Version 1.2 is the newest version."},
        AnswerCase{"Failed",
                   [](UpdaterController &c) { Q_EMIT c.checkFailed(u"HTTP status 503 from <https://quenzo.app/update.json>"_s); },
                   u"Couldn't check for updates.", u"HTTP status 503 from <https://quenzo.app/update.json>."},
        AnswerCase{"FailedInWordsOfItsOwn",
                   [](UpdaterController &c) { Q_EMIT c.checkFailed(u"could not connect to the server: Connection refused"_s); },
                   u"Couldn't check for updates.", u"Could not connect to the server: Connection refused."}),
    [](const auto &info) { return std::string(info.param.name); });
