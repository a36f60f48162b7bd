#pragma once

#include <QAbstractNativeEventFilter>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The X connection, as Qt hands it out.
struct xcb_connection_t;

/**
 * Signs of a call or a presentation: a microphone in use, a mirrored display. Every
 * failure answers false.
 */
namespace Presence {

/** Whether the microphone is in use and whether a display is mirrored. */
struct State
{
    bool microphone = false;
    bool mirroring = false;

    bool operator==(const State &) const = default;

    /** "microphone", "mirroring", both joined with ", " (microphone first), or empty. */
    [[nodiscard]] QString reasons() const;
};

/**
 * Whether an audio input device is running: ALSA's tree under `root` holds a capture PCM
 * ("pcmNc") with a substream whose state is RUNNING. A card's playback PCMs are devices of
 * their own, so music on the card that has the microphone is no call.
 */
[[nodiscard]] bool microphoneInUse(const QString &root = QStringLiteral("/proc/asound"));

/** One CRTC of the X screen as RandR reports it. */
struct Crtc
{
    /** Driving a mode; an inactive CRTC shows nothing. */
    bool active = false;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    int outputs = 0;
};

/**
 * The mirroring rule: an active CRTC with two or more outputs, or two active CRTCs with the
 * same origin where one's rectangle lies inside the other's (the same rectangle included).
 */
[[nodiscard]] bool isMirrored(const std::vector<Crtc> &crtcs);

/**
 * Asks the X server of this open connection whether it shows the same picture on two
 * outputs: two round trips per screen. False without a connection or RandR 1.3. It opens
 * no connection of its own: connecting to an unreachable display would hold up its caller.
 */
[[nodiscard]] bool readMirroring(xcb_connection_t *connection);

} // namespace Presence

/**
 * The mirroring answer, kept current from RandR's notifications of screen, CRTC and output
 * changes on the application's own X connection: the layout is read on the first question
 * and again on the first question after such a change, so while nothing changes a question
 * sends no request. Qt reads the connection and hands every event to this filter on the
 * main thread.
 */
class DisplayMirroring final : public QAbstractNativeEventFilter
{
    Q_DISABLE_COPY_MOVE(DisplayMirroring)

public:
    /** Reads the layout; `Presence::readMirroring` but in tests. */
    using Reader = std::function<bool(xcb_connection_t *)>;

    /**
     * Asks `connection` for RandR's notifications and filters the application's native
     * events for them. No connection, or a server without RandR 1.3: never mirrored. The
     * connection must outlive this object.
     */
    explicit DisplayMirroring(xcb_connection_t *connection, Reader read = &Presence::readMirroring);
    ~DisplayMirroring() override;

    /** Whether a display is mirrored, as of the last change the server announced. */
    [[nodiscard]] bool displayMirrored();

    /** Notes RandR's change notifications among `message`s of type "xcb_generic_event_t"; never consumes one. */
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    xcb_connection_t *m_connection = nullptr;
    Reader m_read;
    /** Where the notifications are asked for, one window per screen. */
    std::vector<std::uint32_t> m_windows;
    /** RandR's first event code; 0 while its notifications are not watched. */
    std::uint8_t m_eventBase = 0;
    /** The server announced a change since the layout was last read (or it never was). */
    bool m_stale = true;
    bool m_mirrored = false;
};
