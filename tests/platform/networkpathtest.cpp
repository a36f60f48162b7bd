#include "platform/networkpath.h"

#include "support/networknamespace.h"
#include "support/privatebus.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

TEST(SystemNetworkPath, DeliversTheFirstPathFromTheEventLoop)
{
    // Whichever backend this machine has (or none), the first path comes once, after start().
    SystemNetworkPath path;
    std::vector<bool> delivered;
    QObject::connect(&path, &NetworkPath::pathUpdated, [&](bool satisfied) { delivered.push_back(satisfied); });

    path.start();
    path.start();
    EXPECT_TRUE(delivered.empty());

    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST(SystemNetworkPath, TellsItsFirstPathOnceTheEventLoopRuns)
{
    SystemNetworkPath path;
    bool delivered = false;
    QObject::connect(&path, &NetworkPath::pathUpdated, [&] { delivered = true; });
    // Nothing is read or told while start() runs: it would hold up whatever the application starts next.
    path.start();
    EXPECT_FALSE(delivered);

    QElapsedTimer waited;
    waited.start();
    while (!delivered && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(delivered);
}

namespace {

using Commands = std::vector<QStringList>;

/** A veth pair, both ends up, with an IPv4 network on the first: a default route's way out. */
Commands vethPair(const QString &name, const QString &peer, const QString &address)
{
    return {{u"link"_s, u"add"_s, name, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, peer},
            {u"addr"_s, u"add"_s, address, u"dev"_s, name},
            {u"link"_s, u"set"_s, name, u"up"_s},
            {u"link"_s, u"set"_s, peer, u"up"_s}};
}

Commands operator+(Commands first, const Commands &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const Commands ipv4Path = vethPair(u"veth0"_s, u"veth1"_s, u"10.200.0.1/24"_s)
                        + Commands{{u"route"_s, u"add"_s, u"default"_s, u"via"_s, u"10.200.0.2"_s}};

struct RouteCase
{
    const char *name;
    /** From the loopback alone to a usable path. */
    Commands gain;
    /** From there to no usable path. */
    Commands lose;
};
QUENZO_PRINT_CASE_BY_NAME(RouteCase)

class SystemNetworkPathInANamespace : public ::testing::TestWithParam<RouteCase>
{
};

} // namespace

// The path follows the kernel's routing table, whatever manages the network: a default route
// on a link that is up is a path, and every way of losing it is seen.
TEST_P(SystemNetworkPathInANamespace, FollowsTheDefaultRoutes)
{
    NetworkNamespace space;
    if (!space.unavailable().isEmpty())
        GTEST_SKIP() << space.unavailable().toStdString();

    SystemNetworkPath path;
    std::vector<bool> delivered;
    QObject::connect(&path, &NetworkPath::pathUpdated, [&](bool satisfied) { delivered.push_back(satisfied); });
    path.start();
    ASSERT_TRUE(waitUntil([&] { return !delivered.empty(); }, 5000));
    EXPECT_EQ(delivered, std::vector<bool>{false}) << "the loopback alone is no path";

    for (const QStringList &command : GetParam().gain)
        ASSERT_TRUE(space.ip(command));
    EXPECT_TRUE(waitUntil([&] { return delivered.back(); }, 5000)) << "no path after the route came";

    for (const QStringList &command : GetParam().lose)
        ASSERT_TRUE(space.ip(command));
    EXPECT_TRUE(waitUntil([&] { return !delivered.back(); }, 5000)) << "still a path after it went";
}

INSTANTIATE_TEST_SUITE_P(
    Routes, SystemNetworkPathInANamespace,
    ::testing::Values(
        RouteCase{"Ipv4RouteRemoved", ipv4Path, {{u"route"_s, u"del"_s, u"default"_s}}},
        RouteCase{"Ipv6RouteRemoved",
                  vethPair(u"veth0"_s, u"veth1"_s, u"10.200.0.1/24"_s)
                      + Commands{{u"-6"_s, u"addr"_s, u"add"_s, u"fd00:200::1/64"_s, u"dev"_s, u"veth0"_s, u"nodad"_s},
                                 {u"-6"_s, u"route"_s, u"add"_s, u"default"_s, u"via"_s, u"fd00:200::2"_s, u"dev"_s, u"veth0"_s}},
                  {{u"-6"_s, u"route"_s, u"del"_s, u"default"_s}}},
        RouteCase{"LinkDown", ipv4Path, {{u"link"_s, u"set"_s, u"veth0"_s, u"down"_s}}},
        RouteCase{"CarrierLost", ipv4Path, {{u"link"_s, u"set"_s, u"veth1"_s, u"down"_s}}},
        RouteCase{"LinkDeleted", ipv4Path, {{u"link"_s, u"del"_s, u"veth0"_s}}},
        // The kernel drops the route through a gateway no address reaches any more, silently.
        RouteCase{"AddressRemoved", ipv4Path, {{u"addr"_s, u"del"_s, u"10.200.0.1/24"_s, u"dev"_s, u"veth0"_s}}},
        RouteCase{"OneOfTwoPathsLeft",
                  vethPair(u"veth0"_s, u"veth1"_s, u"10.200.0.1/24"_s) + vethPair(u"veth2"_s, u"veth3"_s, u"10.201.0.1/24"_s)
                      + Commands{{u"route"_s, u"add"_s, u"default"_s, u"nexthop"_s, u"via"_s, u"10.200.0.2"_s, u"dev"_s,
                                  u"veth0"_s, u"nexthop"_s, u"via"_s, u"10.201.0.2"_s, u"dev"_s, u"veth2"_s},
                                 {u"link"_s, u"set"_s, u"veth1"_s, u"down"_s}},
                  // Without a carrier the route stays, its ways out dead.
                  {{u"link"_s, u"set"_s, u"veth3"_s, u"down"_s}}},
        // What is left then is a default route that leads nowhere.
        RouteCase{"UnreachableDefaultLeft",
                  ipv4Path + Commands{{u"route"_s, u"add"_s, u"unreachable"_s, u"default"_s, u"metric"_s, u"500"_s}},
                  {{u"route"_s, u"del"_s, u"default"_s, u"via"_s, u"10.200.0.2"_s}}},
        RouteCase{"DefaultThroughTheLoopbackLeft",
                  ipv4Path + Commands{{u"route"_s, u"add"_s, u"default"_s, u"dev"_s, u"lo"_s, u"metric"_s, u"500"_s}},
                  {{u"route"_s, u"del"_s, u"default"_s, u"via"_s, u"10.200.0.2"_s}}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- NetworkManager's state, where the routing table cannot be followed ---

namespace {

/** NetworkManager's State on a private bus, as the real one exports it. */
class FakeNetworkManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)

public:
    explicit FakeNetworkManager(uint state)
        : m_state(state)
    {
    }

    [[nodiscard]] uint state() const { return m_state; }

private:
    uint m_state;
};

/** What a NetworkManagerState reported, in order: "usable", "unusable" or "unavailable". */
struct StateRecorder
{
    explicit StateRecorder(NetworkManagerState &state)
    {
        QObject::connect(&state, &NetworkManagerState::stateChanged,
                         [this](bool usable) { seen << (usable ? u"usable"_s : u"unusable"_s); });
        QObject::connect(&state, &NetworkManagerState::unavailable, [this] { seen << u"unavailable"_s; });
    }

    bool waitFor(qsizetype count) const
    {
        return waitUntil([&] { return seen.size() >= count; }, 3000);
    }

    QStringList seen;
};

void announceState(QDBusConnection &bus, uint state)
{
    QDBusMessage message = QDBusMessage::createSignal(u"/org/freedesktop/NetworkManager"_s,
                                                      u"org.freedesktop.NetworkManager"_s, u"StateChanged"_s);
    message << state;
    ASSERT_TRUE(bus.send(message));
}

} // namespace

struct NetworkManagerCase
{
    const char *name;
    uint state;
    bool usable;
};

class NetworkManagerStateUsable : public testing::TestWithParam<NetworkManagerCase>
{
};

TEST_P(NetworkManagerStateUsable, OnlyADisconnectionIsUnusable)
{
    EXPECT_EQ(NetworkManagerState::isUsable(GetParam().state), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(States, NetworkManagerStateUsable,
    testing::Values(NetworkManagerCase{"Unknown", 0, true}, NetworkManagerCase{"Asleep", 10, true},
                    NetworkManagerCase{"Disconnected", 20, false}, NetworkManagerCase{"Disconnecting", 30, false},
                    NetworkManagerCase{"Connecting", 40, true}, NetworkManagerCase{"ConnectedLocal", 50, true},
                    NetworkManagerCase{"ConnectedSite", 60, true}, NetworkManagerCase{"ConnectedGlobal", 70, true}),
    [](const testing::TestParamInfo<NetworkManagerCase> &info) { return std::string(info.param.name); });

TEST(NetworkManagerState, ReadsTheStateThenFollowsNetworkManagersChanges)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection networkManager = bus.connect(u"networkmanager"_s);
    FakeNetworkManager fake(20);
    ASSERT_TRUE(networkManager.registerObject(u"/org/freedesktop/NetworkManager"_s, &fake,
                                              QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(networkManager.registerService(u"org.freedesktop.NetworkManager"_s));
    QDBusConnection impostor = bus.connect(u"impostor"_s);

    NetworkManagerState state(bus.connect(u"system"_s));
    StateRecorder recorder(state);
    state.start();
    EXPECT_TRUE(recorder.seen.isEmpty()) << "the state was waited for";
    ASSERT_TRUE(recorder.waitFor(1));

    announceState(impostor, 70);
    // The bus delivers in order: a later, genuine signal shows the forged one was dropped.
    announceState(networkManager, 70);
    ASSERT_TRUE(recorder.waitFor(2));
    announceState(networkManager, 30);
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(recorder.seen, (QStringList{u"unusable"_s, u"usable"_s, u"unusable"_s}));
}

TEST(NetworkManagerState, WithoutNetworkManagerOnTheBusItIsUnavailable)
{
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    NetworkManagerState state(bus.connect(u"system"_s));
    StateRecorder recorder(state);
    state.start();
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.seen, QStringList{u"unavailable"_s});
}

TEST(NetworkManagerState, WithoutABusItIsUnavailable)
{
    NetworkManagerState state(QDBusConnection::connectToBus(u"unix:path=/nonexistent/quenzo-test-bus"_s, u"none"_s));
    StateRecorder recorder(state);
    state.start();
    EXPECT_EQ(recorder.seen, QStringList{u"unavailable"_s});
    QDBusConnection::disconnectFromBus(u"none"_s);
}

#include "networkpathtest.moc"
