/*
 * Lists, adds and deletes IPv4 routes and reads interface addresses through libnl. Each public
 * call opens its own netlink socket, fetches a fresh snapshot of the kernel's routes or addresses
 * into a cache and filters that, so nothing is remembered between calls and the kernel may change
 * in the meantime. Routes made here carry the Protocol mark, by which later calls tell them from
 * other routes. Calls that change routes answer 0 or a positive libnl error code, while those that
 * list or look up log a failure and answer empty.
 */
#include "daemon/netlinkroutes.h"

#include "core/log.h"

#include <arpa/inet.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/route.h>
#include <memory>
#include <net/if.h>

namespace {

// Sockets and caches are freed, while routes and addresses are reference counted and only give up
// one reference. Objects borrowed from a cache must not be wrapped in this, as the cache still
// owns them.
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
    // libnl reports errors as negative numbers; they are made positive here, and 0 becomes
    // NLE_FAILURE so that a failure never reads as success.
    return err < 0 ? -err : (err == 0 ? NLE_FAILURE : err);
}

// Whenever this returns null, err holds the negative code for the caller to pass to fail().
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
    // Addresses are in host byte order on this side and in network order inside libnl; hostOrder()
    // is the way back.
    const quint32 be = htonl(address);
    NlPtr<nl_addr> a(nl_addr_build(AF_INET, &be, sizeof be));
    if (a)
        nl_addr_set_prefixlen(a.get(), prefix);
    return a;
}

quint32 hostOrder(nl_addr *a)
{
    // A missing or non-IPv4 address gives 0, which callers treat as "none".
    if (!a || nl_addr_get_family(a) != AF_INET || nl_addr_get_len(a) != 4)
        return 0;
    quint32 be = 0;
    memcpy(&be, nl_addr_get_binary_addr(a), 4);
    return ntohl(be);
}

quint32 firstGateway(rtnl_route *r)
{
    // A multipath route has several next hops; the first with a gateway speaks for the route. 0
    // means that it goes straight out of an interface.
    for (int i = 0; i < rtnl_route_get_nnexthops(r); ++i)
        if (const quint32 gw = hostOrder(rtnl_route_nh_get_gateway(rtnl_route_nexthop_n(r, i))))
            return gw;
    return 0;
}

bool hasGateway(rtnl_route *r, quint32 gateway)
{
    // One matching hop is enough, so a multipath route is picked even if its other hops use
    // different gateways.
    for (int i = 0; i < rtnl_route_get_nnexthops(r); ++i)
        if (hostOrder(rtnl_route_nh_get_gateway(rtnl_route_nexthop_n(r, i))) == gateway)
            return true;
    return false;
}

int prefixOf(rtnl_route *r)
{
    nl_addr *dst = rtnl_route_get_dst(r);
    // A route without a destination is a default route, the same as prefix 0.
    return dst ? int(nl_addr_get_prefixlen(dst)) : 0;
}

// Calls visit() for every main-table IPv4 unicast route.
template <typename Visit>
int eachRoute(nl_sock *sock, const QString &what, Visit visit)
{
    nl_cache *raw = nullptr;
    if (const int err = rtnl_route_alloc_cache(sock, AF_INET, 0, &raw); err < 0)
        return fail(what, err);
    NlPtr<nl_cache> cache(raw);
    for (nl_object *o = nl_cache_get_first(cache.get()); o; o = nl_cache_get_next(o)) {
        auto *r = reinterpret_cast<rtnl_route *>(o);
        if (rtnl_route_get_table(r) == RT_TABLE_MAIN && rtnl_route_get_type(r) == RTN_UNICAST)
            visit(r);
    }
    return 0;
}

// Deletes every main-table IPv4 route for which pick() holds.
template <typename Pick>
int deleteWhere(const QString &what, Pick pick)
{
    // Matches are collected first and deleted afterwards, so the walk over the cache is finished
    // before any change. The first real failure ends the work with the remaining routes still
    // there; no match at all is a success.
    int err = 0;
    auto sock = connectSocket(err);
    if (!sock)
        return fail(what, err);
    // The cache owns the routes; they are deleted while it is alive.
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
        // A route that vanished since the snapshot is already in the wanted state, so this is no
        // error.
        if (err < 0 && err != -NLE_OBJ_NOTFOUND)
            return fail(what, err);
    }
    return 0;
}

} // namespace

QList<TQRouteEntry> TQNetlinkRoutes::routes()
{
    QList<TQRouteEntry> out;
    int err = 0;
    auto sock = connectSocket(err);
    if (!sock) {
        fail(QStringLiteral("list routes"), err);
        return out;
    }
    eachRoute(sock.get(), QStringLiteral("list routes"), [&](rtnl_route *r) {
        const int prefix = prefixOf(r);
        // Only default routes and single-host routes are listed; a network route such as a /24 is
        // left out.
        if (prefix != 0 && prefix != 32)
            return;
        out << TQRouteEntry{prefix ? hostOrder(rtnl_route_get_dst(r)) : 0, prefix, firstGateway(r),
                            rtnl_route_get_protocol(r) == Protocol};
    });
    return out;
}

