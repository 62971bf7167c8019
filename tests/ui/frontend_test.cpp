// The Qt front end keeps the threading contract of core/frontend.h with
// real windows on the offscreen platform: a queued call never waits for
// the GUI thread, a blocking call the GUI thread cannot take while it joins
// the caller gets the closing answer, the format and busy windows serve the
// events while their work ends; the toolbar and the member list follow the
// services' change notifications; the window run is the lifecycle's run.
#include "tests/ui/uitest_support.h"
#include "core/connectionstate.h"
#include "core/frontendcall.h"
#include "core/globaldata.h"
#include "core/mainthread.h"
#include "core/memberinfo.h"
#include "core/wait.h"
#include "members/membermanager.h"
#include "runtime/lifecycle.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"
#include "ui/controls/hoverbutton.h"
#include "ui/frontend/qtfrontend.h"
#include "ui/frontend/translation.h"
#include "ui/frontend/windowapplication.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/messages/memberselectionwindow.h"
#include "ui/multicast/multicastmemberselection.h"
#include "ui/settings/memberlistwindow.h"
#include "ui/startup/splashwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {
using TQUiTest::pump;

using TQUiTest::Watchdog;

bool messageBoxShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(w) && w->isVisible())
            return true;
    return false;
}

class QtFrontEndTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQWait::reset();
    }
    void TearDown() override
    {
        TQFrontEnd::setInstance(&frontEnd);
        TQMemberManager::removeAll();
        TQGlobalData::sharedManager()->setConnecting(false);
        TQWait::reset();
        SandboxedTest::TearDown();
    }
};
} // namespace

// The GUI thread is busy (here: not serving events at all) while another
// thread makes the calls without an answer: each returns at once, and the
// windows change once the GUI thread serves its events again.
TEST_F(QtFrontEndTest, QueuedCallsFromAnotherThreadNeverWaitForTheGuiThread)
{
    TQMainWindowController main;
    TQSplashWindowController splash;
    TQQtFrontEnd qt(&main, &splash);
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        qt.setProgressMessage(QStringLiteral("ボックスを読み込んでいます"));
        qt.setBadgeText(QStringLiteral("3"));
        qt.changeConnectButtonCaption(QStringLiteral("オフライン"), QStringLiteral("tip"));
        returned = true;
    });
    QElapsedTimer t;
    t.start();
    while (!returned && t.elapsed() < 3000)
        std::this_thread::sleep_for(1ms); // no events served meanwhile
    EXPECT_TRUE(returned) << "a queued call waited for the GUI thread";
    caller.join();
    EXPECT_TRUE(splash.progressMessage().isEmpty()) << "the splash was touched off the GUI thread";

    pump([&] { return main.windowTitle().startsWith(QStringLiteral("(3)")); });
    EXPECT_EQ(splash.progressMessage(), QStringLiteral("ボックスを読み込んでいます"));
    EXPECT_TRUE(main.windowTitle().startsWith(QStringLiteral("(3)"))) << qPrintable(main.windowTitle());
    EXPECT_EQ(main.connectStatusButton()->text(), QStringLiteral("オフライン"));
}

