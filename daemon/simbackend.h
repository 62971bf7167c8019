#pragma once

#include "daemon/backend.h"
#include "daemon/daemonconfig.h"

#include <QMutex>
#include <QSet>

// A machine made of files, for tests and the demo. Devices come from a JSON
// file read afresh on every listing, so writing the file plugs devices in
// and out:
//   [{"device_name": "Velmora", "bsd_name": "/dev/sdx", "vendor_id": 1234,
//     "product_id": 5678, "release_id": 256, "volume": "folder"}]
// A device listed with "busy": true stands for a volume in use: ejecting it
// fails with EBUSY.
// Each folder (relative to the file) stands for the device's volume. Routes
// live in a table that is printed to routesFile after each change; the
// default and host routes it starts with (the configuration's) stand for
// the machine's own routes, which velmorad did not add.
class TQSimBackend : public TQDaemonBackend
{
public:
    explicit TQSimBackend(const TQDaemonConfig &config);

    TQDaemonDeviceList listDevices() override;
    QList<TQIpv4Network> connectedNetworks() override;
    TQLinkKind linkKind(quint32 localAddress) override;
    QList<TQRouteEntry> routes() override;
    int addHostRoute(quint32 destination, quint32 gateway) override;
    int deleteOwnHostRoutes(quint32 destination) override;
    int deleteDefaultRoutes(quint32 gateway) override;
    int unmount(const TQDaemonDevice &device, const QString &mountPath) override;
    int mount(const TQDaemonDevice &device, const QString &mountPath) override;
    int format(const TQDaemonDevice &device) override;
    int eject(const TQDaemonDevice &device) override;

    // "default via 10.0.0.1", "10.0.0.5 via 10.0.0.1", in the order added.
    QStringList routeTable() const;

private:
    struct Route
    {
        bool isDefault = false;
        quint32 destination = 0;
        quint32 gateway = 0;
        bool ours = true; // added through the service, not there from the start
    };

    // Both need m_lock held.
    QStringList tableLines() const;
    void printTable() const;

    TQDaemonConfig m_config;
    mutable QMutex m_lock;
    QList<Route> m_routes;
    QSet<QString> m_unmounted;  // bsd names
    QSet<QString> m_ejected;    // bsd names, until the daemon reloads
    QSet<QString> m_busy;       // bsd names listed with "busy": true (eject fails)
};
