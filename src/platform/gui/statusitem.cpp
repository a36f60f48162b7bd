#include "statusitem.h"

#include "platform/gui/symbol.h"
#include "platform/gui/x11window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

StatusItemWindow::StatusItemWindow(Color lightBar, Color darkBar, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_lightBar(lightBar)
    , m_darkBar(darkBar)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setWindowTitle(u"Quenzo"_s);
    // The window type and the desktop hints must be on the native window before it is mapped.
    winId();
    if (QWindow *window = windowHandle()) {
        X11::setWindowType(*window, X11::WindowType::Dock);
        X11::setOnAllDesktops(*window);
        window->installEventFilter(this);
        // Exposure only ends when the strip is unmapped, so a window over it shows only in the stacking order.
        if (X11::isActive())
            m_coverWatch = std::make_unique<X11::CoverWatch>(*window);
    }
    watchPrimaryScreen();
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] {
        m_placedTop.reset();
        watchPrimaryScreen();
        place();
    });
    place();
}

StatusItemWindow::~StatusItemWindow() = default;

void StatusItemWindow::watchPrimaryScreen()
{
    disconnect(m_screenAvailable);
    disconnect(m_screenGeometry);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        m_screenAvailable = connect(screen, &QScreen::availableGeometryChanged, this, &StatusItemWindow::place);
        m_screenGeometry = connect(screen, &QScreen::geometryChanged, this, [this] {
            m_placedTop.reset();
            place();
        });
    }
}

void StatusItemWindow::setSymbol(const QString &name, const QString &description)
{
    if (Symbol::exists(name)) {
        m_symbol = name;
        setAccessibleName(description);
    } else {
        m_symbol.reset();
    }
    update();
    if (m_length == variableLength)
        place();
}

void StatusItemWindow::clearImage()
{
    m_symbol.reset();
    update();
    if (m_length == variableLength)
        place();
}

void StatusItemWindow::setAttributedTitle(const AttributedText &title)
{
    m_title = title;
    update();
    if (m_length == variableLength)
        place();
}

void StatusItemWindow::setLength(double length)
{
    m_length = length;
    place();
}

Appearance StatusItemWindow::appearance() const
{
    return appearanceOf(*this);
}

StatusItemFacts StatusItemWindow::facts() const
{
    const QWindow *window = windowHandle();
    if (!window)
        return {};
    StatusItemFacts facts;
    facts.hasWindow = true;
    facts.isVisible = window->isVisible();
    // Until the window system first reports on a newly shown window, it counts as shown.
    facts.isExposed = (m_awaitingExposure || window->isExposed()) && !(m_coverWatch && m_coverWatch->isCovered());
    facts.frame = Screen::fromQt(QRectF(window->geometry()));
    if (const QScreen *screen = window->screen())
        facts.screen = Screen::of(*screen);
    return facts;
}

QSizeF StatusItemWindow::symbolSize() const
{
    return m_symbol ? Symbol::naturalSize(*m_symbol, symbolPointSize) : QSizeF(0, 0);
}

double StatusItemWindow::contentWidth() const
{
    double width = symbolSize().width();
    if (!m_title.isEmpty())
        width += m_title.measure().width;
    return width;
}

void StatusItemWindow::place()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const int height = int(thickness);
    int top = available.top();
    // Our own reservation shrinks the available area by our height; that is no reason to move.
    if (m_placedTop && top == *m_placedTop + height)
        top = *m_placedTop;
    const double length = m_length == variableLength ? contentWidth() + 2 * padding : m_length;
    // Half the screen at most, so a runaway title can neither push the strip off the
    // screen nor crowd out everything else at the top.
    const int widest = std::max(1, screen->geometry().width() / 2);
    const int width = int(std::clamp(std::ceil(length), 1.0, double(widest)));
    const QRect frame(available.x() + available.width() - width, top, width, height);
    m_placedTop = top;
    if (geometry() != frame)
        setGeometry(frame);
    if (QWindow *window = windowHandle())
        X11::reserveTop(*window, frame.y() + frame.height(), frame.x(), frame.x() + frame.width());
}

void StatusItemWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    painter.fillRect(rect(), (appearance() == Appearance::Dark ? m_darkBar : m_lightBar).resolved(colours));

    // The content is centred; the symbol stands before the title.
    const AttributedText title = drawnTitle();
    const TextMetrics metrics = title.measure();
    double x = (width() - symbolSize().width() - metrics.width) / 2;
    if (m_symbol) {
        const QSizeF size = symbolSize();
        Symbol::draw(painter, QRectF(QPointF(x, (height() - size.height()) / 2), size), *m_symbol, symbolPointSize,
                     Symbol::Weight::Regular, Color::semantic(Color::Role::Label).resolved(colours));
        x += size.width();
    }
    if (!title.isEmpty())
        title.draw(painter, QPointF(x, (height() - metrics.height) / 2), colours);
}

AttributedText StatusItemWindow::drawnTitle() const
{
    const double room = width() - 2 * padding - symbolSize().width();
    // Rounding to whole pixels may leave a title that fits a hair over its room.
    if (m_title.measure().width <= room + 0.5)
        return m_title;
    return m_title.elided(room);
}

bool StatusItemWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        m_awaitingExposure = false;
    return QWidget::eventFilter(watched, event);
}

void StatusItemWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QWindow *window = windowHandle(); window && !window->isExposed()) {
        m_awaitingExposure = true;
        // A window mapped under another gets no report at all; after a moment its silence counts.
        QTimer::singleShot(exposureGraceMs, this, [this] { m_awaitingExposure = false; });
    }
}

void StatusItemWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_awaitingExposure = false;
}

void StatusItemWindow::mousePressEvent(QMouseEvent *event)
{
    // Like a menu-bar button, it acts on the press.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
    event->accept();
}
