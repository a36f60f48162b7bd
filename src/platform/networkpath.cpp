#include "networkpath.h"

#include "platform/log.h"
#include "platform/routingtable.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString networkManagerService = u"org.freedesktop.NetworkManager"_s;
const QString networkManagerPath = u"/org/freedesktop/NetworkManager"_s;

/** Logs `line` (a format without arguments) the first time only. */
void logOnce(bool &logged, const char *line)
{
    if (!std::exchange(logged, true))
        Log::notice(line);
}

} // namespace

SystemNetworkPath::SystemNetworkPath(QObject *parent)
    : NetworkPath(parent)
{
}

void SystemNetworkPath::start()
{
    if (m_started)
        return;
    m_started = true;
    // The first path arrives like every later one: from the event loop, after start() returns.
    // Choosing the source waits until then too, so the application's start-up does not wait for it.
    QTimer::singleShot(0, this, [this] { watch(); });
}

void SystemNetworkPath::watch()
{
    auto *table = new RoutingTable(this);
    if (table->watch()) {
        connect(table, &RoutingTable::changed, this, &SystemNetworkPath::readRoutes);
        connect(table, &RoutingTable::broken, this, [this, table] {
            Log::notice("network: stopped following the routing table (%{public}s); the network counts as usable",
                        table->failure());
            deliver(true);
        });
        readRoutes();
        return;
    }
    Log::notice("network: cannot follow the routing table (%{public}s)", table->failure());
    delete table;
    watchNetworkManager();
}

void SystemNetworkPath::readRoutes()
{
    const std::optional<bool> path = RoutingTable::hasDefaultRoute();
    if (!path) {
        // Unknown is not offline: an offline state nothing reports the end of would stop the polls for good.
        static bool logged = false;
        logOnce(logged, "network: cannot read the routing table; the network counts as usable");
    }
    deliver(path.value_or(true));
}

void SystemNetworkPath::watchNetworkManager()
{
    // NetworkManager's own state, read as Qt's NetworkManager backend reads it, over the bus
    // the program already uses rather than through Qt Network. (GLib's network monitor
    // reports a lost network but never its return.)
    auto *manager = new NetworkManagerState(QDBusConnection::systemBus(), this);
    connect(manager, &NetworkManagerState::stateChanged, this, &SystemNetworkPath::deliver);
    connect(manager, &NetworkManagerState::unavailable, this, [this, manager] {
        static bool logged = false;
        logOnce(logged, "network: no reachability backend; the network counts as usable");
        manager->deleteLater();
        deliver(true);
    });
    manager->start();
}

void SystemNetworkPath::deliver(bool satisfied)
{
    if (m_delivered == satisfied)
        return;
    m_delivered = satisfied;
    Q_EMIT pathUpdated(satisfied);
}

NetworkManagerState::NetworkManagerState(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

bool NetworkManagerState::isUsable(uint state)
{
    // NM_STATE_DISCONNECTED and NM_STATE_DISCONNECTING. Local or site-only connectivity still
    // leaves a usable interface, and an unknown state is not offline.
    return state != 20 && state != 30;
}

void NetworkManagerState::start()
{
    if (!m_bus.isConnected()) {
        Q_EMIT unavailable();
        return;
    }
    // Only NetworkManager itself may announce its state.
    m_bus.connect(networkManagerService, networkManagerPath, networkManagerService, u"StateChanged"_s, this,
                  SLOT(networkManagerStateChanged(uint)));
    QDBusMessage get = QDBusMessage::createMethodCall(networkManagerService, networkManagerPath,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << networkManagerService << u"State"_s;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        bool isNumber = false;
        const uint state = reply.isError() ? 0 : reply.value().variant().toUInt(&isNumber);
        if (!isNumber) {
            Q_EMIT unavailable();
            return;
        }
        Q_EMIT stateChanged(isUsable(state));
    });
}

void NetworkManagerState::networkManagerStateChanged(uint state)
{
    Q_EMIT stateChanged(isUsable(state));
}
