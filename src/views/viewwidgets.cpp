#include "viewwidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The keyboard's mark around a push button, whose corners are nearly square.
constexpr qreal s_buttonFocusRadius = 3;
// The ring around a control drawn as text or a symbol.
constexpr qreal s_ringRadius = 4;
// The mini switch and its knob's inset from the track's edge.
constexpr QSize s_switchSize(26, 15);
// Room around the track for the keyboard's mark, a ring with a pixel of gap.
constexpr int s_switchFocusMargin = 3;
constexpr qreal s_knobInset = 1.5;
// The busy indicator's size, spoke count and turn time.
constexpr int s_spinnerSize = 18;
constexpr int s_spokes = 12;
constexpr int s_turnMs = 1000;
// A settings card's corner radius, fill opacity, outline opacity and outline width.
constexpr qreal s_cardRadius = 8;
constexpr qreal s_cardFillOpacity = 0.6;
constexpr qreal s_cardOutlineOpacity = 0.5;
constexpr qreal s_cardOutlineWidth = 0.5;

QAccessibleInterface *dividerFactory(const QString &className, QObject *object)
{
    if (className == "Divider"_L1)
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Separator);
    return nullptr;
}

int heightAt(const QLayoutItem &item, int width)
{
    if (item.isEmpty())
        return 0;
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

void makeBare(QScrollArea &area)
{
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.viewport()->setAutoFillBackground(false);
    // The rows and switches inside take the keyboard and scroll into view as they do. The
    // area takes none: a click on a row or chip leaves the keyboard in the picker's search
    // field, where Qt would otherwise hand it to the area around the row.
    area.setFocusPolicy(Qt::NoFocus);
    keepFocusInView(&area);
}

} // namespace

Divider::Divider(int leadingInset, int trailingInset, QWidget *parent)
    : QWidget(parent)
    , m_leadingInset(leadingInset)
    , m_trailingInset(trailingInset)
{
    // A separator to assistive tools, not an empty filler. Qt keeps one interface per
    // widget from the first time it is asked for.
    static const bool installed = (QAccessible::installFactory(dividerFactory), true);
    Q_UNUSED(installed);
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect line = rect().adjusted(layoutDirection() == Qt::LeftToRight ? m_leadingInset : m_trailingInset, 0,
                                       -(layoutDirection() == Qt::LeftToRight ? m_trailingInset : m_leadingInset), 0);
    painter.fillRect(line, Color::semantic(Color::Role::Separator).resolved(palette()));
}

TextLabel::TextLabel(const QString &text, const Font &font, const Color &color, QWidget *parent)
    : QLabel(parent)
    , m_color(color)
{
    // Names come from the network: never read as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(Fonts::qfont(font));
    applyColor();
}

void TextLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColor();
}

void TextLabel::applyColor()
{
    QPalette themed = palette();
    const QColor resolved = m_color.resolved(themed);
    // Setting an equal palette sends no change, so this ends.
    if (themed.color(QPalette::WindowText) == resolved)
        return;
    themed.setColor(QPalette::WindowText, resolved);
    setPalette(themed);
}

TextButton::TextButton(const QString &text, const Font &font, const Color &color, QWidget *parent)
    : QPushButton(text, parent)
    , m_color(color)
{
    setFont(Fonts::qfont(font));
    setFlat(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::attach(this);
}

QSize TextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor color = m_color.resolved(palette());
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.5f);
    else if (isDown())
        color.setAlphaF(color.alphaF() * 0.7f);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void TextButton::keyPressEvent(QKeyEvent *event)
{
    if (!pressesOnReturn(event, *this))
        QPushButton::keyPressEvent(event);
}

FocusMarkedButton::FocusMarkedButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}

void FocusMarkedButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        drawFocusOutline(painter, palette(), QRectF(rect()), s_buttonFocusRadius);
    }
}

