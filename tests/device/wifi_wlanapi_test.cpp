// The Wi-Fi calls of the application and the answers built on them, with
// the simulated Wi-Fi (a file, as the demo uses it) and, for a server whose
// device is a client, a device answering over HTTP on loopback.

#include "core/config.h"
#include "core/globaldata.h"
#include "device/ssidinfo.h"
#include "device/wifi/commonfunctions.h"
#include "device/wifi/simwlanbackend.h"
#include "device/wifi/wlanapi.h"
#include "tests/device/rawserver.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Sets nothing but the name, which is all that the list of configured networks needs here.
std::shared_ptr<TQSsidInfo> record(const QString &ssid)
{
    auto info = std::make_shared<TQSsidInfo>();
    info->ssid = ssid;
    return info;
}

// The JSON file is the only link between test and backend: a test writes interfaces and networks,
// the calls under test read them, and a join shows up as a change that state() reads back.
class WlanApiTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // The backend is shared by the whole process, so one installed by an earlier test has to
        // go before the setting can decide.
        TQWlanApi::setBackend(nullptr);
        m_file = pathIn(QStringLiteral("wifi.json"));
        TQConfig::set(TQConfig::WifiBackend, QStringLiteral("sim:") + m_file);
        // One powered interface and no networks: by default a scan succeeds and finds nothing.
        writeState(R"({"interfaces": [{"name": "wlan0", "power": true}], "networks": []})");
    }
    void TearDown() override
    {
        TQWlanApi::setBackend(nullptr);
        SandboxedTest::TearDown();
    }

    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, not
    // the calling test. Truncating matters when a shorter state follows a longer one, as leftover
    // bytes would spoil the JSON.
    void writeState(const QByteArray &json)
    {
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    }
    // Expects a complete JSON array and puts it next to the same single powered interface that
    // SetUp uses.
    void networksOnAir(const QByteArray &networks)
    {
        writeState(R"({"interfaces": [{"name": "wlan0", "power": true}], "networks": )" + networks + "}");
    }
    // An unreadable file gives an empty object. Lookups in it yield empty values, so the
    // comparison fails instead of the test crashing.
    QJsonObject state() const
    {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }

    QString m_file;
};

TEST_F(WlanApiTest, InterfacesAreThePoweredOnesInOrder)
{
    // wlan0 has no "power" entry and still counts as powered; only an explicit false takes an
    // interface out. The "networks" entry may be missing as well.
    writeState(R"({"interfaces": [{"name": "wlan1", "power": false}, {"name": "wlan0"}, {"name": "wlp2s0", "power": true}]})");
    EXPECT_EQ(TQWlanApi::supportedInterfaces(), (QStringList{QStringLiteral("wlan0"), QStringLiteral("wlp2s0")}));
    EXPECT_TRUE(TQWlanApi::isWlanSupported());

    writeState(R"({"interfaces": [{"name": "wlan1", "power": false}]})");
    EXPECT_FALSE(TQWlanApi::isWlanSupported());
    QList<std::shared_ptr<TQSsidInfo>> seen;
    EXPECT_FALSE(TQWlanApi::getSsidList(seen));
}

TEST_F(WlanApiTest, UnreadableStateOrUnknownBackendMeansNoWifi)
{
    writeState("{ not json");
    EXPECT_FALSE(TQWlanApi::isWlanSupported());
    // Changed without calling setBackend(), so the new setting has to take effect on the next
    // call.
    TQConfig::set(TQConfig::WifiBackend, QStringLiteral("carrier-pigeon"));
    EXPECT_FALSE(TQWlanApi::isWlanSupported());
    EXPECT_TRUE(log.contains(QStringLiteral("unknown Wi-Fi backend \"carrier-pigeon\"; Wi-Fi is off")));
}

