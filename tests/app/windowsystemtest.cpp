#include "app/windowsystem.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct PlatformCase
{
    const char *name;
    std::vector<std::pair<QString, QString>> variables;
    std::optional<QByteArray> platform;
};
QUENZO_PRINT_CASE_BY_NAME(PlatformCase)

class PlatformChoice : public ::testing::TestWithParam<PlatformCase>
{
};

TEST_P(PlatformChoice, AsksForX11OnlyInAWaylandSessionWithoutAChoice)
{
    QProcessEnvironment environment;
    for (const auto &[name, value] : GetParam().variables)
        environment.insert(name, value);
    EXPECT_EQ(WindowSystem::platformFor(environment), GetParam().platform);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlatformChoice,
    ::testing::Values(PlatformCase{"WaylandSession", {{u"WAYLAND_DISPLAY"_s, u"wayland-0"_s}}, QByteArray("xcb")},
                      PlatformCase{"WaylandBesideX11", {{u"WAYLAND_DISPLAY"_s, u"wayland-0"_s}, {u"DISPLAY"_s, u":0"_s}},
                                   QByteArray("xcb")},
                      PlatformCase{"PlatformChosenByTheUser",
                                   {{u"WAYLAND_DISPLAY"_s, u"wayland-0"_s}, {u"QT_QPA_PLATFORM"_s, u"wayland"_s}},
                                   std::nullopt},
                      PlatformCase{"EmptyChoiceIsNoChoice",
                                   {{u"WAYLAND_DISPLAY"_s, u"wayland-0"_s}, {u"QT_QPA_PLATFORM"_s, QString()}},
                                   QByteArray("xcb")},
                      PlatformCase{"X11Session", {{u"DISPLAY"_s, u":0"_s}}, std::nullopt},
                      PlatformCase{"EmptyWaylandDisplay", {{u"WAYLAND_DISPLAY"_s, QString()}}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
