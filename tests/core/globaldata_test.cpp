/*
 * Checks the process-wide state object that sharedManager() returns: its starting values, its list
 * of explorer panes and the constant network names. Panes enter the list through
 * addExplorerPane(); the static focus queries answer for the first focused pane in the order of
 * adding, and explorerPane() looks a pane up by id. A destroyed pane drops out of the list and the
 * lookup, so a stale id gives null.
 */
#include "core/constants.h"
#include "core/globaldata.h"
#include "tests/support/sandbox.h"

namespace {

class GlobalDataTest : public SandboxedTest {};

// Stands in for a real pane: a test sets isFocused and the queries read it through the focused()
// override.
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
    EXPECT_EQ(g->softType(), TQSoftType::Server);
    EXPECT_FALSE(g->connecting() || g->formatting() || g->terminating() || g->initialized());
    EXPECT_EQ(g->deviceInfo(), nullptr);
}

TEST_F(GlobalDataTest, FocusedPaneIsTheFirstFocusedOne)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    EXPECT_EQ(TQGlobalData::focusedExplorerViewController(), nullptr);
    EXPECT_EQ(TQGlobalData::focusedExplorerIndex(), 0);

    Pane a, b, c;
    for (Pane *p : {&a, &b, &c})
        g->addExplorerPane(p);
    EXPECT_EQ(TQGlobalData::focusedExplorerViewController(), nullptr);
    // Index 0 is also the answer when no pane has focus, so the pointer is needed to tell that
    // case from a focused first pane.
    EXPECT_EQ(TQGlobalData::focusedExplorerIndex(), 0);

    a.isFocused = true;
    EXPECT_EQ(TQGlobalData::focusedExplorerViewController(), &a);
    EXPECT_EQ(TQGlobalData::focusedExplorerIndex(), 0);

    a.isFocused = false;
    b.isFocused = c.isFocused = true;
    EXPECT_EQ(TQGlobalData::focusedExplorerViewController(), &b);
    EXPECT_EQ(TQGlobalData::focusedExplorerIndex(), 1);
}

// Other threads name a pane by its id; a pane that has been closed is not
// found again, and its id is never handed to a later pane.
TEST_F(GlobalDataTest, AClosedPaneLeavesTheListAndItsIdFindsNothing)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    // Held by pointer so that it can be destroyed in the middle of the test while second lives on.
    auto first = std::make_unique<Pane>();
    Pane second;
    g->addExplorerPane(first.get());
    g->addExplorerPane(&second);
    const quint64 id = first->paneId();
    EXPECT_NE(id, second.paneId());
    EXPECT_EQ(g->explorerPane(id), first.get());
    first.reset();
    EXPECT_EQ(g->explorerPane(id), nullptr);
    EXPECT_EQ(g->explorerViewArray(), QList<TQExplorerPane *>{&second});
    Pane third;
    EXPECT_GT(third.paneId(), second.paneId());
    g->clearExplorerPanes();
}

TEST(Constants, EasyNetworkNames)
{
    EXPECT_EQ(TQConstants::easyNetworkSsid(), QStringLiteral("Velmora_easy_network"));
    EXPECT_EQ(TQConstants::easyNetworkSsidW(), QStringLiteral("W_Velmora_easy_network"));
    EXPECT_EQ(TQConstants::easyNetworkSsidL(), QStringLiteral("L_Velmora_easy_network"));
    EXPECT_EQ(TQConstants::easyNetworkSsidI(), QStringLiteral("V.App_Velmora_easy_network"));
}

} // namespace
