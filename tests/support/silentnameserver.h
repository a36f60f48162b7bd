#pragma once

#include "support/networknamespace.h"

#include <QString>
#include <QTemporaryDir>

/**
 * A name server that receives every query and never answers, as behind a captive portal or
 * a VPN gone away: this thread enters a network namespace and a mount namespace of its
 * own, where /etc/resolv.conf names a UDP socket on 127.0.0.1 that nobody reads and the
 * C library asks nothing but DNS, patiently (30 s, one try). Threads this thread starts
 * meanwhile, libcurl's resolvers among them, live there too. Needs root; without it it
 * stays out and says why.
 */
class SilentNameServer
{
public:
    SilentNameServer();
    ~SilentNameServer();
    SilentNameServer(const SilentNameServer &) = delete;
    SilentNameServer &operator=(const SilentNameServer &) = delete;

    /** Why it could not be set up; empty once it was. */
    const QString &unavailable() const { return m_unavailable; }

    /** Whether a query has reached the server. */
    bool wasAsked() const;

private:
    NetworkNamespace m_network;
    QTemporaryDir m_folder;
    int m_socket = -1;
    bool m_resolvBound = false;
    bool m_nsswitchBound = false;
    QString m_unavailable;
};
