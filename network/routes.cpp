/*
 * Replaces the routes that lead through the device by asking the shared service proxy for one
 * change after another.
 */
#include "network/routes.h"

#include "core/serverproxy.h"

void TQNetworkRoutes::reset(const QString &gatewayIp, const QString &listenIp, const QString &apLanIp)
{
    if (gatewayIp.isEmpty())
        return;
    TQServerProxy *proxy = TQServerProxy::sharedManager();
    proxy->deleteDefaultRouteItem(gatewayIp, listenIp);
    if (apLanIp.isEmpty())
        return;
    // The address's existing item is removed before the new one is added, so the two do not stand
    // side by side.
    proxy->deleteRouteItem(apLanIp);
    proxy->addRouteItem(apLanIp, gatewayIp);
}

void TQNetworkRoutes::addThroughGateway(const QStringList &addresses, const QString &gatewayIp)
{
    TQServerProxy *proxy = TQServerProxy::sharedManager();
    for (const QString &address : addresses)
        proxy->addRouteItem(address, gatewayIp);
}
