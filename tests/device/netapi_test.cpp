#include "device/netapi.h"
#include "device/ssidinfo.h"
#include "device/velmoraname.h"
#include "device/versioncheckdata.h"
#include "tests/device/simfixture.h"

#include <gmock/gmock.h>

namespace {

using namespace std::chrono_literals;

const QString ap = QStringLiteral("127.0.7.1"); // MAC 0012347F0007 by the address plan

QJsonObject network(const char *ssid, const char *auth, const char *enc, const char *password, int channel = 1)
{
    return QJsonObject{{"ssid", ssid}, {"auth", auth}, {"enc", enc}, {"password", password}, {"channel", channel}};
}

QJsonObject apDevice()
{
    return QJsonObject{
        {"name", "ap"},
        {"address", ap},
        {"rssi", 42},
        {"dhcp", QJsonArray{"127.0.7.20", "127.0.7.21"}},
        {"ssids", QJsonArray{network("W_home", "WPA2", "AES", "pw12345678", 6),
                             network("L_home", "WPA_MIXED", "TKIP + AES", "lan-secret", 6),
                             network("V.App_home", "NONE", "NONE", "")}},
        {"survey", QJsonArray{QJsonObject{{"ssid", "Cafe"}, {"rssi", 55}},
                              QJsonObject{{"ssid", "カフェ"}, {"rssi", 60}},
                              QJsonObject{{"ssid", ""}, {"rssi", 30}}}},
    };
}

QJsonObject scenario(QJsonArray devices = {apDevice()})
{
    return QJsonObject{{"password", "lumbrake"}, {"devices", devices}};
}

QString joined(const TQNetApi::SsidList &list, bool withPassword = true)
{
    QStringList out;
    for (const auto &s : list)
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(s->ssid).arg(s->channel).arg(s->auth)
                   .arg(withPassword ? s->password : QString()).arg(s->rssi);
    return out.join(u';');
}

// One device operation, its program, the reply element it cannot do
// without, and its out-values as text (they start from sentinel values,
// so a failure must give the sentinel text back).
struct Operation
{
    const char *name;
    const char *program;
    const char *required;
    const char *expected;
    bool settles;
    std::function<bool(const QString &ip, QString &out)> run;
};

const Operation operations[] = {
    {"getVelmoraMode", "ARVENDAL_CGI_APMODE_GET", "mode", "0", false,
     [](const QString &ip, QString &out) {
         int mode = -7;
         const bool ok = TQNetApi().getVelmoraMode(ip, mode);
         out = QString::number(mode);
         return ok;
     }},
    {"setVelmoraMode", "ARVENDAL_CGI_APMODE_SET", nullptr, "", true,
     [](const QString &ip, QString &) { return TQNetApi().setVelmoraMode(ip, 0); }},
    {"getVelmoraApIps", "ARVENDAL_CGI_WAN_MAC_TABLE_GET", "mac", "127.0.7.1 10.127.0.7", false,
     [](const QString &ip, QString &out) {
         QString lan = QStringLiteral("lan?"), wan = QStringLiteral("wan?");
         const bool ok = TQNetApi().getVelmoraApIps(ip, lan, wan);
         out = lan + u' ' + wan;
         return ok;
     }},
    // In the device's order: the LAN entry (the network in use) first.
    {"getVelmoraApSsids", "ARVENDAL_CGI_MULTI_SSID_GET", nullptr,
     "L_home|6|WPA_MIXED|lan-secret|0;W_home|6|WPA2|pw12345678|0;V.App_home|1|NONE||0", false,
     [](const QString &ip, QString &out) {
         TQNetApi::SsidList list;
         const bool ok = TQNetApi().getVelmoraApSsids(ip, list);
         out = joined(list);
         return ok;
     }},
    {"setVelmoraApSsids", "ARVENDAL_CGI_MULTI_SSID_SET", nullptr, "", true,
     [](const QString &ip, QString &) {
         auto wan = std::make_shared<TQSsidInfo>();
         wan->ssid = QStringLiteral("W_home");
         wan->auth = QStringLiteral("WPA2");
         wan->enc = QStringLiteral("AES");
         wan->password = QStringLiteral("pw12345678");
         wan->channel = 6;
         return TQNetApi().setVelmoraApSsids(ip, {wan});
     }},
    {"getSsidList", "ARVENDAL_CGI_AP_SITE_SURVEY_GET", "wifi-array", "Cafe|0|||55", false,
     [](const QString &ip, QString &out) {
         TQNetApi::SsidList list;
         const bool ok = TQNetApi().getSsidList(ip, list);
         out = joined(list);
         return ok;
     }},
    {"connectToAP", "ARVENDAL_CGI_SSID_LINKUP", nullptr, "", false,
     [](const QString &ip, QString &) {
         TQSsidInfo info;
         info.ssid = QStringLiteral("Cafe");
         info.auth = QStringLiteral("NONE");
         return TQNetApi().connectToAP(ip, &info);
     }},
    {"enableRadio", "ARVENDAL_CGI_RADIO_ONOFF_SET", nullptr, "", true,
     [](const QString &ip, QString &) { return TQNetApi().enableRadio(ip, 1); }},
    {"getRadioStatus", "ARVENDAL_CGI_RADIO_ONOFF_GET", "radio", "1", false,
     [](const QString &ip, QString &out) {
         int on = -7;
         const bool ok = TQNetApi().getRadioStatus(ip, on);
         out = QString::number(on);
         return ok;
     }},
    {"getDhcpTable", "ARVENDAL_CGI_DHCP_TBL", "ip-array", "127.0.7.20,127.0.7.21", false,
     [](const QString &ip, QString &out) {
         QStringList list;
         const bool ok = TQNetApi().getDhcpTable(ip, list);
         out = list.join(u',');
         return ok;
     }},
    {"getAPRssi", "ARVENDAL_CGI_AP_RSSI_GET", "rssi", "42", false,
     [](const QString &ip, QString &out) {
         int rssi = -7;
         const bool ok = TQNetApi().getAPRssi(ip, rssi);
         out = QString::number(rssi);
         return ok;
     }},
    {"getVelmoraName", "ARVENDAL_CGI_PRODUCT_NAME_GET", "version", "QTM400 1.0.0", false,
     [](const QString &ip, QString &out) {
         TQVelmoraName name;
         name.name = QStringLiteral("name?");
         name.version = QStringLiteral("version?");
         const bool ok = TQNetApi().getVelmoraName(ip, name);
         out = name.name + u' ' + name.version;
         return ok;
     }},
};

class DeviceOperation : public DeviceSimTest, public ::testing::WithParamInterface<Operation>
{
};

TEST_P(DeviceOperation, SucceedsAndFailsCleanlyOnEveryFault)
{
    const Operation &op = GetParam();
    startSim(scenario());
    QString sentinel;
    {
        // The out-values as the caller set them: what a request to nowhere leaves.
        TQConfig::set(TQConfig::DeviceHttpPort, QStringLiteral("1"));
        ASSERT_FALSE(op.run(ap, sentinel)) << "connection refused";
        TQConfig::set(TQConfig::DeviceHttpPort, QString::number(port()));
    }
    EXPECT_TRUE(waits().isEmpty());

    QString out;
    ASSERT_TRUE(op.run(ap, out));
    EXPECT_EQ(out.toStdString(), op.expected);
    EXPECT_EQ(waits(), op.settles ? QList{5000ms} : QList<std::chrono::milliseconds>{});
    EXPECT_EQ(requests(ap, QString::fromLatin1(op.program)).size(), 1);

    // A document without status line or header block is a good reply too.
    setFaults(ap, QJsonObject{{op.program, QJsonObject{{"bare", true}}}});
    out.clear();
    EXPECT_TRUE(op.run(ap, out));
    EXPECT_EQ(out.toStdString(), op.expected);

    QList<QPair<QString, QJsonObject>> faults = {
        {"status other than 0", {{"status", "1"}}},
        {"empty status", {{"status", ""}}},
        {"no status", {{"omit", QJsonArray{"status"}}}},
        {"no response element", {{"omit", QJsonArray{"response"}}}},
        {"401", {{"httpStatus", 401}}},
        {"500", {{"httpStatus", 500}}},
        {"not well-formed", {{"malformed", true}}},
        {"closed before the reply", {{"close", "before"}}},
        {"reply cut short", {{"close", "middle"}}},
        {"time limit part-way", {{"stallMs", 3000}}},
        {"time limit before the reply", {{"delayMs", 3000}}},
    };
    if (op.required)
        faults.prepend({QStringLiteral("no %1").arg(op.required), {{"omit", QJsonArray{op.required}}}});
    for (const auto &[name, fault] : faults) {
        SCOPED_TRACE(name.toStdString());
        clearWaits();
        setFaults(ap, QJsonObject{{op.program, fault}});
        out.clear();
        EXPECT_FALSE(op.run(ap, out));
        EXPECT_EQ(out, sentinel);
        EXPECT_TRUE(waits().isEmpty()) << "no settling after a failure";
    }

    clearFaults(ap);
    TQConfig::set(TQConfig::DevicePassword, QStringLiteral("not-the-password"));
    out.clear();
    EXPECT_FALSE(op.run(ap, out)) << "wrong device password";
    EXPECT_EQ(out, sentinel);
}

INSTANTIATE_TEST_SUITE_P(NetApi, DeviceOperation, ::testing::ValuesIn(operations),
                         [](const auto &info) { return std::string(info.param.name); });

class NetApiTest : public DeviceSimTest
{
};

TEST_F(NetApiTest, SettingsChangeTheDeviceAndWaitScaled)
{
    TQConfig::set(TQConfig::DeviceWaitScale, QStringLiteral("0.5"));
    startSim(scenario());
    TQNetApi api;
    ASSERT_TRUE(api.enableRadio(ap, 0));
    EXPECT_FALSE(state(ap).value("radio").toBool());
    int on = -1;
    ASSERT_TRUE(api.getRadioStatus(ap, on));
    EXPECT_EQ(on, 0);

    ASSERT_TRUE(api.setVelmoraMode(ap, 1));
    int mode = -1;
    ASSERT_TRUE(api.getVelmoraMode(ap, mode));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(waits(), (QList{2500ms, 2500ms}));
}

TEST_F(NetApiTest, SsidsTravelByteForByteAndNoPassPhraseIsLogged)
{
    startSim(scenario());
    auto record = [](const char *ssid, const char *auth, const char *enc, const char *password) {
        auto info = std::make_shared<TQSsidInfo>();
        info->ssid = QString::fromUtf8(ssid);
        info->auth = QString::fromUtf8(auth);
        info->enc = QString::fromUtf8(enc);
        info->password = QString::fromUtf8(password);
        info->channel = 11;
        return info;
    };
    const TQNetApi::SsidList list = {record("W_a&b=c", "WPA2", "AES", "p&ss=w+rd%20x"),
                                     record("L_無線", "WEP", "WEP128", "13charWEPkey!"),
                                     record("V.App_a b", "WPA", "TKIP", "app-phrase~1")};
    ASSERT_TRUE(TQNetApi().setVelmoraApSsids(ap, list));
    const QJsonObject fields = requests(ap, "ARVENDAL_CGI_MULTI_SSID_SET").last()["fields"].toObject();
    EXPECT_EQ(fields["ssidno_1"].toString(), QStringLiteral("W_a&b=c"));
    EXPECT_EQ(fields["password_1"].toString(), QStringLiteral("p&ss=w+rd%20x"));
    EXPECT_EQ(fields["ssidno_2"].toString(), QStringLiteral("L_無線"));
    EXPECT_EQ(fields["auth_2"].toString(), QStringLiteral("1"));
    EXPECT_EQ(fields["enc_2"].toString(), QStringLiteral("2"));
    EXPECT_EQ(fields["channel_3"].toString(), QStringLiteral("11"));
    EXPECT_EQ(fields["format_3"].toString(), QStringLiteral("0"));

    TQNetApi::SsidList read;
    ASSERT_TRUE(TQNetApi().getVelmoraApSsids(ap, read));
    EXPECT_EQ(joined(read), QStringLiteral("L_無線|11|WEP|13charWEPkey!|0;W_a&b=c|11|WPA2|p&ss=w+rd%20x|0;"
                                           "V.App_a b|11|WPA|app-phrase~1|0"));

    const QString all = log.lines().join(u'\n');
    for (const auto &info : list)
        EXPECT_FALSE(all.contains(info->password)) << info->password.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("p%26ss")));
}

