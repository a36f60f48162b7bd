#pragma once

#include <QString>

#include <vector>

// Xlib's display connection, as Qt hands it out.
struct _XDisplay;

/**
 * Signs of a call or a presentation: a microphone in use, a mirrored display. Stateless
 * checks; every failure answers false.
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
 * Whether a sound card that can capture is running: ALSA's tree under `root` holds a
 * card with capture PCMs one of whose PCM substreams, capture or playback, is RUNNING.
 */
[[nodiscard]] bool microphoneInUse(const QString &root = QStringLiteral("/proc/asound"));

/**
 * Whether the X display of this open connection shows the same picture on two outputs;
 * false without a connection or RandR. It opens no connection of its own: connecting to an
 * unreachable display would hold up its caller.
 */
[[nodiscard]] bool displayMirrored(_XDisplay *display);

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

/** The mirroring rule: an active CRTC with two or more outputs, or two active CRTCs with the same rectangle. */
[[nodiscard]] bool isMirrored(const std::vector<Crtc> &crtcs);

} // namespace Presence
