/*
 * Converts Qt's y-down global rectangles to y-up frames measured from the primary screen's
 * bottom-left corner and back, reading that corner anew at each call.
 */
#include "screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

/** The primary screen's left and bottom edges in Qt's global coordinates; zero without screens. */
std::pair<double, double> origin()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {0, 0};
    const QRectF geometry = primary->geometry();
    return {geometry.x(), geometry.y() + geometry.height()};
}

} // namespace

QRectF Screen::toQt(const QRectF &frame)
{
    const auto [left, bottom] = origin();
    // The flip changes which edge y names: on a 1080-high primary at 0,0, a frame at y 0 with
    // height 22 becomes Qt y 1058.
    return {frame.x() + left, bottom - (frame.y() + frame.height()), frame.width(), frame.height()};
}

QRectF Screen::fromQt(const QRectF &rect)
{
    const auto [left, bottom] = origin();
    return {rect.x() - left, bottom - (rect.y() + rect.height()), rect.width(), rect.height()};
}

Screen Screen::of(const QScreen &screen)
{
    Screen values;
    values.frame = fromQt(QRectF(screen.geometry()));
    values.visibleFrame = fromQt(QRectF(screen.availableGeometry()));
    return values;
}

std::vector<Screen> Screen::all()
{
    std::vector<Screen> screens;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.push_back(of(*primary));
    // The primary was added first, so skipping it here lists it once.
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.push_back(of(*screen));
    }
    return screens;
}
