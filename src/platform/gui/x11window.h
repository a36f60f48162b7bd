#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <cstdint>
#include <memory>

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
 * Reserves the top edge of the root window down to `bottom`, over the x range
 * [startX, endX], all in device-independent pixels, so maximised windows keep clear of it.
 */
void reserveTop(QWindow &window, double bottom, double startX, double endX);

/** Takes back any reservation of a screen edge. */
void reserveNothing(QWindow &window);

/**
 * Tells whether another window covers a window of ours: a mapped top-level window above
 * ours in the stacking order whose rectangle holds all of ours. It listens to structure
 * events on the root window over a connection of its own (Qt's keeps its own event mask)
 * and reads the stacking order once after each batch of changes, never on a timer.
 * Off X11 it never reports a cover.
 */
class CoverWatch : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoverWatch)

public:
    /** Watches `window`; its native window may come and go. */
    explicit CoverWatch(QWindow &window, QObject *parent = nullptr);
    ~CoverWatch() override;

    [[nodiscard]] bool isCovered() const { return m_covered; }
    /**
     * The last reading found the window mapped and shown on the screen, so it saw the
     * stacking the window really has (a window manager may place it a moment after it asked
     * to be shown).
     */
    [[nodiscard]] bool isWindowViewable() const { return m_viewable; }
    /** How often the stacking order has been read. */
    [[nodiscard]] int queryCount() const { return m_queryCount; }

private:
    void readEvents();
    void scheduleQuery();
    void query();
    struct Reading
    {
        bool viewable = false;
        bool covered = false;
    };
    [[nodiscard]] Reading read() const;

    QPointer<QWindow> m_window;
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_queryPending = false;
    bool m_covered = false;
    bool m_viewable = false;
    int m_queryCount = 0;
};

} // namespace X11
