// The network setting dialogs without their windows: which networks the
// list of other networks offers, and what each dialog's OK button lets
// through.

#include "core/globaldata.h"
#include "device/ssidinfo.h"
#include "device/wifi/simwlanbackend.h"
#include "device/wifi/wlanapi.h"
#include "network/networksetting.h"
#include "tests/support/sandbox.h"

namespace {

// A scan entry with nothing but a name, which is the field the filter tests compare.
std::shared_ptr<TQSsidInfo> ssid(const QString &name)
{
    auto s = std::make_shared<TQSsidInfo>();
    s->ssid = name;
    return s;
}

// Keeps the order of the list, so the comparisons check the order as well. Each entry is
// dereferenced, which relies on the filter having dropped the null entry of the scan.
QStringList names(const TQNetworkSetting::SsidList &list)
{
    QStringList out;
    for (const auto &s : list)
        out << s->ssid;
    return out;
}

} // namespace

// A server is offered names that begin with "W_" and a client those with "L_", in scan order. The
// easy connection network of that prefix is left out by its exact name, so
// "W_Velmora_easy_network2" stays in the list.
TEST(OtherNetworks, EachRoleSeesTheOtherDevicesNetworksOfItsPrefixOnly)
{
    // The odd entries mark the edges of the rule: "W_" is the bare prefix and is still listed, "W"
    // is too short, "w_lower" shows that case counts, and the empty name and the null pointer are
    // skipped.
    const TQNetworkSetting::SsidList scan{
        ssid(QStringLiteral("W_home")),  ssid(QStringLiteral("L_home")),   ssid(QStringLiteral("V.App_home")),
        ssid(QStringLiteral("W_Velmora_easy_network")), ssid(QStringLiteral("L_Velmora_easy_network")),
        ssid(QStringLiteral("W_")),      ssid(QStringLiteral("W")),        ssid(QString()),
        ssid(QStringLiteral("cafe")),    ssid(QStringLiteral("w_lower")),  ssid(QStringLiteral("L_office")),
        ssid(QStringLiteral("W_office")), ssid(QStringLiteral("W_Velmora_easy_network2")), nullptr};
    const struct { bool server; QStringList shown; } cases[] = {
        {true, {"W_home", "W_", "W_office", "W_Velmora_easy_network2"}},
        {false, {"L_home", "L_office"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names(TQNetworkSetting::filterOtherNetworks(scan, c.server)), c.shown) << c.server;
    EXPECT_TRUE(TQNetworkSetting::filterOtherNetworks({}, true).isEmpty());
}

class OtherNetworkRefresh : public SandboxedTest
{
protected:
    void TearDown() override
    {
        // The backend is installed through a static call and would stay in place for later tests,
        // so the simulated one is taken out here.
        TQWlanApi::setBackend(nullptr);
        SandboxedTest::TearDown();
    }
};

// Of the four simulated networks a client is offered one: the easy network is left out by name,
// "W_office" belongs to the other role and "cafe" has no prefix.
TEST_F(OtherNetworkRefresh, ClientSoftwareScansWithThisComputersWifi)
{
    auto sim = std::make_shared<TQSimWlanBackend>();
    sim->setInterfaces({{QStringLiteral("wlan0"), true, QString()}});
    sim->setNetworks({{QStringLiteral("L_Velmora_easy_network"), -40, QString()},
                      {QStringLiteral("L_office"), -50, QStringLiteral("phrase12")},
                      {QStringLiteral("W_office"), -50, QStringLiteral("phrase12")},
                      {QStringLiteral("cafe"), -70, QString()}});
    // The test keeps its own pointer to the backend, which lets it switch the scan to failing
    // later.
    TQWlanApi::setBackend(sim);
    EXPECT_EQ(names(TQNetworkSetting::refreshOtherNetwork(false)), QStringList{QStringLiteral("L_office")});
    // A failed scan leaves the list empty.
    sim->setScanFails(true);
    // The simulated networks are unchanged, so the empty result comes from the failure alone and
    // shows that the previous list is not kept.
    EXPECT_TRUE(TQNetworkSetting::refreshOtherNetwork(false).isEmpty());
}

// A check returns an empty string when the input is accepted and otherwise the message to show.
// Name and password are judged without the spaces around them: "  1234567  " has eleven characters
// but counts as seven, one fewer than the eight required.
TEST(NetworkDialogChecks, OkLetsThroughWhatTheDialogsAccept)
{
    // The expected texts come from the same functions the dialogs use, so the rows below check
    // which message is given and not how it is worded.
    const QString name = TQNetworkSetting::emptyNameMessage();
    const QString pass = TQNetworkSetting::passwordMessage();
    const struct { QString name, password, message; } own[] = {
        {QStringLiteral("home"), QStringLiteral("12345678"), QString()},
        {QStringLiteral("  "), QStringLiteral("12345678"), name},
        {QStringLiteral("\t"), QStringLiteral("1"), name}, // the name is checked first
        {QString(), QString(), name},
        {QStringLiteral("home"), QStringLiteral("1234567"), pass},
        {QStringLiteral("home"), QStringLiteral("  1234567  "), pass},
        {QStringLiteral(" home "), QStringLiteral(" 12345678 "), QString()},
    };
    for (const auto &c : own)
        EXPECT_EQ(TQNetworkSetting::checkNetwork(c.name, c.password), c.message)
            << qPrintable(c.name) << "/" << qPrintable(c.password);

    // The password rule on its own: eight characters pass, seven do not, and an empty password is
    // refused like a short one.
    EXPECT_EQ(TQNetworkSetting::checkPassword(QStringLiteral("12345678")), QString());
    EXPECT_EQ(TQNetworkSetting::checkPassword(QStringLiteral("1234567")), pass);
    EXPECT_EQ(TQNetworkSetting::checkPassword(QString()), pass);

    // The flag tells whether a target has been selected. Only OtherNetwork needs one, so the other
    // modes pass without it.
    EXPECT_EQ(TQNetworkSetting::checkTarget(TQConnectionMode::OtherNetwork, false), TQNetworkSetting::noTargetMessage());
    EXPECT_EQ(TQNetworkSetting::noTargetMessage(), QStringLiteral("接続先を選択してください。"));
    for (TQConnectionMode mode : {TQConnectionMode::EasyConnection, TQConnectionMode::OwnNetwork, TQConnectionMode::Offline})
        EXPECT_EQ(TQNetworkSetting::checkTarget(mode, false), QString());
    EXPECT_EQ(TQNetworkSetting::checkTarget(TQConnectionMode::OtherNetwork, true), QString());
}

// refuse() joins a check to the screen: an empty message means the input was accepted and gives
// false with no alert, any other text is shown and gives true. The fixture's front end records
// alerts, so they can be counted and read here.
TEST_F(OtherNetworkRefresh, ARefusalIsOneInformationAlertTitledConnectionSetting)
{
    EXPECT_FALSE(TQNetworkSetting::refuse(QString()));
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
    EXPECT_TRUE(TQNetworkSetting::refuse(TQNetworkSetting::emptyNameMessage()));
    ASSERT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_EQ(frontEnd.alerts()[0].title, QStringLiteral("接続設定"));
    EXPECT_EQ(frontEnd.alerts()[0].style, int(TQAlertRequest::Informational));
    EXPECT_EQ(frontEnd.alerts()[0].message, QStringLiteral("ネットワーク名を空白にすることはできません。"));
}

// On a server the height grows from 456 to 514 for the own network and to 584 for another one. On
// a client only another network adds height, from 290 to 424. Offline is as high as easy
// connection in both roles.
TEST(TargetSelectionLayout, HeightsAndButtonImagesFollowTheMode)
{
    using M = TQConnectionMode;
    const struct { bool server; TQConnectionMode mode; int height; } heights[] = {
        {true, M::EasyConnection, 456}, {true, M::OwnNetwork, 514}, {true, M::OtherNetwork, 584}, {true, M::Offline, 456},
        {false, M::EasyConnection, 290}, {false, M::OwnNetwork, 290}, {false, M::OtherNetwork, 424}, {false, M::Offline, 290},
    };
    for (const auto &h : heights)
        EXPECT_EQ(TQNetworkSetting::targetSelectionHeight(h.server, h.mode), h.height) << h.server << tqValue(h.mode);

    // The first argument is the choice a button stands for, the second the mode now selected. If
    // they are equal, normal and hover share the selected image, so pointing at the button changes
    // nothing.
    auto images = TQNetworkSetting::choiceImages(TQConnectionMode::OwnNetwork, TQConnectionMode::OwnNetwork);
    EXPECT_EQ(images.normal, QStringLiteral("connect_self_network_selected"));
    EXPECT_EQ(images.hover, QStringLiteral("connect_self_network_selected"));
    EXPECT_EQ(images.pressed, QStringLiteral("connect_self_network_mousedown"));
    // A choice that is not selected has a separate hover image. The pressed image follows the same
    // pattern as for a selected one.
    images = TQNetworkSetting::choiceImages(TQConnectionMode::Offline, TQConnectionMode::EasyConnection);
    EXPECT_EQ(images.normal, QStringLiteral("connect_offline_not_selected"));
    EXPECT_EQ(images.hover, QStringLiteral("connect_offline_mouseover"));
    EXPECT_EQ(images.pressed, QStringLiteral("connect_offline_mousedown"));
    EXPECT_EQ(TQNetworkSetting::choiceImages(TQConnectionMode::OtherNetwork, TQConnectionMode::OtherNetwork).normal, QStringLiteral("connect_other_network_selected"));
    EXPECT_EQ(TQNetworkSetting::choiceImages(TQConnectionMode::EasyConnection, TQConnectionMode::OtherNetwork).hover, QStringLiteral("connect_easy_network_mouseover"));
}
