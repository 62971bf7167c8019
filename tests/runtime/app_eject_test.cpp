// "Remove the device and quit" against a real velmorad (simulated backend:
// a device listed as busy refuses to be ejected), followed by the device
// monitor of the same run.
#include "runtime/app.h"
#include "runtime/appmonitor.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/misc.h"
#include "core/serverproxy.h"
#include "tests/e2e/network.h"
#include "tests/support/application.h"

namespace {

const QString deviceLost = QStringLiteral("「ヴェルモラ」本体との接続が確認できません。\n「サーバーソフト」を終了します。");

class EjectTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQServerProxy::sharedManager()->reset();
    }
    void TearDown() override
    {
        monitor.reset();
        app.reset();
        TQServerProxy::sharedManager()->reset();
        SandboxedTest::TearDown();
    }

    // This process as the server computer of the one device velmorad lists.
    void attach(TQE2ENetwork &net, const QJsonObject &device)
    {
        TQConfig::set(TQConfig::DaemonBus, net.startService(QStringLiteral("pc"), {device}));
        TQServerProxy::sharedManager()->reset();
        TQGlobalData *g = TQGlobalData::sharedManager();
        g->setSoftType(TQSoftType::Server);
        const auto listed = TQMisc::listDevices();
        ASSERT_EQ(listed.size(), 1);
        g->setDeviceInfo(listed.first());
        app = std::make_unique<TQApp>();
        monitor = std::make_unique<TQAppMonitor>(app.get());
    }

    QStringList messages() const
    {
        QStringList out;
        for (const auto &a : frontEnd.alerts())
            out << a.message.source();
        return out;
    }

    std::unique_ptr<TQApp> app;
    std::unique_ptr<TQAppMonitor> monitor;
};

} // namespace

TEST_F(EjectTest, AFailedEjectKeepsTheRunAndItsMonitorsGoing)
{
    TQE2ENetwork net(236);
    QJsonObject busy = net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx"));
    busy.insert(QStringLiteral("busy"), true);
    attach(net, busy);

    EXPECT_FALSE(TQApp::ejectDeviceToQuit());
    ASSERT_EQ(frontEnd.alerts().size(), 1);
    const TQAlertRequest refused = frontEnd.alerts().constFirst();
    EXPECT_EQ(refused.title, QStringLiteral("エラー"));
    EXPECT_EQ(refused.message, QStringLiteral("ヴェルモラデバイスを取り出せませんでした。"));
    EXPECT_EQ(refused.informativeText, QStringLiteral("error code:%1").arg(EBUSY));
    EXPECT_FALSE(TQGlobalData::sharedManager()->terminating());
    EXPECT_TRUE(log.contains(QStringLiteral("the device could not be ejected; the application goes on. bsdName=/dev/sdx , error code:%1")
                                 .arg(EBUSY)));

    // The device is still watched: pulled out now, the run ends as for any
    // lost device.
    monitor->deviceMonitor();
    EXPECT_EQ(frontEnd.alerts().size(), 1) << "the device is still there";
    net.setDevices(QStringLiteral("pc"), {});
    monitor->deviceMonitor();
    EXPECT_EQ(messages(), (QStringList{refused.message.source(), deviceLost}));
    EXPECT_TRUE(app->finished());
}

TEST_F(EjectTest, AnEjectedDeviceEndsTheRunWithoutTheMonitorsAlerting)
{
    TQE2ENetwork net(237);
    attach(net, net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx")));

    EXPECT_TRUE(TQApp::ejectDeviceToQuit());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("「ヴェルモラ」はコンピュータから安全に取り外すことができます。")});
    EXPECT_TRUE(TQGlobalData::sharedManager()->terminating());
    // velmorad no longer lists the ejected device; the monitors hold still
    // while the application ends.
    EXPECT_TRUE(TQMisc::listDevices().isEmpty());
    monitor->deviceMonitor();
    EXPECT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_FALSE(app->finished());
}
