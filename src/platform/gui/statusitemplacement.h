#pragma once

#include <QRect>

#include <optional>
#include <set>
#include <vector>

/**
 * A screen as Qt shows it and as the X server lays it out. Qt keeps each screen's top-left
 * corner where the server has it and scales only what lies inside the screen, by that
 * screen's own factor; so a rectangle maps to the server's pixels through its own screen.
 */
struct ScreenLayout
{
    /** Qt's global geometry of the screen, in device-independent pixels. */
    QRect geometry;
    /** Device pixels per device-independent pixel on this screen. */
    double ratio = 1;
    /**
     * Where the screen ends on the server, where that is known: its logical width times the
     * ratio may miss it by a pixel either way (1280 pixels at 1.75 are 731 logical ones,
     * which make 1279).
     */
    std::optional<int> nativeEnd = std::nullopt;

    /**
     * A rectangle on this screen in the server's pixels: native origin + (logical - logical
     * origin) x ratio, the size times the ratio, rounded as Qt rounds window geometry.
     */
    [[nodiscard]] QRect toNative(const QRect &logical) const;
    /** A rectangle of the server's pixels on this screen as Qt reads it back, rounded as Qt rounds. */
    [[nodiscard]] QRect toLogical(const QRect &native) const;
    /** The device pixel where a logical x on this screen falls: an edge, rounded on its own. */
    [[nodiscard]] int nativeX(int logicalX) const;
    /** The screen itself in the server's pixels. */
    [[nodiscard]] QRect native() const;

    bool operator==(const ScreenLayout &) const = default;
};

/** What a top strut reserves, in the server's pixels: from the top of the root window down to `bottom`, over [startX, endX). */
struct TopStrut
{
    int bottom = 0;
    int startX = 0;
    int endX = 0;

    bool operator==(const TopStrut &) const = default;
    auto operator<=>(const TopStrut &) const = default;
};

/** Where the status item goes among the screens and the other panels of the desktop. */
namespace StatusItemPlacement {

/**
 * The strip's width in device-independent pixels for `length` on a screen at `ratio`: at
 * least `length` (at most `widest`), and a width whose device pixels window managers leave
 * whole. Wherever Qt scales it announces a resize step of one device-independent pixel, the
 * ratio rounded to whole device pixels, and window managers cut a window's size down to
 * whole steps; so the width is rounded up until its device pixels make whole steps.
 */
[[nodiscard]] int stripWidth(double length, double ratio, int widest);

/**
 * How far below the top edge of `screen` the top struts of other panels reach, in the
 * server's pixels; 0 when none does. A strut that misses the screen, or reaches through all
 * of it (the panel of a screen below), is no panel at its top.
 */
[[nodiscard]] int topReach(const ScreenLayout &screen, const std::vector<TopStrut> &others);

/**
 * How far below the top edge of `screen` the docks that reserve nothing reach over the
 * device pixels [startX, endX), in the server's pixels; 0 when none does. Only a dock that
 * starts at or above the screen's top edge is a panel there; one that reaches through all of
 * the screen stands at its side.
 */
[[nodiscard]] int dockReach(const ScreenLayout &screen, const std::vector<QRect> &docks, int startX, int endX);

/**
 * What the desktop reserves at the top of `screen` without a window that says so (a shell
 * that draws its bar itself, a window manager's margins), as a strut across the work area:
 * the work area's top where it lies deeper than every top strut in sight (`seen`, the item's
 * own included) and than every bottom the item has reserved down to itself (`ownBottoms`: the
 * window manager may still hold an older one); else `previous`, learned before while the
 * item's own strut did not hide it, unless the work area now ends above it. The work area is
 * one rectangle for all screens, so it tells of a screen at the top of the desktop only, and
 * of a bar, not of half the screen.
 */
[[nodiscard]] std::optional<TopStrut> unseenReservation(const ScreenLayout &screen, const std::optional<QRect> &workArea,
                                                        int seen, const std::set<int> &ownBottoms,
                                                        const std::optional<TopStrut> &previous);

/**
 * The strip in the server's pixels: `width` device-independent pixels wide, `height` high cut
 * to whole resize steps as window managers cut it, ending on the device pixel where the
 * logical x `right` falls (the edge is placed first, so rounding never carries it onto the
 * next screen), `reach` device pixels below the screen's top, and never off its bottom.
 */
[[nodiscard]] QRect strip(const ScreenLayout &screen, int right, int width, int height, int reach);

/**
 * The top strut that reserves `strip` (in the server's pixels), which lies on `screen`, among
 * all `screens`: counted from the top of the desktop, so it takes in whatever lies above the
 * strip on its screen (the panels it sits below). None when another screen lies above
 * `screen` across the strip's width: the strut would take that screen's height.
 */
[[nodiscard]] std::optional<TopStrut> topStrut(const QRect &strip, const ScreenLayout &screen,
                                               const std::vector<ScreenLayout> &screens);

} // namespace StatusItemPlacement
