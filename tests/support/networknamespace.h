#pragma once

#include <QString>
#include <QStringList>

/**
 * A network namespace of the calling thread's own, entered for as long as the object lives,
 * with nothing but the loopback, brought up. Sockets made on this thread and processes it
 * starts meanwhile live in it, so what tests change in it with `ip` never reaches the host's
 * network. Needs root and `ip` (iproute2); without them it stays out and says why.
 */
class NetworkNamespace
{
public:
    NetworkNamespace();
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace &) = delete;
    NetworkNamespace &operator=(const NetworkNamespace &) = delete;

    /** Why the namespace could not be entered; empty once it was. */
    const QString &unavailable() const { return m_unavailable; }

    /** Runs `ip` with `arguments` in the namespace; a failure is a test failure with ip's own words. */
    bool ip(const QStringList &arguments) const;

private:
    QString m_ip;
    /** The thread's namespace before, to go back to. */
    int m_original = -1;
    QString m_unavailable;
};
