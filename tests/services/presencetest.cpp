/*
 * Tests Presence's two signals and the DisplayMirroring cache. microphoneInUse reads asound-style
 * fixture trees, and isMirrored judges a list of CRTC records. DisplayMirroring runs on an Xvfb
 * server through the test's own client connection: it reads the layout on the first question and
 * answers later ones from that reading. Only after its nativeEventFilter has seen a RandR screen,
 * CRTC or output change does it read again. RequestCounter, and an injected reader that counts its
 * calls, show how often it asks the server.
 */
#include "services/presence.h"

#include "support/fixtures.h"
#include "support/randrswitch.h"
#include "support/x11session.h"


#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include <xcb/randr.h>
#include <xcb/xcb.h>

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

/** The screen of the tests' X servers. */
constexpr QSize screenSize{800, 600};

/** A client connection; none when it failed. */
struct Connection
{
    // xcb_connect always returns an object that must be disconnected, even on error; a null
    // connection then marks the failure for callers.
    explicit Connection(const QString &display)
        : connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
        }
    }
    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }
    // Not copyable, so the connection is never disconnected twice.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    xcb_connection_t *connection = nullptr;
};

/** A test on an X server of its own, reached through a client connection of the test's. */
template<typename Base>
class OnXvfb : public Base
{
protected:
    // An empty display name means the server did not start, and error() says why; the client
    // connection must also succeed.
    void SetUp() override
    {
        m_server.emplace(screenSize, false);
        ASSERT_FALSE(m_server->display().isEmpty()) << m_server->error().toStdString();
        m_own.emplace(m_server->display());
        ASSERT_NE(m_own->connection, nullptr);
    }

    const XvfbServer &server() const { return *m_server; }
    xcb_connection_t *own() const { return m_own->connection; }

private:
    // Optional so both are built in SetUp, where ASSERT can stop the test; m_own is destroyed
    // before m_server, so the client disconnects before its server goes away.
    std::optional<XvfbServer> m_server;
    std::optional<Connection> m_own;
};

using MirroringOnXvfb = OnXvfb<::testing::Test>;

/** How many requests the connection sent since the last call (a no-op request counts the gap). */
class RequestCounter
{
public:
    // Each xcb_no_operation is itself a request, so the requests sent between two no-ops are the
    // sequence gap minus one, e.g. last 10 and now 14 give 3.
    explicit RequestCounter(xcb_connection_t *connection)
        : m_connection(connection)
        , m_last(xcb_no_operation(connection).sequence)
    {
    }
    unsigned sent()
    {
        const unsigned now = xcb_no_operation(m_connection).sequence;
        const unsigned between = now - m_last - 1;
        m_last = now;
        return between;
    }

private:
    xcb_connection_t *m_connection;
    unsigned m_last;
};

/** Hands every event that has come in on `connection` to `filter`, as Qt's event loop does. */
int deliverEvents(xcb_connection_t *connection, QAbstractNativeEventFilter &filter)
{
    // A round trip: every event the server sent before it has arrived after it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    int delivered = 0;
    // Each polled event is owned here and freed after the filter sees it; the count lets tests
    // confirm a switch produced events at all.
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        filter.nativeEventFilter("xcb_generic_event_t", event, nullptr);
        std::free(event);
        ++delivered;
    }
    return delivered;
}

/** RandR's first event code on this server. */
std::uint8_t randrEventBase(xcb_connection_t *connection)
{
    // Zero stands for no RandR, since an extension's event base is never 0; tests assert a
    // positive base before using it.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    return randr && randr->present ? randr->first_event : 0;
}

/** A made-up event of this type and, for RandR's notify, this sub-code. */
xcb_generic_event_t event(std::uint8_t type, std::uint8_t subCode = 0)
{
    // Zeroed, then given a type; pad0 is the byte after the type, where RandR's Notify event
    // carries its sub-code.
    xcb_generic_event_t event{};
    event.response_type = type;
    event.pad0 = subCode; // the second byte: RandR's sub-code
    return event;
}

struct NotificationCase
{
    const char *name;
    /** From RandR's first event code; negative: a core event of that code. */
    int randrOffset;
    std::uint8_t subCode;
    bool rereads;
};
QUENZO_PRINT_CASE_BY_NAME(NotificationCase)

class MirroringNotifications : public OnXvfb<::testing::TestWithParam<NotificationCase>>
{
};

} // namespace

