#pragma once

// What the end-to-end tests start the built application with.

#include "model/team.h"
#include "platform/userdefaults.h"
#include "services/modelsettings.h"
#include "support/fixtures.h"
#include "support/fixtureserver.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

/**
 * The environment of an app that follows the Kansas City Chiefs (stored in `home`), reads
 * every feed from `server`, logs to stderr and reaches no desktop bus; no display is set.
 * Its runtime folder is in `home` too, so apps of tests that run side by side never take
 * each other for a second copy.
 */
inline QProcessEnvironment appEnvironment(const QTemporaryDir &home, const FixtureServer &server)
{
    using namespace Qt::Literals::StringLiterals;
    const QString configDir = home.filePath(u"config"_s);
    {
        UserDefaults store(configDir);
        const Team chiefs{u"12"_s, u"KC"_s, u"Kansas City Chiefs"_s, u"Chiefs"_s, std::nullopt, std::nullopt, std::nullopt};
        ModelSettings::saveFollowed(store, {FollowedTeam{u"nfl"_s, chiefs}}, {});
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUENZO_CONFIG_DIR"_s, configDir);
    environment.insert(u"QUENZO_LOG_STDERR"_s, u"1"_s);
    environment.insert(u"QUENZO_ESPN_ROOT"_s, server.base());
    environment.insert(u"QUENZO_BALLDONTLIE_ROOT"_s, server.base());
    environment.insert(u"QUENZO_KALSHI_API_ROOT"_s, server.base());
    environment.insert(u"QUENZO_POLYMARKET_MARKETS"_s, server.base() + u"markets"_s);
    environment.insert(u"QUENZO_POLYMARKET_CLOB_ROOT"_s, server.base());
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"xdg"_s));
    QDir().mkpath(home.filePath(u"run"_s));
    QFile::setPermissions(home.filePath(u"run"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"run"_s));
    // No desktop: no buses and no display, so nothing outside the test is touched.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + home.filePath(u"no-bus"_s));
    environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path="_s + home.filePath(u"no-bus"_s));
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.remove(u"QUENZO_SERVER"_s);
    return environment;
}

/** What `server` answers an app that follows the Chiefs on a day without their games. */
inline void routeQuietDay(FixtureServer &server)
{
    using namespace Qt::Literals::StringLiterals;
    server.route(u"/football/nfl/scoreboard"_s, 200, R"({"events":[]})");
    server.route(u"/football/nfl/teams/12/schedule"_s, 200, fixture(u"e2e/schedule-empty.json"_s));
}

/**
 * What most end-to-end tests start with: a server answering a quiet day, a home, and the
 * environment of an offscreen app that reads from both. Taken apart with
 * `auto &[server, home, environment] = setUp;`.
 */
struct QuietOffscreenApp
{
    FixtureServer server;
    QTemporaryDir home;
    QProcessEnvironment environment;

    QuietOffscreenApp()
    {
        using namespace Qt::Literals::StringLiterals;
        routeQuietDay(server);
        environment = appEnvironment(home, server);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    }
};
