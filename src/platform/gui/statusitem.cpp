#include "statusitem.h"

#include "platform/gui/symbol.h"
#include "platform/gui/x11window.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

/** What assistive tools see of the item: a push button whose press does what a click does. */
class StatusItemAccessible : public QAccessibleWidget
{
public:
    explicit StatusItemAccessible(StatusItemWindow *item) : QAccessibleWidget(item, QAccessible::Button) { }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            Q_EMIT static_cast<StatusItemWindow *>(widget())->clicked();
    }
};

QAccessibleInterface *statusItemAccessible(const QString &className, QObject *object)
{
    if (className == "StatusItemWindow"_L1)
        return new StatusItemAccessible(static_cast<StatusItemWindow *>(object));
    return nullptr;
}

ScreenLayout layoutOf(const QScreen &screen)
{
    return {screen.geometry(), screen.devicePixelRatio()};
}

} // namespace

// Not asked to stay on top: as a dock it already stays above ordinary windows, and window
// managers put a dock that asks for more above the other panels, over one that shows itself.
StatusItemWindow::StatusItemWindow(Color lightBar, Color darkBar, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_lightBar(lightBar)
    , m_darkBar(darkBar)
{
    // Qt keeps one interface per widget from the first time it is asked for.
    static const bool accessible = (QAccessible::installFactory(statusItemAccessible), true);
    Q_UNUSED(accessible);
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
        if (X11::isActive()) {
            m_desktopWatch = std::make_unique<X11::DesktopWatch>(*window);
            connect(m_desktopWatch.get(), &X11::DesktopWatch::strutsChanged, this, &StatusItemWindow::place);
        }
    }
    // Where the strip goes and what it may reserve depend on every screen of the desktop.
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        place();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &StatusItemWindow::place, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &StatusItemWindow::place);
    place();
}

StatusItemWindow::~StatusItemWindow() = default;

void StatusItemWindow::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &StatusItemWindow::place);
    connect(screen, &QScreen::availableGeometryChanged, this, &StatusItemWindow::place);
}

void StatusItemWindow::setSymbol(const QString &name, const QString &description)
{
    if (Symbol::exists(name)) {
        m_symbol = name;
        m_symbolDescription = description;
    } else {
        m_symbol.reset();
    }
    updateAccessibleName();
    update();
    if (m_length == variableLength)
        place();
}

void StatusItemWindow::clearImage()
{
    m_symbol.reset();
    updateAccessibleName();
    update();
    if (m_length == variableLength)
        place();
}

void StatusItemWindow::setAttributedTitle(const AttributedText &title)
{
    m_title = title;
    updateAccessibleName();
    update();
    if (m_length == variableLength)
        place();
}

