#pragma once

#include <QRectF>

#include <optional>
#include <vector>

class QScreen;

/**
 * A screen as the menu-bar code reasons about it: points in y-up global coordinates whose
 * origin is the bottom-left corner of the primary screen, so a frame's top edge is
 * y + height. Linux screens have no notch: their safe-area top inset is 0 and they report
 * no auxiliary top areas; the notch rules are still kept and tested with made-up screens.
 */
struct Screen
{
    QRectF frame;
    /** The frame less the desktop's panels and docks (ours included). */
    QRectF visibleFrame;
    double safeAreaTopInset = 0;
    /** The menu-bar areas left and right of a notch. */
    std::optional<QRectF> auxiliaryTopLeftArea;
    std::optional<QRectF> auxiliaryTopRightArea;

    bool operator==(const Screen &) const = default;

    /** The values of a Qt screen. */
    [[nodiscard]] static Screen of(const QScreen &screen);
    /** Every screen of the application, the primary one first. */
    [[nodiscard]] static std::vector<Screen> all();

    /** A y-up global frame as a Qt global (y-down) rectangle, and back. */
    [[nodiscard]] static QRectF toQt(const QRectF &frame);
    [[nodiscard]] static QRectF fromQt(const QRectF &rect);
};
