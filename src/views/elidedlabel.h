#pragma once

#include "platform/gui/color.h"
#include "platform/gui/fonts.h"

#include <QString>
#include <QWidget>

/**
 * A text drawn as plain text, never as markup, in one of the views' fonts and a colour
 * resolved against the palette at drawing time. One line elided at the end, or up to a
 * number of wrapped lines with the last one elided.
 */
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ElidedLabel(Font font = Fonts::body, Color color = Color::semantic(Color::Role::Label), QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    /** Repaints, and asks for a new layout, only when the text differs. */
    void setText(const QString &text);
    Font textFont() const { return m_font; }
    void setTextFont(Font font);
    Color color() const { return m_color; }
    void setColor(const Color &color);
    /** 1 (the default): one line; more: wrapped onto at most that many lines. */
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    /** The lines as drawn at the current width: the last one ends in an ellipsis when text is left over. */
    [[nodiscard]] QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /** The lines as drawn into `width`, at most m_maxLines, the last one elided when text is left over. */
    QStringList lines(double width) const;
    void textChanged();

    QString m_text;
    Font m_font;
    Color m_color;
    int m_maxLines = 1;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    /** The unwrapped text's advance, kept because layouts ask for it often. */
    double m_advance = 0;
};
