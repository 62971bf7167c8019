// velmorad's real backend editing routes over netlink. It runs inside a
// network namespace this test creates, so only that namespace's table ever
// changes; without root there is no namespace and the test is skipped.
//
// The namespace stands for a laptop at home with a device attached: vlm0
// (10.213.0.2/24) is the device's link, a USB interface of the device by
// the sysfs fixture; vlh0 (192.168.213.50/24) the home network, whose
// router 192.168.213.1 is the way out. Both veth pairs have both ends
// inside, so no packet can leave.

#include "core/misc.h"
#include "tests/daemon/daemonfixture.h"

#include <QDBusMessage>

namespace {

class NetlinkRoutes : public DaemonTest
{
protected:
    void SetUp() override
    {
        if (!runningAsRoot())
            GTEST_SKIP() << "needs root to create a network namespace; run the suite as root to test netlink routes";
        DaemonTest::SetUp();
        ns = QStringLiteral("velmora-test-%1").arg(::getpid());
        ASSERT_EQ(ip({QStringLiteral("netns"), QStringLiteral("add"), ns}), 0);
        created = true;
        for (const char *cmd : {
                 "link set lo up",
                 "link add vlm0 type veth peer name vlm1", "link set vlm1 up",
                 "addr add 10.213.0.2/24 dev vlm0", "link set vlm0 up",
                 "link add vlh0 type veth peer name vlh1", "link set vlh1 up",
                 "addr add 192.168.213.50/24 dev vlh0", "link set vlh0 up",
                 "route add default via 192.168.213.1 dev vlh0 metric 100",
                 // What DHCP on the device's link would add.
                 "route add default via 10.213.0.1 dev vlm0 metric 700",
                 // The administrator's own host route.
                 "route add 10.214.0.7 via 10.213.0.9",
             })
            ASSERT_EQ(ipIn(QString::fromLatin1(cmd).split(u' ')), 0) << cmd;
        // sysfs as the daemon reads it: vlm0 below a USB device with the
        // configured ids, vlh0 a plain interface.
        const QString sys = pathIn(QStringLiteral("sys"));
        const QString usb = sys + QStringLiteral("/devices/pci0000:00/usb1/1-2");
        QDir().mkpath(usb + QStringLiteral("/1-2:1.0"));
        writeFile(usb + QStringLiteral("/idVendor"), "1234\n");
        writeFile(usb + QStringLiteral("/idProduct"), "5678\n");
        QDir().mkpath(sys + QStringLiteral("/class/net/vlm0"));
        QDir().mkpath(sys + QStringLiteral("/class/net/vlh0"));
        ASSERT_TRUE(QFile::link(usb + QStringLiteral("/1-2:1.0"), sys + QStringLiteral("/class/net/vlm0/device")));
        startDaemon();
    }
    void startDaemon()
    {
        ASSERT_TRUE(daemon.start(*bus, {QStringLiteral("--backend"), QStringLiteral("real"), QStringLiteral("--usb-id"),
                                        QStringLiteral("1234:5678"), QStringLiteral("--set"),
                                        QStringLiteral("real/sysfs=") + pathIn(QStringLiteral("sys"))},
                                 {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns}))
            << qPrintable(daemon.output());
    }
    void TearDown() override
    {
        if (!runningAsRoot())
            return;
        DaemonTest::TearDown();
        if (created)
            ip({QStringLiteral("netns"), QStringLiteral("del"), ns});
    }

    static int ip(const QStringList &args, QString *out = nullptr) { return runProgram(QStringLiteral("ip"), args, out); }
    int ipIn(const QStringList &args, QString *out = nullptr)
    {
        return ip(QStringList{QStringLiteral("-n"), ns} + args, out);
    }
    QString routes(const QString &what)
    {
        QString out;
        ipIn({QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show"), what}, &out);
        return out.trimmed();
    }

    QString ns;
    bool created = false;
};

TEST_F(NetlinkRoutes, HostRoutesChangeInTheNamespaceTable)
{
    auto *proxy = TQServerProxy::sharedManager();
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.214.0.5"), QStringLiteral("10.213.0.1")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.214.0.5")), QStringLiteral("10.214.0.5 via 10.213.0.1 dev vlm0 proto 118"));

