#pragma once

#include "platform/gui/statusitemplacement.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <QRect>
#include <QSize>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;
struct xcb_configure_notify_event_t;

/**
 * The few X11 window properties Qt has no API for: the window types and hints that desktop
 * panels and notification bubbles use. Every function does nothing when the application does
 * not run on an X server (offscreen, or a platform other than xcb).
 */
namespace X11 {

/** Whether the application talks to an X server. */
[[nodiscard]] bool isActive();

enum class WindowType {
    /** A panel: never focused, never in a taskbar, may reserve a screen edge. */
    Dock,
    /** A bubble over everything else. */
    Notification,
};

/** Sets the window's type; call once its native window exists, before it is shown. */
void setWindowType(QWindow &window, WindowType type);

/** Shows the window on every desktop and keeps it out of taskbars and pagers; before it is shown. */
void setOnAllDesktops(QWindow &window);

/** Asks to keep the window above others; before it is shown. */
void keepAbove(QWindow &window);

/**
 * Reserves the top edge of the root window as `strut` says, so maximised windows keep
 * clear of it. Says it twice: over the strut's range, and across the whole edge for window
 * managers that read only the older hint.
 */
void reserveTop(QWindow &window, const TopStrut &strut);

/** Takes back any reservation of a screen edge. */
void reserveNothing(QWindow &window);

/** Configures a window's place and size in the server's own pixels, where Qt's rounding of logical ones would miss it. */
void setNativeGeometry(QWindow &window, const QRect &native);

/**
 * Watches the desktop around a window of ours over a connection of its own (Qt's keeps its
 * own event mask): whether another window covers ours, a mapped top-level window above it in
 * the stacking order whose rectangle holds all of it; what the other windows reserve at the
 * top of the root window, wherever their window manager keeps them; what the desktop
 * reserves without a window (the work area); and where the other docks lie. It listens to
 * structure and property events of the root window and of the windows that may reserve an
 * edge, and reads the stacking order or the reservations once after each batch of changes
 * that can alter them, never on a timer and never for an event that cannot (one another
 * client sent, a configure that moves nothing). Off X11 it sees no cover and no dock.
 */
class DesktopWatch : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopWatch)

public:
    /** What the desktop reserves at the top and where its panels lie, in the server's pixels. */
    struct Reservations
    {
        /**
         * The top struts of the mapped windows of other applications, in order. Windows of
         * the same application class as ours (another copy of this item) are left out: each
         * placing itself below the other would push both down without end.
         */
        std::vector<TopStrut> struts;
        /** The deepest top strut of any window in sight, ours and other copies' included; 0 when none. */
        int deepest = 0;
        /** The window manager's work area on the current desktop, when it says one. */
        std::optional<QRect> workArea;
        /** Where the mapped docks of other applications lie now that reserve no top edge. */
        std::vector<QRect> docks;

        bool operator==(const Reservations &) const = default;
    };

    /** Watches `window`; its native window may come and go. Reads the reservations at once. */
    explicit DesktopWatch(QWindow &window, QObject *parent = nullptr);
    ~DesktopWatch() override;

    [[nodiscard]] bool isCovered() const { return m_covered; }
    /**
     * The last reading found the window mapped and shown on the screen, so it saw the
     * stacking the window really has (a window manager may place it a moment after it asked
     * to be shown).
     */
    [[nodiscard]] bool isWindowViewable() const { return m_viewable; }
    /** How often the stacking order has been read. */
    [[nodiscard]] int queryCount() const { return m_queryCount; }

    [[nodiscard]] const Reservations &reservations() const { return m_reservations; }
    /** The top struts of other applications' windows (see `Reservations::struts`). */
    [[nodiscard]] const std::vector<TopStrut> &otherTopStruts() const { return m_reservations.struts; }
    /** The root window's size in the server's pixels, which the screens tile; empty off X11. */
    [[nodiscard]] QSize rootSize() const { return m_rootSize; }
    /** How often the reservations have been read. */
    [[nodiscard]] int strutReadCount() const { return m_strutReadCount; }

Q_SIGNALS:
    /** `reservations()` or `rootSize()` changed. */
    void strutsChanged();

private:
    void readEvents();
    /**
     * Takes the events waiting on the socket, or with `queuedOnly` those xcb has already
     * read (while it waited for replies), and schedules the readings they call for.
     */
    void takeEvents(bool queuedOnly);
    /** Runs `reading` once from the event loop, however often it is asked for meanwhile. */
    void scheduleOnce(bool &pending, void (DesktopWatch::*reading)());
    [[nodiscard]] bool isConnected() const;
    void query();
    struct Reading
    {
        bool viewable = false;
        bool covered = false;
    };
    [[nodiscard]] Reading read();
    void queryStruts();
    /** Asks that the item (held by `topLevel`, a child of the root) go below the panel `frame` holds. */
    void lowerBelow(std::uint32_t topLevel, std::uint32_t item, std::uint32_t frame);
    [[nodiscard]] Reservations readStruts();
    /**
     * The windows that may reserve an edge: the window manager's clients, the root window's
     * children, and what lies inside those children that hold no listed client (the frames
     * of a window manager that lists nothing).
     */
    [[nodiscard]] std::vector<std::uint32_t> candidates() const;
    /** Looks at windows not seen before: whose they are, and whether each is a dock; then watches their properties. */
    void classify(const std::vector<std::uint32_t> &windows, std::uint32_t own);
    /** Whether a configure event changes where a child of the root window lies or stacks; remembers it. */
    [[nodiscard]] bool moves(const xcb_configure_notify_event_t &event);

    /** The atoms the watch reads, interned on its own connection. */
    struct Atoms
    {
        std::uint32_t clientList = 0;
        std::uint32_t workArea = 0;
        std::uint32_t currentDesktop = 0;
        std::uint32_t strut = 0;
        std::uint32_t strutPartial = 0;
        std::uint32_t windowType = 0;
        std::uint32_t dock = 0;
    };
    /** What the watch knows of a window that may reserve an edge. */
    struct Known
    {
        /** Ours, or another copy's of this application. */
        bool sameApplication = false;
        bool dock = false;
    };
    /** A child of the root window as its last configure event left it. */
    struct Placement
    {
        QRect geometry;
        std::uint32_t above = 0;
        bool operator==(const Placement &) const = default;
    };

    QPointer<QWindow> m_window;
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    Atoms m_atoms;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_queryPending = false;
    bool m_covered = false;
    bool m_viewable = false;
    int m_queryCount = 0;
    bool m_strutQueryPending = false;
    /** Windows already looked at. */
    std::map<std::uint32_t, Known> m_known;
    /** The children of the root window by their last configure event. */
    std::map<std::uint32_t, Placement> m_placements;
    /**
     * Other applications' docks that may show themselves over ours: the children of the root
     * window that hold them. Ours stacks below them, so a panel that comes out is never covered.
     */
    std::vector<std::uint32_t> m_dockFrames;
    Reservations m_reservations;
    QSize m_rootSize;
    int m_strutReadCount = 0;
};

} // namespace X11
