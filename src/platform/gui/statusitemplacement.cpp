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

QRect ScreenLayout::toLogical(const QRect &native) const
{
    const QPoint origin = geometry.topLeft();
    return {origin + (native.topLeft() - origin) / ratio, native.size() / ratio};
}

int ScreenLayout::nativeX(int logicalX) const
{
    if (nativeEnd && logicalX == geometry.x() + geometry.width())
        return *nativeEnd;
    return geometry.x() + qRound((logicalX - geometry.x()) * ratio);
}

QRect ScreenLayout::native() const
{
    QRect native = toNative(geometry);
    if (nativeEnd)
        native.setRight(*nativeEnd - 1);
    return native;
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

int topReach(const ScreenLayout &screen, const std::vector<TopStrut> &others)
{
    const QRect native = screen.native();
    int reach = 0;
    for (const TopStrut &strut : others) {
        const bool across = strut.startX < native.x() + native.width() && strut.endX > native.x();
        const int depth = strut.bottom - native.y();
        if (across && depth > 0 && depth < native.height())
            reach = std::max(reach, depth);
    }
    return reach;
}

int dockReach(const ScreenLayout &screen, const std::vector<QRect> &docks, int startX, int endX)
{
    const QRect native = screen.native();
    int reach = 0;
    for (const QRect &dock : docks) {
        const bool across = dock.x() < endX && dock.x() + dock.width() > startX;
        const int depth = dock.y() + dock.height() - native.y();
        if (across && dock.y() <= native.y() && depth > 0 && depth < native.height())
            reach = std::max(reach, depth);
    }
    return reach;
}

std::optional<TopStrut> unseenReservation(const ScreenLayout &screen, const std::optional<QRect> &workArea, int seen,
                                          const std::set<int> &ownBottoms, const std::optional<TopStrut> &previous)
{
    const QRect native = screen.native();
    if (!workArea || workArea->isEmpty() || native.y() != 0 || workArea->y() >= native.height() / 2)
        return std::nullopt;
    const int top = workArea->y();
    // What the item itself once reserved proves nothing: reading it back would push the item
    // down by its own height again and again.
    if (top > seen && !ownBottoms.contains(top))
        return TopStrut{top, workArea->x(), workArea->x() + workArea->width()};
    if (previous && top < previous->bottom)
        return std::nullopt;
    return previous;
}

QRect strip(const ScreenLayout &screen, int right, int width, int height, int reach)
{
    const QRect native = screen.native();
    const int nativeWidth = qRound(width * screen.ratio);
    // Window managers cut a height to whole resize steps, as they cut a width.
    const int step = std::max(1, qRound(screen.ratio));
    const int nativeHeight = std::max(step, qRound(height * screen.ratio) / step * step);
    const int end = std::min(screen.nativeX(right), native.x() + native.width());
    const int top = native.y() + std::clamp(reach, 0, std::max(0, native.height() - nativeHeight));
    return {end - nativeWidth, top, nativeWidth, nativeHeight};
}

std::optional<TopStrut> topStrut(const QRect &strip, const ScreenLayout &screen, const std::vector<ScreenLayout> &screens)
{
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