TEST_P(MicrophoneInUse, FollowsRunningSubstreamsOfCardsThatCapture)
{
    // Only running substreams of cards that can capture count; a running playback device, even on
    // the microphone's card, does not.
    EXPECT_EQ(Presence::microphoneInUse(fixturePath(u"asound/"_s + QString::fromLatin1(GetParam().tree))), GetParam().inUse);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, MicrophoneInUse,
    ::testing::Values(
        // Music on the card that has the microphone: its playback device runs, its capture device does not.
        AsoundCase{"PlaybackRunningOnCaptureCard", "playback-running-on-capture-card", false},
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
    // Microphone comes before mirroring, joined by ", ", and neither gives an empty string.
    EXPECT_EQ((Presence::State{false, false}.reasons()), u""_s);
    EXPECT_EQ((Presence::State{true, false}.reasons()), u"microphone"_s);
    EXPECT_EQ((Presence::State{false, true}.reasons()), u"mirroring"_s);
    EXPECT_EQ((Presence::State{true, true}.reasons()), u"microphone, mirroring"_s);
}

TEST_P(MirroringRule, SeesTheSamePictureOnTwoOutputs)
{
    EXPECT_EQ(Presence::isMirrored(GetParam().crtcs), GetParam().mirrored);
}

// Two enabled CRTCs mirror when they share an origin, whatever their sizes, and one CRTC mirrors
// when its last field is 2; records whose first field is false are skipped.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MirroringRule,
    ::testing::Values(
        CrtcCase{"NoCrtcs", {}, false},
        CrtcCase{"SingleDisplay", {{true, 0, 0, 1920, 1080, 1}}, false},
        CrtcCase{"OneCrtcDrivingTwoOutputs", {{true, 0, 0, 1920, 1080, 2}}, true},
        CrtcCase{"ExtendedSideBySide", {{true, 0, 0, 1920, 1080, 1}, {true, 1920, 0, 1920, 1080, 1}}, false},
        CrtcCase{"SameSizeStacked", {{true, 0, 0, 1920, 1080, 1}, {true, 0, 1080, 1920, 1080, 1}}, false},
        CrtcCase{"TwoCrtcsSameRectangle", {{true, 0, 0, 1920, 1080, 1}, {true, 0, 0, 1920, 1080, 1}}, true},
        // xrandr --output B --mode 1024x768 --same-as A, with A at 1440x900.
        CrtcCase{"ProjectorAtALowerResolution", {{true, 0, 0, 1440, 900, 1}, {true, 0, 0, 1024, 768, 1}}, true},
        CrtcCase{"LargerSecondCrtcAtTheSameOrigin", {{true, 0, 0, 1024, 768, 1}, {true, 0, 0, 1440, 900, 1}}, true},
        // Unused CRTCs all report an empty rectangle at the origin.
        CrtcCase{"IdleCrtcsAreIgnored", {{true, 0, 0, 1920, 1080, 1}, {false, 0, 0, 0, 0, 0}, {false, 0, 0, 0, 0, 0}}, false},
        CrtcCase{"IdleCrtcWithAnOutputListIsIgnored", {{false, 0, 0, 0, 0, 2}}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DisplayMirroring, NoDisplayIsNotMirrored)
{
    // With a null connection, both the free function and the cache answer false, and the reader is
    // never called.
    EXPECT_FALSE(Presence::readMirroring(nullptr));
    int reads = 0;
    DisplayMirroring mirroring(nullptr, [&](xcb_connection_t *) {
        ++reads;
        return true;
    });
    EXPECT_FALSE(mirroring.displayMirrored());
    EXPECT_EQ(reads, 0);
}

TEST_F(MirroringOnXvfb, SingleScreenOfARealServerIsNotMirrored)
{

    EXPECT_FALSE(Presence::readMirroring(own()));
    DisplayMirroring mirroring(own());
    EXPECT_FALSE(mirroring.displayMirrored());
    // The connection is the caller's: still usable afterwards.
    EXPECT_EQ(xcb_connection_has_error(own()), 0);
}

TEST_F(MirroringOnXvfb, AsksTheServerOnlyAfterItAnnouncedAChange)
{
    DisplayMirroring mirroring(own());
    RequestCounter requests(own());

    EXPECT_FALSE(mirroring.displayMirrored());
    // The first question reads the layout from the server.
    EXPECT_GT(requests.sent(), 0u) << "the first question reads the layout";
    for (int second = 0; second < 5; ++second)
        EXPECT_FALSE(mirroring.displayMirrored());
    EXPECT_EQ(requests.sent(), 0u) << "an unchanged layout is answered from what was read";

    ASSERT_TRUE(switchCrtcOffAndOn(server().display()));
    EXPECT_GT(deliverEvents(own(), mirroring), 0);
    // Discards the round trip deliverEvents just sent, so only the mirroring read is counted next.
    requests.sent();
    EXPECT_FALSE(mirroring.displayMirrored());
    EXPECT_GT(requests.sent(), 0u) << "a change reads the layout again";
    EXPECT_FALSE(mirroring.displayMirrored());
    EXPECT_EQ(requests.sent(), 0u) << "once";
}

TEST_F(MirroringOnXvfb, AnswersWhatTheLayoutSaidAfterTheLastChange)
{
    // Xvfb has one CRTC and cannot mirror: the layout it reports is made up here.
    bool layoutMirrored = false;
    int reads = 0;
    // The injected reader stands in for the real layout read, since Xvfb has one CRTC and cannot
    // mirror.
    DisplayMirroring mirroring(own(), [&](xcb_connection_t *connection) {
        EXPECT_EQ(connection, own());
        ++reads;
        return layoutMirrored;
    });

    EXPECT_FALSE(mirroring.displayMirrored());
    layoutMirrored = true;
    EXPECT_FALSE(mirroring.displayMirrored()) << "no change announced, nothing read";
    EXPECT_EQ(reads, 1);

    // One switch announces several changes at once (screen, CRTC, output); they make one read.
    ASSERT_TRUE(switchCrtcOffAndOn(server().display()));
    // More than one event arrives from a single switch, yet the count below shows they cause only
    // one read.
    EXPECT_GT(deliverEvents(own(), mirroring), 1);
    EXPECT_TRUE(mirroring.displayMirrored());
    EXPECT_TRUE(mirroring.displayMirrored());
    EXPECT_EQ(reads, 2);

    layoutMirrored = false;
    ASSERT_TRUE(switchCrtcOffAndOn(server().display()));
    deliverEvents(own(), mirroring);
    EXPECT_FALSE(mirroring.displayMirrored());
    EXPECT_EQ(reads, 3);
}

TEST_P(MirroringNotifications, ReadTheLayoutAgainOnlyForChangesOfThePicture)
{
    const std::uint8_t base = randrEventBase(own());
    ASSERT_GT(base, 0);
    int reads = 0;
    DisplayMirroring mirroring(own(), [&](xcb_connection_t *) {
        ++reads;
        return false;
    });
    EXPECT_FALSE(mirroring.displayMirrored());

    const NotificationCase &row = GetParam();
    xcb_generic_event_t notification
        = event(std::uint8_t(row.randrOffset < 0 ? -row.randrOffset : base + row.randrOffset), row.subCode);
    // The filter returns false so Qt keeps dispatching the event to others.
    EXPECT_FALSE(mirroring.nativeEventFilter("xcb_generic_event_t", &notification, nullptr)) << "never consumed";
    EXPECT_FALSE(mirroring.displayMirrored());
    // One read from the first question, plus one more only when the event counts as a layout
    // change.
    EXPECT_EQ(reads, row.rereads ? 2 : 1);
}

// The 0x80 bit marks an event sent by another client; it still counts as a change, while an output
// property or a core event does not.
INSTANTIATE_TEST_SUITE_P(
    Events, MirroringNotifications,
    ::testing::Values(NotificationCase{"ScreenChange", XCB_RANDR_SCREEN_CHANGE_NOTIFY, 0, true},
                      NotificationCase{"CrtcChange", XCB_RANDR_NOTIFY, XCB_RANDR_NOTIFY_CRTC_CHANGE, true},
                      NotificationCase{"OutputChange", XCB_RANDR_NOTIFY, XCB_RANDR_NOTIFY_OUTPUT_CHANGE, true},
                      // Backlight and EDID properties change no picture.
                      NotificationCase{"OutputProperty", XCB_RANDR_NOTIFY, XCB_RANDR_NOTIFY_OUTPUT_PROPERTY, false},
                      NotificationCase{"SentByAnotherClient", XCB_RANDR_SCREEN_CHANGE_NOTIFY | 0x80, 0, true},
                      NotificationCase{"CoreEvent", -XCB_PROPERTY_NOTIFY, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MirroringOnXvfb, EventsOfAnotherKindAreNotXcbEvents)
{
    int reads = 0;
    DisplayMirroring mirroring(own(), [&](xcb_connection_t *) {
        ++reads;
        return false;
    });
    EXPECT_FALSE(mirroring.displayMirrored());
    xcb_generic_event_t notification = event(randrEventBase(own()) + XCB_RANDR_SCREEN_CHANGE_NOTIFY);
    // A RandR-typed event under a different event type name is ignored, so the reader runs only
    // once.
    mirroring.nativeEventFilter("windows_generic_MSG", &notification, nullptr);
    EXPECT_FALSE(mirroring.displayMirrored());
    EXPECT_EQ(reads, 1);
}

TEST(DisplayMirroring, ServerWithoutRandrIsNeverMirrored)
{
    // RandR is disabled on this server; randrEventBase returning 0 confirms it.
    const XvfbServer server(screenSize, false, {u"-extension"_s, u"RANDR"_s});
    ASSERT_FALSE(server.display().isEmpty()) << server.error().toStdString();
    const Connection own(server.display());
    ASSERT_NE(own.connection, nullptr);
    ASSERT_EQ(randrEventBase(own.connection), 0) << "RandR is still there";

    EXPECT_FALSE(Presence::readMirroring(own.connection));
    int reads = 0;
    DisplayMirroring mirroring(own.connection, [&](xcb_connection_t *) {
        ++reads;
        return true;
    });
    // Without RandR, the injected reader is never called and the answer is false.
    EXPECT_FALSE(mirroring.displayMirrored());
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(xcb_connection_has_error(own.connection), 0);
}
