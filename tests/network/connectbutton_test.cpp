/*
 * Checks the connect button's title, animation frames and look for each target, the dots of the
 * cut-off window and which tool commands are enabled in a given state. All but the last test call
 * static functions with plain values and need neither a window nor a fixture. The tool test
 * instead writes role, SSID list and connecting flag into the shared global data before each
 * query, because validateUserInterfaceItem() is given the command alone.
 */
#include "core/globaldata.h"
#include "device/ssidinfo.h"
#include "network/connectbutton.h"
#include "network/connectcutoffcontroller.h"
#include "network/maintoolcontroller.h"
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

namespace {
// One point per character: the limit of 140 points is then 140 characters.
double perCharacter(const QString &text)
{
    return double(text.size());
}
} // namespace

// The lengths lie around the limit: 3 + 137 = 140 still fits and 3 + 138 = 141 does not. A cut
// title fills the width exactly, so captions of 138 and of 400 characters both end at 140.
TEST(ConnectButton, CaptionFitsOrIsCutWithAnEllipsis)
{
    const struct
    {
        int captionLength;
        int expectedLength; // of the title, "..." included
        bool ellipsis;
    } cases[] = {
        {137, 140, false}, // 3 spaces + 137 = exactly the width
        {10, 13, false},
        {138, 140, true},  // one too wide: 3 spaces, 134 characters and "..."
        {400, 140, true},
    };
    for (const auto &c : cases) {
        const QString caption(c.captionLength, u'x');
        const QString title = TQConnectButton::fittedTitle(caption, perCharacter);
        // These are full-width spaces, each a single QChar, so size() counts them as three.
        EXPECT_TRUE(title.startsWith(QStringLiteral("　　　"))) << c.captionLength;
        EXPECT_EQ(title.size(), c.expectedLength) << c.captionLength;
        EXPECT_EQ(title.endsWith(QStringLiteral("...")), c.ellipsis) << c.captionLength;
    }
}

// Here a text of any length measures 1000 points, so cutting does not help. The result is then
// empty and not a title that is too wide.
TEST(ConnectButton, NothingFitsGivesTheEmptyTitle)
{
    EXPECT_EQ(TQConnectButton::fittedTitle(QStringLiteral("abc"), [](const QString &) { return 1000.0; }), QString());
}

// One round has twenty steps, in which frame 00 alternates with 01 to 10. The last two of the 22
// steps show the start of the next round.
TEST(ConnectButton, FramesRunZeroOneZeroTwoUpToTenThenAgain)
{
    QStringList frames;
    int counter = 0;
    for (int i = 0; i < 22; ++i) {
        counter = TQConnectButton::nextCounter(counter);
        // "easy_child_" has 11 characters, so what is left is the two-digit frame number.
        frames << TQConnectButton::imageName(QStringLiteral("easy_child_"), counter).mid(11);
    }
    EXPECT_EQ(frames.join(u' '), QStringLiteral("00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 10 00 01"));
}

// The caption and the image series come back through the last two arguments. Easy connection
// ignores the name passed in, "x", and has a fixed caption, while the own network shows its name.
// Offline has no look of its own and gives false.
TEST(ConnectButton, AppearanceOfEachTarget)
{
    QString caption, series;
    ASSERT_TRUE(TQConnectButton::appearance(TQConnectionMode::EasyConnection, QStringLiteral("x"), caption, series));
    EXPECT_EQ(caption, QStringLiteral("かんたん接続"));
    EXPECT_EQ(series, QStringLiteral("easy_child_"));
    ASSERT_TRUE(TQConnectButton::appearance(TQConnectionMode::OwnNetwork, QStringLiteral("home"), caption, series));
    EXPECT_EQ(caption, QStringLiteral("home"));
    EXPECT_EQ(series, QStringLiteral("mynet_parent_"));
    ASSERT_TRUE(TQConnectButton::appearance(TQConnectionMode::OtherNetwork, QStringLiteral("office"), caption, series));
    EXPECT_EQ(series, QStringLiteral("mynet_child_"));
    EXPECT_FALSE(TQConnectButton::appearance(TQConnectionMode::Offline, QString(), caption, series));
}

// The count starts again after three, so 4 gives a single dot.
TEST(CutOffWindow, DotsCycleOneToThree)
{
    EXPECT_EQ(TQConnectCutOffControllerWindowController::dots(1), QStringLiteral("．"));
    EXPECT_EQ(TQConnectCutOffControllerWindowController::dots(2), QStringLiteral("．．"));
    EXPECT_EQ(TQConnectCutOffControllerWindowController::dots(3), QStringLiteral("．．．"));
    EXPECT_EQ(TQConnectCutOffControllerWindowController::dots(4), QStringLiteral("．"));
}

class ToolRules : public SandboxedTest
{
};

// A server may format the disk even when offline, but DataMulticast takes both the server role and
// a connection. NetworkSetting is open to an offline client and is still refused while a
// connection is being made.
TEST_F(ToolRules, EnablingFollowsRoleConnectionModeAndConnecting)
{
    using C = TQMainWindowToolController::Command;
    TQGlobalData *g = TQGlobalData::sharedManager();
    // The connection mode is not set directly but follows from the first SSID. The list is emptied
    // first, so an empty name leaves no SSID at all, which means offline.
    const auto setMode = [g](const QString &firstSsid) {
        g->setSsidVector({});
        if (firstSsid.isEmpty())
            return;
        auto info = std::make_shared<TQSsidInfo>();
        info->ssid = firstSsid;
        g->setSsidVector({info});
    };
    const struct
    {
        TQSoftType softType;
        QString ssid; // first SSID: decides the connection mode
        bool connecting;
        C command;
        bool enabled;
    } cases[] = {
        {TQSoftType::Server, QStringLiteral("L_Velmora_easy_network"), false, C::SelectPublishBox, true},
        {TQSoftType::Client, QStringLiteral("L_Velmora_easy_network"), false, C::SelectPublishBox, false},
        {TQSoftType::Server, QString(), false, C::MessageOn, false},                       // offline
        {TQSoftType::Client, QStringLiteral("L_office"), false, C::MessageOff, true},
        {TQSoftType::Server, QStringLiteral("L_office"), false, C::DataMulticast, true},
        {TQSoftType::Client, QStringLiteral("L_office"), false, C::DataMulticast, false},
        {TQSoftType::Server, QString(), false, C::DataMulticast, false},
        {TQSoftType::Server, QString(), false, C::FormatDisk, true},
        {TQSoftType::Client, QString(), false, C::ConfirmFreeSpace, false},
        {TQSoftType::Server, QStringLiteral("L_office"), true, C::FormatDisk, false},      // nothing while connecting
        {TQSoftType::Server, QStringLiteral("L_office"), true, C::NetworkSetting, false},
        {TQSoftType::Client, QString(), false, C::NetworkSetting, true},
        {TQSoftType::Client, QString(), false, C::Other, true},
    };
    for (const auto &c : cases) {
        // All three values are written for every row, since the global data would otherwise keep
        // those of the row before.
        g->setSoftType(c.softType);
        setMode(c.ssid);
        g->setConnecting(c.connecting);
        EXPECT_EQ(TQMainWindowToolController::validateUserInterfaceItem(c.command), c.enabled)
            << "role " << tqValue(c.softType) << " ssid " << qPrintable(c.ssid) << " command " << int(c.command);
    }
    // The last row already leaves the flag off; this keeps it so for later tests if rows are
    // added.
    g->setConnecting(false);
}
