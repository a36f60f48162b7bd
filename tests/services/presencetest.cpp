#include "services/presence.h"

#include "support/fixtures.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status, ...) come last so they cannot reach another header.
#include <X11/Xlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct AsoundCase
{
    const char *name;
    const char *tree;
    bool inUse;
};
QUENZO_PRINT_CASE_BY_NAME(AsoundCase)

class MicrophoneInUse : public ::testing::TestWithParam<AsoundCase>
{
};

struct CrtcCase
{
    const char *name;
    std::vector<Presence::Crtc> crtcs;
    bool mirrored;
};
QUENZO_PRINT_CASE_BY_NAME(CrtcCase)

class MirroringRule : public ::testing::TestWithParam<CrtcCase>
{
};

} // namespace

TEST_P(MicrophoneInUse, FollowsRunningSubstreamsOfCardsThatCapture)
{
    EXPECT_EQ(Presence::microphoneInUse(fixturePath(u"asound/"_s + QString::fromLatin1(GetParam().tree))), GetParam().inUse);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, MicrophoneInUse,
    ::testing::Values(
        // A call partner's voice on the card that has the microphone counts, like a running capture.
        AsoundCase{"PlaybackRunningOnCaptureCard", "playback-running-on-capture-card", true},
        AsoundCase{"CaptureRunningOnSecondSubstream", "capture-running", true},
        AsoundCase{"SecondCardRunning", "second-card-running", true},
        // Music over HDMI: that card has no capture, and the one that has is idle.
        AsoundCase{"PlaybackOnlyCardRunning", "playback-only-card-running", false},
        AsoundCase{"PreparedOrClosedIsIdle", "all-idle", false},
        AsoundCase{"NoCards", "no-cards", false},
        AsoundCase{"MissingRoot", "does-not-exist", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Presence, ReasonsNameMicrophoneBeforeMirroring)
{
    EXPECT_EQ((Presence::State{false, false}.reasons()), u""_s);
    EXPECT_EQ((Presence::State{true, false}.reasons()), u"microphone"_s);
    EXPECT_EQ((Presence::State{false, true}.reasons()), u"mirroring"_s);
    EXPECT_EQ((Presence::State{true, true}.reasons()), u"microphone, mirroring"_s);
}

TEST_P(MirroringRule, SeesTheSamePictureOnTwoOutputs)
{
    EXPECT_EQ(Presence::isMirrored(GetParam().crtcs), GetParam().mirrored);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MirroringRule,
    ::testing::Values(
        CrtcCase{"NoCrtcs", {}, false},
        CrtcCase{"SingleDisplay", {{true, 0, 0, 1920, 1080, 1}}, false},
        CrtcCase{"OneCrtcDrivingTwoOutputs", {{true, 0, 0, 1920, 1080, 2}}, true},
        CrtcCase{"ExtendedSideBySide", {{true, 0, 0, 1920, 1080, 1}, {true, 1920, 0, 1920, 1080, 1}}, false},
        CrtcCase{"SameSizeStacked", {{true, 0, 0, 1920, 1080, 1}, {true, 0, 1080, 1920, 1080, 1}}, false},
        CrtcCase{"TwoCrtcsSameRectangle", {{true, 0, 0, 1920, 1080, 1}, {true, 0, 0, 1920, 1080, 1}}, true},
        // Unused CRTCs all report an empty rectangle at the origin.
        CrtcCase{"IdleCrtcsAreIgnored", {{true, 0, 0, 1920, 1080, 1}, {false, 0, 0, 0, 0, 0}, {false, 0, 0, 0, 0, 0}}, false},
        CrtcCase{"IdleCrtcWithAnOutputListIsIgnored", {{false, 0, 0, 0, 0, 2}}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Presence, NoDisplayIsNotMirrored)
{
    EXPECT_FALSE(Presence::displayMirrored(nullptr));
}

TEST(Presence, SingleScreenOfARealServerIsNotMirrored)
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    // -displayfd picks a free display and prints its number once the server accepts clients.
    server.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"800x600x24"_s});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(5000))
        number += server.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << "Xvfb did not report its display";

    Display *display = XOpenDisplay((":" + number.trimmed()).constData());
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(Presence::displayMirrored(display));
    // The connection is the caller's: still usable afterwards.
    EXPECT_GT(XScreenCount(display), 0);
    XCloseDisplay(display);

    server.terminate();
    server.waitForFinished(5000);
}
