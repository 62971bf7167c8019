#pragma once

#include "daemon/ipv4.h"

#include <QString>

// IPv4 host routes in the main table of this network namespace, over
// netlink. Each call opens its own socket, so calls from several threads do
// not share state. Failures answer the positive libnl error number and log
// its text.
class TQNetlinkRoutes
{
public:
    static int addHostRoute(quint32 destination, quint32 gateway);
    static int deleteHostRoutes(quint32 destination);
    static int deleteDefaultRoutes(quint32 gateway, quint32 localIp);
    // Networks of the addresses on this namespace's interfaces, loopback left out.
    static QList<TQIpv4Network> connectedNetworks();
};
