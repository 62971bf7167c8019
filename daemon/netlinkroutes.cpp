#include "daemon/netlinkroutes.h"

#include "core/log.h"

#include <arpa/inet.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/route.h>
#include <memory>

namespace {

struct NlDeleter
{
    void operator()(nl_sock *s) const { nl_socket_free(s); }
    void operator()(nl_cache *c) const { nl_cache_free(c); }
    void operator()(rtnl_route *r) const { rtnl_route_put(r); }
    void operator()(nl_addr *a) const { nl_addr_put(a); }
};
template <typename T> using NlPtr = std::unique_ptr<T, NlDeleter>;

int fail(const QString &what, int err)
{
    TQLog::error(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(nl_geterror(err))));
    return err < 0 ? -err : (err == 0 ? NLE_FAILURE : err);
}

NlPtr<nl_sock> connectSocket(int &err)
{
    NlPtr<nl_sock> sock(nl_socket_alloc());
    if (!sock) {
        err = -NLE_NOMEM;
        return nullptr;
    }
    err = nl_connect(sock.get(), NETLINK_ROUTE);
    if (err < 0)
        return nullptr;
    return sock;
}

NlPtr<nl_addr> ipv4(quint32 address, int prefix)
{
    const quint32 be = htonl(address);
    NlPtr<nl_addr> a(nl_addr_build(AF_INET, &be, sizeof be));
    if (a)
        nl_addr_set_prefixlen(a.get(), prefix);
    return a;
}

quint32 hostOrder(nl_addr *a)
{
    if (!a || nl_addr_get_family(a) != AF_INET || nl_addr_get_len(a) != 4)
        return 0;
    quint32 be = 0;
    memcpy(&be, nl_addr_get_binary_addr(a), 4);
    return ntohl(be);
}

bool hasGateway(rtnl_route *r, quint32 gateway)
{
    for (int i = 0; i < rtnl_route_get_nnexthops(r); ++i)
        if (hostOrder(rtnl_route_nh_get_gateway(rtnl_route_nexthop_n(r, i))) == gateway)
            return true;
    return false;
}

// Deletes every main-table IPv4 route for which pick() holds.
template <typename Pick>
int deleteWhere(const QString &what, Pick pick)
{
    int err = 0;
    auto sock = connectSocket(err);
    if (!sock)
        return fail(what, err);
    nl_cache *raw = nullptr;
    if ((err = rtnl_route_alloc_cache(sock.get(), AF_INET, 0, &raw)) < 0)
        return fail(what, err);
    NlPtr<nl_cache> cache(raw);
    QList<rtnl_route *> doomed;
    for (nl_object *o = nl_cache_get_first(cache.get()); o; o = nl_cache_get_next(o)) {
        auto *r = reinterpret_cast<rtnl_route *>(o);
        if (rtnl_route_get_table(r) == RT_TABLE_MAIN && rtnl_route_get_type(r) == RTN_UNICAST && pick(r))
            doomed << r;
    }
    for (rtnl_route *r : doomed) {
        err = rtnl_route_delete(sock.get(), r, 0);
        if (err < 0 && err != -NLE_OBJ_NOTFOUND)
            return fail(what, err);
    }
    return 0;
}

} // namespace

int TQNetlinkRoutes::addHostRoute(quint32 destination, quint32 gateway)
{
    const QString what = QStringLiteral("add route %1 via %2").arg(TQIpv4::format(destination), TQIpv4::format(gateway));
    int err = 0;
    auto sock = connectSocket(err);
    if (!sock)
        return fail(what, err);
    NlPtr<rtnl_route> route(rtnl_route_alloc());
    auto dst = ipv4(destination, 32);
    auto gw = ipv4(gateway, 32);
    rtnl_nexthop *nh = rtnl_route_nh_alloc();
    if (!route || !dst || !gw || !nh) {
        if (nh)
            rtnl_route_nh_free(nh);
        return fail(what, -NLE_NOMEM);
    }
    rtnl_route_set_family(route.get(), AF_INET);
    rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
    rtnl_route_set_type(route.get(), RTN_UNICAST);
    rtnl_route_set_scope(route.get(), RT_SCOPE_UNIVERSE);
    rtnl_route_set_protocol(route.get(), RTPROT_STATIC);
    rtnl_route_set_dst(route.get(), dst.get());
    rtnl_route_nh_set_gateway(nh, gw.get());
    rtnl_route_add_nexthop(route.get(), nh); // the route owns nh from here
    // Replace, so that asking twice, or after the gateway moved, leaves one route.
    if ((err = rtnl_route_add(sock.get(), route.get(), NLM_F_REPLACE)) < 0)
        return fail(what, err);
    TQLog::info(what);
    return 0;
}

int TQNetlinkRoutes::deleteHostRoutes(quint32 destination)
{
    const QString what = QStringLiteral("delete routes to %1").arg(TQIpv4::format(destination));
    const int rc = deleteWhere(what, [&](rtnl_route *r) {
        nl_addr *dst = rtnl_route_get_dst(r);
        return dst && nl_addr_get_prefixlen(dst) == 32 && hostOrder(dst) == destination;
    });
    if (rc == 0)
        TQLog::info(what);
    return rc;
}

int TQNetlinkRoutes::deleteDefaultRoutes(quint32 gateway, quint32 localIp)
{
    const QString what = QStringLiteral("delete default routes via %1 (local %2)")
                             .arg(TQIpv4::format(gateway), TQIpv4::format(localIp));
    const int rc = deleteWhere(what, [&](rtnl_route *r) {
        nl_addr *dst = rtnl_route_get_dst(r);
        if (dst && nl_addr_get_prefixlen(dst) != 0)
            return false;
        // Through the device: its address as a next hop, or a gatewayless
        // default route that prefers this computer's address on the device link.
        return hasGateway(r, gateway) || (localIp && hostOrder(rtnl_route_get_pref_src(r)) == localIp);
    });
    if (rc == 0)
        TQLog::info(what);
    return rc;
}

QList<TQIpv4Network> TQNetlinkRoutes::connectedNetworks()
{
    int err = 0;
    auto sock = connectSocket(err);
    if (!sock) {
        fail(QStringLiteral("list addresses"), err);
        return {};
    }
    nl_cache *raw = nullptr;
    if ((err = rtnl_addr_alloc_cache(sock.get(), &raw)) < 0) {
        fail(QStringLiteral("list addresses"), err);
        return {};
    }
    NlPtr<nl_cache> cache(raw);
    QList<TQIpv4Network> out;
    for (nl_object *o = nl_cache_get_first(cache.get()); o; o = nl_cache_get_next(o)) {
        auto *a = reinterpret_cast<rtnl_addr *>(o);
        if (rtnl_addr_get_family(a) != AF_INET)
            continue;
        const quint32 local = hostOrder(rtnl_addr_get_local(a));
        const int prefix = rtnl_addr_get_prefixlen(a);
        if (local == 0 || (local >> 24) == 127 || prefix <= 0 || prefix >= 32)
            continue;
        out << TQIpv4Network{local, prefix};
    }
    return out;
}
