/*
 * Runs tables of inputs through the conversions between device text and client values: security
 * names, network names, signal strengths, MAC addresses, leading numbers and version replies. The
 * tests call these conversions directly, with no emulator or server behind them. Each check
 * carries its row's input or name into the failure message, so a broken row can be told from its
 * neighbours.
 */
#include "device/netapi.h"
#include "device/ssidinfo.h"
#include "device/versioncheckdata.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

namespace {

TEST(SsidInfo, AuthenticationAndEncryptionCodes)
{
    // The encryption code depends on the authentication as well: AES is 2 under WPA2 but 0 under
    // WEP, and WEP64 is 1 under WEP but 0 under WPA2. Names match by exact case, so "wpa2" gives 0
    // for both codes. The mixed modes are sums of the single ones: 2 + 4 = 6 and 1 + 2 = 3.
    struct Case
    {
        const char *auth, *enc;
        int iAuth, iEnc;
    } cases[] = {
        {"NONE", "", 0, 0},          {"NONE", "AES", 0, 0},       {"WEP", "WEP64", 1, 1},
        {"WEP", "WEP128", 1, 2},     {"WEP", "AES", 1, 0},        {"WPA", "TKIP", 2, 1},
        {"WPA2", "AES", 4, 2},       {"WPA_MIXED", "TKIP + AES", 6, 3},
        {"WPA2", "WEP64", 4, 0},     {"wpa2", "AES", 0, 0},       {"", "", 0, 0},
    };
    for (const Case &c : cases) {
        TQSsidInfo info;
        info.auth = QString::fromUtf8(c.auth);
        info.enc = QString::fromUtf8(c.enc);
        EXPECT_EQ(info.iAuth(), c.iAuth) << c.auth;
        EXPECT_EQ(info.iEnc(), c.iEnc) << c.auth << " / " << c.enc;
    }
}

TEST(SsidInfo, NameWithoutPrefixAndSignalImage)
{
    TQSsidInfo info;
    // Two leading characters are dropped whatever they are followed by; a name shorter than that
    // gives an empty result.
    for (auto [ssid, name] : {std::pair{"W_home", "home"}, {"L_", ""}, {"X", ""}, {"", ""}}) {
        info.ssid = QString::fromUtf8(ssid);
        EXPECT_EQ(info.ssidName(), QString::fromUtf8(name)) << ssid;
    }
    // One image per ten points, held between 0 and 5: 49 gives 4, 75 stays at 5 and -20 at 0.
    for (auto [rssi, image] : {std::pair{0, "rssi_0"}, {9, "rssi_0"}, {10, "rssi_1"}, {49, "rssi_4"},
                               {50, "rssi_5"}, {75, "rssi_5"}, {-20, "rssi_0"}}) {
        info.rssi = rssi;
        EXPECT_EQ(info.rssiImage(), QString::fromUtf8(image)) << rssi;
    }
}

TEST(NetApi, Mac2ipFollowsTheAddressPlan)
{
    // The last three bytes of the MAC become address parts: 0A 0B 0C is 10, 11, 12. When the MAC
    // is not the LAN one, the last byte is first lowered by one, so 12 becomes 11 in both results.
    struct Case
    {
        const char *mac;
        bool isLanMac;
        const char *lan, *wan;
    } cases[] = {
        {"0012340A0B0C", true, "10.11.12.1", "10.10.11.12"},
        {"0012340A0B0C", false, "10.11.11.1", "10.10.11.11"},
        {"001234ffFE01", true, "255.254.1.1", "10.255.254.1"},
        {"0012340A0B0C99", true, "10.11.12.1", "10.10.11.12"}, // longer: the same bytes
        {"0012340A0B0", true, "unchanged", "unchanged"},       // shorter: nothing written
    };
    for (const Case &c : cases) {
        QString lan = QStringLiteral("unchanged"), wan = QStringLiteral("unchanged");
        TQNetApi::mac2ip(QString::fromUtf8(c.mac), c.isLanMac, lan, wan);
        EXPECT_EQ(lan, QString::fromUtf8(c.lan)) << c.mac;
        EXPECT_EQ(wan, QString::fromUtf8(c.wan)) << c.mac;
    }
}

TEST(NetApi, IntegerValueReadsTheLeadingNumber)
{
    // Leading blanks and a sign are accepted and text after the number is ignored. A number too
    // large for an int gives 0, not a truncated value.
    for (auto [text, n] : {std::pair{"11", 11}, {"6 (auto)", 6}, {" 42", 42}, {"-3", -3}, {"x1", 0}, {"", 0},
                           {"99999999999", 0}})
        EXPECT_EQ(TQNetApi::integerValue(QString::fromUtf8(text)), n) << text;
}

class VersionReply : public SandboxedTest
{
};

TEST_F(VersionReply, Table)
{
    const QString header = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n");
    const QString good = QStringLiteral("<?xml version=\"1.0\"?><response><result>100</result>"
                                        "<versioncode>12</versioncode><versionname>1.2.0</versionname>"
                                        "<url>https://example.invalid/dl</url>%1</response>");
    const QString time = QStringLiteral("<updatetime>2024/05/01</updatetime>");
    // Code 1 stands for a reply without an XML declaration, code 4 for one that has it but whose
    // content is malformed, incomplete or reports another result than 100.
    struct Case
    {
        const char *name;
        QString text;
        int code;
    } cases[] = {
        {"complete", header + good.arg(time), 0},
        {"without header block", good.arg(time), 0},
        {"no declaration to cut at", QStringLiteral("<response><result>100</result></response>"), 1},
        {"no updatetime", header + good.arg(QString()), 4},
        {"result other than 100", header + QString(good.arg(time)).replace(QStringLiteral(">100<"), QStringLiteral(">101<")), 4},
        {"not well-formed", header + QStringLiteral("<?xml version=\"1.0\"?><response>"), 4},
        {"no response element", header + QStringLiteral("<?xml version=\"1.0\"?><reply/>"), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQVersionCheckData data;
        data.softwareName = QStringLiteral("Velmora");
        EXPECT_EQ(TQNetApi::readVersionReply(c.text, data), c.code);
        // The caller's own field has to survive every outcome, success or failure.
        EXPECT_EQ(data.softwareName, QStringLiteral("Velmora"));
        if (c.code == 0) {
            EXPECT_EQ(data.latestVersion, QStringLiteral("1.2.0"));
            EXPECT_EQ(data.versionCode, QStringLiteral("12"));
            EXPECT_EQ(data.updateUrl, QStringLiteral("https://example.invalid/dl"));
            EXPECT_EQ(data.updateTime, QStringLiteral("2024/05/01"));
        } else {
            // A rejected reply must leave no partial record. The rows without updatetime and with
            // result 101 do carry a version and a URL, yet none of it may show up here.
            EXPECT_TRUE(data.latestVersion.isEmpty() && data.versionCode.isEmpty() && data.updateUrl.isEmpty()
                        && data.updateTime.isEmpty());
        }
    }
}

} // namespace