void FocusMarkedButton::keyPressEvent(QKeyEvent *event)
{
    // Qt's push button takes Return only as a dialog's default button.
    if (!pressesOnReturn(event, *this))
        QPushButton::keyPressEvent(event);
}

SwitchButton::SwitchButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchButton::sizeHint() const
{
    return s_switchSize + QSize(2 * s_switchFocusMargin, 2 * s_switchFocusMargin);
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);

    const QRectF track = QRectF(QPointF(0, 0), QSizeF(s_switchSize)).translated((width() - s_switchSize.width()) / 2.0,
                                                                               (height() - s_switchSize.height()) / 2.0);
    const qreal radius = track.height() / 2;
    const Color trackColor = isChecked() ? Color::semantic(Color::Role::Accent)
                                         : Color::semantic(Color::Role::TertiaryLabel).withOpacity(0.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor.resolved(palette()));
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 2 * s_knobInset;
    const qreal x = isChecked() ? track.right() - s_knobInset - knob : track.left() + s_knobInset;
    const QRectF knobRect(x, track.top() + s_knobInset, knob, knob);
    painter.setBrush(Color::white().resolved(palette()));
    painter.setPen(QPen(Color::semantic(Color::Role::Separator).resolved(palette()), 0.5));
    painter.drawEllipse(knobRect);

    if (hasFocus()) {
        const qreal margin = s_switchFocusMargin;
        drawFocusOutline(painter, palette(), track.adjusted(-margin, -margin, margin, margin), radius + margin);
    }
}

Spinner::Spinner(QWidget *parent)
    : QWidget(parent)
{
    m_turn.setStartValue(0);
    m_turn.setEndValue(s_spokes);
    m_turn.setDuration(s_turnMs);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Spinner::sizeHint() const
{
    return {s_spinnerSize, s_spinnerSize};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = Color::semantic(Color::Role::SecondaryLabel).resolved(palette());
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    const int lead = m_turn.currentValue().toInt() % s_spokes;
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < s_spokes; ++i) {
        // The leading spoke is darkest; the ones behind it fade.
        const int behind = (lead - i + s_spokes) % s_spokes;
        QColor color = base;
        color.setAlphaF(base.alphaF() * static_cast<float>(1.0 - 0.75 * behind / (s_spokes - 1)));
        painter.setPen(QPen(color, side / 9, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2 * M_PI * i / s_spokes;
        painter.drawLine(QPointF(std::sin(angle) * inner, -std::cos(angle) * inner),
                         QPointF(std::sin(angle) * (outer - side / 18), -std::cos(angle) * (outer - side / 18)));
    }
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

Card::Card(QWidget *parent)
    : QWidget(parent)
{
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline lies inside the shape, as an inner border does.
    const qreal half = s_cardOutlineWidth / 2;
    const QRectF shape = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(QPen(Color::semantic(Color::Role::Separator).withOpacity(s_cardOutlineOpacity).resolved(palette()),
                        s_cardOutlineWidth));
    painter.setBrush(Color::semantic(Color::Role::QuaternaryFill).withOpacity(s_cardFillOpacity).resolved(palette()));
    painter.drawRoundedRect(shape, s_cardRadius - half, s_cardRadius - half);
}

FocusRing::FocusRing(QWidget *control)
    : QFocusFrame(control)
    , m_control(control)
{
    control->installEventFilter(this);
}

void FocusRing::attach(QWidget *control)
{
    auto *ring = new FocusRing(control);
    // The ring may lie on a widget that outlives the control.
    connect(control, &QObject::destroyed, ring, &QObject::deleteLater);
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        if (watched == m_control || event->type() == QEvent::Move || event->type() == QEvent::Resize)
            follow();
        break;
    default:
        break;
    }
    return QFocusFrame::eventFilter(watched, event);
}

void FocusRing::follow()
{
    QWidget *control = m_control;
    if (!control || !control->hasFocus() || !control->isVisible() || !control->parentWidget()) {
        hide();
        return;
    }
    const QRect around = control->rect().adjusted(-outset, -outset, outset, outset);
    // The nearest widget around the control with room for the ring: a chip's own line is
    // only as tall as the chip. The widgets in between move the control when they move.
    QWidget *host = control->parentWidget();
    while (!host->isWindow() && host->parentWidget()
           && !host->rect().contains(QRect(control->mapTo(host, around.topLeft()), around.size()))) {
        host->installEventFilter(this);
        host = host->parentWidget();
    }
    if (parentWidget() != host)
        setParent(host);
    setGeometry(QRect(control->mapTo(host, around.topLeft()), around.size()));
    raise();
    show();
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFocusOutline(painter, palette(), QRectF(rect()), s_ringRadius);
}

bool pressesOnReturn(QKeyEvent *event, QAbstractButton &button)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    button.click();
    return true;
}

bool pressesDefault(QKeyEvent *event, QAbstractButton *button)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void drawFocusOutline(QPainter &painter, const QPalette &palette, const QRectF &shape, qreal radius)
{
    // Two pixels wide, inside the shape, so a neighbour cannot paint over it.
    constexpr qreal width = 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Color::semantic(Color::Role::Accent).resolved(palette), width));
    const qreal inset = width / 2;
    painter.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset),
                            std::max<qreal>(0, radius - inset));
    painter.restore();
}

