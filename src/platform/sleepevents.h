#pragma once

#include <QDBusConnection>
#include <QObject>

/** Reports the machine or its screens going to sleep and waking up. */
class SleepEvents : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SleepEvents)

public:
    using QObject::QObject;

    /** Starts listening; nothing is reported before. */
    virtual void start() = 0;

Q_SIGNALS:
    /** The system is about to sleep, or the screens went dark. */
    void sleeping();
    /** The system or the screens woke up. */
    void woke();
};

/**
 * Sleep and wake of this machine: logind's PrepareForSleep on the system bus and the
 * screen saver's ActiveChanged on the session bus. A bus that is not there reports nothing.
 */
class SystemSleepEvents final : public SleepEvents
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemSleepEvents)

public:
    /** Listens on the machine's system and session buses. */
    explicit SystemSleepEvents(QObject *parent = nullptr);
    /** Listens on the given buses; for tests on a private bus. */
    SystemSleepEvents(QDBusConnection systemBus, QDBusConnection sessionBus, QObject *parent = nullptr);

    void start() override;

private Q_SLOTS:
    void prepareForSleep(bool starting);
    void screenSaverActiveChanged(bool active);

private:
    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    bool m_started = false;
};
