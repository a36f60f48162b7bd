/*
 * Draws a borderless button that shows either a named symbol or one line of text, sized to exactly
 * what it draws. Both public ways in go through the private constructor, which sets the font,
 * colour and size policy. The symbol factory then sets m_symbol, and a non-empty m_symbol switches
 * sizeHint and paintEvent from text metrics to Symbol's own size and drawing. The colour is
 * resolved against the palette at each paint and drawn at half opacity while the button is held
 * down.
 */
#include "plainbutton.h"

#include "platform/gui/symbol.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

/** How much of a pressed button's colour stays. */
constexpr double pressedOpacity = 0.5;

} // namespace

PlainButton::PlainButton(QWidget *parent, Font font, Color color)
    : QAbstractButton(parent), m_font(font), m_color(std::move(color))
{
    // Like the desktop's popover buttons, these are for the pointer; a focus ring would
    // be drawn by nothing.
    setFocusPolicy(Qt::NoFocus);
    // Fixed both ways, so the button takes exactly its sizeHint, which minimumSizeHint also
    // returns.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QWidget::setFont(Fonts::qfont(m_font));
}

PlainButton::PlainButton(const QString &title, Font font, Color color, QWidget *parent) : PlainButton(parent, font, std::move(color))
{
    setText(title);
}

PlainButton *PlainButton::symbol(const QString &name, double pointSize, Color color, QWidget *parent)
{
    auto *button = new PlainButton(parent, Fonts::body, std::move(color));
    button->m_symbol = name;
    button->m_pointSize = pointSize;
    return button;
}

QSize PlainButton::sizeHint() const
{
    if (!m_symbol.isEmpty()) {
        const QSizeF natural = Symbol::naturalSize(m_symbol, m_pointSize);
        // Rounded up so nothing drawn is clipped: a natural width of 14.2 gives 15.
        return {int(std::ceil(natural.width())), int(std::ceil(natural.height()))};
    }
    const QFontMetricsF metrics(Fonts::qfont(m_font));
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
}

void PlainButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Color color = isDown() ? m_color.withOpacity(pressedOpacity) : m_color;
    const QColor ink = color.resolved(palette());
    if (!m_symbol.isEmpty()) {
        Symbol::draw(painter, QRectF(rect()), m_symbol, m_pointSize, Symbol::Weight::Regular, ink);
        return;
    }
    painter.setFont(Fonts::qfont(m_font));
    painter.setPen(ink);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
}
