// The popover on a real X server, as the status item opens it: what the window shows on the
// screen, which is not always what Qt holds in its own copy of it, and where it lies on a
// short screen under a panel (CTest runs that again on 1440 x 900 at scales 1.5 and 2).

#include "menubar/statuscontroller.h"
#include "menubar/statustest.h"
#include "platform/gui/popoverwindow.h"
#include "support/samplegames.h"
#include "support/screenshots.h"
#include "support/waituntil.h"
#include "support/x11session.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/** The footer of the open popover, "Teams…" with the padding above and below it, in the window. */
QRect footerArea(PopoverWindow &window)
{
    const QWidget *teams = window.content()->findChild<QWidget *>(u"teams"_s);
    constexpr int padding = 8;
    return {0, teams->mapTo(&window, QPoint()).y() - padding, window.width(), teams->height() + 2 * padding};
}

/** Whether the window has taken its content's height, so the footer ends at its bottom. */
bool settled(PopoverWindow &window)
{
    const QRect footer = footerArea(window);
    return window.height() == window.content()->height() && footer.y() + footer.height() == window.height();
}

/** A desktop panel across the top of the screen, `height` logical pixels, reserving its strip as panels do. */
class TopPanel
{
public:
    TopPanel(const X11Client &client, QRect native) : m_client(client)
    {
        m_window = client.createWindow(native, 0x3c4b5a);
        client.setAtoms(m_window, "_NET_WM_WINDOW_TYPE", {u"_NET_WM_WINDOW_TYPE_DOCK"_s});
        const auto bottom = std::uint32_t(native.y() + native.height());
        const auto last = std::uint32_t(native.x() + native.width() - 1);
        client.setCardinals(m_window, "_NET_WM_STRUT_PARTIAL", {0, 0, bottom, 0, 0, 0, 0, 0, 0, last, 0, 0});
        client.setCardinals(m_window, "_NET_WM_STRUT", {0, 0, bottom, 0});
        client.setMapped(m_window, true);
    }
    ~TopPanel() { m_client.destroyWindow(m_window); }
    TopPanel(const TopPanel &) = delete;
    TopPanel &operator=(const TopPanel &) = delete;

private:
    const X11Client &m_client;
    std::uint32_t m_window = 0;
};

/** `rect`, in logical pixels of `widget`'s window, on the X server's screen. */
QRect nativeOf(const X11Client &client, const QWidget &widget)
{
    const QRect window = client.geometryOf(std::uint32_t(widget.window()->winId()));
    const double scale = widget.devicePixelRatioF();
    const QPoint at = widget.mapTo(widget.window(), QPoint());
    return {window.x() + qRound(at.x() * scale), window.y() + qRound(at.y() * scale), qRound(widget.width() * scale),
            qRound(widget.height() * scale)};
}

std::string describe(const QRect &rect)
{
    return QString(u"%1,%2 %3x%4"_s).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

} // namespace

class PopoverOnX11 : public StatusTest
{
};