TEST_F(NetApiTest, ShortListSetsOnlyTheWanEntry)
{
    startSim(scenario());
    auto wan = std::make_shared<TQSsidInfo>();
    wan->ssid = QStringLiteral("W_new");
    wan->auth = QStringLiteral("NONE");
    ASSERT_TRUE(TQNetApi().setVelmoraApSsids(ap, {wan}));
    const QJsonObject request = requests(ap, "ARVENDAL_CGI_MULTI_SSID_SET").last().toObject();
    EXPECT_TRUE(request["body"].toString().startsWith(QStringLiteral("ssidno_1=W_new&")));
    EXPECT_FALSE(request["fields"].toObject().contains("ssidno_2"));
    TQNetApi::SsidList read;
    ASSERT_TRUE(TQNetApi().getVelmoraApSsids(ap, read));
    EXPECT_EQ(joined(read, false), QStringLiteral("L_home|6|WPA_MIXED||0;W_new|0|NONE||0;V.App_home|1|NONE||0"));
}

TEST_F(NetApiTest, MultiSsidReplyShapes)
{
    QJsonObject device = apDevice();
    device["ssids"] = QJsonArray{QJsonValue::Null, network("L_only", "WPA2", "AES", "only-secret"), QJsonValue::Null};
    startSim(scenario({device}));
    TQNetApi::SsidList read;
    ASSERT_TRUE(TQNetApi().getVelmoraApSsids(ap, read)) << "a single ssidno is a list of one";
    EXPECT_EQ(joined(read), QStringLiteral("L_only|1|WPA2|only-secret|0"));

    for (const char *element : {"password", "ssid", "channel", "auth"}) {
        SCOPED_TRACE(element);
        setFaults(ap, QJsonObject{{"ARVENDAL_CGI_MULTI_SSID_GET", QJsonObject{{"omit", QJsonArray{element}}}}});
        read.clear();
        EXPECT_TRUE(TQNetApi().getVelmoraApSsids(ap, read)) << "incomplete entries are skipped";
        EXPECT_TRUE(read.isEmpty());
    }
}

