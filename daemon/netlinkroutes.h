#pragma once

#include "daemon/ipv4.h"
#include "daemon/routepolicy.h"

#include <QString>

// IPv4 routes in the main table of this network namespace, over netlink.
// Each call opens its own socket, so calls from several threads do not
// share state. Failures answer the positive libnl error number and log its
// text.
//
// The routes velmorad adds carry a routing protocol number of their own
// (Protocol, shown by `ip route` as "proto 118"), so the kernel's table
// itself is the record of which routes are velmorad's: it lasts exactly as
// long as the routes do (a restart of velmorad keeps it, a reboot clears
// both), and a route someone else replaced over ours stops being ours.
class TQNetlinkRoutes
{
public:
    static constexpr int Protocol = 118;

    static QList<TQRouteEntry> routes();
    static int addHostRoute(quint32 destination, quint32 gateway);
    static int deleteOwnHostRoutes(quint32 destination);
    static int deleteDefaultRoutes(quint32 gateway);
    // The name of the interface that holds this address; empty when none does.
    static QString interfaceOf(quint32 address);
    // Networks of the addresses on this namespace's interfaces, loopback left out.
    static QList<TQIpv4Network> connectedNetworks();
};
