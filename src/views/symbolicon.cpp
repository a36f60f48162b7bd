#include "symbolicon.h"

#include <QPainter>

#include <cmath>

SymbolIcon::SymbolIcon(QString name, double pointSize, Color tint, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_pointSize(pointSize), m_tint(std::move(tint))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    updateGeometry();
    update();
}

void SymbolIcon::setTint(const Color &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void SymbolIcon::setWeight(Symbol::Weight weight)
{
    if (weight == m_weight)
        return;
    m_weight = weight;
    update();
}

QSize SymbolIcon::sizeHint() const
{
    const QSizeF natural = Symbol::naturalSize(m_name, m_pointSize);
    return {int(std::ceil(natural.width())), int(std::ceil(natural.height()))};
}

void SymbolIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbol::draw(painter, QRectF(rect()), m_name, m_pointSize, m_weight, m_tint.resolved(palette()));
}