bool focusNextInOrder(const std::vector<QWidget *> &controls, bool next)
{
    std::vector<QWidget *> reachable;
    for (QWidget *control : controls) {
        if (control && control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
            reachable.push_back(control);
    }
    if (reachable.empty())
        return false;
    const auto current = std::find(reachable.begin(), reachable.end(), QApplication::focusWidget());
    QWidget *target = nullptr;
    if (current == reachable.end())
        target = next ? reachable.front() : reachable.back();
    else if (next)
        target = current + 1 == reachable.end() ? reachable.front() : *(current + 1);
    else
        target = current == reachable.begin() ? reachable.back() : *(current - 1);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

int roomForPart(const QWidget &screen, const QWidget &part, int width, int room)
{
    QLayout *layout = screen.layout();
    if (!layout)
        return room;
    const int whole = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const int index = layout->indexOf(&part);
    const int own = index >= 0 ? heightAt(*layout->itemAt(index), width) : 0;
    return room - (whole - own);
}

void keepFocusInView(QScrollArea *area)
{
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget *, QWidget *now) {
        if (now && area->widget() && area->widget()->isAncestorOf(now))
            area->ensureWidgetVisible(now);
    });
}

QScrollArea *bareScrollArea(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    makeBare(*area);
    return area;
}

FittedScrollArea::FittedScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    makeBare(*this);
    // Qt measures what wraps at the width of its own size hint, not at the area's: it would
    // scroll what fits.
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FittedScrollArea::setLimit(int height)
{
    if (height == m_limit)
        return;
    m_limit = height;
    updateGeometry();
}

int FittedScrollArea::contentHeight(int width) const
{
    const QWidget *content = widget();
    if (!content)
        return 0;
    return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
}

int FittedScrollArea::heightForWidth(int width) const
{
    // Measured without a scroll bar: with one it scrolls, and takes the limit.
    return std::max(0, std::min(contentHeight(width), m_limit));
}

QSize FittedScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    const int width = content ? content->sizeHint().width() : 0;
    return {width, heightForWidth(width)};
}

QSize FittedScrollArea::minimumSizeHint() const
{
    return {0, 0};
}

void FittedScrollArea::fitContent()
{
    QWidget *content = widget();
    if (!content)
        return;
    const bool scrolls = contentHeight(width()) > height();
    setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int inside = viewport()->width();
    const QSize size(inside, std::max(contentHeight(inside), viewport()->height()));
    if (content->size() != size)
        content->resize(size);
}

void FittedScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitContent();
}

bool FittedScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // What it holds changed its height: the layout around it measures it again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        fitContent();
    }
    return QScrollArea::eventFilter(watched, event);
}
