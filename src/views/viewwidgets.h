#pragma once

#include "platform/gui/color.h"
#include "platform/gui/fonts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>

/** A one-pixel separator line across the widget, optionally inset on the leading side. */
class Divider : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Divider)

public:
    explicit Divider(int leadingInset = 0, int trailingInset = 0, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_leadingInset;
    int m_trailingInset;
};

/** Plain text in one of the view fonts and a semantic colour, which follows the palette. */
class TextLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextLabel)

public:
    TextLabel(const QString &text, const Font &font, const Color &color, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColor();

    Color m_color;
};

/** A button drawn as its text alone (link and borderless styles), in a semantic colour. */
class TextButton : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextButton)

public:
    TextButton(const QString &text, const Font &font, const Color &color, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Color m_color;
};

/** An on/off switch at the mini size: a capsule track with a round knob. */
class SwitchButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchButton)

public:
    explicit SwitchButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

/** A busy indicator: a ring of spokes that turns while it is shown. */
class Spinner : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Spinner)

public:
    explicit Spinner(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation m_turn;
};

/** The background of a settings card: a rounded, filled and outlined rectangle behind its rows. */
class Card : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Card)

public:
    explicit Card(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/** Presses `button` for Return and Enter, as a dialog does for its default button. */
[[nodiscard]] bool pressesDefault(QKeyEvent *event, QAbstractButton *button);