TEST_F(WlanApiTest, ScanRecordsCarryTheSignalPlusOneHundredInScanOrder)
{
    networksOnAir(R"([{"ssid": "L_office", "signal": -45}, {"ssid": "cafe", "signal": -95}, {"ssid": "home", "signal": -60}])");
    // Starts with one entry to show that the scan appends and doesn't clear the caller's list.
    QList<std::shared_ptr<TQSsidInfo>> seen{record(QStringLiteral("kept"))};
    ASSERT_TRUE(TQWlanApi::getSsidList(seen));
    ASSERT_EQ(seen.size(), 4); // appended to what was there
    EXPECT_EQ(seen[0]->ssid, QStringLiteral("kept"));
    EXPECT_EQ(seen[1]->ssid, QStringLiteral("L_office"));
    // Each value is the signal plus 100: -45 gives 55, -95 gives 5 and -60 gives 40.
    EXPECT_EQ(seen[1]->rssi, 55);
    EXPECT_EQ(seen[2]->rssi, 5);
    EXPECT_EQ(seen[3]->rssi, 40);
    // A scan fills in only the name and the signal; the other fields keep their empty values.
    EXPECT_TRUE(seen[1]->password.isEmpty() && seen[1]->auth.isEmpty() && seen[1]->channel == 0);
}

TEST_F(WlanApiTest, ScanWithNoNetworkSucceedsAndAFailedScanDoesNot)
{
    QList<std::shared_ptr<TQSsidInfo>> seen;
    // Success with an empty list is a different answer from a failed scan, and callers can tell
    // them apart only by the return value.
    EXPECT_TRUE(TQWlanApi::getSsidList(seen));
    EXPECT_TRUE(seen.isEmpty());

    // The network is listed in the file, so only the failing scan can explain why it isn't found.
    writeState(R"({"interfaces": [{"name": "wlan0"}], "networks": [{"ssid": "cafe"}], "scanFails": true})");
    EXPECT_FALSE(TQWlanApi::getSsidList(seen));
    EXPECT_EQ(TQWlanApi::findNetwork(QStringLiteral("cafe")), std::nullopt);
}

TEST_F(WlanApiTest, FindNetworkWantsTheExactSsid)
{
    // The longer name comes first and is stronger, so a prefix match or a pick by signal would
    // return -40 and not -50.
    networksOnAir(R"([{"ssid": "L_office2", "signal": -40}, {"ssid": "L_office", "signal": -50}])");
    const auto found = TQWlanApi::findNetwork(QStringLiteral("L_office"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->signalDbm, -50);
    // Upper and lower case count as different networks.
    EXPECT_EQ(TQWlanApi::findNetwork(QStringLiteral("l_office")), std::nullopt);
}

TEST_F(WlanApiTest, JoiningChecksThePassPhraseAndSetsTheCurrentNetwork)
{
    networksOnAir(R"([{"ssid": "L_office", "signal": -50, "passphrase": "right-phrase"}])");
    TQSsidInfo target;
    target.ssid = QStringLiteral("L_office");
    target.password = QStringLiteral("wrong-phrase");
    bool needPassword = false;
    EXPECT_FALSE(TQWlanApi::connectToAp(target, needPassword));
    EXPECT_TRUE(needPassword);
    // Exactly one line reports the refusal, and it names the network but not the phrase.
    EXPECT_EQ(log.count(QStringLiteral("wlan connect to ap error. association with L_office was refused")), 1);
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("wrong-phrase")));

    target.password = QStringLiteral("right-phrase");
    // The refused attempt left it true, so it is cleared to show that a successful join doesn't
    // ask again.
    needPassword = false;
    EXPECT_TRUE(TQWlanApi::connectToAp(target, needPassword));
    EXPECT_FALSE(needPassword);
    // The simulated backend writes the joined network back into the file, under the interface it
    // used.
    EXPECT_EQ(state().value(QLatin1String("interfaces")).toArray().at(0).toObject().value(QLatin1String("current")).toString(),
              QStringLiteral("L_office"));
    EXPECT_EQ(TQWlanApi::backend()->currentNetwork(QStringLiteral("wlan0")), QStringLiteral("L_office"));
}

