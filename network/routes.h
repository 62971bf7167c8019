#pragma once

#include <QString>
#include <QStringList>

// The routes to the device network, set through the data-sharing service
// whenever the device's network has changed. The service's "Fatal error"
// passes through to the caller.
class TQNetworkRoutes
{
public:
    // No default route through the device; the access point's LAN address
    // reached through the device. Nothing is asked without a device address.
    static void reset(const QString &gatewayIp, const QString &listenIp, const QString &apLanIp);
    // Each address reached through the device.
    static void addThroughGateway(const QStringList &addresses, const QString &gatewayIp);
};
