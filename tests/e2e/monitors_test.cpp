// The runtime monitors of running members: devices plugged in or out,
// velmorad going away, a member that stops answering, the access-point
// monitor's slot registration and the wait-for-slot recovery.
#include "core/config.h"
#include "core/connectmonitor2.h"
#include "protocol/commandhandlerbuilder.h"
#include "protocol/commands/getzuvomodechangetime.h"
#include "protocol/server.h"
#include "tests/e2e/network.h"
#include "tests/support/application.h"

#include <atomic>

namespace {
// Changes the surroundings of running members and watches how their periodic checks react. The
// helpers build the JSON for an access point, a second device linked to it and the Wi-Fi in reach.
// The first tests alter the service's device list, kill the service or kill another member; the
// access-point tests put a member behind a device joined to the easy network. In the recovery
// tests SlotServer plays the access point's server inside the test process, so that the test can
// silence it at a chosen moment. Tests wait for a log or output line that proves a check has run
// before they judge the alerts on standard error.
QJsonObject apDevice(const TQE2ENetwork &net, const QJsonArray &ssids)
{
    return QJsonObject{{QStringLiteral("name"), QStringLiteral("ap")},
                       {QStringLiteral("address"), net.address(0, 1)},
                       {QStringLiteral("mode"), 0},
                       {QStringLiteral("ssids"), ssids},
                       {QStringLiteral("dhcp"), QJsonArray{net.address(0, 100), net.address(0, 2)}}};
}

// A second device in client mode, joined to the access point's network.
QJsonObject linkedDevice(const TQE2ENetwork &net, const QString &ssid, const QString &password)
{
    // The link refers to the other device by its name "ap", so the scenario must hold an
    // apDevice() as well. The address is in subnet 3, apart from the access point's subnet 0; a
    // member behind this device therefore runs at address(3, 100).
    return QJsonObject{{QStringLiteral("name"), QStringLiteral("c")},
                       {QStringLiteral("address"), net.address(3, 1)},
                       {QStringLiteral("mode"), 1},
                       {QStringLiteral("link"), QJsonObject{{QStringLiteral("device"), QStringLiteral("ap")},
                                                            {QStringLiteral("ssid"), ssid},
                                                            {QStringLiteral("password"), password}}}};
}

QJsonObject scenario(const QJsonArray &devices)
{
    return QJsonObject{{QStringLiteral("devices"), devices}};
}

// The one network in reach of a computer without a device.
QJsonArray homeWifi()
{
    return QJsonArray{QJsonObject{{QStringLiteral("ssid"), QStringLiteral("L_home")},
                                  {QStringLiteral("signal"), -50},
                                  {QStringLiteral("passphrase"), QStringLiteral("homepass1")}}};
}

const QString easyKey = QStringLiteral("30716829");
} // namespace

// A member started with one device ends when it finds none or two, and a member started without a
// device ends when it finds one. Each time the end is an orderly one: exit code 0, the message on
// standard error and "ended" as the last output.
TEST(DeviceMonitor, AWrongDeviceCountEndsTheRun)
{
    const struct
    {
        int block;
        bool server;
        int devicesAfter;
        QString message;
    } cases[] = {
        {71, true, 0, QStringLiteral("「ヴェルモラ」本体との接続が確認できません。\n「サーバーソフト」を終了します。")},
        {72, true, 2, QStringLiteral("複数の「ヴェルモラ」が接続されました。")},
        {73, false, 1, QStringLiteral("「ヴェルモラ」の接続を確認しました。「クライアントソフト」を終了します。")},
    };
    for (const auto &c : cases) {
        TQE2ENetwork net(c.block);
        ASSERT_TRUE(net.startDevices(scenario({apDevice(net, networkSsids(QStringLiteral("home"), QStringLiteral("homepass1")))})));
        const QJsonObject one = net.device(QStringLiteral("M"), QStringLiteral("/dev/sdx"));
        // The service starts with the count that suits the role, because the member has to become
        // ready before the count goes wrong.
        const QString bus = net.startService(QStringLiteral("M"), c.server ? QJsonArray{one} : QJsonArray{});
        QStringList extra;
        if (!c.server)
            extra << QStringLiteral("--wifi-backend") << net.wifi(QStringLiteral("M"), QStringLiteral("L_home"), homeWifi());
        auto &member = net.startMember(QStringLiteral("M"), c.server ? net.address(0, 100) : net.address(0, 2), bus, extra);
        ASSERT_TRUE(TQE2ENetwork::waitReady(member)) << c.block << qPrintable(member.err());
        QJsonArray after;
        // Gives each device a path of its own: i = 0 makes /dev/sdx, the path used at the start,
        // and i = 1 makes /dev/sdy. With devicesAfter 0 the list stays empty, as after unplugging.
        for (int i = 0; i < c.devicesAfter; ++i)
            after.append(net.device(QStringLiteral("M"), QStringLiteral("/dev/sd%1").arg(QChar(u'x' + i))));
        net.setDevices(QStringLiteral("M"), after);
        // No signal is sent, so the exit has to come from the monitor's own finding.
        EXPECT_EQ(member.waitForExit(), 0) << c.block;
        EXPECT_TRUE(member.err().contains(c.message)) << c.block << qPrintable(member.err());
        EXPECT_TRUE(member.out().endsWith(QStringLiteral("ended\n"))) << c.block;
    }
}

