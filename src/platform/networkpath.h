#pragma once

#include <QObject>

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
 * The machine's network path from Qt's network information (NetworkManager, else GLib's
 * monitor). Only a reported disconnection counts as unusable. Without any backend the path
 * is always usable, which is logged once.
 */
class SystemNetworkPath final : public NetworkPath
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemNetworkPath)

public:
    explicit SystemNetworkPath(QObject *parent = nullptr);

    void start() override;

private:
    /** Loads the reachability backend, follows its changes and delivers the current path. */
    void watch();
    void deliverCurrent();
    bool m_started = false;
};
