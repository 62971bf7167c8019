// The window quits (its event loop ends and the main thread stops what runs)
// while a background thread is handing something to the windows: a chat
// message arriving at the sharing server, a copy job asking how to settle a
// name clash. Neither may hang: the main thread waits for those threads,
// and they must not wait for it in turn.

#include "boxes/fileoperationmanager.h"
#include "core/chatmsgmanager.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/mainthread.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "members/copyjob.h"
#include "protocol/commands/sendchatmsg.h"
#include "protocol/server.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Ends the test program with a message when the main thread is stuck: a
// deadlocked main thread cannot fail a test itself.
class Watchdog
{
public:
    explicit Watchdog(const char *what, std::chrono::seconds limit = std::chrono::seconds(20))
        : m_thread([this, what, limit] {
              std::unique_lock<std::mutex> l(m_lock);
              if (!m_wake.wait_for(l, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "HANG: %s did not end within %lld s\n", what, (long long)limit.count());
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

// A front end with windows: everything it shows runs on the main thread.
// The first time a background thread asks whether it needs the main
// thread (that thread is about to hand its work over), it tells the test
// and holds on until the main thread has begun to quit.
class WindowsFrontEnd : public TQHeadlessFrontEnd
{
public:
    bool needsMainThread() const override
    {
        if (!TQMainThread::isMainThread() && !m_caught.exchange(true)) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { loop.quit(); }, Qt::QueuedConnection);
            while (!quitting)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The main thread is inside its join by now.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    TQChatWindowController *newChatWindow(const QList<std::shared_ptr<TQMemberInfo>> &, const QString &key) override
    {
        chatWindows << key;
        onMain = onMain && TQMainThread::isMainThread();
        return nullptr;
    }

    mutable std::atomic<bool> m_caught{false};
    std::atomic<bool> quitting{false};
    mutable QEventLoop loop;
    QStringList chatWindows;
    bool onMain = true;
};

class QuitTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQFrontEnd::setInstance(&windows);
    }
    void TearDown() override
    {
        TQFrontEnd::setInstance(&frontEnd);
        SandboxedTest::TearDown();
    }
    // Runs the event loop until the front end has caught a thread on its
    // way to the windows (or a limit), then begins to quit.
    void runUntilCaught()
    {
        QTimer::singleShot(10000, &windows.loop, [this] { windows.loop.quit(); });
        windows.loop.exec();
        ASSERT_TRUE(windows.m_caught) << "nothing came to the windows";
        windows.quitting = true;
    }

    WindowsFrontEnd windows;
};

TEST_F(QuitTest, AChatMessageArrivingWhileTheWindowQuitsDoesNotHangTheServerStop)
{
    useOwnKeychainService();
    TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
    TQChatMsgManager::resetForTesting();
    TQUserSetting::setUserId(QStringLiteral("u1"));
    TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
    TQServer server;
    server.startWithPort(0);
    const quint32 port = quint32(server.port());

    std::atomic<int> sent{-1};
    std::thread sender([&] {
        TQSendChatMsgCommand command;
        command.begin(QStringLiteral("127.0.0.1"), port, QStringLiteral("u2"), QStringLiteral("Hanako"),
                      QStringLiteral("127.0.0.2"), QStringLiteral("u1"), QStringLiteral("Taro"),
                      QStringLiteral("127.0.0.1"), QStringLiteral("130000000000000000"),
                      QStringLiteral("are you there?"), QStringLiteral("u1"));
        command.waitForEnd();
        sent = command.lastError();
    });
    runUntilCaught();
    {
        Watchdog watchdog("the sharing server's stop");
        server.stop();
    }
    sender.join();
    EXPECT_EQ(sent, 0);
    // Stored at once; shown when the main thread serves its events again.
    EXPECT_EQ(TQChatMsgManager::findByDate(QDate::currentDate(), QStringLiteral("u1;u2")).size(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.chatWindows, QStringList{QStringLiteral("u1;u2")});
    EXPECT_TRUE(windows.onMain);
}

// A copy window's view: it asks its clash question on the main thread, as a
// dialog would, and answers Cancel when the question is not shown.
class WindowObserver : public TQCopyJobObserver
{
public:
    explicit WindowObserver(WindowsFrontEnd &windows) : m_windows(windows) {}
    TQCopyClashAnswer askClash(TQCopyClash, const TQFileSystemItemPtr &) override
    {
        m_windows.needsMainThread(); // the moment the question is handed over
        TQCopyClashAnswer answer;
        if (!TQMainThread::run([&] {
                shown = true;
                answer.code = TQCopyClashAnswer::Yes;
            }))
            dropped = true;
        return answer;
    }
    std::atomic<bool> shown{false};
    std::atomic<bool> dropped{false};

private:
    WindowsFrontEnd &m_windows;
};

TEST_F(QuitTest, ACopyJobWaitingForAClashAnswerEndsWhenTheWindowQuits)
{
    ASSERT_TRUE(QDir().mkpath(pathIn("src")) && QDir().mkpath(pathIn("dst")));
    for (const char *rel : {"src/f.txt", "dst/f.txt"}) {
        QFile file(pathIn(rel));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rel);
    }
    WindowObserver observer(windows);
    auto job = std::make_unique<TQCopyJob>(TQFileSystemItemList{TQFileSystemItem::create(pathIn("src/f.txt"))},
                                           QString(), pathIn("dst"), QString(), false, &observer);
    job->start();
    runUntilCaught();
    {
        Watchdog watchdog("the copy job's end");
        job.reset(); // the copy window closes: the job is cancelled and joined
    }
    EXPECT_TRUE(observer.dropped);
    EXPECT_FALSE(observer.shown);
    QFile kept(pathIn("dst/f.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("dst/f.txt")) << "nothing replaced without an answer";
}

} // namespace
