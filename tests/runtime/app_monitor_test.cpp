// The recovery steps of the access-point monitor in this process, against
// the emulator's devices and a real velmorad: rebuilding with and without
// another access point, waiting without a slot until cancelled, going
// offline from the three-choice alert.
#include "runtime/app.h"
#include "runtime/appmonitor.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/serverproxy.h"
#include "core/wait.h"
#include "device/ssidinfo.h"
#include "device/wifi/commonfunctions.h"
#include "network/connectcutoffcontroller.h"
#include "network/maintoolcontroller.h"
#include "tests/e2e/network.h"
#include "tests/support/application.h"

namespace {
const QString easyKey = QStringLiteral("30716829");

// Presses Cancel in every progress window as soon as it is shown.
class CancellingFrontEnd : public TQScriptedFrontEnd
{
public:
    void cutOffWindowShown(TQConnectCutOffControllerWindowController *window) override
    {
        titles << window->windowTitle();
        if (cancel)
            window->cancelClicked();
    }
    bool cancel = false;
    QStringList titles;
};

class RecoveryTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQFrontEnd::setInstance(&windows);
        TQWait::reset();
    }
    void TearDown() override
    {
        app.reset();
        TQServerProxy::sharedManager()->reset();
        TQWait::reset();
        SandboxedTest::TearDown();
    }

    // This process as the server computer of the device at 127.<block>.3.1
    // (client mode, joined to the easy network of "ap" when there is one).
    void start(int block, bool otherAccessPoint)
    {
        net = std::make_unique<TQE2ENetwork>(block);
        QJsonArray devices{QJsonObject{{QStringLiteral("name"), QStringLiteral("mine")},
                                       {QStringLiteral("address"), net->address(3, 1)},
                                       {QStringLiteral("mode"), 1}}};
        if (otherAccessPoint)
            devices.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("ap")},
                                       {QStringLiteral("address"), net->address(0, 1)},
                                       {QStringLiteral("mode"), 0},
                                       {QStringLiteral("ssids"), networkSsids(QStringLiteral("Velmora_easy_network"), easyKey)}});
        ASSERT_TRUE(net->startDevices(QJsonObject{{QStringLiteral("devices"), devices}}));
        TQConfig::set(TQConfig::DaemonBus, net->startService(QStringLiteral("pc"), {}));
        TQConfig::set(TQConfig::HostAddresses, net->address(3, 100));
        TQConfig::set(TQConfig::DeviceHttpPort, QString::number(net->devicePort()));
        TQConfig::set(TQConfig::DeviceWaitScale, QStringLiteral("0.001"));
        TQServerProxy::sharedManager()->reset();
        TQGlobalData *g = TQGlobalData::sharedManager();
        g->setSoftType(TQSoftType::Server);
        g->setSoftMode(TQDeviceMode::Client);
        g->setGatewayIp(net->address(3, 1));
        g->setListenIp(net->address(3, 100));
        g->setApLanIp(net->address(0, 1));
        app = std::make_unique<TQApp>();
        monitor = std::make_unique<TQAppMonitor>(app.get());
    }

    QJsonObject mine() const { return net->sim(QStringLiteral("GET"), net->address(3, 1), QStringLiteral("/__sim/state")); }

    CancellingFrontEnd windows;
    std::unique_ptr<TQE2ENetwork> net;
    std::unique_ptr<TQApp> app;
    std::unique_ptr<TQAppMonitor> monitor;
};

QString firstSsid()
{
    const auto v = TQGlobalData::sharedManager()->ssidVector();
    return v.isEmpty() || !v.first() ? QString() : v.first()->ssid;
}
} // namespace

TEST_F(RecoveryTest, RebuildingWithNoOtherAccessPointMakesThisDeviceRunTheEasyNetwork)
{
    start(121, false);
    bool cancelled = true;
    monitor->rebuildNetwork(cancelled);
    EXPECT_FALSE(cancelled);
    const QJsonObject state = mine();
    EXPECT_EQ(state[QStringLiteral("mode")].toInt(), 0);
    EXPECT_EQ(state[QStringLiteral("ssids")].toArray()[1].toObject()[QStringLiteral("ssid")].toString(),
              QStringLiteral("L_Velmora_easy_network"));
    TQGlobalData *g = TQGlobalData::sharedManager();
    EXPECT_EQ(g->softMode(), TQDeviceMode::AccessPoint);
    EXPECT_EQ(g->apLanIp(), net->address(3, 1));
    EXPECT_EQ(monitor->beforeClientInfo().clientTime, 0);
    // The SSIDs are this device's own now (read from itself, the LAN entry
    // first): this computer runs the easy network, it is not offline.
    EXPECT_EQ(firstSsid(), QStringLiteral("L_Velmora_easy_network"));
    EXPECT_EQ(TQCommonFunctions::getConnectionMode(), TQConnectionMode::EasyConnection);
    EXPECT_EQ(windows.titles, QStringList{QStringLiteral("ネットワーク再構築中")});
    EXPECT_TRUE(windows.alerts().isEmpty());
}

TEST_F(RecoveryTest, RebuildingWhileAnotherAccessPointRunsJoinsItAgain)
{
    start(122, true);
    bool cancelled = true;
    monitor->rebuildNetwork(cancelled);
    EXPECT_FALSE(cancelled);
    const QJsonObject state = mine();
    EXPECT_EQ(state[QStringLiteral("mode")].toInt(), 1);
    EXPECT_EQ(state[QStringLiteral("link")].toObject()[QStringLiteral("ssid")].toString(), QStringLiteral("W_Velmora_easy_network"));
    EXPECT_EQ(TQGlobalData::sharedManager()->softMode(), TQDeviceMode::Client);
    EXPECT_EQ(firstSsid(), QStringLiteral("L_Velmora_easy_network"));
    EXPECT_EQ(TQCommonFunctions::getConnectionMode(), TQConnectionMode::EasyConnection);
}

TEST_F(RecoveryTest, WaitingWithoutASlotNeverTakesOverAndEndsOnCancel)
{
    start(123, false);
    windows.cancel = true;
    bool cancelled = false;
    monitor->waitRecoverNetwork(cancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(mine()[QStringLiteral("mode")].toInt(), 1) << "turned into the access point without a slot";
    EXPECT_EQ(windows.titles, QStringList{QStringLiteral("ネットワーク待機中")});
}

TEST_F(RecoveryTest, CancelInTheAlertGoesOffline)
{
    start(124, true);
    // The device is on the easy network but the access point's server at
    // .100 does not answer: the link counts as lost.
    TQGlobalData *g = TQGlobalData::sharedManager();
    auto easy = std::make_shared<TQSsidInfo>();
    easy->ssid = QStringLiteral("L_Velmora_easy_network");
    g->setSsidVector({easy});
    TQConfig::set(TQConfig::SharingPort, QString::number(net->sharingPort()));
    windows.answerAlerts({TQAlertAnswer::Other});
    monitor->accessPointMonitor();
    ASSERT_FALSE(windows.alerts().isEmpty());
    EXPECT_EQ(windows.alerts().first().title, QStringLiteral("ネットワーク切断"));
    app->toolController()->waitForConnectProc();
    EXPECT_EQ(mine()[QStringLiteral("radio")].toInt(), 0);
    EXPECT_TRUE(g->ssidVector().isEmpty());
    EXPECT_FALSE(g->connecting());
}
