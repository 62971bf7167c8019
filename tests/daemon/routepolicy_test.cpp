// Which route requests velmorad carries out, decided without a machine:
// the route checks alone, over a made-up table.

#include "daemon/routepolicy.h"

#include <gtest/gtest.h>

namespace {

quint32 ip(const char *text) { return *TQIpv4::parse(QString::fromLatin1(text)); }

// This computer: 10.10.0.2 on the device's link, 192.168.1.50 at home
// (the home router 192.168.1.1 is its way out), 172.20.0.2 on its Wi-Fi.
const QList<TQIpv4Network> connected = {{ip("10.10.0.2"), 24}, {ip("192.168.1.50"), 24}, {ip("172.20.0.2"), 24}};

TQLinkKind kindOf(quint32 local)
{
    if (local == ip("10.10.0.2"))
        return TQLinkKind::Device;
    if (local == ip("172.20.0.2"))
        return TQLinkKind::Wireless;
    return TQLinkKind::Other;
}

const QList<TQRouteEntry> table = {
    {0, 0, ip("192.168.1.1"), false},            // the home default route
    {0, 0, ip("10.10.0.1"), false},              // what DHCP on the device link gave
    {ip("10.20.0.7"), 32, ip("10.10.0.9"), false}, // the administrator's own
    {ip("10.20.0.8"), 32, ip("10.10.0.1"), true},  // velmorad's
};

struct AddCase
{
    const char *destination;
    const char *gateway;
    const char *refusal; // nullptr: allowed; else a part of the reason
};

TEST(RoutePolicy, AddsOnlyDeviceNetworkRoutesThroughTheDeviceLink)
{
    const TQRoutePolicy policy;
    const AddCase cases[] = {
        {"10.10.0.1", "10.10.0.1", nullptr},      // the device through itself
        {"192.168.7.100", "10.10.0.1", nullptr},  // a linked device's server computer
        {"10.20.0.8", "10.10.0.3", nullptr},      // velmorad's own route moves
        {"172.16.5.9", "10.10.0.1", nullptr},
        {"10.20.0.9", "172.20.0.1", nullptr},     // the client role: over the Wi-Fi
        {"8.8.8.8", "10.10.0.1", "outside the device network"},
        {"1.1.1.1", "10.10.0.1", "outside the device network"},
        {"127.0.0.53", "10.10.0.1", "loopback"},
        {"127.0.0.1", "10.10.0.1", "loopback"},
        {"169.254.1.1", "10.10.0.1", "outside the device network"},
        {"10.10.0.2", "10.10.0.1", "own address"},
        {"10.20.0.7", "10.10.0.1", "did not add"},
        {"10.20.0.5", "10.99.0.1", "not on a directly connected network"},
        {"10.20.0.5", "127.0.0.1", "not on a directly connected network"},
        {"10.20.0.5", "192.168.1.1", "not a Velmora device's link"}, // the home router
        {"10.10.0.255", "10.10.0.1", "broadcast address of 10.10.0.2/24"},
        {"172.20.0.255", "172.20.0.1", "broadcast address of 172.20.0.2/24"},
        {"192.168.1.255", "10.10.0.1", "broadcast address of 192.168.1.50/24"},
        {"10.20.0.5", "10.10.0.0", "network address of 10.10.0.2/24"},
        {"10.20.0.5", "10.10.0.255", "broadcast address of 10.10.0.2/24"},
        {"10.20.0.5", "172.20.0.255", "broadcast address of 172.20.0.2/24"},
        {"10.10.0.254", "10.10.0.1", nullptr}, // the last host of the link
    };
    for (const AddCase &c : cases) {
        SCOPED_TRACE(std::string(c.destination) + " via " + c.gateway);
        const QString why = policy.checkAdd(ip(c.destination), ip(c.gateway), connected, table, kindOf);
        if (c.refusal)
            EXPECT_TRUE(why.contains(QLatin1String(c.refusal))) << qPrintable(why);
        else
            EXPECT_TRUE(why.isEmpty()) << qPrintable(why);
    }
}

TEST(RoutePolicy, DeletesOnlyItsOwnHostRoutes)
{
    const TQRoutePolicy policy;
    EXPECT_TRUE(policy.checkDelete(ip("10.20.0.8"), table).isEmpty());
    EXPECT_TRUE(policy.checkDelete(ip("10.20.0.99"), table).isEmpty()); // nothing there: already gone
    EXPECT_TRUE(policy.checkDelete(ip("10.20.0.7"), table).contains(QLatin1String("not added by velmorad")));
}

TEST(RoutePolicy, DeletesTheDefaultRouteOnlyThroughTheDevice)
{
    const TQRoutePolicy policy;
    EXPECT_TRUE(policy.checkDeleteDefault(ip("10.10.0.1"), ip("10.10.0.2"), connected, table, kindOf).isEmpty());
    const AddCase cases[] = {
        {"192.168.1.1", "192.168.1.50", "not on a Velmora device's link"}, // the host's own way out
        {"10.10.0.9", "10.10.0.2", "not the device address 10.10.0.1"},
        {"10.10.0.1", "10.10.0.7", "not an address of this computer"},
        {"192.168.1.1", "10.10.0.2", "not on the link"},
    };
    for (const AddCase &c : cases) {
        SCOPED_TRACE(std::string(c.destination) + " local " + c.gateway);
        const QString why = policy.checkDeleteDefault(ip(c.destination), ip(c.gateway), connected, table, kindOf);
        EXPECT_TRUE(why.contains(QLatin1String(c.refusal))) << qPrintable(why);
    }
    // Over this computer's own Wi-Fi only while another way out stays.
    const QList<TQRouteEntry> wifiOnly = {{0, 0, ip("172.20.0.1"), false}};
    const QList<TQRouteEntry> wifiAndMore = {{0, 0, ip("172.20.0.1"), false}, {0, 0, ip("10.10.0.1"), false}};
    EXPECT_TRUE(policy.checkDeleteDefault(ip("172.20.0.1"), ip("172.20.0.2"), connected, wifiOnly, kindOf)
                    .contains(QLatin1String("only one")));
    EXPECT_TRUE(policy.checkDeleteDefault(ip("172.20.0.1"), ip("172.20.0.2"), connected, wifiAndMore, kindOf).isEmpty());
    // Through the device's own link even the last one goes: it leads nowhere but the device.
    const QList<TQRouteEntry> deviceOnly = {{0, 0, ip("10.10.0.1"), false}};
    EXPECT_TRUE(policy.checkDeleteDefault(ip("10.10.0.1"), ip("10.10.0.2"), connected, deviceOnly, kindOf).isEmpty());
}

TEST(RoutePolicy, ThePlanIsConfigurableButNeverLoopbackOnARealMachine)
{
    const TQRoutePolicy narrow({{ip("192.168.0.0"), 16}, {ip("127.0.0.0"), 8}});
    EXPECT_TRUE(narrow.checkAdd(ip("10.20.0.5"), ip("10.10.0.1"), connected, table, kindOf)
                    .contains(QLatin1String("outside the device network")));
    EXPECT_TRUE(narrow.checkAdd(ip("127.0.0.53"), ip("10.10.0.1"), connected, table, kindOf)
                    .contains(QLatin1String("loopback")));
    // A simulated machine whose device network is on loopback (the demo's).
    const QList<TQIpv4Network> simulated = {{ip("127.0.0.100"), 8}};
    const auto device = [](quint32) { return TQLinkKind::Device; };
    EXPECT_TRUE(TQRoutePolicy().checkAdd(ip("127.0.3.100"), ip("127.0.0.1"), simulated, {}, device).isEmpty());
}

} // namespace