// The GUI thread joins a thread that asks a question of its own: the
// question is not shown, and the answer is the one a user closing the
// window gives (the default button), not a value made up for it (the
// alternate button would be "No").
TEST_F(QtFrontEndTest, AQuestionOfAThreadTheGuiThreadJoinsGetsTheClosingAnswer)
{
    TQMainWindowController main;
    TQSplashWindowController splash;
    TQQtFrontEnd qt(&main, &splash);
    TQFrontEnd::setInstance(&qt);
    TQAlertRequest request;
    request.title = QStringLiteral("確認");
    request.message = QStringLiteral("削除しますか？");
    request.defaultButton = QStringLiteral("はい");
    request.alternateButton = QStringLiteral("いいえ");

    struct Case
    {
        const char *what;
        std::function<TQAlertAnswer()> ask;
    };
    const Case cases[] = {
        {"the front end called directly", [&] { return qt.alert(request); }},
        {"through the seam", [&] { return onFrontEnd([request](TQFrontEnd *f) { return f->alert(request); }); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Watchdog watchdog(c.what);
        std::atomic<TQAlertAnswer> answer{TQAlertAnswer::Other};
        std::thread asker([&] { answer = c.ask(); });
        TQMainThread::join(asker);
        EXPECT_EQ(answer.load(), TQAlertAnswer::Default);
        EXPECT_FALSE(messageBoxShown());
    }
}

// The run ends (every event loop is left, as the lifecycle's end does)
// while the disk is being formatted, and the format job then asks a
// question: the window serves the events until the job has ended, the
// question gets the closing answer, and the answer is the job's own.
TEST_F(QtFrontEndTest, TheFormatWindowAnswersTheJobsResultWhenTheRunEndsWhileItFormats)
{
    TQMainWindowController main;
    TQSplashWindowController splash;
    TQQtFrontEnd qt(&main, &splash);
    TQFrontEnd::setInstance(&qt);
    std::atomic<bool> loopLeft{false};
    std::atomic<TQAlertAnswer> questionAnswer{TQAlertAnswer::Other};
    QTimer::singleShot(20, [&] {
        QCoreApplication::exit(0);
        loopLeft = true;
    });
    Watchdog watchdog("the format window's end");
    const TQWindowAnswer result = qt.formattingWindow([&] {
        while (!loopLeft)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);
        TQAlertRequest request;
        request.message = QStringLiteral("フォーマットできませんでした。");
        questionAnswer = onFrontEnd([request](TQFrontEnd *f) { return f->alert(request); });
        return TQWindowAnswer::Failed;
    });
    EXPECT_EQ(result, TQWindowAnswer::Failed) << "a format that failed is reported as it ended, not by the window's close";
    EXPECT_EQ(questionAnswer.load(), TQAlertAnswer::Default);
}

// A change of network begins and ends on a background thread; the toolbar
// follows it without anyone asking it to refresh.
TEST_F(QtFrontEndTest, TheToolBarFollowsTheConnectionState)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    g->setSoftType(TQSoftType::Server);
    g->setInitialized(true);
    TQMainWindowController main;
    main.initialize();
    QToolButton *refresh = main.toolButton(QStringLiteral("refreshAllButton"));
    QAction *account = main.action(TQAction::AccountSetting);
    ASSERT_TRUE(refresh->isEnabled());
    ASSERT_TRUE(account->isEnabled());

    std::thread([g] { g->setConnecting(true); }).join();
    pump([&] { return !refresh->isEnabled() && !account->isEnabled(); }, 2000);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_FALSE(account->isEnabled()) << "the menus follow too";
    EXPECT_TRUE(main.action(TQAction::QuitSoftware)->isEnabled());

    std::thread([g] { g->setConnecting(false); }).join();
    pump([&] { return refresh->isEnabled() && account->isEnabled(); }, 2000);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_TRUE(account->isEnabled());
    g->setInitialized(false);
}

