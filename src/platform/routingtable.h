#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;

/**
 * The kernel's routing table, read over rtnetlink: whether a default route leaves through an
 * interface that is up, and word of every change of links or default routes. It needs no
 * network manager, only the kernel, so it holds in containers and on every desktop alike.
 */
class RoutingTable final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoutingTable)

public:
    explicit RoutingTable(QObject *parent = nullptr);
    ~RoutingTable() override;

    /**
     * Subscribes to the kernel's link and route changes, read on this object's thread. False
     * when netlink cannot be used here; failure() then says why.
     */
    bool watch();
    /** Why watching failed or stopped; empty while it runs. */
    const QString &failure() const { return m_failure; }

    /**
     * Reads the links and routes afresh: whether an IPv4 or IPv6 default route leaves through
     * an interface that is up and has a carrier (the loopback never counts). None when the
     * table cannot be read.
     */
    [[nodiscard]] static std::optional<bool> hasDefaultRoute();

Q_SIGNALS:
    /** A link or a default route changed, or changes were lost: the table is worth reading again. */
    void changed();
    /** The subscription broke; failure() says why, and no more changes will come. */
    void broken();

private:
    /** Takes every waiting notification and tells whether one of them matters. */
    void readNotifications();
    void stop(const QString &reason);

    int m_socket = -1;
    QSocketNotifier *m_notifier = nullptr;
    /** The flags that matter of each link, as its notifications last said. */
    QHash<int, unsigned> m_linkFlags;
    QString m_failure;
};
