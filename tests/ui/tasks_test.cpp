// Work the windows hand off their thread: the task helper's guard, cancel
// and end; "remove the device and quit" against a velmorad that holds its
// answer; a new box on a disk that takes its time; and the end of the window run while a copy waits for a slow
// member or for a clash answer.
#include "tests/ui/uitest_support.h"
#include "boxes/boxmanager.h"
#include "boxes/boxnotifier.h"
#include "boxes/fileoperationmanager.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/misc.h"
#include "core/serverproxy.h"
#include "core/mainthread.h"
#include "core/wait.h"
#include "members/copyjob.h"
#include "members/memberfileoperations.h"
#include "runtime/lifecycle.h"
#include "tests/e2e/network.h"
#include "tests/helpers/relay.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"
#include "tests/tools/cli_support.h"
#include "tests/helpers/testmember.h"
#include "ui/about/aboutwindow.h"
#include "ui/boxes/boxdialogs.h"
#include "ui/explorer/explorerview.h"
#include "ui/mainwindow/panewidget.h"
#include "core/tasks.h"
#include "ui/copy/copywindow.h"
#include "ui/frontend/translation.h"
#include "ui/frontend/windowapplication.h"
#include "ui/mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTcpServer>
#include <QLineEdit>
#include <QTcpSocket>
#include <QTest>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {
using TQUiTest::pump;

using TQUiTest::Watchdog;
using TQUiTest::whenModal;

// Opens once, stays open: what a work waits for.
struct Gate
{
    void open()
    {
        {
            std::lock_guard l(lock);
            opened = true;
        }
        wake.notify_all();
    }
    void wait()
    {
        std::unique_lock l(lock);
        wake.wait(l, [this] { return opened; });
    }
    std::mutex lock;
    std::condition_variable wake;
    bool opened = false;
};

class TasksTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQTaskPool::setCurrent(&pool);
    }
    void TearDown() override
    {
        pool.shutDown();
        TQTaskPool::setCurrent(nullptr);
        SandboxedTest::TearDown();
    }
    TQTaskPool pool;
};

} // namespace

// The answer comes on the window thread while its guard lives; a guard
// gone or a task cancelled gets none, and the work sees the cancel.
TEST_F(TasksTest, TheAnswerComesOnTheWindowThreadOnlyWhileItsGuardLives)
{
    QThread *window = QThread::currentThread();
    {
        // Called off before it began, a work never runs.
        QObject guard;
        Gate gate;
        std::atomic<bool> secondRan{false};
        TQTaskPool one(1);
        TQTaskPool::setCurrent(&one);
        TQTasks::run(&guard, [&] { gate.wait(); }, [] {});
        TQTask second = TQTasks::run(&guard, [&] { secondRan = true; }, [] {});
        bool thirdAnswered = false;
        TQTasks::run(&guard, [] {}, [&] { thirdAnswered = true; }); // runs after the second's turn
        second.cancel();
        gate.open();
        pump([&] { return thirdAnswered; });
        EXPECT_TRUE(thirdAnswered);
        one.shutDown();
        TQTaskPool::setCurrent(&pool);
        EXPECT_FALSE(secondRan);
    }
    {
        QObject guard;
        QThread *workedOn = nullptr;
        QThread *answeredOn = nullptr;
        int answer = 0;
        TQTasks::run(&guard, [&] { workedOn = QThread::currentThread(); return 42; },
                     [&](int value) { answeredOn = QThread::currentThread(); answer = value; });
        pump([&] { return answer != 0; });
        EXPECT_EQ(answer, 42);
        EXPECT_NE(workedOn, window);
        EXPECT_EQ(answeredOn, window);
    }
    {
        auto guard = std::make_unique<QObject>();
        Gate gate;
        std::atomic<bool> worked{false};
        bool answered = false;
        const TQTask task = TQTasks::run(guard.get(), [&] { gate.wait(); worked = true; }, [&] { answered = true; });
        guard.reset(); // the window closes while the work still runs
        gate.open();
        pump([&] { return task.ended(); });
        EXPECT_TRUE(worked) << "the work itself is not called off with its window";
        EXPECT_FALSE(answered);
    }
    {
        QObject guard;
        Gate began;
        std::atomic<bool> sawCancel{false};
        bool answered = false;
        TQTask task = TQTasks::run(
            &guard,
            [&](const std::atomic<bool> &cancel) {
                began.open();
                while (!cancel)
                    std::this_thread::yield();
                sawCancel = true;
            },
            [&] { answered = true; });
        began.wait();
        EXPECT_TRUE(task.pending());
        task.cancel();
        pump([&] { return task.ended(); });
        EXPECT_TRUE(sawCancel);
        EXPECT_FALSE(answered);
        EXPECT_FALSE(task.pending());
    }
}

