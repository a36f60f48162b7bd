#include "networkpath.h"

#include "platform/log.h"
#include "platform/routingtable.h"

#include <QNetworkInformation>
#include <QTimer>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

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
    // Qt's other backend, GLib's monitor, reports a lost network but never its return.
    if (!QNetworkInformation::loadBackendByName(u"networkmanager")) {
        static bool logged = false;
        logOnce(logged, "network: no reachability backend; the network counts as usable");
        deliver(true);
        return;
    }
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            &SystemNetworkPath::deliverReachability);
    deliverReachability();
}

void SystemNetworkPath::deliverReachability()
{
    // Local or site-only reachability still leaves a usable interface; only a reported
    // disconnection (not an unknown state) stops the polls.
    const auto reachability = QNetworkInformation::instance()->reachability();
    deliver(reachability != QNetworkInformation::Reachability::Disconnected);
}

void SystemNetworkPath::deliver(bool satisfied)
{
    if (m_delivered == satisfied)
        return;
    m_delivered = satisfied;
    Q_EMIT pathUpdated(satisfied);
}
