#include "protocol/packet.h"
#include "protocol/socketio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

void ignoreSignal(int) {}

QByteArray readAll(int fd)
{
    QByteArray out;
    char buffer[777]; // small, odd reads: the sender's writes are cut anywhere
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        out.append(buffer, n);
    return out;
}

struct PacketCase
{
    const char *what;
    qsizetype size;
    bool withData;
};

// A gathered send must put exactly the bytes of toStream() on the wire,
// also when the kernel takes them in parts (a small send buffer, a reader
// that takes little at a time, signals that cut the writes short).
TEST(SocketIO, GatheredPacketIsTheStreamForm)
{
    const PacketCase cases[] = {
        {"header only", 0, false},
        {"one byte", 1, true},
        {"a whole chunk", TQPacket::MaxDataSize, true},
        {"announced but absent payload goes out as zeros", 300, false},
    };
    struct sigaction action{};
    action.sa_handler = ignoreSignal; // no SA_RESTART: writes come back short or with EINTR
    struct sigaction previous{};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    for (const PacketCase &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray payload(c.size, Qt::Uninitialized);
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(i * 7 + 1);
        TQPacket packet;
        packet.setUCmdType(2);
        packet.setUPhaseType(TQPacket::PhaseContinue);
        packet.setUDataSize(quint32(c.size));
        if (c.withData)
            packet.setPData(payload.constData());

        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        const int small = 2048;
        ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        std::atomic<bool> done{false};
        bool sent = false;
        std::thread sender([&] {
            sent = TQSocketIO::sendPacket(fds[0], packet);
            done = true;
            ::shutdown(fds[0], SHUT_WR);
        });
        const pthread_t target = sender.native_handle();
        std::thread interrupter([&] {
            for (int i = 0; i < 200 && !done; ++i) {
                ::pthread_kill(target, SIGUSR1);
                std::this_thread::yield();
            }
        });
        const QByteArray received = readAll(fds[1]);
        interrupter.join();
        sender.join();
        ::close(fds[0]);
        ::close(fds[1]);
        EXPECT_TRUE(sent);
        EXPECT_EQ(received, packet.toStream());
    }
    ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST(SocketIO, GatheredSendToAClosedPeerFailsWithoutASignal)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ::close(fds[1]);
    const QByteArray payload(100, 'x');
    TQPacket packet;
    packet.setPayload(payload);
    EXPECT_FALSE(TQSocketIO::sendPacket(fds[0], packet));
    ::close(fds[0]);
}

} // namespace