// The pool's end cancels what runs, drops what waits and takes nothing
// more; a work that then asks the window thread something is answered as
// by a closed window rather than holding the end.
TEST_F(TasksTest, ThePoolsEndCancelsRunningWorkAndDropsTheRest)
{
    TQTaskPool small(1);
    Gate started;
    auto running = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> asked{-1};
    small.start(
        [&, running] {
            started.open();
            while (!*running)
                std::this_thread::sleep_for(1ms);
            asked = TQMainThread::run([] {}) ? 1 : 0;
        },
        running);
    started.wait();
    auto waiting = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> laterRan{false};
    small.start([&] { laterRan = true; }, waiting);

    Watchdog watchdog("the pool's end");
    small.shutDown();
    EXPECT_TRUE(*running) << "the running work is cancelled";
    EXPECT_EQ(asked, 0) << "its question to the window thread is dropped";
    EXPECT_TRUE(*waiting);
    EXPECT_FALSE(laterRan) << "work still waiting never runs";
    EXPECT_FALSE(small.start([&] { laterRan = true; }, nullptr)) << "nothing is taken after the end";
}

namespace {
class SlowServiceTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQServerProxy::sharedManager()->reset();
    }
    void TearDown() override
    {
        TQGlobalData::sharedManager()->setInitialized(false);
        TQGlobalData::sharedManager()->setTerminating(false);
        TQServerProxy::sharedManager()->reset();
        SandboxedTest::TearDown();
    }
};
} // namespace

// "Remove the device and quit" while velmorad holds its answer (stopped):
// the window goes on with the entry off, and the run ends once the device
// is out.
TEST_F(SlowServiceTest, RemovingTheDeviceWaitsForVelmoradWithTheWindowGoingOn)
{
    TQE2ENetwork net(252);
    TQConfig::set(TQConfig::DaemonBus, net.startService(QStringLiteral("pc"), {net.device(QStringLiteral("pc"), QStringLiteral("/dev/sdx"))}));
    TQServerProxy::sharedManager()->reset();
    TQGlobalData *g = TQGlobalData::sharedManager();
    g->setSoftType(TQSoftType::Server);
    const auto listed = TQMisc::listDevices();
    ASSERT_EQ(listed.size(), 1);
    g->setDeviceInfo(listed.first());
    g->setInitialized(true);

    TQMainWindowController main;
    bool terminated = false;
    main.setTerminate([&] { terminated = true; });
    main.validateAll();
    QAction *eject = main.action(TQAction::RejectDeviceAndQuitSoftware);
    ASSERT_TRUE(eject->isEnabled());

    net.signalService(QStringLiteral("pc"), SIGSTOP);
    eject->trigger(); // returns while velmorad holds the answer
    EXPECT_FALSE(eject->isEnabled()) << "the entry waits for the answer";
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    pump([&] { return served; });
    EXPECT_TRUE(served) << "the window's events are served meanwhile";
    main.validateAll();
    EXPECT_FALSE(eject->isEnabled());
    EXPECT_FALSE(terminated);
    EXPECT_TRUE(frontEnd.alerts().isEmpty());

    net.signalService(QStringLiteral("pc"), SIGCONT);
    pump([&] { return terminated; }, 30000);
    EXPECT_TRUE(terminated);
    ASSERT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_EQ(frontEnd.alerts().first().message, QStringLiteral("「ヴェルモラ」はコンピュータから安全に取り外すことができます。"));
    EXPECT_TRUE(TQMisc::listDevices().isEmpty());
}

namespace {
// The whole window run, its start-up held in its first pause (scaled far
// out, over at once when the run ends), with a member behind a relay.
class QuitDuringCopyTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        useOwnKeychainService();
        TQWait::reset();
        TQConfig::set(TQConfig::DeviceWaitScale, QStringLiteral("1000"));
        // A member that holds its answer is waited for far longer than any
        // case takes: only calling the copy off ends it.
        TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("1000"));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("scratch")));
        QDir().mkpath(pathIn(QStringLiteral("scratch")));
    }
    void TearDown() override
    {
        TQWait::reset();
        TQFrontEnd::setInstance(&frontEnd);
        SandboxedTest::TearDown();
    }

    struct Way
    {
        const char *what;
        std::function<void(TQWindowApplication &)> ask;
    };
    static QList<Way> ways()
    {
        return {
            {"SIGTERM", [](TQWindowApplication &) { ::raise(SIGTERM); }},
            {"the main window's close box", [](TQWindowApplication &w) { w.mainWindow().close(); }},
            {"the menu's quit", [](TQWindowApplication &w) { w.mainWindow().quitSoftware(); }},
        };
    }

    // Runs the windows; copy() starts once the run is up, and the end is
    // asked for when ready() holds. What copy() answered, or -1.
    int run(const Way &way, const std::function<bool()> &copy, const std::function<bool()> &ready)
    {
        Watchdog watchdog(way.what);
        TQWait::reset();
        TQWindowApplication windows(*qApp);
        int copied = -1;
        bool started = false;
        bool asked = false;
        QTimer begin;
        begin.setInterval(5);
        QObject::connect(&begin, &QTimer::timeout, [&] {
            // The copy starts inside the run's event loop, as a user's does.
            if (!started && QThread::currentThread()->loopLevel() > 0) {
                started = true;
                copied = copy() ? 1 : 0;
            }
        });
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (started && !asked && ready()) {
                asked = true;
                way.ask(windows);
            }
        });
        begin.start();
        watch.start();
        windows.exec();
        EXPECT_TRUE(asked);
        return copied;
    }
};
} // namespace

