#include "popoverwindow.h"

#include "platform/gui/pendinglayout.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<PopoverWindow *> openPopovers()
{
    std::vector<PopoverWindow *> open;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *popover = qobject_cast<PopoverWindow *>(window);
        if (popover && popover->isVisible())
            open.push_back(popover);
    }
    return open;
}

/**
 * The application as assistive tools see it: its windows that show, the open popovers among
 * them. Qt leaves every pop-up out, as a menu is reached through what opened it; a popover
 * holds what the application is for. A window that waits hidden (the alert pill's) is no
 * empty filler to them.
 */
class ApplicationAccessible : public QAccessibleApplication
{
public:
    // Qt gives the executable's name, which is no name of the product's.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QGuiApplication::applicationDisplayName();
        return QAccessibleApplication::text(t);
    }

    int childCount() const override { return int(windows().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const std::vector<QAccessibleInterface *> shown = windows();
        return index >= 0 && size_t(index) < shown.size() ? shown[size_t(index)] : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const std::vector<QAccessibleInterface *> shown = windows();
        const auto found = std::find(shown.begin(), shown.end(), child);
        return found == shown.end() ? -1 : int(found - shown.begin());
    }

private:
    std::vector<QAccessibleInterface *> windows() const
    {
        std::vector<QAccessibleInterface *> shown;
        for (int i = 0; i < QAccessibleApplication::childCount(); ++i) {
            QAccessibleInterface *window = QAccessibleApplication::child(i);
            if (window && !window->state().invisible)
                shown.push_back(window);
        }
        for (PopoverWindow *popover : openPopovers())
            shown.push_back(QAccessible::queryAccessibleInterface(popover));
        return shown;
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == "QApplication"_L1 && object == qApp)
        return new ApplicationAccessible;
    // A window named by its title, not a filler.
    if (className == "PopoverWindow"_L1)
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

/** Tells assistive tools that `popover` became the active window as it opened, or stopped being it. */
void announceActivation(PopoverWindow *popover)
{
    // Qt does so once the window system has given the popover the keyboard, which may come
    // after the popover has put its focus somewhere: told first, a reader names the window
    // before what has the focus in it.
    QAccessible::State changed;
    changed.active = true;
    QAccessibleStateChangeEvent event(popover, changed);
    QAccessible::updateAccessibility(&event);
}

/** The screen that shows `anchor`; the primary one when none does. */
const QScreen *screenOf(const QRect &anchor)
{
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    return screen ? screen : QGuiApplication::primaryScreen();
}

/** Keeps what Qt would tell assistive tools meanwhile from them, for as long as it lives. */
class AccessibilityMuted
{
public:
    AccessibilityMuted() : m_handler(QAccessible::installUpdateHandler([](QAccessibleEvent *) { })) { }
    ~AccessibilityMuted() { QAccessible::installUpdateHandler(m_handler); }
    AccessibilityMuted(const AccessibilityMuted &) = delete;
    AccessibilityMuted &operator=(const AccessibilityMuted &) = delete;

private:
    QAccessible::UpdateHandler m_handler;
};

// Before anything asks for the application's interface, which Qt then keeps.
void installAccessibleFactory()
{
    QAccessible::installFactory(accessibleFactory);
}
Q_CONSTRUCTOR_FUNCTION(installAccessibleFactory)

} // namespace

PopoverWindow::PopoverWindow(QWidget *content, QWidget *parent)
    : PopoverWindow(ContentMaker{}, parent)
{
    m_content = content;
    layout()->addWidget(content);
}

PopoverWindow::PopoverWindow(ContentMaker makeContent, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_makeContent(std::move(makeContent))
{
    // A click on the status item while open only closes the popover; replaying that press
    // to the item would open it again at once.
    setAttribute(Qt::WA_NoMouseReplay);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the content's size hint and follows it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

PopoverWindow::~PopoverWindow() = default;

void PopoverWindow::showBelow(const QRect &anchor)
{
    const QScreen *screen = screenOf(anchor);
    // With no screen at all, nothing bounds it.
    const QRect unbounded(anchor.topLeft(), QSize(anchor.width(), QWIDGETSIZE_MAX));
    showBelow(anchor, screen ? screen->availableGeometry() : unbounded);
}

void PopoverWindow::showBelow(const QRect &anchor, const QRect &area)
{
    if (!m_content && m_makeContent) {
        m_content = m_makeContent();
        m_makeContent = {};
        layout()->addWidget(m_content);
    }
    m_anchor = anchor;
    m_area = area;
    const bool opening = !isVisible();
    ensurePolished();
    if (auto *content = dynamic_cast<PopoverContent *>(m_content)) {
        const QScreen *screen = screenOf(anchor);
        content->setRoom(room(anchor, area, screen ? screen->devicePixelRatio() : 1));
    }
    // Qt leaves the layouts of a closed window as they were, and showing lays out from the
    // top: what changed meanwhile would reach the window's size only after it appeared.
    if (opening && m_content) {
        layOutPending(*m_content);
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_content, &request);
    }
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
    if (!opening)
        return;
    announceActivation(this);
    // Qt tells them again once the window system hands the popover the keyboard.
    if (QWindow *handle = windowHandle(); handle && !m_watchesActivation) {
        handle->installEventFilter(this);
        m_watchesActivation = true;
    }
    m_activationTold = true;
    // Then the keyboard goes in, for Tab to start from and assistive tools to read.
    QWidget *hadFocus = m_focused && m_focused->isVisibleTo(this) ? m_focused.data() : nullptr;
    if (auto *content = dynamic_cast<PopoverContent *>(m_content))
        content->takeFocus(hadFocus);
    else if (hadFocus)
        hadFocus->setFocus(Qt::PopupFocusReason);
    else if (m_content)
        m_content->setFocus(Qt::PopupFocusReason);
}

bool PopoverWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::FocusIn && m_activationTold) {
        m_activationTold = false;
        // Told twice, a reader names the window again after what has the keyboard in it.
        const AccessibilityMuted muted;
        watched->event(event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PopoverWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content grew or shrank while open.
    if (isVisible())
        place();
}

void PopoverWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_activationTold = false;
    announceActivation(this);
    // With no other window of ours active, Qt leaves the keyboard focus in a closed popup,
    // and a line edit there would blink its unseen cursor twice a second for as long as
    // the popover stays closed.
    QWidget *focused = QApplication::focusWidget();
    m_focused = focused && isAncestorOf(focused) ? focused : nullptr;
    if (m_focused) {
        // Qt tells assistive tools that a control whose keyboard focus is taken has it: a
        // reader would name a control of a window that is gone.
        const AccessibilityMuted muted;
        m_focused->clearFocus();
    }
}

void PopoverWindow::place()
{
    move(placement(m_anchor, size(), m_area));
}

QPoint PopoverWindow::placement(const QRect &anchor, const QSize &size, const QRect &area)
{
    const int right = area.x() + area.width() - size.width();
    const int x = std::max(area.x(), std::min(anchor.x() + (anchor.width() - size.width()) / 2, right));
    // Pushed up, it would cover the item that opened it; what scrolls in it gives up height instead.
    return {x, anchor.y() + anchor.height()};
}

int PopoverWindow::room(const QRect &anchor, const QRect &area, qreal scale)
{
    // At a fractional scale Qt rounds a window's position and its size to device pixels
    // apart, and each may gain half a pixel: one pixel is kept in hand.
    const int slack = scale == std::floor(scale) ? 0 : 1;
    return std::max(0, area.y() + area.height() - (anchor.y() + anchor.height()) - slack);
}
