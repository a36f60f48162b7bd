// The popover on a real X server, as the status item opens it: what the window shows on the
// screen, which is not always what Qt holds in its own copy of it.

#include "menubar/statuscontroller.h"
#include "menubar/statustest.h"
#include "platform/gui/popoverwindow.h"
#include "support/screenshots.h"
#include "support/waituntil.h"
#include "support/x11session.h"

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

} // namespace

class PopoverOnX11 : public StatusTest
{
};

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
