#pragma once

#include "platform/gui/color.h"
#include "platform/gui/symbol.h"

#include <QString>
#include <QWidget>

/** One of our named icons at a point size, tinted with a colour resolved when drawn. */
class SymbolIcon : public QWidget
{
    Q_OBJECT

public:
    SymbolIcon(QString name, double pointSize, Color tint, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const Color &tint() const { return m_tint; }
    void setTint(const Color &tint);
    void setWeight(Symbol::Weight weight);
    /** A decoration: assistive tools are told it is not there. Otherwise an image named by its accessible name. */
    void setAccessibilityHidden(bool hidden);
    bool isAccessibilityHidden() const { return m_accessibilityHidden; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    double m_pointSize;
    Color m_tint;
    Symbol::Weight m_weight = Symbol::Weight::Regular;
    bool m_accessibilityHidden = false;
};
