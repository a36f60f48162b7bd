// Mirroring on the application's own X connection, as the application wires it: Qt reads
// the connection and hands RandR's change notifications to the watcher, and Qt's own
// screens are kept as before.

#include "services/presence.h"
#include "support/randrswitch.h"
#include "support/waituntil.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

TEST(MirroringOnQtsConnection, ReadsTheLayoutAgainWhenTheServerAnnouncesAChange)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr) << "not on X11";
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    int reads = 0;
    DisplayMirroring mirroring(x11->connection(), [&](xcb_connection_t *connection) {
        ++reads;
        return Presence::readMirroring(connection);
    });

    EXPECT_FALSE(mirroring.displayMirrored());
    // A while of Qt's event loop with nothing changed: nothing to read again.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(mirroring.displayMirrored());
    EXPECT_EQ(reads, 1);

    ASSERT_TRUE(switchCrtcOffAndOn(qEnvironmentVariable("DISPLAY")));
    EXPECT_TRUE(waitUntil(
        [&] {
            (void)mirroring.displayMirrored();
            return reads == 2;
        },
        5000));
    EXPECT_FALSE(mirroring.displayMirrored());
    EXPECT_EQ(reads, 2) << "the notifications of one change make one read";

    // Qt still follows its screen: our notifications are asked for apart from its own.
    EXPECT_TRUE(waitUntil(
        [&] { return QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->geometry() == screen; }, 5000));
}
