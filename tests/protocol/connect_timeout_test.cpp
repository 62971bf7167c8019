// Connecting to a member whose SYNs vanish: two network namespaces of this
// test joined by a veth pair, the far one dropping every SYN with nftables,
// or only the first SYN or SYN-ACK of a handshake. The command runs on a
// thread moved into the near namespace, so nothing leaves them.

#include "core/config.h"
#include "protocol/commandbase.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/errors.h"
#include "tests/protocol/peers.h"
#include "tests/protocol/netns.h"
#include "tests/support/sandbox.h"

#include <QStandardPaths>
#include <atomic>
#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class ConnectTimeoutTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to create network namespaces";
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty())
            GTEST_SKIP() << "needs ip (iproute2) and nft (nftables)";
        const QString id = QString::number(::getpid());
        near = QStringLiteral("vlm-near-") + id;
        far = QStringLiteral("vlm-far-") + id;
        const QString vNear = QStringLiteral("vn") + id, vFar = QStringLiteral("vf") + id;
        const QStringList steps = {
            QStringLiteral("ip netns add %1").arg(near),
            QStringLiteral("ip netns add %1").arg(far),
            QStringLiteral("ip link add %1 netns %2 type veth peer name %3 netns %4").arg(vNear, near, vFar, far),
            QStringLiteral("ip -n %1 addr add 10.231.0.1/30 dev %2").arg(near, vNear),
            QStringLiteral("ip -n %1 link set %2 up").arg(near, vNear),
            QStringLiteral("ip -n %1 addr add 10.231.0.2/30 dev %2").arg(far, vFar),
            QStringLiteral("ip -n %1 link set %2 up").arg(far, vFar),
            QStringLiteral("ip netns exec %1 nft add table inet vlm").arg(far),
            QStringLiteral("ip netns exec %1 nft add chain inet vlm in "
                           "'{ type filter hook input priority 0; policy accept; }'").arg(far),
            QStringLiteral("ip netns exec %1 nft add chain inet vlm out "
                           "'{ type filter hook output priority 0; policy accept; }'").arg(far),
        };
        for (const QString &step : steps)
            if (!run(step))
                GTEST_SKIP() << "cannot set up the namespaces: " << qPrintable(step);
    }
    void TearDown() override
    {
        if (!far.isEmpty())
            run(QStringLiteral("ip netns del %1").arg(far)); // takes the veth pair with it
        if (!near.isEmpty())
            run(QStringLiteral("ip netns del %1").arg(near));
        SandboxedTest::TearDown();
    }

    // A rule of the far namespace's input or output chain.
    bool addRule(const char *chain, const QString &rule)
    {
        return run(QStringLiteral("ip netns exec %1 nft add rule inet vlm %2 '%3'").arg(far, QLatin1String(chain), rule));
    }
    // Runs fn on a thread that lives in the near namespace.
    bool inNear(const std::function<void()> &fn) { return inNamespace(near, fn); }

    QString near, far;
};

TEST_F(ConnectTimeoutTest, NothingAnswersWithinFiveSeconds)
{
    // The 5 s limit, scaled down to 250 ms.
    TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("0.05"));
    ASSERT_EQ(TQCommandBase::connectTimeoutMs(), 250);
    ASSERT_TRUE(addRule("in", QStringLiteral("tcp flags & (syn | ack) == syn drop")));
    TQCommandBase cmd;
    cmd.setWaitUntilDone(false);
    std::chrono::steady_clock::duration waited{};
    ASSERT_TRUE(inNear([&] {
        const auto start = std::chrono::steady_clock::now();
        cmd.begin(QStringLiteral("10.231.0.2"), 10101);
        waited = std::chrono::steady_clock::now() - start;
    }));
    EXPECT_TRUE(cmd.isEnd()) << "begin returns with the command ended";
    EXPECT_EQ(cmd.lastError(), TQError::Failed);
    EXPECT_TRUE(log.contains(QStringLiteral("connect timeout. ip=10.231.0.2")));
    EXPECT_GE(waited, 225ms);
    EXPECT_LT(waited, 3s);
}