TEST_F(PopoverOnX11, UnderAPanelItOpensBelowTheItemAndEndsWithinTheScreenWithQuitInView)
{
    X11Client client(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(client.isConnected());
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double scale = screen->devicePixelRatio();
    const QRect native(QPoint(), screen->geometry().size() * scale);
    TopPanel panel(client, QRect(0, 0, native.width(), qRound(30 * scale)));
    build();
    std::vector<Game> games;
    for (int i = 0; i < 20; ++i) {
        games.push_back(Sample::game(u"nfl"_s, GameState::Live, u"4:12 - 4th"_s, 4, i, 24));
        games.back().id = u"g"_s + QString::number(i);
    }
    model->setGames(games);
    StatusController controller(*model, false, environment());
    const StatusItemWindow &item = controller.item();
    ASSERT_TRUE(waitUntil([&] { return client.geometryOf(std::uint32_t(item.winId())).y() == qRound(30 * scale); }))
        << "the item is not below the panel: " << describe(client.geometryOf(std::uint32_t(item.winId())));
    const QRect itemOnScreen = client.geometryOf(std::uint32_t(item.winId()));

    // Opened with a click on the item, then its settings with a click on the gear.
    client.click(itemOnScreen.center());
    PopoverWindow &window = controller.popover();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.content(); }));
    for (const char *screenShown : {"scores", "settings"}) {
        const QString quitText = std::string(screenShown) == "scores" ? u"Quit"_s : u"Quit Quenzo"_s;
        QAbstractButton *quit = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto *button : window.content()->findChildren<QAbstractButton *>()) {
                if (button->text() == quitText && button->isVisibleTo(&window))
                    quit = button;
            }
            return quit != nullptr;
        })) << screenShown;
        const auto popoverOnScreen = [&] { return client.geometryOf(std::uint32_t(window.winId())); };
        // Settled: the window has taken the height of the screen shown, and the server holds it
        // where Qt put it.
        QLayout *screens = window.content()->layout();
        const bool placed = waitUntil([&] {
            const QRect popover = popoverOnScreen();
            const int wanted = screens->hasHeightForWidth() ? screens->totalHeightForWidth(window.width())
                                                            : screens->totalSizeHint().height();
            return quit->isVisible() && wanted == window.height()
                && popover.y() == itemOnScreen.y() + itemOnScreen.height()
                && popover.height() == qRound(window.height() * scale);
        });
        // What the server shows catches up with what Qt drew.
        waitUntil([] { return false; }, 300);
        const QRect popover = popoverOnScreen();
        saveScreenshot(client.grabScreen(), u"popover-under-a-panel-"_s + QString::fromLatin1(screenShown));
        EXPECT_TRUE(placed) << screenShown << ": " << describe(popover) << " below the item " << describe(itemOnScreen);
        EXPECT_LE(popover.y() + popover.height(), native.height())
            << screenShown << ": " << describe(popover) << " ends past the screen";
        EXPECT_TRUE(popover.contains(nativeOf(client, *quit)))
            << screenShown << ": Quit at " << describe(nativeOf(client, *quit)) << " outside " << describe(popover);
        if (std::string(screenShown) == "scores")
            client.click(nativeOf(client, *window.content()->findChild<QWidget *>(u"settings"_s)).center());
    }
}

TEST_F(PopoverOnX11, TheFooterStaysDrawnWhenTheServerIsReachedAgain)
{
    X11Client screen(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(screen.isConnected());
    build();
    StatusController controller(*model, false, environment());
    controller.togglePopover();
    PopoverWindow &window = controller.popover();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    const auto shown = [&] { return screen.grabScreen().copy(footerArea(window).translated(window.pos())); };
    const auto drawn = [&] { return window.grab(footerArea(window)).toImage().convertToFormat(QImage::Format_RGB32); };

    // What goes wrong on the screen depends on when the X server gets to each request: a few rounds.
    for (int round = 0; round < 3; ++round) {
        // Every poll fails, the second one brings the banner.
        model->setFailureStreak(1);
        model->setError(u"Can't reach the scores server"_s);
        waitUntil([] { return false; }, 400);
        model->setFailureStreak(2);
        QImage failing;
        ASSERT_TRUE(waitUntil(
            [&] {
                return window.content()->findChild<QWidget *>(u"retry"_s)->isVisible() && settled(window)
                    && (failing = shown()) == drawn();
            },
            5000));

        // The server answers, with no game for the followed team: the banner goes, the empty text comes.
        model->setFailureStreak(0);
        model->setError(std::nullopt);
        model->setLastSuccess(clock.now());
        model->setLastUpdated(clock.now());
        model->setGames({});
        QImage recovered;
        const bool same = waitUntil([&] { return settled(window) && (recovered = shown()) == drawn(); }, 2000);
        saveScreenshot(screen.grabScreen().copy(window.geometry()), u"popover-recovered-xvfb"_s);
        ASSERT_TRUE(same) << "round " << round << ": the footer on the screen is not the footer drawn";
        ASSERT_TRUE(sameImage(recovered, failing, u"popover-recovered-footer"_s)) << "round " << round;
        model->setLastUpdated(std::nullopt);
    }
}
