#pragma once

#include "platform/gui/attributedtext.h"
#include "platform/gui/color.h"
#include "platform/gui/screen.h"
#include "platform/gui/statusitemplacement.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <vector>

class QScreen;

namespace X11 {
class DesktopWatch;
}

/** What the visibility check reads of the status item's window. */
struct StatusItemFacts
{
    /** The native window exists. */
    bool hasWindow = false;
    bool isVisible = false;
    /**
     * The window system shows some of it and no window above covers it, the stand-in for
     * "not occluded"; a window just shown counts as exposed until the window system first
     * reports on it.
     */
    bool isExposed = false;
    /** In y-up global coordinates. */
    QRectF frame;
    std::optional<Screen> screen;
    /** The title does not fit the strip and is drawn cut. */
    bool isCrowdedOut = false;
    /**
     * The stacking order has been read since the window was shown, so `isExposed` is the
     * truth; false while a window manager has yet to place a newly shown strip.
     */
    bool isStackingKnown = true;
};

/**
 * The status item: a frameless strip at the top edge of the primary screen, or just below
 * what the desktop reserves there (other panels, space kept without a window, panels that
 * reserve nothing but show), at the right of its available area, that shows a symbol or an
 * attributed title on the reference bar colour of its appearance. It never takes the focus
 * and is in no taskbar; on X11 it is a dock that reserves its own stretch of the top edge, as
 * desktop panels do, where the desktop's layout lets it, lies in whole device pixels of its
 * screen, and stacks below the other panels. It is never wider than half its screen: a
 * longer title is cut at its end. A click, or the press action of assistive tools, calls
 * `clicked`.
 */
class StatusItemWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItemWindow)

public:
    /** The height of the strip, the status bar thickness. */
    static constexpr double thickness = 22;
    /** The length that fits the content. */
    static constexpr double variableLength = -1;
    /** Space on each side of the content when the length fits it. */
    static constexpr double padding = 4;
    /** The size symbols are drawn at: the system font's. */
    static constexpr double symbolPointSize = 13;
    /** How long a newly shown window counts as exposed without word from the window system. */
    static constexpr int exposureGraceMs = 1000;

    /** `lightBar` and `darkBar`: the background on a light and a dark desktop. */
    StatusItemWindow(Color lightBar, Color darkBar, QWidget *parent = nullptr);
    ~StatusItemWindow() override;

    /**
     * Shows the named symbol before any title, described as `description` to assistive
     * technology; an unknown name leaves no image.
     */
    void setSymbol(const QString &name, const QString &description);
    void clearImage();
    [[nodiscard]] bool hasImage() const { return m_symbol.has_value(); }

    void setAttributedTitle(const AttributedText &title);
    [[nodiscard]] const AttributedText &attributedTitle() const { return m_title; }

    /** The width of the strip, or `variableLength`; at most half the screen's width is used. */
    void setLength(double length);
    [[nodiscard]] double length() const { return m_length; }

    [[nodiscard]] Appearance appearance() const;
    [[nodiscard]] StatusItemFacts facts() const;
    /** The title as drawn: cut to the room the strip leaves it. */
    [[nodiscard]] AttributedText drawnTitle() const;
    /** The title is longer than the room the strip leaves it. */
    [[nodiscard]] bool isTitleCut() const;

Q_SIGNALS:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] QSizeF symbolSize() const;
    [[nodiscard]] double contentWidth() const;
    /**
     * Moves the strip to the top right of the primary screen, below the other panels there,
     * and reserves its stretch of the edge.
     */
    void place();
    void watchScreen(QScreen *screen);
    /** The name assistive tools read: the title's words, else the symbol's description. */
    void updateAccessibleName();

    Color m_lightBar;
    Color m_darkBar;
    std::optional<QString> m_symbol;
    QString m_symbolDescription;
    AttributedText m_title;
    double m_length = variableLength;
    /** Shown, and the window system has not said yet whether any of it can be seen. */
    bool m_awaitingExposure = false;
    /** Shown, and the stacking order has not been read since. */
    bool m_awaitingStacking = false;
    /** What the strip has reserved, once it has said so; written again only when it changes. */
    std::optional<TopStrut> m_strut;
    bool m_strutWritten = false;
    /** Every depth the strip has reserved down to: the work area shows them, and they prove nothing. */
    std::set<int> m_ownBottoms;
    /** What the desktop reserves at the top without a window, as learnt from the work area. */
    std::optional<TopStrut> m_unseenReservation;
    /** Where the strip was last put, in the server's pixels. */
    QRect m_native;
    /** On X11: whether another window covers the strip, and what the other panels reserve. */
    std::unique_ptr<X11::DesktopWatch> m_desktopWatch;
};