TEST_F(NetApiTest, SurveyDropsEmptyAndNonAsciiNetworksAndListsOtherDevices)
{
    QJsonObject peer{{"name", "peer"}, {"address", "127.0.8.1"}, {"signal", 64},
                     {"ssids", QJsonArray{network("W_peer", "WPA2", "AES", "peer-phrase"), QJsonValue::Null,
                                          QJsonValue::Null}}};
    startSim(scenario({apDevice(), peer}));
    TQNetApi::SsidList list;
    ASSERT_TRUE(TQNetApi().getSsidList(ap, list));
    QStringList names;
    for (const auto &s : list)
        names << s->ssid;
    EXPECT_THAT(names, ::testing::UnorderedElementsAre(QStringLiteral("W_peer"), QStringLiteral("Cafe")));

    setFaults(ap, QJsonObject{{"ARVENDAL_CGI_AP_SITE_SURVEY_GET", QJsonObject{{"omit", QJsonArray{"ssidno"}}}}});
    list.clear();
    EXPECT_TRUE(TQNetApi().getSsidList(ap, list)) << "an empty wifi-array is a good reply";
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(NetApiTest, ConnectToAPJoinsAnotherDevice)
{
    QJsonObject client{{"name", "client"}, {"address", "127.0.8.1"}};
    startSim(scenario({apDevice(), client}));
    const QString clientIp = QStringLiteral("127.0.8.1");
    TQNetApi api;
    EXPECT_FALSE(api.connectToAP(clientIp, nullptr));
    TQSsidInfo info;
    EXPECT_FALSE(api.connectToAP(clientIp, &info)) << "empty ssid";
    EXPECT_TRUE(requests(clientIp, "ARVENDAL_CGI_SSID_LINKUP").isEmpty()) << "nothing sent without a network";

    info.ssid = QStringLiteral("W_home");
    info.auth = QStringLiteral("WPA2");
    info.enc = QStringLiteral("AES");
    info.password = QStringLiteral("pw12345678");
    ASSERT_TRUE(api.connectToAP(clientIp, &info));
    EXPECT_TRUE(waits().isEmpty()) << "the caller waits after a link-up";
    const QJsonObject fields = requests(clientIp, "ARVENDAL_CGI_SSID_LINKUP").last()["fields"].toObject();
    EXPECT_EQ(fields, (QJsonObject{{"ssid", "W_home"}, {"password", "pw12345678"}, {"auth", "4"}, {"enc", "2"}}));

    int mode = -1;
    ASSERT_TRUE(api.getVelmoraMode(clientIp, mode));
    EXPECT_EQ(mode, 1);
    QString lan, wan;
    ASSERT_TRUE(api.getVelmoraApIps(clientIp, lan, wan)) << "the joined device answers the access point's side";
    EXPECT_EQ(lan, ap);
    EXPECT_EQ(wan, QStringLiteral("10.127.0.7"));
}

TEST_F(NetApiTest, ApIpsNeedATwelveDigitMac)
{
    startSim(scenario());
    for (auto [mac, ok] : {std::pair{"0012347F000", false}, {"0012347F00089", false}, {"0012340A0B0D", true}}) {
        SCOPED_TRACE(mac);
        setFaults(ap, QJsonObject{{"ARVENDAL_CGI_WAN_MAC_TABLE_GET", QJsonObject{{"set", QJsonObject{{"mac", mac}}}}}});
        QString lan = QStringLiteral("lan?"), wan = QStringLiteral("wan?");
        EXPECT_EQ(TQNetApi().getVelmoraApIps(ap, lan, wan), ok);
        EXPECT_EQ(lan, ok ? QStringLiteral("10.11.12.1") : QStringLiteral("lan?"));
        EXPECT_EQ(wan, ok ? QStringLiteral("10.10.11.12") : QStringLiteral("wan?"));
    }
}

TEST_F(NetApiTest, GatewayFromInjectedAddresses)
{
    startSim(scenario());
    TQConfig::set(TQConfig::HostAddresses, QStringLiteral("::1,127.0.9.100,fe80::1%lo,127.0.7.100"));
    QString gateway, self;
    ASSERT_TRUE(TQNetApi().getGateway(gateway, self));
    EXPECT_EQ(gateway, ap);
    EXPECT_EQ(self, QStringLiteral("127.0.7.100"));
    int asked = 0;
    for (const QString &line : log.lines())
        if (line.contains(QStringLiteral("http request  :"))) {
            ++asked;
            EXPECT_FALSE(line.contains(QStringLiteral("::"))) << "IPv6 addresses are skipped without a request";
        }
    EXPECT_EQ(asked, 2) << "127.0.9.1, then 127.0.7.1";

    TQConfig::set(TQConfig::HostAddresses, QStringLiteral("::1,127.0.9.100"));
    gateway = self = QStringLiteral("stale");
    EXPECT_FALSE(TQNetApi().getGateway(gateway, self));
    EXPECT_TRUE(gateway.isEmpty());
    EXPECT_TRUE(self.isEmpty());
}

class AddressScan : public DeviceSimTest
{
protected:
    // A device at 127.11.12.1 (MAC 0012347F0B0C) with a second MAC on its
    // link-up list, one above its own, and three DHCP clients.
    void SetUp() override
    {
        DeviceSimTest::SetUp();
        startSim(scenario({QJsonObject{{"name", "dev"},
                                       {"address", "127.11.12.1"},
                                       {"linkup", QJsonArray{"0012347F0B0D"}},
                                       {"dhcp", QJsonArray{"127.11.12.20", "127.11.12.21", "127.11.12.22"}}}}));
    }
    const QString dev = QStringLiteral("127.11.12.1");
};

TEST_F(AddressScan, LinkedDevicesThenDhcpClients)
{
    for (TQSoftType role : {TQSoftType::Server, TQSoftType::Client}) {
        SCOPED_TRACE(tqValue(role));
        forgetRequests(dev);
        QStringList ips;
        ASSERT_TRUE(TQNetApi().getAllIPsInVelmoraNet(role, dev, ips));
        EXPECT_THAT(ips, ::testing::ElementsAre("127.11.13.100", "127.11.12.20", "127.11.12.21", "127.11.12.22"));
        EXPECT_EQ(requests(dev, "ARVENDAL_CGI_APMODE_GET").size(), role == TQSoftType::Server ? 1 : 0);
    }
}

TEST_F(AddressScan, FailuresAndCancel)
{
    QStringList ips;
    EXPECT_FALSE(TQNetApi().getAllIPsInVelmoraNet(TQSoftType::Server, QString(), ips));

    setFaults(dev, QJsonObject{{"ARVENDAL_CGI_WAN_LINKUP_BSSID", QJsonObject{{"omit", QJsonArray{"mac-array"}}}}});
    EXPECT_FALSE(TQNetApi().getAllIPsInVelmoraNet(TQSoftType::Server, dev, ips));
    EXPECT_TRUE(requests(dev, "ARVENDAL_CGI_DHCP_TBL").isEmpty()) << "no DHCP table without a mac-array";

    setFaults(dev, QJsonObject{{"ARVENDAL_CGI_WAN_LINKUP_BSSID", QJsonObject{{"omit", QJsonArray{"mac"}}}}});
    ips.clear();
    EXPECT_TRUE(TQNetApi().getAllIPsInVelmoraNet(TQSoftType::Server, dev, ips));
    EXPECT_EQ(ips.size(), 3) << "an empty mac-array still asks for the DHCP table";

    for (const QJsonObject &fault : {QJsonObject{{"omit", QJsonArray{"ip-array"}}}, QJsonObject{{"status", "2"}},
                                     QJsonObject{{"close", "middle"}}}) {
        setFaults(dev, QJsonObject{{"ARVENDAL_CGI_DHCP_TBL", fault}});
        ips.clear();
        EXPECT_FALSE(TQNetApi().getAllIPsInVelmoraNet(TQSoftType::Server, dev, ips));
        EXPECT_EQ(ips, QStringList{"127.11.13.100"}) << "what the link-up list gave stays";
    }

    clearFaults(dev);
    setFaults(dev, QJsonObject{{"ARVENDAL_CGI_APMODE_GET", QJsonObject{{"status", "1"}}}});
    ips.clear();
    EXPECT_FALSE(TQNetApi().getAllIPsInVelmoraNet(TQSoftType::Server, dev, ips)) << "server software needs the mode";
    EXPECT_TRUE(TQNetApi().getAllIPsInVelmoraNet(TQSoftType::Client, dev, ips)) << "client software does not ask it";

    clearFaults(dev);
    forgetRequests(dev);
    std::atomic<bool> cancel{true};
    ips.clear();
    EXPECT_FALSE(TQNetApi().getAllIPsInVelmoraNet(TQSoftType::Server, dev, ips, &cancel));
    EXPECT_FALSE(TQNetApi().getAllIPsInVelmoraNet(TQSoftType::Client, dev, ips, &cancel));
    EXPECT_TRUE(ips.isEmpty());
    EXPECT_TRUE(requests(dev, "ARVENDAL_CGI_WAN_LINKUP_BSSID").isEmpty());
}

TEST_F(NetApiTest, ScanOfADeviceInClientModeAsksItsAccessPoint)
{
    QJsonObject client{{"name", "client"}, {"address", "127.0.8.1"}, {"dhcp", QJsonArray{"127.0.8.30"}}};
    startSim(scenario({apDevice(), client}));
    const QString clientIp = QStringLiteral("127.0.8.1");
    TQSsidInfo info;
    info.ssid = QStringLiteral("W_home");
    info.auth = QStringLiteral("WPA2");
    info.enc = QStringLiteral("AES");
    info.password = QStringLiteral("pw12345678");
    ASSERT_TRUE(TQNetApi().connectToAP(clientIp, &info));

    QStringList ips;
    ASSERT_TRUE(TQNetApi().getAllIPsInVelmoraNet(TQSoftType::Server, clientIp, ips));
    // The access point's list: itself (dropped) and the client device.
    EXPECT_THAT(ips, ::testing::ElementsAre("127.0.8.100", "127.0.7.20", "127.0.7.21"));
    EXPECT_TRUE(requests(clientIp, "ARVENDAL_CGI_DHCP_TBL").isEmpty());
}

TEST_F(NetApiTest, UpdateCheckAgainstTheService)
{
    startSim(scenario());
    const QString host = QStringLiteral("%1:%2").arg(ap).arg(port());
    const QString uri = QStringLiteral("/vercheck.php");
    const QString body = QStringLiteral("partnum=QTM400");
    TQVersionCheckData data;
    ASSERT_EQ(TQNetApi().getVelmoraAppLatestVersion(host, uri, body, data), TQNetApi::VersionFound);
    EXPECT_EQ(data.latestVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(data.versionCode, QStringLiteral("10"));
    EXPECT_FALSE(data.updateUrl.isEmpty());
    EXPECT_FALSE(data.updateTime.isEmpty());
    const QJsonObject request = requests(ap, "vercheck.php").last().toObject();
    EXPECT_EQ(request["method"].toString(), QStringLiteral("POST"));
    EXPECT_EQ(request["body"].toString(), body);

    struct Case
    {
        const char *name;
        QJsonObject fault;
        int code;
    } cases[] = {
        {"no updatetime", {{"omit", QJsonArray{"updatetime"}}}, TQNetApi::VersionBadReply},
        {"no url", {{"omit", QJsonArray{"url"}}}, TQNetApi::VersionBadReply},
        {"result other than 100", {{"status", "404"}}, TQNetApi::VersionBadReply},
        {"not well-formed", {{"malformed", true}}, TQNetApi::VersionBadReply},
        {"server error", {{"httpStatus", 500}}, TQNetApi::VersionNoReply},
        {"cut short", {{"close", "middle"}}, TQNetApi::VersionNoReply},
        {"slower than 5 s", {{"delayMs", 3000}}, TQNetApi::VersionNoReply}, // 5 s scaled to 100 ms
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setFaults(ap, QJsonObject{{"vercheck.php", c.fault}});
        TQVersionCheckData untouched;
        EXPECT_EQ(TQNetApi().getVelmoraAppLatestVersion(host, uri, body, untouched), c.code);
        EXPECT_TRUE(untouched.latestVersion.isEmpty() && untouched.updateTime.isEmpty());
    }
}

} // namespace
