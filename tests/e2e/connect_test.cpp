// The connection procedure of running members (velmora --headless
// --connect ...) against the emulator's devices: offline, the own network,
// the easy-connection network and another owner's network, in both roles.
#include "tests/e2e/network.h"
#include "tests/support/application.h"

#include <functional>

namespace {
// Starts real members with --connect against emulated devices and judges the outcome from outside:
// the device's state at /__sim/state, the emulated Wi-Fi state file, and the member's output and
// log. Each run builds a network of its own from a block number and starts the devices, then the
// service, then the member. The table-driven tests wait for the member to be ready and then for
// its "connected mode=" line before they check anything. Server cases have a device plugged in and
// look at what became of it; client cases have none and look at the computer's Wi-Fi. The last
// test interrupts a change that is under way.
const QString easyKey = QStringLiteral("30716829");

// Mode 0 is the access point side and mode 1 the client side. An empty ssids list leaves the field
// out of the object instead of sending an empty array, and the radio is on unless the caller
// passes 0.
QJsonObject deviceAt(const QString &name, const QString &address, int mode, const QJsonArray &ssids, int radio = 1)
{
    QJsonObject d{{QStringLiteral("name"), name},
                  {QStringLiteral("address"), address},
                  {QStringLiteral("mode"), mode},
                  {QStringLiteral("radio"), radio}};
    if (!ssids.isEmpty())
        d.insert(QStringLiteral("ssids"), ssids);
    return d;
}

// Keeps the order of the device's entries, so a comparison with a list checks position as well as
// name. A state without the field gives an empty list.
QStringList ssidsOf(const QJsonObject &state)
{
    QStringList names;
    for (const QJsonValue &v : state[QStringLiteral("ssids")].toArray())
        names << v.toObject()[QStringLiteral("ssid")].toString();
    return names;
}

// "connected ..." once the change has ended.
bool waitConnected(const TQE2EProcess &m)
{
    // The wait also ends when the process does, so a crashed member fails at once and not after 60
    // s. The second look at the output tells the two endings apart, and still accepts a member
    // that printed the line just before it ended.
    return waitFor([&] { return m.out().contains(QStringLiteral("connected mode=")) || !m.running(); },
                   std::chrono::seconds(60)) &&
           m.out().contains(QStringLiteral("connected mode="));
}

// One run of a member with a device plugged in. The text in what is more than a label: the loop
// searches it for "another" to decide which network the second device runs, so rewording it can
// change the set-up. check is called after the "connected mode=" line, while the member is still
// running.
struct ServerCase
{
    const char *what;
    int block;
    int radio;              // of this member's device at the start
    bool easyElsewhere;     // another device runs the easy network
    QStringList connect;    // --connect ... options
    std::function<void(const TQE2ENetwork &, const TQE2EProcess &)> check;
};
} // namespace

