// The member monitor checks the member behind a remote pane on its own
// thread, a check that can take as long as the member's time limit; the
// pane may be closed on the main thread meanwhile.
#include "core/config.h"
#include "core/globaldata.h"
#include "core/mainthread.h"
#include "runtime/appmonitor.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <QEventLoop>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <new>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> usedAfterClose{0};

class RemotePane : public TQExplorerPane
{
public:
    explicit RemotePane(QString ip) : m_ip(std::move(ip)) {}
    bool focused() const override { return false; }
    bool isRemote() const override { return true; }
    QString memberIp() const override { return m_ip; }
    bool isDisabled() const override { return m_disabled; }
    void setDisabled(bool v) override { m_disabled = v; }
    void setColorIndex(int) override {}

private:
    QString m_ip;
    bool m_disabled = false;
};

// What a closed pane's memory holds here: any call through a pointer kept
// from before the close lands in it and is counted.
class ClosedPane : public TQExplorerPane
{
public:
    bool focused() const override { return ++usedAfterClose, false; }
    bool isRemote() const override { return ++usedAfterClose, true; }
    QString memberIp() const override { return ++usedAfterClose, QString(); }
    bool isDisabled() const override { return ++usedAfterClose, false; }
    void setDisabled(bool) override { ++usedAfterClose; }
    void setColorIndex(int) override { ++usedAfterClose; }
};

// A member that takes the connection and, once the pane is closed, hangs up
// without a word: the check fails.
class SilentMember
{
public:
    SilentMember()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), len) == 0 && ::listen(m_fd, 1) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        m_thread = std::thread([this] {
            const int fd = ::accept(m_fd, nullptr, nullptr);
            connected = true;
            while (!hangUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~SilentMember()
    {
        hangUp = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    int port = 0;
    std::atomic<bool> connected{false};
    std::atomic<bool> hangUp{false};

private:
    int m_fd = -1;
    std::thread m_thread;
};

class MemberMonitorTest : public SandboxedTest
{
};

TEST_F(MemberMonitorTest, APaneClosedWhileItsMemberIsCheckedIsNotTouchedAgain)
{
    SilentMember member;
    ASSERT_GT(member.port, 0);
    TQConfig::set(TQConfig::SharingPort, QString::number(member.port));
    TQGlobalData *g = TQGlobalData::sharedManager();

    alignas(RemotePane) unsigned char storage[sizeof(RemotePane) > sizeof(ClosedPane) ? sizeof(RemotePane)
                                                                                       : sizeof(ClosedPane)];
    auto *pane = new (storage) RemotePane(QStringLiteral("127.0.0.1"));
    g->addExplorerPane(pane);
    RemotePane other(QStringLiteral("127.0.0.1")); // a pane that stays open
    g->addExplorerPane(&other);

    TQAppMonitor monitor(nullptr);
    std::atomic<bool> checked = false;
    QEventLoop loop;
    std::thread monitorThread([&] {
        monitor.memberMonitor(); // checks the first pane
        checked = true;
        QMetaObject::invokeMethod(&loop, [&] { loop.quit(); }, Qt::QueuedConnection);
    });
    // The main thread serves the monitor's calls and closes the pane while
    // the member is being asked.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!member.connected || member.hangUp)
            return;
        pane->~RemotePane();
        new (storage) ClosedPane;
        member.hangUp = true;
    });
    poll.start(1);
    QTimer::singleShot(20000, &loop, [&] { loop.quit(); });
    loop.exec();
    monitorThread.join();
    QCoreApplication::processEvents(); // what the monitor left queued
    ASSERT_TRUE(checked);
    EXPECT_TRUE(member.hangUp) << "the member was never asked";
    EXPECT_EQ(usedAfterClose, 0);
    EXPECT_FALSE(other.isDisabled());
    EXPECT_EQ(g->explorerViewArray(), QList<TQExplorerPane *>{&other});
    reinterpret_cast<ClosedPane *>(storage)->~ClosedPane();
    g->clearExplorerPanes();
}

} // namespace
