#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

/**
 * Content that puts the keyboard where it belongs itself as the popover opens. Other content
 * gets it back where it was when the popover closed, or takes it whole.
 */
class PopoverContent
{
public:
    virtual ~PopoverContent() = default;
    /** Gives the keyboard to what should have it first; `hadFocus` had it as the popover closed (none: nothing did). */
    virtual void takeFocus(QWidget *hadFocus) = 0;
    /**
     * The tallest the content may be: the room from below the anchor to the end of its screen.
     * What scrolls gives up height for it; what stays in view keeps its own.
     */
    virtual void setRoom(int height) = 0;
};

/**
 * The popover: a frameless popup that shows its content below an anchor, ending within the
 * screen, and closes when the user clicks anywhere else. Its size follows the content's
 * size hint, also for what changed while it was closed; content that knows how (a
 * PopoverContent) is told the room it has below the anchor and keeps within it. Its content
 * may wait to be built until it first opens.
 */
class PopoverWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopoverWindow)

public:
    /** Builds the content; the popover takes ownership of it. */
    using ContentMaker = std::function<QWidget *()>;

    /** Takes ownership of `content`. */
    explicit PopoverWindow(QWidget *content, QWidget *parent = nullptr);
    /** Builds its content with `makeContent` when it first opens. */
    explicit PopoverWindow(ContentMaker makeContent, QWidget *parent = nullptr);
    ~PopoverWindow() override;

    /** None until built. */
    [[nodiscard]] QWidget *content() const { return m_content; }

    /** Opens below `anchor`, a rectangle in Qt's global coordinates, ending within the available area of its screen. */
    void showBelow(const QRect &anchor);
    /** Opens below `anchor`, ending within `area`, the available part of the anchor's screen. */
    void showBelow(const QRect &anchor, const QRect &area);
    [[nodiscard]] bool isShown() const { return isVisible(); }

    /**
     * Where a popover of `size` goes below `anchor`: centred under it and moved sideways to
     * stay inside `area`; always just below the anchor, which it never covers.
     */
    [[nodiscard]] static QPoint placement(const QRect &anchor, const QSize &size, const QRect &area);
    /** How tall a popover below `anchor` may be to end within `area` on a screen of this scale factor. */
    [[nodiscard]] static int room(const QRect &anchor, const QRect &area, qreal scale = 1);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    /** Moves below the anchor of the last showBelow(), inside its area. */
    void place();

    QWidget *m_content = nullptr;
    ContentMaker m_makeContent;
    QRect m_anchor;
    QRect m_area;
    /** What had the keyboard focus when the popover closed; it gets it back when it opens. */
    QPointer<QWidget> m_focused;
    /** Assistive tools were told that the popover, just opened, is active. */
    bool m_activationTold = false;
    bool m_watchesActivation = false;
};