TEST(ConnectProcedure, ServerSoftwareTargets)
{
    // A marker for the case table: the directory of a case's network is known only inside the
    // loop, which replaces an argument equal to "pw" with the real path.
    const QString pwFile = QStringLiteral("pw");
    const ServerCase cases[] = {
        {"offline, radio on", 81, 1, false, {QStringLiteral("--connect"), QStringLiteral("offline")},
         [](const TQE2ENetwork &net, const TQE2EProcess &m) {
             // The device began with radio 1, so 0 here is the work of the procedure. In the
             // output, connection=4 means offline.
             EXPECT_EQ(net.sim(QStringLiteral("GET"), net.address(0, 1), QStringLiteral("/__sim/state"))[QStringLiteral("radio")].toInt(), 0);
             EXPECT_TRUE(m.out().contains(QStringLiteral("connection=4 ")));
         }},
        {"offline, radio already off", 82, 0, false, {QStringLiteral("--connect"), QStringLiteral("offline")},
         [](const TQE2ENetwork &net, const TQE2EProcess &m) {
             EXPECT_FALSE(net.sim(QStringLiteral("GET"), net.address(0, 1), QStringLiteral("/__sim/state"))[QStringLiteral("radio")].toInt());
             // Ended after the radio query: nothing was switched.
             EXPECT_FALSE(m.log().contains(QStringLiteral("RADIO_ONOFF_SET")));
             // Shows that the procedure did reach the radio query, so the missing set command
             // above means that it chose not to switch, and not that it never got that far.
             EXPECT_TRUE(m.log().contains(QStringLiteral("RADIO_ONOFF_GET")));
         }},
        {"own network", 83, 1, false,
         {QStringLiteral("--connect"), QStringLiteral("mynet"), QStringLiteral("--connect-ssid"), QStringLiteral("office")},
         [](const TQE2ENetwork &net, const TQE2EProcess &m) {
             const QJsonObject state = net.sim(QStringLiteral("GET"), net.address(0, 1), QStringLiteral("/__sim/state"));
             EXPECT_EQ(state[QStringLiteral("mode")].toInt(), 0);
             // One name becomes three networks in a fixed order: "office" gives W_office, L_office
             // and V.App_office. Index 1 below is therefore the L_ entry, and its pass phrase must
             // be the one from the file.
             EXPECT_EQ(ssidsOf(state), (QStringList{QStringLiteral("W_office"), QStringLiteral("L_office"), QStringLiteral("V.App_office")}));
             EXPECT_EQ(state[QStringLiteral("ssids")].toArray()[1].toObject()[QStringLiteral("password")].toString(),
                       QStringLiteral("officepass"));
             EXPECT_FALSE(m.log().contains(QStringLiteral("officepass"))) << "a pass phrase reached the log";
             // Read back from the device, the LAN entry comes first: the own network, not offline.
             EXPECT_TRUE(m.out().contains(QStringLiteral("connection=2 "))) << qPrintable(m.out());
         }},
        {"easy network, none on the air: this device runs it", 84, 1, false,
         {QStringLiteral("--connect"), QStringLiteral("easy")},
         [](const TQE2ENetwork &net, const TQE2EProcess &m) {
             // No other device is there to run the easy network, so this one stays in mode 0 and
             // takes over the three names itself, in place of those of "home" it started with.
             const QJsonObject state = net.sim(QStringLiteral("GET"), net.address(0, 1), QStringLiteral("/__sim/state"));
             EXPECT_EQ(state[QStringLiteral("mode")].toInt(), 0);
             EXPECT_EQ(ssidsOf(state), (QStringList{QStringLiteral("W_Velmora_easy_network"), QStringLiteral("L_Velmora_easy_network"),
                                                   QStringLiteral("V.App_Velmora_easy_network")}));
             EXPECT_TRUE(m.out().contains(QStringLiteral("connection=1 "))) << qPrintable(m.out());
         }},
        {"easy network on the air: this device joins it", 85, 1, true,
         {QStringLiteral("--connect"), QStringLiteral("easy")},
         [](const TQE2ENetwork &net, const TQE2EProcess &m) {
             const QJsonObject state = net.sim(QStringLiteral("GET"), net.address(0, 1), QStringLiteral("/__sim/state"));
             // The second device already runs the easy network, so this one goes from mode 0 to
             // mode 1 and links to that device's W_ entry.
             EXPECT_EQ(state[QStringLiteral("mode")].toInt(), 1);
             EXPECT_EQ(state[QStringLiteral("link")].toObject()[QStringLiteral("ssid")].toString(), QStringLiteral("W_Velmora_easy_network"));
             // The access point's LAN address is now the one reached through the device.
             EXPECT_TRUE(m.out().contains(QStringLiteral("apLan=%1").arg(net.address(5, 1)))) << qPrintable(m.out());
             EXPECT_TRUE(m.out().contains(QStringLiteral("connection=1 "))) << qPrintable(m.out());
         }},
        {"another network, pass phrase from the dialog", 86, 1, true,
         {QStringLiteral("--connect"), QStringLiteral("other"), QStringLiteral("--connect-ssid"), QStringLiteral("shop"),
          QStringLiteral("--network-password-file"), pwFile},
         [](const TQE2ENetwork &net, const TQE2EProcess &m) {
             const QJsonObject state = net.sim(QStringLiteral("GET"), net.address(0, 1), QStringLiteral("/__sim/state"));
             EXPECT_EQ(state[QStringLiteral("mode")].toInt(), 1);
             EXPECT_EQ(state[QStringLiteral("link")].toObject()[QStringLiteral("ssid")].toString(), QStringLiteral("W_shop"));
             // This is the message that the cancelled case below expects; with the right pass
             // phrase it must not appear.
             EXPECT_FALSE(m.err().contains(QStringLiteral("接続できませんでした。")));
             EXPECT_TRUE(m.out().contains(QStringLiteral("connection=3 "))) << qPrintable(m.out());
         }},
        {"another network, dialog cancelled", 87, 1, true,
         {QStringLiteral("--connect"), QStringLiteral("other"), QStringLiteral("--connect-ssid"), QStringLiteral("shop")},
         [](const TQE2ENetwork &net, const TQE2EProcess &m) {
             // No pass phrase file is given, which a headless run treats like a cancelled dialog:
             // the failure is told and the device has no link. The "connected mode=" line comes
             // even so, since the loop waits for it in this case too.
             EXPECT_TRUE(m.err().contains(QStringLiteral("接続できませんでした。"))) << qPrintable(m.err());
             EXPECT_TRUE(net.sim(QStringLiteral("GET"), net.address(0, 1), QStringLiteral("/__sim/state"))[QStringLiteral("link")].isNull());
         }},
    };
    for (const ServerCase &c : cases) {
        SCOPED_TRACE(c.what);
        TQE2ENetwork net(c.block);
        // This member's device begins in mode 0 with the "home" networks in every case, so another
        // mode or other names afterwards come from the procedure.
        QJsonArray devices{deviceAt(QStringLiteral("mine"), net.address(0, 1), 0,
                                    networkSsids(QStringLiteral("home"), QStringLiteral("homepass1")), c.radio)};
        if (c.easyElsewhere) {
            // A second device at 127.<block>.5.1 runs the easy network (or,
            // for the other network, "shop").
            devices.append(deviceAt(QStringLiteral("ap"), net.address(5, 1), 0,
                                    networkSsids(QStringLiteral("Velmora_easy_network"), easyKey)));
            // devices[1] is the entry appended just above. Its replacement has the same name and
            // address, so only the networks on the air differ. Both cases with "another" in their
            // name come here, the cancelled one included.
            if (QString::fromLatin1(c.what).contains(QStringLiteral("another")))
                devices[1] = deviceAt(QStringLiteral("ap"), net.address(5, 1), 0,
                                      networkSsids(QStringLiteral("shop"), QStringLiteral("shoppass1")));
        }
        ASSERT_TRUE(net.startDevices(QJsonObject{{QStringLiteral("devices"), devices}}));
        // Both files end with a line break that must not become part of the pass phrase: the
        // own-network check compares the device's password with the text alone.
        writeText(net.dir() + QStringLiteral("/pw"), "shoppass1\n");
        writeText(net.dir() + QStringLiteral("/officepw"), "officepass\n");
        QStringList extra = c.connect;
        for (QString &a : extra)
            if (a == pwFile)
                a = net.dir() + QStringLiteral("/pw");
        // The own-network case has no marker in its table row, so the option and the path of its
        // file are added here as a pair.
        if (extra.contains(QStringLiteral("mynet")))
            extra << QStringLiteral("--network-password-file") << net.dir() + QStringLiteral("/officepw");
        const QString bus = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
        auto &member = net.startMember(QStringLiteral("A"), net.address(0, 100), bus, extra);
        ASSERT_TRUE(TQE2ENetwork::waitReady(member)) << qPrintable(member.err());
        ASSERT_TRUE(waitConnected(member)) << qPrintable(member.err());
        // Checked before the signal, so that nothing the member does while finishing can show in
        // the device's state or in the output.
        c.check(net, member);
        member.signal(SIGTERM);
        EXPECT_EQ(member.waitForExit(), 0);
    }
}