void StatusItemWindow::updateAccessibleName()
{
    QString name;
    // The title alone says whose item it is only to the eye, by its place on the screen.
    if (!m_title.isEmpty())
        name = windowTitle() + u", "_s + m_title.plainText();
    else if (m_symbol)
        name = m_symbolDescription;
    // Each change is announced to assistive tools, so only a real one is made.
    if (!name.isEmpty() && name != accessibleName())
        setAccessibleName(name);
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
    facts.isExposed = (m_awaitingExposure || window->isExposed()) && !(m_desktopWatch && m_desktopWatch->isCovered());
    facts.frame = Screen::fromQt(QRectF(window->geometry()));
    if (const QScreen *screen = window->screen())
        facts.screen = Screen::of(*screen);
    facts.isCrowdedOut = isTitleCut();
    facts.isStackingKnown = !m_desktopWatch || !m_awaitingStacking || m_desktopWatch->isWindowViewable();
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
    // The top edge of the screen itself: the available area already leaves out the strip
    // this item reserves, and placing it there would move it down by its own height at
    // every change of the screens.
    ScreenLayout layout = layoutOf(*screen);
    if (m_desktopWatch) {
        // The screen that ends where the root does ends there exactly.
        const QRect native = layout.native();
        const int rootWidth = m_desktopWatch->rootSize().width();
        if (std::abs(native.x() + native.width() - rootWidth) <= 1)
            layout.nativeEnd = rootWidth;
    }
    const QRect bounds = screen->geometry();
    const QRect available = screen->availableGeometry().intersected(bounds);
    const int right = available.isEmpty() ? bounds.x() + bounds.width() : available.x() + available.width();
    const double length = m_length == variableLength ? contentWidth() + 2 * padding : m_length;
    // Half the screen at most, so a runaway title can neither push the strip off the
    // screen nor crowd out everything else at the top.
    const int width = StatusItemPlacement::stripWidth(length, layout.ratio, bounds.width() / 2);
    // Below what the desktop reserves at the top (other panels' hints, which never hold ours,
    // and space it keeps without a window) and below the panels that reserve nothing; all in
    // the server's pixels, so the strip lies flush at any scale.
    int reach = 0;
    if (m_desktopWatch) {
        const X11::DesktopWatch::Reservations &desktop = m_desktopWatch->reservations();
        m_unseenReservation =
            StatusItemPlacement::unseenReservation(layout, desktop.workArea, desktop.deepest, m_ownBottoms, m_unseenReservation);
        std::vector<TopStrut> struts = desktop.struts;
        if (m_unseenReservation)
            struts.push_back(*m_unseenReservation);
        const QRect span = StatusItemPlacement::strip(layout, right, width, int(thickness), 0);
        reach = std::max(StatusItemPlacement::topReach(layout, struts),
                         StatusItemPlacement::dockReach(layout, desktop.docks, span.x(), span.x() + span.width()));
    }
    const QRect native = StatusItemPlacement::strip(layout, right, width, int(thickness), reach);
    const QRect frame = layout.toLogical(native);
    bool moved = false;
    if (geometry() != frame) {
        setGeometry(frame);
        moved = true;
    }
    QWindow *window = windowHandle();
    // Qt rounds a logical place and size each on its own; where that misses the server's
    // pixels (a fractional scale), the strip is placed in them directly.
    if (window && (moved || native != m_native) && layout.toNative(frame) != native)
        X11::setNativeGeometry(*window, native);
    m_native = native;

    std::vector<ScreenLayout> screens;
    for (const QScreen *each : QGuiApplication::screens())
        screens.push_back(layoutOf(*each));
    const std::optional<TopStrut> strut = StatusItemPlacement::topStrut(native, layout, screens);
    if (m_strutWritten && strut == m_strut)
        return;
    if (!window)
        return;
    if (strut) {
        X11::reserveTop(*window, *strut);
        m_ownBottoms.insert(strut->bottom);
    } else {
        X11::reserveNothing(*window);
    }
    m_strut = strut;
    m_strutWritten = true;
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
    if (!isTitleCut())
        return m_title;
    return m_title.elided(width() - 2 * padding - symbolSize().width());
}

bool StatusItemWindow::isTitleCut() const
{
    if (m_title.isEmpty())
        return false;
    const double room = width() - 2 * padding - symbolSize().width();
    // Rounding to whole pixels may leave a title that fits a hair over its room.
    return m_title.measure().width > room + 0.5;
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
    QWindow *window = windowHandle();
    m_awaitingExposure = window && !window->isExposed();
    // A window manager may place the strip under a full-screen window a moment after it is shown.
    m_awaitingStacking = m_desktopWatch != nullptr;
    if (m_awaitingExposure || m_awaitingStacking) {
        // A window mapped under another gets no report at all; after a moment its silence counts.
        QTimer::singleShot(exposureGraceMs, this, [this] {
            m_awaitingExposure = false;
            m_awaitingStacking = false;
        });
    }
}

void StatusItemWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_awaitingExposure = false;
    m_awaitingStacking = false;
}

void StatusItemWindow::mousePressEvent(QMouseEvent *event)
{
    // Like a menu-bar button, it acts on the press.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
    event->accept();
}
