#include "networkpath.h"

#include "platform/log.h"

#include <QNetworkInformation>
#include <QTimer>

#include <utility>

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
    // Loading the backend (a plugin) waits until then too, so the application's start-up
    // does not wait for it.
    QTimer::singleShot(0, this, [this] { watch(); });
}

void SystemNetworkPath::watch()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        static bool logged = false;
        if (!std::exchange(logged, true))
            Log::notice("network: no reachability backend; the network counts as usable");
        Q_EMIT pathUpdated(true);
        return;
    }
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this, [this] { deliverCurrent(); });
    deliverCurrent();
}

void SystemNetworkPath::deliverCurrent()
{
    // Local or site-only reachability still leaves a usable interface; only a reported
    // disconnection (not an unknown state) stops the polls.
    const auto reachability = QNetworkInformation::instance()->reachability();
    Q_EMIT pathUpdated(reachability != QNetworkInformation::Reachability::Disconnected);
}
