#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

/** Reports whether the network can be used: once when started, then on every change. */
class NetworkPath : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkPath)

public:
    using QObject::QObject;

    /** Starts watching; the current path follows shortly, through pathUpdated(). */
    virtual void start() = 0;

Q_SIGNALS:
    /** A path was delivered; `satisfied` when the network can be used. */
    void pathUpdated(bool satisfied);
};

/**
 * NetworkManager's word on the network, from its State on the bus: usable unless it reports
 * itself disconnected or disconnecting. Asked without waiting; the answer and every change
 * come as signals.
 */
class NetworkManagerState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkManagerState)

public:
    /** `bus`: the system bus, or a private one in tests. */
    explicit NetworkManagerState(QDBusConnection bus, QObject *parent = nullptr);

    /** Asks for the state and follows its changes. */
    void start();

    /** Whether NetworkManager's state `state` (NMState) leaves the network usable. */
    [[nodiscard]] static bool isUsable(uint state);

Q_SIGNALS:
    /** The state at start, then each change. */
    void stateChanged(bool usable);
    /** No NetworkManager on the bus, or no state from it. */
    void unavailable();

private Q_SLOTS:
    void networkManagerStateChanged(uint state);

private:
    QDBusConnection m_bus;
};

/**
 * The machine's network path: usable while a default route leaves through an interface that
 * is up, as the kernel's routing table says and tells of every change. Where the table cannot
 * be followed, NetworkManager's answer (only a reported disconnection counts as unusable);
 * without either, the path is always usable, which is logged once.
 */
class SystemNetworkPath final : public NetworkPath
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemNetworkPath)

public:
    explicit SystemNetworkPath(QObject *parent = nullptr);

    void start() override;

private:
    /** Chooses the source, follows its changes and delivers the current path. */
    void watch();
    /** Reads the routing table and delivers what it says. */
    void readRoutes();
    void watchNetworkManager();
    /** Delivers a path that differs from the last one delivered. */
    void deliver(bool satisfied);

    bool m_started = false;
    std::optional<bool> m_delivered;
};
