#include "core/constants.h"
#include "core/globaldata.h"
#include "tests/support/sandbox.h"

namespace {

class GlobalDataTest : public SandboxedTest {};

struct Pane : TQExplorerPane
{
    bool isFocused = false;
    bool focused() const override { return isFocused; }
};

TEST_F(GlobalDataTest, FreshStateHasEmptyValuesNotAbsentOnes)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    EXPECT_EQ(g, TQGlobalData::sharedManager());
    EXPECT_TRUE(g->gatewayIp().isEmpty());
    EXPECT_TRUE(g->ssidVector().isEmpty());
    EXPECT_TRUE(g->explorerViewArray().isEmpty());
    EXPECT_TRUE(g->dlFileList().isEmpty());
    EXPECT_EQ(g->softType(), 0);
    EXPECT_FALSE(g->connecting() || g->formatting() || g->terminating() || g->initialized());
    EXPECT_EQ(g->deviceInfo(), nullptr);
}

TEST_F(GlobalDataTest, FocusedPaneIsTheFirstFocusedOne)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    EXPECT_EQ(TQGlobalData::focusedExplorerViewController(), nullptr);
    EXPECT_EQ(TQGlobalData::focusedExplorerIndex(), 0);

    Pane a, b, c;
    g->explorerViewArray() << &a << &b << &c;
    EXPECT_EQ(TQGlobalData::focusedExplorerViewController(), nullptr);
    EXPECT_EQ(TQGlobalData::focusedExplorerIndex(), 0);

    a.isFocused = true;
    EXPECT_EQ(TQGlobalData::focusedExplorerViewController(), &a);
    EXPECT_EQ(TQGlobalData::focusedExplorerIndex(), 0);

    a.isFocused = false;
    b.isFocused = c.isFocused = true;
    EXPECT_EQ(TQGlobalData::focusedExplorerViewController(), &b);
    EXPECT_EQ(TQGlobalData::focusedExplorerIndex(), 1);
}

TEST(Constants, EasyNetworkNames)
{
    EXPECT_EQ(TQConstants::easyNetworkSsid(), QStringLiteral("Velmora_easy_network"));
    EXPECT_EQ(TQConstants::easyNetworkSsidW(), QStringLiteral("W_Velmora_easy_network"));
    EXPECT_EQ(TQConstants::easyNetworkSsidL(), QStringLiteral("L_Velmora_easy_network"));
    EXPECT_EQ(TQConstants::easyNetworkSsidI(), QStringLiteral("V.App_Velmora_easy_network"));
}

} // namespace
