#include "windowsystem.h"

using namespace Qt::Literals::StringLiterals;

std::optional<QByteArray> WindowSystem::platformFor(const QProcessEnvironment &environment)
{
    // Qt treats an empty QT_QPA_PLATFORM as unset, and so do we.
    if (environment.value(u"WAYLAND_DISPLAY"_s).isEmpty() || !environment.value(u"QT_QPA_PLATFORM"_s).isEmpty())
        return std::nullopt;
    return QByteArray("xcb");
}