TEST(DeviceMonitor, VelmoradGoneIsToldOnceAndNothingCrashes)
{
    TQE2ENetwork net(74);
    ASSERT_TRUE(net.startDevices(scenario({apDevice(net, networkSsids(QStringLiteral("home"), QStringLiteral("homepass1")))})));
    const QString bus = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
    auto &server = net.startMember(QStringLiteral("A"), net.address(0, 100), bus);
    ASSERT_TRUE(TQE2ENetwork::waitReady(server)) << qPrintable(server.err());
    net.killService(QStringLiteral("A"));
    const QString reason = QStringLiteral("データ共有サービス(Velmorad)に接続できません。");
    // Several device checks (one every 250 ms here) meet the missing service.
    ASSERT_TRUE(waitFor([&] { return server.log().count(QStringLiteral("device monitor: Fatal error")) >= 4; },
                        std::chrono::seconds(20)));
    // Counted only after at least four failed checks are in the log; after a single one, an alert
    // repeated at each check would not be noticed.
    EXPECT_EQ(server.err().count(reason), 1) << qPrintable(server.err());
    // Unlike a wrong device count, a missing service does not end the run; the member goes on
    // until the SIGTERM below.
    EXPECT_TRUE(server.running());
    server.signal(SIGTERM);
    EXPECT_EQ(server.waitForExit(), 0);
}

TEST(MemberMonitor, AMemberThatStopsAnsweringDisablesItsPane)
{
    TQE2ENetwork net(75);
    ASSERT_TRUE(net.startDevices(scenario({apDevice(net, networkSsids(QStringLiteral("home"), QStringLiteral("homepass1")))})));
    // B has to be ready before A starts, because A's output is expected to list B as a member by
    // the time A is ready.
    const QString busB = net.startService(QStringLiteral("B"), {});
    auto &client = net.startMember(QStringLiteral("B"), net.address(0, 2), busB,
                                   {QStringLiteral("--wifi-backend"),
                                    net.wifi(QStringLiteral("B"), QStringLiteral("L_home"), homeWifi())});
    ASSERT_TRUE(TQE2ENetwork::waitReady(client));
    const QString busA = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
    auto &server = net.startMember(QStringLiteral("A"), net.address(0, 100), busA);
    ASSERT_TRUE(TQE2ENetwork::waitReady(server)) << qPrintable(server.err());
    ASSERT_TRUE(server.out().contains(QStringLiteral("member ip=%1").arg(net.address(0, 2))));
    // While B answers, its pane stays enabled through many checks.
    ASSERT_TRUE(waitFor([&] { return server.log().count(QStringLiteral("COMMAND_GETMEMBERINFO")) >= 0 &&
                                     client.log().count(QStringLiteral("COMMAND_GETMEMBERINFO received.")) >= 3; },
                        std::chrono::seconds(20)));
    EXPECT_FALSE(server.out().contains(QStringLiteral("pane disabled")));

    // SIGKILL leaves B no chance to take its leave, so A can learn of the loss only from checks
    // that get no answer.
    client.signal(SIGKILL);
    client.waitForExit();
    ASSERT_TRUE(waitFor([&] { return server.out().contains(QStringLiteral("pane disabled ip=%1").arg(net.address(0, 2))); },
                        std::chrono::seconds(30)));
    EXPECT_EQ(server.err().count(QStringLiteral("通信エラーが発生しました。\nメンバーと応答が取れなくなっている可能性があります。")), 1)
        << "a disabled pane is not checked again";
    EXPECT_TRUE(server.running());
}

