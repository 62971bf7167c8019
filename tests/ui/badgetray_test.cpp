// The tray badge follows the chat store's unread counts as they change:
// messages arriving for a minimised message window (one from a sharing
// server's thread) put the count on the tray icon, reading them takes it
// away; without a tray only the count is kept.
#include "tests/ui/uitest_support.h"
#include "core/chatmsg.h"
#include "core/chatmsgmanager.h"
#include "core/chatwindowcontroller.h"
#include "core/frontend.h"
#include "core/globaldata.h"
#include "core/store.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"
#include "ui/mainwindow/badgetray.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>
#include <thread>

namespace {
class MinimisedChatWindow : public TQChatWindowController
{
public:
    void onMessage(const TQChatMsg &) override {}
    bool isMiniaturized() const override { return true; }
    void showWindow() override {}
};

bool pumpUntil(const std::function<bool()> &done, std::source_location at = std::source_location::current())
{
    return TQUiTest::pump(done, 5000, at);
}

class BadgeTrayTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        useOwnKeychainService();
        TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
        TQChatMsgManager::resetForTesting();
    }
    void TearDown() override
    {
        TQChatMsgManager::resetForTesting();
        TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
        SandboxedTest::TearDown();
    }
};
} // namespace

TEST_F(BadgeTrayTest, CountFollowsTheUnreadMessages)
{
    for (bool tray : {true, false}) {
        QWidget window;
        auto *badge = new TQBadgeTray(&window, tray);
        ASSERT_EQ(badge->trayIcon() != nullptr, tray);
        if (tray)
            EXPECT_FALSE(badge->trayIcon()->isVisible()); // nothing waits yet

        MinimisedChatWindow minimised;
        TQChatMsg got;
        got.fromPersonId = QStringLiteral("u3");
        got.toPersonIds = QStringLiteral("me");
        got.text = tray ? QStringLiteral("x") : QStringLiteral("y");
        const QString key = TQChatMsgManager::chatKeyOf(got);
        TQChatMsgManager::startChatNotification(&minimised, key);
        TQChatMsgManager::messageArrivalNotification(got);
        // A second message (the same one again would be kept once).
        TQChatMsg second = got;
        second.text += u'2';
        std::thread([&] { TQChatMsgManager::messageArrivalNotification(second); }).join();
        ASSERT_TRUE(pumpUntil([&] { return badge->count() == 2; })) << badge->count();
        if (tray) {
            EXPECT_TRUE(badge->trayIcon()->isVisible());
            EXPECT_EQ(badge->trayIcon()->toolTip(), TQBadgeTray::toolTip(2));
            EXPECT_TRUE(badge->trayIcon()->toolTip().contains(u'2'));
            // The count is drawn: the badge icon differs from the plain one.
            EXPECT_NE(badge->trayIcon()->icon().pixmap(32, 32).toImage(),
                      TQBadgeTray::badgeIcon(0).pixmap(32, 32).toImage());
        }
        TQChatMsgManager::chatWindowActivateNotification(&minimised, key);
        ASSERT_TRUE(pumpUntil([&] { return badge->count() == 0; }));
        if (tray)
            EXPECT_FALSE(badge->trayIcon()->isVisible());
        TQChatMsgManager::endChatNotification(&minimised, key);
        TQChatMsgManager::resetForTesting();
    }
}
