#include "sleepevents.h"

using namespace Qt::Literals::StringLiterals;

SystemSleepEvents::SystemSleepEvents(QObject *parent)
    : SystemSleepEvents(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{
}

SystemSleepEvents::SystemSleepEvents(QDBusConnection systemBus, QDBusConnection sessionBus, QObject *parent)
    : SleepEvents(parent)
    , m_systemBus(std::move(systemBus))
    , m_sessionBus(std::move(sessionBus))
{
}

void SystemSleepEvents::start()
{
    if (m_started)
        return;
    m_started = true;
    // connect() on a bus that is not connected fails quietly: no events, as intended.
    if (m_systemBus.isConnected()) {
        m_systemBus.connect(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s,
                            u"PrepareForSleep"_s, this, SLOT(prepareForSleep(bool)));
    }
    if (m_sessionBus.isConnected()) {
        // Desktops publish the screen saver under more than one path; any sender and path count.
        m_sessionBus.connect(QString(), QString(), u"org.freedesktop.ScreenSaver"_s, u"ActiveChanged"_s, this,
                             SLOT(screenSaverActiveChanged(bool)));
    }
}

void SystemSleepEvents::prepareForSleep(bool starting)
{
    if (starting)
        Q_EMIT sleeping();
    else
        Q_EMIT woke();
}

void SystemSleepEvents::screenSaverActiveChanged(bool active)
{
    if (active)
        Q_EMIT sleeping();
    else
        Q_EMIT woke();
}
