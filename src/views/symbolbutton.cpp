#include "symbolbutton.h"

#include "platform/gui/symbol.h"
#include "views/viewwidgets.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

/** How much of a pressed button's colour stays, as for the text buttons. */
constexpr double pressedOpacity = 0.7;

} // namespace

SymbolButton::SymbolButton(QString symbol, double pointSize, Color color, QWidget *parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_pointSize(pointSize), m_color(std::move(color))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The same focus mark as the text buttons beside it.
    FocusRing::attach(this);
}

QSize SymbolButton::sizeHint() const
{
    const QSizeF natural = Symbol::naturalSize(m_symbol, m_pointSize);
    return {int(std::ceil(natural.width())), int(std::ceil(natural.height()))};
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Color color = isDown() ? m_color.withOpacity(pressedOpacity) : m_color;
    Symbol::draw(painter, QRectF(rect()), m_symbol, m_pointSize, Symbol::Weight::Regular, color.resolved(palette()));
}

void SymbolButton::keyPressEvent(QKeyEvent *event)
{
    if (!pressesOnReturn(event, *this))
        QAbstractButton::keyPressEvent(event);
}
