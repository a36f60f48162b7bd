#include "statusitemplacement.h"

#include <QPoint>
#include <QtGlobal>
#include <QSize>

#include <algorithm>
#include <cmath>

QRect ScreenLayout::toNative(const QRect &logical) const
{
    // The way Qt maps a window's geometry: the offset and the size are each rounded.
    const QPoint origin = geometry.topLeft();
    return {origin + (logical.topLeft() - origin) * ratio, logical.size() * ratio};
}

namespace StatusItemPlacement {

int stripWidth(double length, double ratio, int widest)
{
    const int step = std::max(1, qRound(ratio));
    // As Qt maps a width to device pixels.
    const auto whole = [&](int width) { return qRound(width * ratio) % step == 0; };
    const int most = std::max(1, widest);
    int width = int(std::clamp(std::ceil(length), 1.0, double(most)));
    while (width < most && !whole(width))
        ++width;
    // At the cap, a step less rather than a cut: the cap is what the screen gives.
    while (width > 1 && !whole(width))
        --width;
    return width;
}

int topInset(const ScreenLayout &screen, const std::vector<TopStrut> &others)
{
    const QRect native = screen.native();
    int reach = 0;
    for (const TopStrut &strut : others) {
        const bool across = strut.startX < native.x() + native.width() && strut.endX > native.x();
        const int depth = strut.bottom - native.y();
        if (across && depth > 0 && depth < native.height())
            reach = std::max(reach, depth);
    }
    // A hair under a whole pixel is rounding, not a pixel more of panel.
    return int(std::ceil(reach / screen.ratio - 1e-6));
}

std::optional<TopStrut> topStrut(const QRect &frame, const ScreenLayout &screen, const std::vector<ScreenLayout> &screens)
{
    const QRect strip = screen.toNative(frame);
    const int top = screen.native().y();
    const int left = strip.x();
    const int end = strip.x() + strip.width();
    // Any screen above the item's own across the strip would lose everything down to the strip's bottom.
    for (const ScreenLayout &each : screens) {
        const QRect other = each.native();
        const bool across = other.x() < end && other.x() + other.width() > left;
        if (across && other.y() < top && !other.isEmpty())
            return std::nullopt;
    }
    return TopStrut{strip.y() + strip.height(), left, end};
}

} // namespace StatusItemPlacement