// Quitting while a member holds the piece a copy waits for: the copy is
// called off with its conversation and the run ends, the member never
// having answered.
TEST_F(QuitDuringCopyTest, QuittingWhileAMemberHoldsThePieceEndsTheRun)
{
    CliMember member(QStringLiteral("127.0.15.2"), pathIn(QStringLiteral("member")));
    bool up = false;
    for (int attempt = 0; attempt < 5 && !up; ++attempt)
        up = member.start(0);
    ASSERT_TRUE(up);
    TQConfig::set(TQConfig::SharingPort, QString::number(member.port()));
    TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.15.1"));
    const QByteArray bytes = noise(3 * 1024 * 1024, 5);
    writeFile(member.path(QStringLiteral("Pub/big.bin")), bytes);
    TestRelay relay(member.address(), member.port());
    ASSERT_TRUE(relay.listen(QStringLiteral("127.0.15.9"), member.port()));
    const auto item = TQFileSystemItem::remoteItem(QStringLiteral("/Pub"), relay.address(), QStringLiteral("big.bin"), 0,
                                                   bytes.size(), 0, 0);
    const QString target = pathIn(QStringLiteral("here"));
    QDir().mkpath(target);

    for (const Way &way : ways()) {
        SCOPED_TRACE(way.what);
        relay.holdAtConversation(1, 1); // the piece
        const int copied = run(
            way, [&] { return TQCopyingWindowController::copyFilesFromPathList({item}, relay.address(), target, {}, false); },
            [&] { return relay.held(); });
        EXPECT_EQ(copied, 0) << "the copy window came back, the copy not done";
        EXPECT_TRUE(relay.held()) << "the member never answered";
        EXPECT_FALSE(QFile::exists(target + QStringLiteral("/big.bin")));
        relay.release();
    }
}

// Quitting while a copy asks about a clash: the question is answered
// "cancel", the file in the way is kept, and the run ends.
TEST_F(QuitDuringCopyTest, QuittingWhileACopyAsksAboutAClashEndsTheRun)
{
    writeFile(pathIn(QStringLiteral("from/note.txt")), "new");
    const auto item = TQFileSystemItem::create(pathIn(QStringLiteral("from/note.txt")));
    const QString target = pathIn(QStringLiteral("to"));
    writeFile(target + QStringLiteral("/note.txt"), "kept");
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.what);
        const int copied = run(
            way, [&] { return TQCopyingWindowController::copyFilesFromPathList({item}, {}, target, {}, false); },
            [] {
                QWidget *w = QApplication::activeModalWidget();
                return w && w->objectName() == u"CopyFileOverwriteConfirmWindow";
            });
        EXPECT_EQ(copied, 0);
        EXPECT_EQ(fileBytes(target + QStringLiteral("/note.txt")), QByteArray("kept"));
    }
}

// The About window's update check while the update-check service holds its
// answer: the window goes on with its button off until the answer comes.
TEST_F(SlowServiceTest, TheUpdateCheckWaitsForTheServiceWithTheWindowGoingOn)
{
    QTcpServer service;
    ASSERT_TRUE(service.listen(QHostAddress(QStringLiteral("127.0.16.1"))));
    TQConfig::set(TQConfig::UpdateCheckHost, QStringLiteral("127.0.16.1:%1").arg(service.serverPort()));
    TQAboutVelmoraWindowController about;
    about.show();
    auto *check = about.findChild<QPushButton *>(QStringLiteral("confirmSoftwareUpdateButton"));
    ASSERT_TRUE(check);
    check->click(); // returns with the question still unanswered
    pump([&] { return service.hasPendingConnections(); });
    QTcpSocket *asked = service.nextPendingConnection();
    ASSERT_TRUE(asked) << "the question reached the service";
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    pump([&] { return served; });
    EXPECT_TRUE(served);
    EXPECT_FALSE(check->isEnabled()) << "the button waits for the answer";
    asked->close(); // no answer after all
    pump([&] { return check->isEnabled(); }, 30000);
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(frontEnd.alerts().isEmpty()) << "a check without an answer stays silent";
}

