#pragma once

#include "platform/gui/statusitemplacement.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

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

/**
 * Watches the desktop around a window of ours over a connection of its own (Qt's keeps its
 * own event mask): whether another window covers ours, a mapped top-level window above it in
 * the stacking order whose rectangle holds all of it; and what the other docks (desktop
 * panels) reserve at the top of the root window. It listens to structure and property
 * events of the root window and to property events of the docks, and reads the stacking
 * order or the docks' struts once after each batch of changes that can alter them,
 * never on a timer. Off X11 it sees no cover and no dock.
 */
class DesktopWatch : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopWatch)

public:
    /** Watches `window`; its native window may come and go. Reads the docks' struts at once. */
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

    /**
     * The top struts of the mapped docks other than ours, in order. Docks of the same
     * application class as ours (another copy of this item) are left out: each placing
     * itself below the other would push both down without end.
     */
    [[nodiscard]] const std::vector<TopStrut> &otherTopStruts() const { return m_struts; }
    /** How often the docks' struts have been read. */
    [[nodiscard]] int strutReadCount() const { return m_strutReadCount; }

Q_SIGNALS:
    /** `otherTopStruts()` changed. */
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
    [[nodiscard]] Reading read() const;
    void queryStruts();
    [[nodiscard]] std::vector<TopStrut> readStruts();
    /** The windows that may be docks: the window manager's clients and the root window's children. */
    [[nodiscard]] std::vector<std::uint32_t> candidates() const;
    /** Looks at windows not seen before: which are other applications' docks, whose properties are then watched. */
    void classify(const std::vector<std::uint32_t> &windows, std::uint32_t own);

    /** The atoms the watch reads, interned on its own connection. */
    struct Atoms
    {
        std::uint32_t clientList = 0;
        std::uint32_t workArea = 0;
        std::uint32_t strut = 0;
        std::uint32_t strutPartial = 0;
        std::uint32_t windowType = 0;
        std::uint32_t dock = 0;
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
    /** Windows already looked at, and whether each is another application's dock. */
    std::map<std::uint32_t, bool> m_docks;
    std::vector<TopStrut> m_struts;
    int m_strutReadCount = 0;
};

} // namespace X11