    // Asked again through another gateway, the one route moves.
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.214.0.5"), QStringLiteral("10.213.0.3")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.214.0.5")), QStringLiteral("10.214.0.5 via 10.213.0.3 dev vlm0 proto 118"));

    // The access-point case, as the start-up asks: the device address through itself.
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.213.0.1")), 0); // nothing there yet
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.213.0.1"), QStringLiteral("10.213.0.1")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.213.0.1")), QStringLiteral("10.213.0.1 via 10.213.0.1 dev vlm0 proto 118"));
    // A linked device's server computer, on the access point's LAN.
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("192.168.77.100"), QStringLiteral("10.213.0.1")), 0);
    EXPECT_EQ(routes(QStringLiteral("192.168.77.100")), QStringLiteral("192.168.77.100 via 10.213.0.1 dev vlm0 proto 118"));

    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.214.0.5")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.214.0.5")), QString());
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.214.0.5")), 0);
    // Deleting a host route leaves the network route that covers it.
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.213.0.1")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.213.0.0/24")), QStringLiteral("10.213.0.0/24 dev vlm0 proto kernel scope link src 10.213.0.2"));
}

TEST_F(NetlinkRoutes, DefaultRouteThroughTheDeviceIsRemovedTheHomeOneStays)
{
    auto *proxy = TQServerProxy::sharedManager();
    EXPECT_EQ(proxy->deleteDefaultRouteItem(QStringLiteral("10.213.0.1"), QStringLiteral("10.213.0.2")), 0);
    EXPECT_EQ(routes(QStringLiteral("default")), QStringLiteral("default via 192.168.213.1 dev vlh0 metric 100"));
}

struct Refused
{
    const char *method;
    const char *a;
    const char *b;
};

TEST_F(NetlinkRoutes, RequestsOutsideTheDeviceNetworkAreRefusedAndChangeNothing)
{
    const QString before = routes(QStringLiteral("table all"));
    const Refused calls[] = {
        {"addRouteItem", "8.8.8.8", "10.213.0.1"},        // the internet through the device
        {"addRouteItem", "127.0.0.53", "10.213.0.1"},     // the local DNS stub over the device link
        {"addRouteItem", "127.0.0.1", "10.213.0.1"},
        {"addRouteItem", "10.213.0.2", "10.213.0.1"},     // this computer itself
        {"addRouteItem", "10.214.0.6", "10.99.0.1"},      // a gateway on no link
        {"addRouteItem", "10.214.0.6", "127.0.0.1"},
        {"addRouteItem", "10.214.0.6", "192.168.213.1"},  // the home router is not the device
        {"addRouteItem", "10.214.0.7", "10.213.0.1"},     // would replace the administrator's route
        {"deleteRouteItem", "10.214.0.7", nullptr},       // not velmorad's
        {"deleteDefaultRouteItem", "192.168.213.1", "192.168.213.50"}, // the home way out
        {"deleteDefaultRouteItem", "10.213.0.9", "10.213.0.2"},        // not the device address
        {"deleteDefaultRouteItem", "10.213.0.1", "10.213.0.77"},       // not this computer
    };
    for (const Refused &c : calls) {
        SCOPED_TRACE(QStringLiteral("%1(%2, %3)").arg(QLatin1String(c.method), QLatin1String(c.a), QLatin1String(c.b)).toStdString());
        QVariantList args{QString::fromLatin1(c.a)};
        if (c.b)
            args << QString::fromLatin1(c.b);
        const QDBusMessage reply = rawCall(QString::fromLatin1(c.method), args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QStringLiteral("com.velmora.Velmorad.Error.InvalidArgument"));
        EXPECT_FALSE(reply.errorMessage().isEmpty());
    }
    EXPECT_EQ(routes(QStringLiteral("table all")), before);
    EXPECT_EQ(routes(QStringLiteral("default")), QStringLiteral("default via 192.168.213.1 dev vlh0 metric 100 \n"
                                                                "default via 10.213.0.1 dev vlm0 metric 700"));
    EXPECT_EQ(routes(QStringLiteral("10.214.0.7")), QStringLiteral("10.214.0.7 via 10.213.0.9 dev vlm0"));
}

TEST_F(NetlinkRoutes, ItsRoutesStayItsOwnAcrossARestart)
{
    auto *proxy = TQServerProxy::sharedManager();
    ASSERT_EQ(proxy->addRouteItem(QStringLiteral("10.214.0.8"), QStringLiteral("10.213.0.1")), 0);
    daemon.stop();
    TQServerProxy::sharedManager()->reset();
    startDaemon();
    // The kernel's table says which routes are velmorad's: moving and
    // deleting it still work, the administrator's route is still refused.
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.214.0.8"), QStringLiteral("10.213.0.4")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.214.0.8")), QStringLiteral("10.214.0.8 via 10.213.0.4 dev vlm0 proto 118"));
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.214.0.8")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.214.0.8")), QString());
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.214.0.7")), -1);
    EXPECT_EQ(routes(QStringLiteral("10.214.0.7")), QStringLiteral("10.214.0.7 via 10.213.0.9 dev vlm0"));
    // With no device ids configured the real backend lists nothing; with
    // ids but no such disk, nothing either.
    EXPECT_TRUE(TQMisc::listDevices().isEmpty());
}

} // namespace