namespace {
// The own disk with its box catalogue, whose notice of a new box a test
// may hold on the thread that wrote it: a disk that takes its time.
class SlowDiskTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        drive = pathIn(QStringLiteral("own"));
        writeTestDrive(drive, {{QStringLiteral("Photos"), true}});
        becomeServerMember(drive);
        TQGlobalData::sharedManager()->setInitialized(true);
    }
    void TearDown() override
    {
        TQGlobalData::sharedManager()->setInitialized(false);
        TQFileOperationManager::setRemoteOperations(nullptr);
        TQBoxManager::sharedManager()->reset();
        setZuvoDrivePath(QString());
        SandboxedTest::TearDown();
    }
    QString drive;
};
} // namespace

// New box from the menu: the dialog's answer returns at once, the disk is
// written off the window thread while the window goes on, and the own
// pane's box bar shows the box once the catalogue has it.
TEST_F(SlowDiskTest, ANewBoxIsMadeOffTheWindowThreadAndShowsInTheBoxBar)
{
    TQMainWindowController main;
    main.initialize();
    TQExplorerViewController *own = main.panes().first()->explorer();
    ASSERT_NE(own, nullptr);
    const auto shown = [&] {
        QStringList names;
        for (const TQBoxInfo &box : own->boxes())
            names << box.name();
        return names;
    };
    ASSERT_FALSE(shown().contains(QStringLiteral("Fresh")));

    QThread *window = QThread::currentThread();
    std::atomic<QThread *> writtenOn{nullptr};
    Gate disk;
    const auto held = QObject::connect(
        TQBoxManager::notifier(), &TQBoxCatalogueNotifier::boxAdded, TQBoxManager::notifier(),
        [&](const TQBoxInfo &) {
            writtenOn = QThread::currentThread();
            if (writtenOn != window) // on the window thread it would never open
                disk.wait();
        },
        Qt::DirectConnection);
    whenModal(QStringLiteral("NewBoxCreationWindow"), [](QWidget *w) {
        auto *dialog = qobject_cast<TQNewBoxCreationWindowController *>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->field(), QStringLiteral("Fresh"));
        dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    ASSERT_TRUE(main.action(TQAction::CreateNewBox)->isEnabled());
    main.action(TQAction::CreateNewBox)->trigger();
    pump([&] { return writtenOn != nullptr; });
    ASSERT_NE(writtenOn.load(), nullptr) << "the catalogue was not written";
    EXPECT_NE(writtenOn.load(), window) << "the disk is written off the window thread";
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    pump([&] { return served; });
    EXPECT_TRUE(served) << "the window's events are served while the disk holds";

    disk.open();
    pump([&] { return shown().contains(QStringLiteral("Fresh")); });
    EXPECT_TRUE(shown().contains(QStringLiteral("Fresh"))) << shown().join(u',').toStdString();
    EXPECT_TRUE(QFileInfo(drive + QStringLiteral("/Fresh")).isDir());
    EXPECT_TRUE(TQBoxManager::sharedManager()->searchBox(QStringLiteral("Fresh")));
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
    QObject::disconnect(held);
}

// A copy job is not waited for inside an event of the window thread: the
// plain wait refuses there, and end() serves the events while it waits.
TEST_F(TasksTest, ACopyJobIsNotWaitedForInsideAWindowsEvent)
{
    writeFile(pathIn(QStringLiteral("from/a.txt")), "new");
    writeFile(pathIn(QStringLiteral("to/a.txt")), "old");
    struct Holding : TQCopyJobObserver
    {
        Gate asked;
        Gate answer;
        TQCopyClashAnswer askClash(TQCopyClash, const TQFileSystemItemPtr &) override
        {
            asked.open();
            answer.wait();
            return {};
        }
    } observer;
    TQCopyJob job({TQFileSystemItem::create(pathIn(QStringLiteral("from/a.txt")))}, {}, pathIn(QStringLiteral("to")), {},
                  false, &observer);
    job.start();
    observer.asked.wait();
    int waited = 0;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        waited = job.wait();
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(waited, TQCopyJob::Running) << "the wait refused inside the event";
    observer.answer.open();
    EXPECT_EQ(job.end(), TQCopyJob::Cancelled);
    EXPECT_EQ(fileBytes(pathIn(QStringLiteral("to/a.txt"))), QByteArray("old"));
}
