/*
 * A fixed-size widget that paints one named symbol at a point size, weight and tint, and gives
 * assistive tools its own accessible interface. The constructor installs, once per process, a
 * factory that hands each SymbolIcon an IconAccessible, which reads the icon's hidden flag on
 * every query: a hidden icon has no role and no text, and counts as invisible. The setters repaint
 * only on a real change, and only a name change asks the layout again, because the size hint
 * depends on name and point size alone.
 */
#include "symbolicon.h"

#include <QAccessibleWidget>
#include <QPainter>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

/** What assistive tools learn of an icon: an image with a name, or nothing when it only decorates. */
class IconAccessible : public QAccessibleWidget
{
public:
    explicit IconAccessible(SymbolIcon *icon) : QAccessibleWidget(icon, QAccessible::Graphic) { }

    QAccessible::Role role() const override { return hidden() ? QAccessible::NoRole : QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = state.invisible || hidden();
        return state;
    }
    QString text(QAccessible::Text text) const override { return hidden() ? QString() : QAccessibleWidget::text(text); }

private:
    // The constructor only takes a SymbolIcon, so the cast holds. The flag is read on each query,
    // which is why setAccessibilityHidden sends no notification.
    bool hidden() const { return static_cast<const SymbolIcon *>(object())->isAccessibilityHidden(); }
};

QAccessibleInterface *iconFactory(const QString &className, QObject *object)
{
    if (className == "SymbolIcon"_L1)
        return new IconAccessible(static_cast<SymbolIcon *>(object));
    // Returning nullptr leaves every other class to Qt's other factories and its default
    // interfaces.
    return nullptr;
}

} // namespace

SymbolIcon::SymbolIcon(QString name, double pointSize, Color tint, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_pointSize(pointSize), m_tint(std::move(tint))
{
    // Qt keeps one interface per widget from the first time it is asked for.
    static const bool installed = (QAccessible::installFactory(iconFactory), true);
    // installed exists only so that the function-local static runs the install once, when the
    // first icon is built.
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolIcon::setAccessibilityHidden(bool hidden)
{
    m_accessibilityHidden = hidden;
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
    // Rounding up keeps the symbol from being clipped: a natural 17.2 x 16.0 gives 18 x 16.
    return {int(std::ceil(natural.width())), int(std::ceil(natural.height()))};
}

void SymbolIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbol::draw(painter, QRectF(rect()), m_name, m_pointSize, m_weight, m_tint.resolved(palette()));
}
