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

    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        static bool logged = false;
        if (!std::exchange(logged, true))
            Log::notice("network: no reachability backend; the network counts as usable");
        QTimer::singleShot(0, this, [this] { Q_EMIT pathUpdated(true); });
        return;
    }
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this, [this] { deliverCurrent(); });
    // The first path arrives like every later one: from the event loop, after start() returns.
    QTimer::singleShot(0, this, [this] { deliverCurrent(); });
}

void SystemNetworkPath::deliverCurrent()
{
    // Local or site-only reachability still leaves a usable interface; only a reported
    // disconnection (not an unknown state) stops the polls.
    const auto reachability = QNetworkInformation::instance()->reachability();
    Q_EMIT pathUpdated(reachability != QNetworkInformation::Reachability::Disconnected);
}
