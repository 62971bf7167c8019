#pragma once

#include "daemon/devicerecord.h"
#include "daemon/ipv4.h"
#include "daemon/routepolicy.h"

#include <QString>

// What velmorad does on this machine (real) or in its own little world
// (simulated). Arguments have been checked by the service before they get
// here: addresses parsed, devices and paths those of a listed device.
// Operations answer 0 on success and an error number otherwise.
class TQDaemonBackend
{
public:
    virtual ~TQDaemonBackend() = default;

    virtual TQDaemonDeviceList listDevices() = 0;
    virtual QList<TQIpv4Network> connectedNetworks() = 0;

    // Which link one of this computer's addresses is on.
    virtual TQLinkKind linkKind(quint32 localAddress) = 0;
    // The host and default routes of the main table, for the route checks.
    virtual QList<TQRouteEntry> routes() = 0;
    // Adds (or moves) velmorad's own host route to destination; never
    // replaces a route that velmorad did not add.
    virtual int addHostRoute(quint32 destination, quint32 gateway) = 0;
    // Removes only the host routes to destination that velmorad added.
    virtual int deleteOwnHostRoutes(quint32 destination) = 0;
    // Removes the default routes whose next hop is gateway.
    virtual int deleteDefaultRoutes(quint32 gateway) = 0;

    virtual int unmount(const TQDaemonDevice &device, const QString &mountPath) = 0;
    virtual int mount(const TQDaemonDevice &device, const QString &mountPath) = 0;
    // Runs on a worker thread: it may take a long time.
    virtual int format(const TQDaemonDevice &device) = 0;
    virtual int eject(const TQDaemonDevice &device) = 0;
};
