#pragma once

#include "daemon/ipv4.h"

#include <QList>
#include <QString>
#include <functional>

// One IPv4 route of the main table as the route checks see it: a host
// route (/32) or a default route (/0), its first gateway, and whether
// velmorad added it.
struct TQRouteEntry
{
    quint32 destination = 0;
    int prefixLength = 32;
    quint32 gateway = 0;
    bool ours = false;

    bool isDefault() const { return prefixLength == 0; }
    bool isHost() const { return prefixLength == 32; }
};

// What the interface holding one of this computer's addresses is.
enum class TQLinkKind {
    Device,   // a network interface of an attached Velmora device (its USB ids)
    Wireless, // this computer's own Wi-Fi, with no device attached: the client role's link
    Other,    // anything else: the home network, a VPN, a docking station
};
using TQLinkKindOf = std::function<TQLinkKind(quint32 localAddress)>;

// Which route requests velmorad carries out. The application only ever
// needs routes into the device network: its own link's address (the device
// is the ".1" of this computer's address there), the access point's LAN
// (a.b.c.1 and its DHCP clients), the server computers of linked devices
// (a.b.c.100) and the devices' WAN side (10.x.y.z). All of them are private
// networks, so the plan of the device network is a list of private ranges
// (configurable, routes/plan). A request is allowed only when
//   - adding: the destination lies in the plan, is not loopback and not
//     this computer's own address; the gateway is on a directly connected
//     network that lies in the plan and is the device's link (Device or
//     Wireless); no route to the destination that velmorad did not add is
//     there (it would be replaced);
//   - deleting a host route: every route to it is one velmorad added
//     (nothing there at all is fine: the route is already gone);
//   - deleting the default route through the device: the gateway is the
//     device address by the plan (".1" of the given local address, which
//     must be this computer's on a connected network holding the gateway)
//     and that network is the device's link; on this computer's own Wi-Fi
//     only while another default route stays, so a computer whose one way
//     out is its Wi-Fi never loses it.
// A simulated machine whose networks are on loopback (the demo's) makes
// loopback a device network like any other.
class TQRoutePolicy
{
public:
    static QList<TQIpv4Network> defaultPlan();

    explicit TQRoutePolicy(QList<TQIpv4Network> plan = defaultPlan()) : m_plan(std::move(plan)) {}

    // Each answers an empty text when the request may go ahead, or why not.
    QString checkAdd(quint32 destination, quint32 gateway, const QList<TQIpv4Network> &connected,
                     const QList<TQRouteEntry> &routes, const TQLinkKindOf &linkKind) const;
    QString checkDelete(quint32 destination, const QList<TQRouteEntry> &routes) const;
    QString checkDeleteDefault(quint32 gateway, quint32 localIp, const QList<TQIpv4Network> &connected,
                               const QList<TQRouteEntry> &routes, const TQLinkKindOf &linkKind) const;

    // The plan with the connected networks taken into account.
    QList<TQIpv4Network> effectivePlan(const QList<TQIpv4Network> &connected) const;
    const QList<TQIpv4Network> &plan() const { return m_plan; }

private:
    QList<TQIpv4Network> m_plan;
};