TEST_F(WlanApiTest, JoiningANetworkTheScanNoLongerSeesAsksForNothing)
{
    // Set up in memory and not through the file, because the test needs joinRequests() to count
    // attempts.
    auto sim = std::make_shared<TQSimWlanBackend>();
    sim->setInterfaces({{QStringLiteral("wlan0"), true, QString()}});
    sim->setNetworks({{QStringLiteral("L_office"), -50, QStringLiteral("phrase")}});
    TQWlanApi::setBackend(sim);
    QList<std::shared_ptr<TQSsidInfo>> seen;
    ASSERT_TRUE(TQWlanApi::getSsidList(seen));
    ASSERT_EQ(seen.size(), 1);

    // The network was there for the first scan and is gone before the join, so the earlier result
    // must not be relied on.
    sim->setNetworks({});
    TQSsidInfo target;
    target.ssid = QStringLiteral("L_office");
    target.password = QStringLiteral("phrase");
    bool needPassword = false;
    EXPECT_FALSE(TQWlanApi::connectToAp(target, needPassword));
    EXPECT_FALSE(needPassword);
    // The call gives up before any join is tried. A wrong phrase can't be the cause, and so the
    // user isn't asked for one.
    EXPECT_EQ(sim->joinRequests(), 0);

    // No powered interface: no request either.
    sim->setNetworks({{QStringLiteral("L_office"), -50, QStringLiteral("phrase")}});
    // The network is back on air, so this time only the switched-off interface can stop the join.
    sim->setInterfaces({{QStringLiteral("wlan0"), false, QString()}});
    EXPECT_FALSE(TQWlanApi::connectToAp(target, needPassword));
    EXPECT_FALSE(needPassword);
    EXPECT_EQ(sim->joinRequests(), 0);
}

// The scale reported as "signal_scale".
class ApSignalTest : public WlanApiTest {};

TEST_F(ApSignalTest, ClientSoftwareTakesTheScanOfTheNetworkInUse)
{
    struct Case
    {
        const char *what;
        QByteArray onAir;
        int scale;
    };
    // The expected values fit the rssi divided by ten, rounded down and held between 0 and 5: 49
    // gives 4, 50 gives 5 and 5 gives 0. At -115 dBm the rssi is -15, which ends at 0. The first
    // case adds a stronger network that must be ignored.
    const Case cases[] = {
        {"-45 dBm (rssi 55)", R"([{"ssid": "cafe", "signal": -30}, {"ssid": "L_office", "signal": -45}])", 5},
        {"-51 dBm (rssi 49)", R"([{"ssid": "L_office", "signal": -51}])", 4},
        {"-55 dBm (rssi 45)", R"([{"ssid": "L_office", "signal": -55}])", 4},
        {"-50 dBm (rssi 50)", R"([{"ssid": "L_office", "signal": -50}])", 5},
        {"-95 dBm (rssi 5)", R"([{"ssid": "L_office", "signal": -95}])", 0},
        {"weaker than -100 dBm", R"([{"ssid": "L_office", "signal": -115}])", 0},
        {"not seen", R"([{"ssid": "cafe", "signal": -30}])", 0},
    };
    TQGlobalData *g = TQGlobalData::sharedManager();
    g->setSoftType(TQSoftType::Client);
    // The first entry is the network in use. The second is there to show that it doesn't affect
    // the result.
    g->setSsidVector({record(QStringLiteral("L_office")), record(QStringLiteral("W_office"))});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        networksOnAir(c.onAir);
        EXPECT_EQ(TQCommonFunctions::getApSignal(), c.scale);
    }
}

TEST_F(ApSignalTest, ClientSoftwareOfflineOrWithoutScanIsZero)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    g->setSoftType(TQSoftType::Client);
    networksOnAir(R"([{"ssid": "L_office", "signal": -30}])");
    // A strong network is on air, but no SSID list was set, so there is no network in use to
    // measure.
    EXPECT_EQ(TQCommonFunctions::getApSignal(), 0);

    g->setSsidVector({record(QStringLiteral("L_office"))});
    // Now the network in use is known and listed, and only the failing scan is left to give 0.
    writeState(R"({"interfaces": [{"name": "wlan0"}], "networks": [{"ssid": "L_office", "signal": -30}], "scanFails": true})");
    EXPECT_EQ(TQCommonFunctions::getApSignal(), 0);
}

TEST_F(ApSignalTest, ServerWithItsOwnNetworkIsFull)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    g->setSoftType(TQSoftType::Server);
    g->setSoftMode(TQDeviceMode::AccessPoint);
    EXPECT_EQ(TQCommonFunctions::getApSignal(), 5);
}