// The procedure on a computer without a device: the service gets an empty device list, and the
// member works through an emulated Wi-Fi interface. That interface starts on L_home in each case,
// so joined tells whether the computer moved to another network or stayed.
TEST(ConnectProcedure, ClientSoftwareTargets)
{
    const struct
    {
        const char *what;
        int block;
        bool easyOnAir;
        QString target;
        QString failure;     // the message expected, or empty
        QString joined;      // the Wi-Fi network this computer is on afterwards
    } cases[] = {
        {"easy network not on the air", 88, false, QStringLiteral("easy"), QStringLiteral("かんたん接続の設定ができません。"), QStringLiteral("L_home")},
        {"easy network on the air", 89, true, QStringLiteral("easy"), QString(), QStringLiteral("L_Velmora_easy_network")},
        {"offline", 90, false, QStringLiteral("offline"), QString(), QStringLiteral("L_home")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TQE2ENetwork net(c.block);
        ASSERT_TRUE(net.startDevices(QJsonObject{{QStringLiteral("devices"),
                                                  QJsonArray{deviceAt(QStringLiteral("ap"), net.address(0, 1), 0,
                                                                      networkSsids(QStringLiteral("home"), QStringLiteral("homepass1")))}}}));
        // What the computer's Wi-Fi can see. The easy network, when it is on the air, exists only
        // as an entry in this list; the emulated device keeps running "home".
        QJsonArray air{QJsonObject{{QStringLiteral("ssid"), QStringLiteral("L_home")}, {QStringLiteral("signal"), -50},
                                   {QStringLiteral("passphrase"), QStringLiteral("homepass1")}}};
        if (c.easyOnAir)
            air.append(QJsonObject{{QStringLiteral("ssid"), QStringLiteral("L_Velmora_easy_network")}, {QStringLiteral("signal"), -40},
                                   {QStringLiteral("passphrase"), easyKey}});
        const QString wifi = net.wifi(QStringLiteral("B"), QStringLiteral("L_home"), air);
        const QString bus = net.startService(QStringLiteral("B"), {});
        auto &member = net.startMember(QStringLiteral("B"), net.address(0, 2), bus,
                                       {QStringLiteral("--wifi-backend"), wifi, QStringLiteral("--connect"), c.target});
        ASSERT_TRUE(TQE2ENetwork::waitReady(member)) << qPrintable(member.err());
        ASSERT_TRUE(waitConnected(member)) << qPrintable(member.err());
        if (!c.failure.isEmpty())
            EXPECT_TRUE(member.err().contains(c.failure)) << qPrintable(member.err());
        // wifi is the value given to --wifi-backend, a prefix of four characters followed by a
        // path. mid(4) leaves the path of the state file, in which "current" names the network the
        // interface is on.
        const QJsonObject state = QJsonDocument::fromJson(readText(wifi.mid(4)).toUtf8()).object();
        EXPECT_EQ(state[QStringLiteral("interfaces")].toArray()[0].toObject()[QStringLiteral("current")].toString(), c.joined);
        if (c.target == QLatin1String("offline"))
            EXPECT_TRUE(member.out().contains(QStringLiteral("connection=4 ")));
        member.signal(SIGTERM);
        EXPECT_EQ(member.waitForExit(), 0);
    }
}

// The device starts with radio 0 so that the change has to switch it on and runs into the long
// pauses. The signal waits for the log line that opens the procedure; sent earlier, it could end
// the member before there was a change to interrupt.
TEST(ConnectProcedure, SigtermDuringAChangeEndsInOrder)
{
    TQE2ENetwork net(91);
    ASSERT_TRUE(net.startDevices(QJsonObject{{QStringLiteral("devices"),
                                              QJsonArray{deviceAt(QStringLiteral("mine"), net.address(0, 1), 0,
                                                                  networkSsids(QStringLiteral("home"), QStringLiteral("homepass1")), 0)}}}));
    const QString bus = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
    // Real waits: switching the radio on is followed by pauses of seconds.
    auto &member = net.startMember(QStringLiteral("A"), net.address(0, 100), bus,
                                   {QStringLiteral("--connect"), QStringLiteral("easy"), QStringLiteral("--device-wait-scale"),
                                    QStringLiteral("1")});
    ASSERT_TRUE(TQE2ENetwork::waitReady(member)) << qPrintable(member.err());
    ASSERT_TRUE(waitFor([&] { return member.log().contains(QStringLiteral("connection procedure: mode 1")); },
                        std::chrono::seconds(20)));
    // Taken just before the signal, so the 8 s cover the whole way out. A pause under way has to
    // be broken off, and the log line checked below shows that the procedure noticed the end and
    // stopped.
    const auto began = std::chrono::steady_clock::now();
    member.signal(SIGTERM);
    EXPECT_EQ(member.waitForExit(), 0) << qPrintable(member.err().right(2000)) << qPrintable(member.log().right(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(8));
    EXPECT_TRUE(member.log().contains(QStringLiteral("connection procedure stopped: the application is finishing")))
        << qPrintable(member.log().right(2000));
    // As the last line of the output, "ended" shows that the member went through its regular way
    // out and printed nothing after it.
    EXPECT_TRUE(member.out().endsWith(QStringLiteral("ended\n")));
}