// The member list follows the registry while it is open: members that come
// on another thread appear, a renamed one shows its new name, and the
// list empties when the registry does.
TEST_F(QtFrontEndTest, TheMemberListFollowsTheRegistryWhileItIsOpen)
{
    TQMemberManager::removeAll();
    TQMemberListWindowController window(true);
    QAbstractItemModelTester members(window.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModel *table = window.tableView()->model();
    QAbstractItemModelTester shown(table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(table->rowCount(), 0);
    const auto text = [&](int row, int column) { return table->index(row, column).data().toString(); };

    const auto member = [](const QString &id, const QString &name, const QString &ip) {
        TQMemberInfo m;
        m.setMemberId(id);
        m.setMemberName(name);
        m.setMemberIp(ip);
        m.setSoftType(TQSoftType::Server);
        return m;
    };
    std::thread([&] {
        TQMemberManager::add(member(QStringLiteral("1001"), QStringLiteral("佐藤"), QStringLiteral("127.0.0.21")));
        TQMemberManager::add(member(QStringLiteral("1002"), QStringLiteral("鈴木"), QStringLiteral("127.0.0.22")));
    }).join();
    pump([&] { return table->rowCount() == 2; }, 2000);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(text(0, 0), QStringLiteral("佐藤"));
    EXPECT_EQ(text(1, 2), QStringLiteral("127.0.0.22"));

    // The user's mark stays on its member through a change of another.
    window.show(); // members listed: no search
    TQUiTest::laidOut(&window);
    const QModelIndex sato = table->index(0, 0);
    TQUiTest::clickCheck(window.tableView(), sato);
    ASSERT_EQ(sato.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    std::thread([&] {
        TQMemberManager::replace(member(QStringLiteral("1002"), QStringLiteral("高橋"), QStringLiteral("127.0.0.23")));
    }).join();
    pump([&] { return text(1, 0) == QStringLiteral("高橋"); }, 2000);
    EXPECT_EQ(text(1, 0), QStringLiteral("高橋"));
    EXPECT_EQ(text(1, 2), QStringLiteral("127.0.0.23"));
    EXPECT_EQ(table->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(table->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_FALSE(TQMemberManager::findByMemberId(QStringLiteral("1001"))->checked())
        << "the window's marks are its own, not the registry's";

    std::thread([] { TQMemberManager::removeAll(); }).join();
    pump([&] { return table->rowCount() == 0; }, 2000);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(window.userList().isEmpty());
}

// The member selections offer the online members their rule takes and
// follow the registry while open: a member that comes online appears, one
// that goes offline leaves (and is not answered though it was marked).
// The answer is copies; the registry's records stay unmarked.
TEST_F(QtFrontEndTest, TheMemberSelectionsOfferByTheirRuleAndFollowTheRegistry)
{
    const auto member = [](const QString &id, TQSoftType softType, bool online) {
        TQMemberInfo m;
        m.setMemberId(id);
        m.setMemberName(id + u'-');
        m.setMemberIp(QStringLiteral("127.0.0.%1").arg(30 + id.size()));
        m.setSoftType(softType);
        m.setOnline(online);
        return m;
    };
    struct Case
    {
        const char *window;
        std::function<std::unique_ptr<TQMemberSelectionWindow>()> open;
        QStringList offered;
    };
    const Case cases[] = {
        {"send", [] { return std::make_unique<TQSendMemberSelectionWindowController>(); },
         {QStringLiteral("s-"), QStringLiteral("cc-")}},
        {"multicast", [] { return std::make_unique<TQMulticastMemberSelectionWindowController>(); },
         {QStringLiteral("s-")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        TQMemberManager::removeAll();
        TQMemberManager::add(member(QStringLiteral("s"), TQSoftType::Server, true));
        TQMemberManager::add(member(QStringLiteral("cc"), TQSoftType::Client, true));
        TQMemberManager::add(member(QStringLiteral("mmm"), TQSoftType::Mobile, true));
        TQMemberManager::add(member(QStringLiteral("off"), TQSoftType::Server, false));
        const auto window = c.open();
        QAbstractItemModel *table = window->tableView()->model();
        QAbstractItemModelTester tester(table, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const auto offered = [&] {
            QStringList names;
            for (int row = 0; row < table->rowCount(); ++row)
                names << TQUiTest::cell(window->tableView(), row);
            return names;
        };
        EXPECT_EQ(offered(), c.offered);
        EXPECT_EQ(table->columnCount(), 3) << "no unread column";

        std::thread([&] { TQMemberManager::replace(member(QStringLiteral("off"), TQSoftType::Server, true)); }).join();
        pump([&] { return offered().contains(QStringLiteral("off-")); }, 2000);
        const int row = int(offered().indexOf(QStringLiteral("off-")));
        ASSERT_GE(row, 0);
        table->setData(table->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        EXPECT_EQ(window->allCheckButton()->checkState(), Qt::PartiallyChecked);
        std::thread([&] { TQMemberManager::replace(member(QStringLiteral("off"), TQSoftType::Server, false)); }).join();
        pump([&] { return offered() == c.offered; }, 2000);

        table->setData(table->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        window->dialogOK();
        ASSERT_EQ(window->selectedMemberList().size(), 1) << "the member gone offline is not answered";
        const auto chosen = window->selectedMemberList().first();
        EXPECT_EQ(chosen->memberId(), QStringLiteral("s"));
        EXPECT_NE(chosen, TQMemberManager::findByMemberId(QStringLiteral("s"))) << "a copy";
        EXPECT_FALSE(TQMemberManager::findByMemberId(QStringLiteral("s"))->checked());
        EXPECT_FALSE(TQMemberManager::findByMemberId(QStringLiteral("off"))->checked());
    }
}

// The search button of each member window: behind the busy window the
// registry is searched again (here: no device network, so it ends empty);
// the list shows its end with every mark and the "all" box off, and goes
// on following the registry.
TEST_F(QtFrontEndTest, TheMemberWindowsShowTheSearchsEndWithTheMarksCleared)
{
    TQGlobalData::sharedManager()->setGatewayIp(QString());
    const auto member = [](const QString &id, TQSoftType softType) {
        TQMemberInfo m;
        m.setMemberId(id);
        m.setMemberName(id + u'-');
        m.setMemberIp(QStringLiteral("127.0.0.%1").arg(40 + id.size()));
        m.setSoftType(softType);
        m.setOnline(true);
        return m;
    };
    struct Case
    {
        const char *window;
        std::function<std::unique_ptr<QDialog>()> open;
        const char *searchButton;
    };
    const Case cases[] = {
        {"member list", [] { return std::make_unique<TQMemberListWindowController>(true); }, "searchButton"},
        {"send selection", [] { return std::make_unique<TQSendMemberSelectionWindowController>(); }, "refreshButton"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        TQMemberManager::add(member(QStringLiteral("s"), TQSoftType::Server));
        TQMemberManager::add(member(QStringLiteral("ss"), TQSoftType::Server));
        const auto window = c.open();
        auto *table = window->findChild<QTableView *>(QStringLiteral("tableView"));
        auto *all = window->findChild<QCheckBox *>(QStringLiteral("allCheckButton"));
        ASSERT_TRUE(table && all);
        QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_EQ(table->model()->rowCount(), 2);
        all->click();
        table->model()->setData(table->model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
        ASSERT_EQ(all->checkState(), Qt::PartiallyChecked);

        window->findChild<QPushButton *>(QLatin1String(c.searchButton))->click();
        EXPECT_EQ(table->model()->rowCount(), 0) << "the registry as the search left it";
        EXPECT_EQ(all->checkState(), Qt::Unchecked);
        EXPECT_FALSE(all->isTristate());

        TQMemberManager::add(member(QStringLiteral("sss"), TQSoftType::Server));
        pump([&] { return table->model()->rowCount() == 1; }, 2000);
        EXPECT_EQ(TQUiTest::cell(table, 0), QStringLiteral("sss-"));
        EXPECT_EQ(table->model()->index(0, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        TQMemberManager::removeAll();
    }
}

// The window run is the lifecycle's run: the end asked for while the
// start-up still waits for the device (a signal, the main window's close
// box, the core asking the application to terminate from its thread) ends
// it at once and in order, and leaves nothing installed.
TEST_F(QtFrontEndTest, TheWindowRunEndsThroughTheLifecycle)
{
    useOwnKeychainService();
    struct Case
    {
        const char *what;
        std::function<void(TQWindowApplication &)> ask;
    };
    const Case cases[] = {
        {"SIGTERM", [](TQWindowApplication &) { ::raise(SIGTERM); }},
        {"the main window's close box", [](TQWindowApplication &w) { w.mainWindow().close(); }},
        {"terminateApplication from another thread",
         [](TQWindowApplication &) {
             std::thread([] { onFrontEnd([](TQFrontEnd *f) { f->terminateApplication(); }); }).join();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TQWait::reset();
        Watchdog watchdog(c.what);
        TQWindowApplication windows(*qApp);
        int finishing = 0;
        QObject::connect(&windows.lifecycle(), &TQLifecycle::finishing, [&] { ++finishing; });
        bool splashSeen = false;
        QTimer::singleShot(50, &windows.lifecycle(), [&] {
            splashSeen = windows.splash().isVisible();
            EXPECT_TRUE(dynamic_cast<TQQtFrontEnd *>(TQFrontEnd::instance()));
            c.ask(windows);
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(windows.exec(), 1);
        EXPECT_LT(clock.elapsed(), 900) << "the start-up's pause was waited out";
        EXPECT_TRUE(splashSeen);
        EXPECT_EQ(finishing, 1);
        EXPECT_FALSE(windows.splash().isVisible());
        EXPECT_FALSE(windows.mainWindow().appCore()) << "the core is gone with the run";
        EXPECT_FALSE(dynamic_cast<TQQtFrontEnd *>(TQFrontEnd::instance()));
        EXPECT_FALSE(TQGlobalData::sharedManager()->managedObjectContext());
    }
    TQTranslation::remove();
}