// Two real members take part: A is the access point's server, and C sits behind a device linked to
// A's. C's monitor has to find A across that link and register its slot there.
TEST(AccessPointMonitor, RegistersWithTheAccessPointsServer)
{
    TQE2ENetwork net(76);
    // The access point starts on "home" so that its server computer keeps
    // it in access-point mode; it then runs the easy network.
    QJsonArray startSsids = networkSsids(QStringLiteral("home"), QStringLiteral("homepass1"));
    // Replaces the second of the "home" entries with the easy network's W_ name, so the linked
    // device's link already matches a network of the access point while "home" is still among its
    // entries.
    startSsids[1] = ssid(QStringLiteral("W_Velmora_easy_network"), easyKey);
    ASSERT_TRUE(net.startDevices(scenario({apDevice(net, startSsids),
                                           linkedDevice(net, QStringLiteral("W_Velmora_easy_network"), easyKey)})));
    const QString busA = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
    auto &ap = net.startMember(QStringLiteral("A"), net.address(0, 100), busA);
    ASSERT_TRUE(TQE2ENetwork::waitReady(ap)) << qPrintable(ap.err());
    net.sim(QStringLiteral("PUT"), net.address(0, 1), QStringLiteral("/__sim/state"),
            {{QStringLiteral("ssids"), networkSsids(QStringLiteral("Velmora_easy_network"), easyKey)}});
    // Sets the link again after the access point's entries were replaced, so C starts behind a
    // device linked under the new list and does not depend on the old link outliving the change.
    net.sim(QStringLiteral("PUT"), net.address(3, 1), QStringLiteral("/__sim/state"),
            {{QStringLiteral("link"), linkedDevice(net, QStringLiteral("W_Velmora_easy_network"), easyKey)[QStringLiteral("link")]}});

    const QString busC = net.startService(QStringLiteral("C"), {net.device(QStringLiteral("C"), QStringLiteral("/dev/sdy"))});
    auto &joined = net.startMember(QStringLiteral("C"), net.address(3, 100), busC);
    ASSERT_TRUE(TQE2ENetwork::waitReady(joined)) << qPrintable(joined.err());
    // connection=1 means the easy network. Checking it first tells a wrong start apart from a
    // registration that does not come.
    ASSERT_TRUE(joined.out().contains(QStringLiteral("connection=1"))) << qPrintable(joined.out());
    // One access-point cycle a minute of monitor passes: 3 s here.
    ASSERT_TRUE(waitFor([&] { return joined.log().contains(QStringLiteral("mode-change slot: client time")); },
                        std::chrono::seconds(30)))
        << qPrintable(joined.log().right(3000));
    // The registration is confirmed from the other end too: C logged its slot, and here A logged
    // the command that asked for it.
    EXPECT_TRUE(ap.log().contains(QStringLiteral("COMMAND_GETZUVOMODECHANGE received.")));
    EXPECT_FALSE(joined.err().contains(QStringLiteral("ネットワークが切断されました。")));
}

namespace {
// The access point's server played by the test: it answers the slot
// query with a slot one second ahead, counting the queries.
class SlotServer
{
public:
    // The factory is in place before the server starts, so even the first query meets it. Both the
    // factory and BindAddress are set statically for the whole process, so only one SlotServer can
    // be in use at a time.
    explicit SlotServer(const QString &address, int port)
    {
        TQConfig::set(TQConfig::BindAddress, address);
        TQCommandHandlerBuilder::setTestFactory([this](quint8 type, const QString &ip) -> std::unique_ptr<TQCommandHandlerBase> {
            // 17 is the slot query, the same number that Handler puts into m_uCommandType. For
            // other commands the factory supplies no handler.
            if (type != 17)
                return nullptr;
            ++queries;
            return std::make_unique<Handler>(ip, *this);
        });
        server.startWithPort(port);
    }
    // The server stops first, because the factory's lambda and the handlers refer to this object.
    // Clearing the factory and the address afterwards keeps a later test in the same process from
    // calling into a destroyed SlotServer or binding to its address.
    ~SlotServer()
    {
        server.stop();
        TQCommandHandlerBuilder::setTestFactory({});
        TQConfig::unset(TQConfig::BindAddress);
    }
    // Silences the server while the object lives on. The destructor stops it again, so
    // TQServer::stop() has to bear a second call.
    void stop() { server.stop(); }

    QString registeredIp() const
    {
        QMutexLocker l(&lock);
        return lastIp;
    }

    std::atomic<int> queries{0};

private:
    // Keeps a reference to its SlotServer and writes through it, so a handler must not outlive the
    // owner.
    class Handler : public TQCommandHandlerBase
    {
    public:
        Handler(const QString &ip, SlotServer &owner) : TQCommandHandlerBase(ip), m_owner(owner) { m_uCommandType = 17; }
        void execSub2() override
        {
            // A payload that cannot be decoded becomes a default record and is still answered, but
            // it carries no address from the member.
            TQClientInfo info = TQModeChangeRecord::decode(m_RequestPacket.payload()).value_or(TQClientInfo{});
            {
                QMutexLocker l(&m_owner.lock);
                m_owner.lastIp = info.ip;
            }
            // Puts the slot one second after the query: asked at second 100, the server answers
            // 101. Once it falls silent, the last slot given is soon past, which keeps the
            // recovery tests short. The client time goes back one second later than it was sent.
            info.apTime = TQConnectMonitor2::currentSeconds() + 1;
            info.clientTime += 1;
            m_reply = TQModeChangeRecord::encode(info);
            m_ResponsePacket.setUPhaseType(TQPacket::PhaseFinish);
            m_ResponsePacket.setPayload(m_reply);
        }

