#pragma once

#include "platform/gui/color.h"
#include "platform/gui/fonts.h"

#include <QAbstractButton>
#include <QString>

/**
 * A borderless button that draws only its title or its icon, in a colour resolved when
 * drawn; dimmed while pressed.
 */
class PlainButton : public QAbstractButton
{
    Q_OBJECT

public:
    /** A button that shows `title` in `font`. */
    PlainButton(const QString &title, Font font, Color color, QWidget *parent = nullptr);
    /** A button that shows the named icon at `pointSize`. */
    static PlainButton *symbol(const QString &name, double pointSize, Color color, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlainButton(QWidget *parent, Font font, Color color);

    QString m_symbol;
    double m_pointSize = 13;
    Font m_font;
    Color m_color;
};
