/*
 * Judges route requests purely from what the caller passes in: the connected networks, the current
 * routes and a callback that classifies a link. Nothing here reads or changes the system's table,
 * so an answer holds only as long as those lists do. The add and default-route checks first tie
 * the gateway to one connected network, then ask the callback about that network's local address.
 * Tests run in order and the first that fails supplies the text; an empty text means go ahead.
 */
#include "daemon/routepolicy.h"

namespace {

const TQIpv4Network loopback{0x7f000000, 8};

bool onLoopback(const QList<TQIpv4Network> &connected)
{
    for (const TQIpv4Network &n : connected)
        if (loopback.contains(n.address))
            return true;
    return false;
}

bool inside(const QList<TQIpv4Network> &networks, quint32 address)
{
    for (const TQIpv4Network &n : networks)
        if (n.contains(address))
            return true;
    return false;
}

// Networks of /31 and /32 have neither a network nor a broadcast address.
bool hasBroadcast(const TQIpv4Network &n) { return n.prefixLength <= 30; }
quint32 broadcastOf(const TQIpv4Network &n) { return (n.address & n.mask()) | ~n.mask(); }

QString planText(const QList<TQIpv4Network> &plan)
{
    QStringList parts;
    for (const TQIpv4Network &n : plan)
        parts << TQIpv4::format(n.address & n.mask()) + u'/' + QString::number(n.prefixLength);
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
}

} // namespace

QList<TQIpv4Network> TQRoutePolicy::defaultPlan()
{
    return {{0x0a000000, 8}, {0xac100000, 12}, {0xc0a80000, 16}};
}

QList<TQIpv4Network> TQRoutePolicy::effectivePlan(const QList<TQIpv4Network> &connected) const
{
    QList<TQIpv4Network> plan;
    for (const TQIpv4Network &n : m_plan)
        if (!loopback.contains(n.address)) // only a simulated world may live on loopback
            plan << n;
    if (onLoopback(connected))
        plan << loopback;
    return plan;
}

QString TQRoutePolicy::checkAdd(quint32 destination, quint32 gateway, const QList<TQIpv4Network> &connected,
                                const QList<TQRouteEntry> &routes, const TQLinkKindOf &linkKind) const
{
    const QString dst = TQIpv4::format(destination);
    const QString gw = TQIpv4::format(gateway);
    if (loopback.contains(destination) && !onLoopback(connected))
        return QStringLiteral("destination %1 is a loopback address").arg(dst);
    const QList<TQIpv4Network> plan = effectivePlan(connected);
    if (!inside(plan, destination))
        return QStringLiteral("destination %1 is outside the device network (%2)").arg(dst, planText(plan));
    // Looks at all connected networks, not only the gateway's, since an own or broadcast address
    // on another link is just as wrong a destination.
    for (const TQIpv4Network &n : connected) {
        if (n.address == destination)
            return QStringLiteral("destination %1 is this computer's own address").arg(dst);
        if (hasBroadcast(n) && destination == broadcastOf(n))
            return QStringLiteral("destination %1 is the broadcast address of %2").arg(dst, n.toString());
    }
    const TQIpv4Network *link = nullptr;
    // The first network that holds the gateway wins, so where networks overlap the order of the
    // list decides which link is judged below.
    for (const TQIpv4Network &n : connected)
        if (n.contains(gateway)) {
            link = &n;
            break;
        }
    if (!link)
        return QStringLiteral("gateway %1 is not on a directly connected network").arg(gw);
    // No computer answers at these: the kernel would send every packet
    // of the route to the whole link.
    if (hasBroadcast(*link) && gateway == (link->address & link->mask()))
        return QStringLiteral("gateway %1 is the network address of %2").arg(gw, link->toString());
    if (hasBroadcast(*link) && gateway == broadcastOf(*link))
        return QStringLiteral("gateway %1 is the broadcast address of %2").arg(gw, link->toString());
    // Tests this computer's address on the link, not the gateway: the link itself has to belong to
    // the device network.
    if (!inside(plan, link->address))
        return QStringLiteral("gateway %1 is on %2, which is not a device network (%3)")
            .arg(gw, link->toString(), planText(plan));
    if (linkKind(link->address) == TQLinkKind::Other)
        return QStringLiteral("gateway %1 is on %2, which is not a Velmora device's link").arg(gw, link->toString());
    // A host route of our own does not block the request, which lets the backend replace it with
    // one through a new gateway. Default routes are not looked at.
    for (const TQRouteEntry &r : routes)
        if (r.isHost() && r.destination == destination && !r.ours)
            return QStringLiteral("a route to %1 that velmorad did not add is in place; it is left alone").arg(dst);
    return {};
}

QString TQRoutePolicy::checkDelete(quint32 destination, const QList<TQRouteEntry> &routes) const
{
    // One foreign route is enough to refuse, even when one of ours to the same destination stands
    // beside it.
    for (const TQRouteEntry &r : routes)
        if (r.isHost() && r.destination == destination && !r.ours)
            return QStringLiteral("the route to %1 was not added by velmorad; it is left alone")
                .arg(TQIpv4::format(destination));
    return {};
}

QString TQRoutePolicy::checkDeleteDefault(quint32 gateway, quint32 localIp, const QList<TQIpv4Network> &connected,
                                          const QList<TQRouteEntry> &routes, const TQLinkKindOf &linkKind) const
{
    const QString gw = TQIpv4::format(gateway);
    const QString local = TQIpv4::format(localIp);
    const TQIpv4Network *link = nullptr;
    // Needs the exact address; lying within a connected network is not enough.
    for (const TQIpv4Network &n : connected)
        if (n.address == localIp) {
            link = &n;
            break;
        }
    if (!link)
        return QStringLiteral("local address %1 is not an address of this computer").arg(local);
    if (!link->contains(gateway))
        return QStringLiteral("gateway %1 is not on the link of %2 (%3)").arg(gw, local, link->toString());
    // The device is the ".1" of this computer's address on its network.
    const quint32 device = (localIp & 0xffffff00u) | 1u;
    if (gateway != device)
        return QStringLiteral("gateway %1 is not the device address %2 of %3").arg(gw, TQIpv4::format(device), local);
    const TQLinkKind kind = linkKind(localIp);
    if (kind == TQLinkKind::Other)
        return QStringLiteral("%1 is not on a Velmora device's link (%2)").arg(local, link->toString());
    bool through = false, other = false;
    // Sorts default routes by gateway, not by count: two of them through this gateway still leave
    // "other" false, as both lead the same way out.
    for (const TQRouteEntry &r : routes) {
        if (!r.isDefault())
            continue;
        if (r.gateway == gateway)
            through = true;
        else
            other = true;
    }
    // With no default route through the gateway there is nothing to lose, so the request passes.
    // On a Device link the last default route may go too.
    if (kind == TQLinkKind::Wireless && through && !other)
        return QStringLiteral("the default route through %1 is this computer's only one; it is left alone").arg(gw);
    return {};
}
