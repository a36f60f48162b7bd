#pragma once

#include "platform/gui/color.h"

#include <QAbstractButton>
#include <QString>

/** A borderless button that draws only one of our named icons, tinted; dimmed while pressed. */
class SymbolButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SymbolButton)

public:
    SymbolButton(QString symbol, double pointSize, Color color, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_symbol;
    double m_pointSize;
    Color m_color;
};