// A command cancelled while its handshake waits for an answer that never
// comes gives up at once, not at the connect limit (here 100 s): a search
// or copy called off does not hold its thread.
TEST_F(ConnectTimeoutTest, ACancelGivesUpAHandshakeAtOnce)
{
    TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("20"));
    ASSERT_GE(TQCommandBase::connectTimeoutMs(), 100000);
    ASSERT_TRUE(addRule("in", QStringLiteral("tcp flags & (syn | ack) == syn drop")));
    TQCommandBase cmd;
    cmd.setWaitUntilDone(false);
    std::atomic<bool> ended{false};
    std::thread caller([&] {
        inNear([&] { cmd.begin(QStringLiteral("10.231.0.2"), 10101); });
        ended = true;
    });
    // Asked again and again: a cancel before begin() has reset the command
    // is not the one under test.
    bool gaveUp = false;
    for (int i = 0; i < 2000 && !gaveUp; ++i) {
        cmd.setCancel(true);
        std::this_thread::sleep_for(10ms);
        gaveUp = ended;
    }
    if (!gaveUp)
        cmd.setCancel(true); // (left to the connect limit otherwise)
    caller.join();
    EXPECT_TRUE(gaveUp) << "the handshake was waited for after the cancel";
    EXPECT_TRUE(cmd.isEnd());
    EXPECT_EQ(cmd.lastError(), TQError::Cancelled);
    EXPECT_FALSE(log.contains(QStringLiteral("connect timeout")));
}

// A handshake whose first SYN, or first SYN-ACK, is lost would wait for
// the kernel to send it again, a second later: a second attempt joins it
// and carries the conversation.
TEST_F(ConnectTimeoutTest, AHandshakeThatLostAPacketIsRacedByASecondAttempt)
{
    const struct
    {
        const char *name;
        const char *chain;
        const char *rule;
    } cases[] = {
        {"first SYN lost", "in", "tcp flags & (syn | ack) == syn quota until 100 bytes drop"},
        {"first SYN-ACK lost", "out", "tcp flags & (syn | ack) == syn | ack quota until 100 bytes drop"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString raced = QStringLiteral("connect raced. ip=10.231.0.2");
        const int racedBefore = log.count(raced);
        ASSERT_TRUE(run(QStringLiteral("ip netns exec %1 nft flush chain inet vlm in").arg(far)));
        ASSERT_TRUE(run(QStringLiteral("ip netns exec %1 nft flush chain inet vlm out").arg(far)));
        ASSERT_TRUE(addRule(c.chain, QString::fromLatin1(c.rule)));
        // The member in the far namespace: answers a listing with error 3
        // and counts the conversations that reach it.
        int listener = -1;
        ASSERT_TRUE(inNamespace(far, [&] {
            listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            ::inet_pton(AF_INET, "10.231.0.2", &a.sin_addr);
            if (::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listener, 5) != 0) {
                ::close(listener);
                listener = -1;
            }
        }));
        ASSERT_GE(listener, 0);
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &len);
        std::atomic<int> conversations{0}, finishes{0};
        std::thread member([&] {
            for (;;) {
                const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    return;
                QByteArray request;
                if (peers::readPacketFrom(fd, request, 2s)) {
                    ++conversations;
                    const QByteArray reply = peers::packet(3, TQPacket::PhaseError, QByteArray(1, char(TQError::NotFound)));
                    ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
                    if (peers::readPacketFrom(fd, request, 2s) && quint8(request[3]) == TQPacket::PhaseFinish)
                        ++finishes;
                }
                ::close(fd);
            }
        });
        TQGetFileListCommand list;
        ASSERT_TRUE(inNear([&] { list.begin(QStringLiteral("10.231.0.2"), ntohs(bound.sin_port), 1, QStringLiteral("Pub")); }));
        ::shutdown(listener, SHUT_RDWR);
        member.join();
        ::close(listener);
        EXPECT_EQ(list.lastError(), TQError::NotFound);
        EXPECT_EQ(conversations, 1);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(log.count(raced), racedBefore + 1);
    }
}

} // namespace
