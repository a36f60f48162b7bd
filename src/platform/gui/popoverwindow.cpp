#include "popoverwindow.h"

#include "platform/gui/pendinglayout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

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
    if (!m_content && m_makeContent) {
        m_content = m_makeContent();
        m_makeContent = {};
        layout()->addWidget(m_content);
    }
    m_anchor = anchor;
    // Noted while closed, so opening hands it the focus again.
    if (m_focused && !isVisible() && m_focused->isVisibleTo(this))
        m_focused->setFocus(Qt::PopupFocusReason);
    ensurePolished();
    // Qt leaves the layouts of a closed window as they were, and showing lays out from the
    // top: what changed meanwhile would reach the window's size only after it appeared.
    if (!isVisible() && m_content) {
        layOutPending(*m_content);
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_content, &request);
    }
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
    // The keyboard goes into the popover as it opens: Tab starts there, and assistive tools
    // learn where they are.
    if (m_content && !focusWidget())
        m_content->setFocus(Qt::PopupFocusReason);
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
    // With no other window of ours active, Qt leaves the keyboard focus in a closed popup,
    // and a line edit there would blink its unseen cursor twice a second for as long as
    // the popover stays closed.
    QWidget *focused = QApplication::focusWidget();
    m_focused = focused && isAncestorOf(focused) ? focused : nullptr;
    if (m_focused)
        m_focused->clearFocus();
}

void PopoverWindow::place()
{
    const QScreen *screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect bounds = screen ? screen->availableGeometry().united(m_anchor) : QRect(m_anchor.bottomLeft(), size());
    move(placement(m_anchor, size(), bounds));
}

QPoint PopoverWindow::placement(const QRect &anchor, const QSize &size, const QRect &bounds)
{
    const int right = bounds.x() + bounds.width() - size.width();
    const int bottom = bounds.y() + bounds.height() - size.height();
    const int x = std::max(bounds.x(), std::min(anchor.x() + (anchor.width() - size.width()) / 2, right));
    const int y = std::max(bounds.y(), std::min(anchor.y() + anchor.height(), bottom));
    return {x, y};
}