int TQNetlinkRoutes::addHostRoute(quint32 destination, quint32 gateway)
{
    const QString what = QStringLiteral("add route %1 via %2").arg(TQIpv4::format(destination), TQIpv4::format(gateway));
    int err = 0;
    auto sock = connectSocket(err);
    if (!sock)
        return fail(what, err);
    // Whether a route of ours to this destination exists decides below between replacing and
    // insisting on a new one. Its gateway is not compared, so a changed gateway also counts as a
    // replacement.
    bool ownThere = false;
    if ((err = eachRoute(sock.get(), what, [&](rtnl_route *r) {
             if (prefixOf(r) == 32 && hostOrder(rtnl_route_get_dst(r)) == destination
                 && rtnl_route_get_protocol(r) == Protocol)
                 ownThere = true;
         })))
        return err;
    NlPtr<rtnl_route> route(rtnl_route_alloc());
    auto dst = ipv4(destination, 32);
    auto gw = ipv4(gateway, 32);
    rtnl_nexthop *nh = rtnl_route_nh_alloc();
    if (!route || !dst || !gw || !nh) {
        // No smart pointer covers the next hop, and no route owns it yet, so it is freed by hand.
        if (nh)
            rtnl_route_nh_free(nh);
        return fail(what, -NLE_NOMEM);
    }
    rtnl_route_set_family(route.get(), AF_INET);
    rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
    rtnl_route_set_type(route.get(), RTN_UNICAST);
    rtnl_route_set_scope(route.get(), RT_SCOPE_UNIVERSE);
    rtnl_route_set_protocol(route.get(), Protocol);
    rtnl_route_set_dst(route.get(), dst.get());
    rtnl_route_nh_set_gateway(nh, gw.get());
    rtnl_route_add_nexthop(route.get(), nh); // the route owns nh from here
    // Our own route is replaced, so that asking twice, or after the gateway
    // moved, leaves one route. Otherwise the route must be new: should
    // someone else's route to the address appear after the checks, the
    // kernel refuses (EEXIST) instead of our route taking its place.
    if ((err = rtnl_route_add(sock.get(), route.get(), ownThere ? NLM_F_REPLACE : NLM_F_EXCL)) < 0)
        return fail(what, err);
    TQLog::info(what);
    return 0;
}

int TQNetlinkRoutes::deleteOwnHostRoutes(quint32 destination)
{
    const QString what = QStringLiteral("delete routes to %1").arg(TQIpv4::format(destination));
    const int rc = deleteWhere(what, [&](rtnl_route *r) {
        // All three conditions are needed: without the protocol test, a host route set up by
        // someone else would be deleted too.
        return prefixOf(r) == 32 && hostOrder(rtnl_route_get_dst(r)) == destination
               && rtnl_route_get_protocol(r) == Protocol;
    });
    if (rc == 0)
        TQLog::info(what);
    return rc;
}

int TQNetlinkRoutes::deleteDefaultRoutes(quint32 gateway)
{
    const QString what = QStringLiteral("delete default routes via %1").arg(TQIpv4::format(gateway));
    // Unlike the host route deletion, this ignores the protocol mark, so default routes set by
    // other programs go as well.
    const int rc = deleteWhere(what, [&](rtnl_route *r) { return prefixOf(r) == 0 && hasGateway(r, gateway); });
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

QString TQNetlinkRoutes::interfaceOf(quint32 address)
{
    int err = 0;
    auto sock = connectSocket(err);
    nl_cache *raw = nullptr;
    // The socket test comes first, so the cache is never requested on a null socket; either
    // failure leaves its code in err.
    if (!sock || (err = rtnl_addr_alloc_cache(sock.get(), &raw)) < 0) {
        fail(QStringLiteral("list addresses"), err);
        return {};
    }
    NlPtr<nl_cache> cache(raw);
    for (nl_object *o = nl_cache_get_first(cache.get()); o; o = nl_cache_get_next(o)) {
        auto *a = reinterpret_cast<rtnl_addr *>(o);
        if (rtnl_addr_get_family(a) != AF_INET || hostOrder(rtnl_addr_get_local(a)) != address)
            continue;
        char name[IF_NAMESIZE] = {};
        // The lookup fails if the interface has gone since the snapshot; the search then goes on
        // and may end with an empty name.
        if (if_indextoname(unsigned(rtnl_addr_get_ifindex(a)), name))
            return QString::fromLocal8Bit(name);
    }
    return {};
}
