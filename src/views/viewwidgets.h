#pragma once

#include "platform/gui/color.h"
#include "platform/gui/fonts.h"

#include <QAbstractButton>
#include <QFocusFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>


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
    void keyPressEvent(QKeyEvent *event) override;

private:
    Color m_color;
};

/**
 * A push button that shows the keyboard's mark in the highlight colour, also as the default
 * button, which the style draws alike with the keyboard and without it.
 */
class FocusMarkedButton : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusMarkedButton)

public:
    explicit FocusMarkedButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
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

/**
 * The keyboard's mark around a control drawn as text or a symbol: a ring as strong as a
 * row's, just outside the control, where the control itself cannot paint. It lies on the
 * nearest widget around the control that has room for it, so it scrolls and clips with the
 * control; as a focus frame it is nothing for assistive tools to read.
 */
class FocusRing : public QFocusFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusRing)

public:
    /** How far the ring reaches out of the control on every side. */
    static constexpr int outset = 3;

    /** Rings `control` while it has the keyboard, for as long as it lives. */
    static void attach(QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit FocusRing(QWidget *control);
    /** Shows the ring around the control while it has the keyboard, else hides it. */
    void follow();

    QPointer<QWidget> m_control;
};

/** Presses the focused `button` for Return and Enter as for Space, as Linux desktops do; false for other keys. */
[[nodiscard]] bool pressesOnReturn(QKeyEvent *event, QAbstractButton &button);

/** Presses `button` for Return and Enter, as a dialog does for its default button. */
[[nodiscard]] bool pressesDefault(QKeyEvent *event, QAbstractButton *button);

/** The keyboard's mark around a control drawn as a shape: the shape's edge in the highlight colour. */
void drawFocusOutline(QPainter &painter, const QPalette &palette, const QRectF &shape, qreal radius);

/**
 * Moves the keyboard to the next (or previous) of `controls`, in their order, from the one
 * that has it, around to the first (or last); hidden, disabled and keyboard-less ones are
 * passed over. Tab follows the order on screen this way however late each control was made.
 */
bool focusNextInOrder(const std::vector<QWidget *> &controls, bool next);

/** Scrolls `area` so that whatever inside it takes the keyboard is in view. */
void keepFocusInView(QScrollArea *area);

/**
 * A scroll area that draws nothing of its own around what it holds and scrolls only up and
 * down; what inside it takes the keyboard scrolls into view, and it takes none itself.
 */
[[nodiscard]] QScrollArea *bareScrollArea(QWidget *parent);

/**
 * A bare scroll area as tall as what it holds at its width, up to a limit beyond which it
 * scrolls. What it holds is as wide as the area leaves it and as tall as it needs at that
 * width, as Qt would not tell for text that wraps.
 */
class FittedScrollArea : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FittedScrollArea)

public:
    explicit FittedScrollArea(QWidget *parent = nullptr);

    /** The tallest it grows; none: as tall as what it holds. */
    void setLimit(int height);
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /** The height of what it holds at `width`. */
    [[nodiscard]] int contentHeight(int width) const;
    /** Shows the scroll bar only when it scrolls, and sizes what it holds to the room left beside it. */
    void fitContent();

    int m_limit = QWIDGETSIZE_MAX;
};

/**
 * How tall `part`, one of the widgets in `screen`'s layout, may be for the whole screen to
 * be at most `room` tall at `width`: the room less what everything else in it takes.
 */
[[nodiscard]] int roomForPart(const QWidget &screen, const QWidget &part, int width, int room);
