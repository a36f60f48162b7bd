// The built application in a network namespace of its own: started before the network is up,
// it comes online when a default route appears and goes offline when it goes.

#include "app/appenvironment.h"
#include "support/fixtureserver.h"
#include "support/networknamespace.h"
#include "support/waituntil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(NetworkEndToEnd, AnAppStartedOfflineComesOnlineWithTheDefaultRoute)
{
    NetworkNamespace space;
    if (!space.unavailable().isEmpty())
        GTEST_SKIP() << space.unavailable().toStdString();

    // Made inside the namespace: its loopback is the app's.
    QuietOffscreenApp setUp;
    auto &[server, home, environment] = setUp;
    ASSERT_TRUE(home.isValid());

    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(QUENZO_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(5000));
    QByteArray said;
    const auto saidLine = [&](const QByteArray &line) {
        return waitUntil([&] {
            said += app.readAllStandardError();
            return said.contains(line) || app.state() != QProcess::Running;
        }, 15000) && said.contains(line);
    };

    const auto polls = [&] { return setUp.server.requestsFor(u"/football/nfl/scoreboard"_s).size(); };
    ASSERT_TRUE(saidLine("quenzo [default] network offline\n")) << said.toStdString();
    // The first tick polls before the first path arrives, as at every start; the next poll
    // would be minutes away.
    ASSERT_TRUE(waitUntil([&] { return polls() == 1; }, 5000));

    for (const QStringList &command : std::vector<QStringList>{
             {u"link"_s, u"add"_s, u"veth0"_s, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, u"veth1"_s},
             {u"addr"_s, u"add"_s, u"10.200.0.1/24"_s, u"dev"_s, u"veth0"_s},
             {u"link"_s, u"set"_s, u"veth0"_s, u"up"_s},
             {u"link"_s, u"set"_s, u"veth1"_s, u"up"_s},
             {u"route"_s, u"add"_s, u"default"_s, u"via"_s, u"10.200.0.2"_s}})
        ASSERT_TRUE(space.ip(command));
    EXPECT_TRUE(saidLine("quenzo [default] network online\n")) << said.toStdString();
    // The return of the network polls at once.
    EXPECT_TRUE(waitUntil([&] { return polls() == 2; }, 5000));

    ASSERT_TRUE(space.ip({u"route"_s, u"del"_s, u"default"_s}));
    said.clear();
    EXPECT_TRUE(saidLine("quenzo [default] network offline\n")) << said.toStdString();

    app.kill();
    app.waitForFinished(5000);
}
