// Connecting to a member whose SYNs vanish: two network namespaces of this
// test joined by a veth pair, the far one dropping every SYN with nftables.
// The command runs on a thread moved into the near namespace, so nothing
// leaves them.

#include "protocol/commandbase.h"
#include "protocol/errors.h"
#include "tests/protocol/netns.h"
#include "tests/support/sandbox.h"

#include <QStandardPaths>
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
            QStringLiteral("ip netns exec %1 nft add rule inet vlm in 'tcp flags & (syn | ack) == syn drop'").arg(far),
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

    // Runs fn on a thread that lives in the near namespace.
    bool inNear(const std::function<void()> &fn) { return inNamespace(near, fn); }

    QString near, far;
};

TEST_F(ConnectTimeoutTest, NothingAnswersWithinFiveSeconds)
{
    // The 5 s limit, scaled down to 250 ms.
    TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("0.05"));
    ASSERT_EQ(TQCommandBase::connectTimeoutMs(), 250);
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

} // namespace