    private:
        SlotServer &m_owner;
        QByteArray m_reply;
    };
    // Guards lastIp, which the handlers write and the test reads; mutable so that the const
    // registeredIp() can lock it.
    mutable QMutex lock;
    QString lastIp; // the address in the last record received
    // Declared last and so destroyed first, before the lock and the address its handlers use.
    TQServer server;
};
} // namespace

namespace {
// The access point vanishes after this device registered; waiting past the
// slot then turns this device into the access point. withoutService:
// velmorad has gone too, so the routes of the recovery cannot be set.
void loseTheAccessPoint(int block, bool withoutService)
{
    TQE2ENetwork net(block);
    ASSERT_TRUE(net.startDevices(scenario({apDevice(net, networkSsids(QStringLiteral("Velmora_easy_network"), easyKey)),
                                           linkedDevice(net, QStringLiteral("W_Velmora_easy_network"), easyKey)})));
    // Takes address(0, 100), where the access point's server member would run, and listens before
    // the joined member starts, so that its registration finds an answer.
    auto slotServer = std::make_unique<SlotServer>(net.address(0, 100), net.sharingPort());
    const QString busC = net.startService(QStringLiteral("C"), {net.device(QStringLiteral("C"), QStringLiteral("/dev/sdy"))});
    auto &joined = net.startMember(QStringLiteral("C"), net.address(3, 100), busC);
    ASSERT_TRUE(TQE2ENetwork::waitReady(joined)) << qPrintable(joined.err());
    ASSERT_TRUE(waitFor([&] { return joined.log().contains(QStringLiteral("mode-change slot: client time")); },
                        std::chrono::seconds(30)));
    // The record must hold the address of the member itself, not that of its device, which is
    // address(3, 1).
    EXPECT_EQ(slotServer->registeredIp(), net.address(3, 100));

    // The access point goes away: its server stops answering and its radio
    // is off, so the easy network is no longer on the air.
    if (withoutService)
        net.killService(QStringLiteral("C"));
    // The service, if it is to go, has been killed by now, so the recovery cannot start while it
    // is still there.
    slotServer->stop();
    net.sim(QStringLiteral("PUT"), net.address(0, 1), QStringLiteral("/__sim/state"), {{QStringLiteral("radio"), 0}});
    ASSERT_TRUE(waitFor([&] { return joined.log().contains(QStringLiteral("mode-change slot reached")); },
                        std::chrono::seconds(60)))
        << qPrintable(joined.err());
    EXPECT_TRUE(joined.err().contains(QStringLiteral("ネットワークが切断されました。")));
    EXPECT_TRUE(joined.out().contains(QStringLiteral("window ConnectCutOffWindow shown: ネットワーク待機中")));
    // The waiting window closes when the recovery is over. The device's state is read only after
    // that, since an earlier look could catch it half changed.
    ASSERT_TRUE(waitFor([&] { return joined.out().contains(QStringLiteral("window ConnectCutOffWindow closed: ネットワーク待機中")); },
                        std::chrono::seconds(30)));
    const QJsonObject state = net.sim(QStringLiteral("GET"), net.address(3, 1), QStringLiteral("/__sim/state"));
    // linkedDevice() started this device in mode 1. Mode 0 and three networks of its own, the easy
    // network's W_ name first, show that it has become the access point.
    EXPECT_EQ(state[QStringLiteral("mode")].toInt(), 0);
    const QJsonArray ssids = state[QStringLiteral("ssids")].toArray();
    ASSERT_EQ(ssids.size(), 3);
    EXPECT_EQ(ssids[0].toObject()[QStringLiteral("ssid")].toString(), QStringLiteral("W_Velmora_easy_network"));
    // The checks above hold without the service too; the one difference is this alert, given once
    // although both the device checks and the recovery miss the service.
    if (withoutService)
        EXPECT_EQ(joined.err().count(QStringLiteral("データ共有サービス(Velmorad)に接続できません。")), 1) << qPrintable(joined.err());
    EXPECT_TRUE(joined.running());
    joined.signal(SIGTERM);
    EXPECT_EQ(joined.waitForExit(), 0);
}
} // namespace

// The service stays up here, so the recovery can set its routes as well.
TEST(AccessPointMonitor, WaitingPastTheSlotTurnsThisDeviceIntoTheAccessPoint)
{
    loseTheAccessPoint(77, false);
}

// The same course with the service killed before the access point vanishes: the device must still
// end in mode 0, and the member must still be running and finish with exit code 0.
TEST(AccessPointMonitor, ARecoveryWithoutTheDataSharingServiceDoesNotCrash)
{
    loseTheAccessPoint(78, true);
}