TEST_F(ApSignalTest, ServerWhoseDeviceIsAClientScalesTheDevicesSignal)
{
    struct Case
    {
        const char *rssi;
        int scale;
    };
    const Case cases[] = {{"72", 5}, {"49", 4}, {"37", 3}, {"9", 0}, {"-20", 0}};
    TQGlobalData *g = TQGlobalData::sharedManager();
    g->setSoftType(TQSoftType::Server);
    g->setSoftMode(TQDeviceMode::Client);
    g->setGatewayIp(QStringLiteral("127.0.0.1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rssi);
        const QByteArray body = QByteArray("<response><status>0</status><rssi>") + c.rssi + "</rssi></response>";
        RawHttpServer device("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        TQConfig::set(TQConfig::DeviceHttpPort, QString::number(device.port()));
        EXPECT_EQ(TQCommonFunctions::getApSignal(), c.scale);
        ASSERT_EQ(device.requests().size(), 1);
        EXPECT_TRUE(device.requests()[0].contains("ARVENDAL_CGI_AP_RSSI_GET"));
    }

    const QByteArray refused = "<response><status>1</status></response>";
    RawHttpServer device("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(refused.size()) + "\r\n\r\n" + refused);
    TQConfig::set(TQConfig::DeviceHttpPort, QString::number(device.port()));
    EXPECT_EQ(TQCommonFunctions::getApSignal(), 0);
}

TEST(ConnectionMode, FromTheFirstSsidAndTheRole)
{
    struct Case
    {
        const char *ssid; // nullptr: no SSID at all
        TQSoftType softType;
        int softMode;
        TQConnectionMode mode;
        QString text;
    };
    // The name is tested first: only the prefix "L_" means online, so "L", "" and "W_" names are
    // offline in either role. The easy network then wins over the role. For other names a server
    // in mode 0 has its own network, and every other combination uses someone else's. The text is
    // the name without the prefix, so "L_" alone gives an empty one.
    const Case cases[] = {
        {"L_Velmora_easy_network", TQSoftType::Client, 0, TQConnectionMode::EasyConnection, QStringLiteral("かんたん接続")},
        {"L_Velmora_easy_network", TQSoftType::Server, 1, TQConnectionMode::EasyConnection, QStringLiteral("かんたん接続")},
        {"L_office", TQSoftType::Client, 0, TQConnectionMode::OtherNetwork, QStringLiteral("office")},
        {"L_office", TQSoftType::Server, 0, TQConnectionMode::OwnNetwork, QStringLiteral("office")},
        {"L_office", TQSoftType::Server, 1, TQConnectionMode::OtherNetwork, QStringLiteral("office")},
        {"L_", TQSoftType::Server, 0, TQConnectionMode::OwnNetwork, QString()},
        {"W_office", TQSoftType::Server, 0, TQConnectionMode::Offline, QStringLiteral("オフライン")},
        {"W_Velmora_easy_network", TQSoftType::Client, 0, TQConnectionMode::Offline, QStringLiteral("オフライン")},
        {"L", TQSoftType::Client, 0, TQConnectionMode::Offline, QStringLiteral("オフライン")},
        {"", TQSoftType::Server, 0, TQConnectionMode::Offline, QStringLiteral("オフライン")},
        {nullptr, TQSoftType::Server, 0, TQConnectionMode::Offline, QStringLiteral("オフライン")},
    };
    TQGlobalData *g = TQGlobalData::sharedManager();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ssid ? c.ssid : "(none)");
        // This test has no fixture to clean up the shared data, so it starts each case afresh.
        // Otherwise the nullptr case would still see the list of the case before.
        g->reset();
        g->setSoftType(c.softType);
        g->setSoftMode(c.softMode);
        // The second entry is always an online name, so the offline cases fail if anything but the
        // first SSID is considered.
        if (c.ssid)
            g->setSsidVector({record(QString::fromUtf8(c.ssid)), record(QStringLiteral("L_other"))});
        EXPECT_EQ(TQCommonFunctions::getConnectionMode(), c.mode);
        EXPECT_EQ(TQCommonFunctions::getConnectionModeText(), c.text);
    }
    // Leaves no role or SSID behind for tests that run later in the same process.
    g->reset();
}

} // namespace
