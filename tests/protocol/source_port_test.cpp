// Calls made from one address of this computer (a member bound to its own
// loopback address) against a small range of local ports: a network
// namespace of this test whose range holds 16 ports. Every call closes
// first, so its port stays in TIME_WAIT for a minute; a copy of ten
// thousand small files makes that many calls and more within seconds.

#include "protocol/commandbase.h"
#include "protocol/errors.h"
#include "tests/protocol/netns.h"
#include "tests/support/sandbox.h"

#include <QStandardPaths>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A call that only connects: nothing is sent, and it closes its end first.
class ConnectOnly : public TQCommandBase
{
protected:
    bool doSubJob1(TQPacket &) override { return false; }
};

// A listener on loopback that takes each connection once the call is over
// and closes it after the caller's end (so the caller's port is the one
// in TIME_WAIT).
class Door
{
public:
    explicit Door(const char *address)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        socklen_t len = sizeof a;
        ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 64) == 0
             && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0;
        port = ntohs(a.sin_port);
    }
    ~Door()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Takes the connection waiting; true when there was one.
    bool takeOne()
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return false;
        const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return false;
        char byte;
        pollfd q{c, POLLIN, 0};
        ::poll(&q, 1, 1000);
        const bool closedByCaller = ::recv(c, &byte, 1, 0) == 0;
        ::close(c);
        return closedByCaller;
    }
    int fd = -1;
    bool ok = false;
    int port = 0;
};

class SourcePortTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to create network namespaces";
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
            GTEST_SKIP() << "needs ip (iproute2)";
        space = QStringLiteral("vlm-ports-") + QString::number(::getpid());
        const QStringList steps = {
            QStringLiteral("ip netns add %1").arg(space),
            QStringLiteral("ip -n %1 link set lo up").arg(space),
            QStringLiteral("ip netns exec %1 sysctl -w net.ipv4.ip_local_port_range='40000 40015'").arg(space),
        };
        for (const QString &step : steps)
            if (!run(step))
                GTEST_SKIP() << "cannot set up the namespace: " << qPrintable(step);
    }
    void TearDown() override
    {
        if (!space.isEmpty())
            run(QStringLiteral("ip netns del %1").arg(space));
        SandboxedTest::TearDown();
    }

    // Runs fn on a thread that lives in the test's namespace.
    bool inside(const std::function<void()> &fn) { return inNamespace(space, fn); }

    QString space;
};

// Each member called has the whole range to itself: a port is taken for
// the one peer it talks to, not for every peer at once. Taken at bind()
// time, the 16 ports would be gone after 16 calls, whomever they went to.
TEST_F(SourcePortTest, BoundCallsTakeAPortPerPeerSoClosedOnesDoNotUseUpTheRange)
{
    TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.4"));
    constexpr int PerMember = 12;
    int answered = 0, taken = 0;
    ASSERT_TRUE(inside([&] {
        Door first("127.0.0.2"), second("127.0.0.3");
        if (!first.ok || !second.ok)
            return;
        for (int i = 0; i < PerMember; ++i) {
            for (Door *door : {&first, &second}) {
                ConnectOnly call;
                call.setWaitUntilDone(true);
                call.begin(door == &first ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.3"),
                           quint32(door->port));
                if (call.lastError() == TQError::None)
                    ++answered;
                if (door->takeOne())
                    ++taken;
            }
        }
    }));
    EXPECT_EQ(answered, 2 * PerMember) << "every call connected";
    EXPECT_EQ(taken, 2 * PerMember) << "every call reached its member and closed first";
}

} // namespace
