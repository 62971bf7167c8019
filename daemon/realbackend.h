#pragma once

#include "daemon/backend.h"
#include "daemon/daemonconfig.h"

// This machine: USB disks through libudev, mounts from mountinfo, routes over
// netlink in the daemon's network namespace, disks through udisks2.
class TQRealBackend : public TQDaemonBackend
{
public:
    explicit TQRealBackend(const TQDaemonConfig &config);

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

private:
    bool isDeviceInterface(const QString &name) const;
    const TQDaemonConfig m_config;
};
