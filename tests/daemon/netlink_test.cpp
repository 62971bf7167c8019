// velmorad's real backend editing routes over netlink. It runs inside a
// network namespace this test creates, so only that namespace's table ever
// changes; without root there is no namespace and the test is skipped.

#include "core/misc.h"
#include "tests/daemon/daemonfixture.h"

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
        // A veth pair of its own (both ends inside) stands for the device's network.
        for (const QStringList &cmd : {
                 QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
                 QStringList{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("vlm0"), QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("vlm1")},
                 QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("vlm1"), QStringLiteral("up")},
                 QStringList{QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.213.0.1/24"), QStringLiteral("dev"), QStringLiteral("vlm0")},
                 QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("vlm0"), QStringLiteral("up")},
                 QStringList{QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("via"), QStringLiteral("10.213.0.254")},
             })
            ASSERT_EQ(ipIn(cmd), 0) << qPrintable(cmd.join(u' '));
        ASSERT_TRUE(daemon.start(*bus, {QStringLiteral("--backend"), QStringLiteral("real")},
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
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.214.0.5"), QStringLiteral("10.213.0.2")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.214.0.5")), QStringLiteral("10.214.0.5 via 10.213.0.2 dev vlm0 proto static"));

    // Asked again through another gateway, the one route moves.
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.214.0.5"), QStringLiteral("10.213.0.3")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.214.0.5")), QStringLiteral("10.214.0.5 via 10.213.0.3 dev vlm0 proto static"));

    // The access-point case: the device address through itself.
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.213.0.2")), 0);
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.213.0.2"), QStringLiteral("10.213.0.2")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.213.0.2")), QStringLiteral("10.213.0.2 via 10.213.0.2 dev vlm0 proto static"));

    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.214.0.5")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.214.0.5")), QString());
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.214.0.5")), 0);
    // Deleting a host route leaves the network route that covers it.
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.213.0.2")), 0);
    EXPECT_EQ(routes(QStringLiteral("10.213.0.0/24")), QStringLiteral("10.213.0.0/24 dev vlm0 proto kernel scope link src 10.213.0.1"));
}

TEST_F(NetlinkRoutes, DefaultRouteThroughTheDeviceIsRemovedOthersStay)
{
    auto *proxy = TQServerProxy::sharedManager();
    EXPECT_EQ(proxy->deleteDefaultRouteItem(QStringLiteral("10.213.0.9"), QStringLiteral("10.213.0.1")), 0);
    EXPECT_EQ(routes(QStringLiteral("default")), QStringLiteral("default via 10.213.0.254 dev vlm0"));
    EXPECT_EQ(proxy->deleteDefaultRouteItem(QStringLiteral("10.213.0.254"), QStringLiteral("10.213.0.1")), 0);
    EXPECT_EQ(routes(QStringLiteral("default")), QString());
}

TEST_F(NetlinkRoutes, GatewayOffTheConnectedNetworksIsRefused)
{
    auto *proxy = TQServerProxy::sharedManager();
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.214.0.6"), QStringLiteral("10.99.0.1")), -1);
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.214.0.6"), QStringLiteral("127.0.0.1")), -1);
    EXPECT_EQ(routes(QStringLiteral("10.214.0.6")), QString());
    // With no device ids configured the real backend lists nothing, and says why.
    EXPECT_TRUE(TQMisc::listDevices().isEmpty());
    EXPECT_TRUE(daemon.output().contains(QStringLiteral("No USB vendor and product ids are configured")));
}

} // namespace
