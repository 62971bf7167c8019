/*
 * Talks to a real server through raw client sockets and checks what a peer can observe: the exact
 * reply bytes, when the connection closes and how long that takes. The scripted handlers choose
 * each reply from the request payload and count how many handlers were made, finished and
 * destroyed, while the captured log shows why a connection was refused. Server work runs beside
 * the test, so counts and log lines that may lag behind the socket are polled with waitFor. The
 * last test needs no listening server and passes one end of a socket pair straight to the
 * connection code.
 */
#include "core/config.h"
#include "core/exception.h"
#include "protocol/errors.h"
#include "protocol/server.h"
#include "tests/protocol/peers.h"
#include "tests/support/sandbox.h"

#include <csignal>
#include <sys/socket.h>

using namespace peers;
using namespace std::chrono_literals;

namespace {

// A real server on 127.0.0.1 with a port of its own, serving scripted
// handlers for type 1: phase 1 and 2 are acknowledged with phase 2 and the
// request's payload, "final" is answered with phase 3, "error" with error 5,
// "throw" raises.
class ServerTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        // The bind address has to be in the configuration before the start, which reads it. Port 0
        // makes the kernel pick a free port, so tests must ask server.port() for the number.
        SandboxedTest::SetUp();
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
        server.startWithPort(0);
    }
    void TearDown() override
    {
        // Some tests have already stopped the server themselves, so stop() must bear a second
        // call.
        server.stop();
        SandboxedTest::TearDown();
    }
    static void script(const TQPacket &req, ScriptedHandler &self)
    {
        // Only the payload decides, not the phase: "final" in a first packet is answered with
        // phase 3 just as it is later in a conversation.
        const QByteArray p = req.payload();
        if (p == "final")
            self.replyWith(TQPacket::PhaseFinish, "done");
        else if (p == "error")
            self.replyError(TQError::AlreadyExists);
        else if (p == "throw")
            throw TQException(QStringLiteral("error"), QStringLiteral("boom"));
        else
            self.replyWith(TQPacket::PhaseContinue, p);
    }
    QStringList errorLines() const { return log.lines().filter(QStringLiteral("error|")); }

    // Declared before the server so that it is destroyed after it; members go in reverse order.
    ScriptedHandlers handlers{&ServerTest::script};
    TQServer server;
};

TEST_F(ServerTest, ConversationEndsWithTheUnansweredFinish)
{
    RawClient c(server.port());
    QByteArray reply;
    ASSERT_TRUE(c.send(packet(1, 1, "hello")));
    ASSERT_TRUE(c.readPacket(reply));
    EXPECT_EQ(reply, packet(1, 2, "hello"));
    ASSERT_TRUE(c.send(packet(1, 2, "final")));
    ASSERT_TRUE(c.readPacket(reply));
    EXPECT_EQ(reply, packet(1, 3, "done"));
    ASSERT_TRUE(c.send(packet(1, 3)));
    EXPECT_TRUE(c.waitClosed()) << "a finish packet gets no reply; the connection closes";
    // The client can see the close before the server side has destroyed the handler, hence the
    // wait. The finish count is read only after that.
    EXPECT_TRUE(waitFor([&] { return handlers.record.handlersGone == 1; }));
    EXPECT_EQ(handlers.record.finishes, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("COMMAND_GETFILE received.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ready to accept.")));
}

TEST_F(ServerTest, BadFirstPacketsCloseTheConnection)
{
    struct Case { const char *name; QByteArray bytes; QStringList errors; };
    // Both size cases send a header and no payload, so the refusal must come from the announced
    // size alone. The last one also pins unsigned logging: 0xffffffff has to appear as 4294967295,
    // not -1.
    const Case cases[] = {
        {"not H and B", header('G', 'E', 1, 1, 0), {QStringLiteral("error|unknown command.")}},
        {"type 0", packet(0, 1),
         {QStringLiteral("error|unknown command received.cmd:0"), QStringLiteral("error|unknown command.")}},
        {"type 20", packet(20, 1, "x"),
         {QStringLiteral("error|unknown command received.cmd:20"), QStringLiteral("error|unknown command.")}},
        {"size one past the buffer", header('H', 'B', 1, 1, 65529),
         {QStringLiteral("error|packet too large, connection closed: fromIP=127.0.0.1 cmd=1 size=65529")}},
        {"size near 4 GiB", header('H', 'B', 1, 1, 0xffffffffu),
         {QStringLiteral("error|packet too large, connection closed: fromIP=127.0.0.1 cmd=1 size=4294967295")}},
    };
    for (const Case &c : cases) {
        // The log grows over all cases, so each one looks only at the lines added after this
        // count.
        const int before = log.lines().size();
        RawClient client(server.port());
        ASSERT_TRUE(client.send(c.bytes)) << c.name;
        EXPECT_TRUE(client.waitClosed()) << c.name;
        // Waits for at least the expected number of lines; the exact comparison that follows then
        // catches wrong text or order.
        EXPECT_TRUE(waitFor([&] { return log.lines().mid(before).filter(QStringLiteral("error|")).size() >= c.errors.size(); }));
        EXPECT_EQ(log.lines().mid(before).filter(QStringLiteral("error|")), c.errors) << c.name;
    }
    EXPECT_EQ(handlers.record.handlersMade, 0);
}

TEST_F(ServerTest, LargestPacketIsServed)
{
    RawClient c(server.port());
    // A run of 'z' matches no script word, so it is echoed and the size limit is tried in both
    // directions.
    const QByteArray big(int(TQPacket::MaxDataSize), 'z');
    ASSERT_TRUE(c.send(packet(1, 1, big)));
    QByteArray reply;
    ASSERT_TRUE(c.readPacket(reply));
    EXPECT_EQ(reply, packet(1, 2, big));
}

TEST_F(ServerTest, PhaseOtherThanOneToThreeEndsWithoutReply)
{
    for (const bool first : {true, false}) {
        RawClient c(server.port());
        if (!first) {
            QByteArray reply;
            ASSERT_TRUE(c.send(packet(1, 1, "a")));
            ASSERT_TRUE(c.readPacket(reply));
        }
        ASSERT_TRUE(c.send(packet(1, 4, "a")));
        EXPECT_TRUE(c.waitClosed()) << (first ? "first packet" : "later packet");
    }
    // Two destroyed handlers mean that even a first packet with phase 4 got one; neither was told
    // of a finish.
    EXPECT_TRUE(waitFor([&] { return handlers.record.handlersGone == 2; }));
    EXPECT_EQ(handlers.record.finishes, 0);
}

TEST_F(ServerTest, LaterPacketsGoToTheFirstHandlerWhateverTheirHeader)
{
    RawClient c(server.port());
    QByteArray reply;
    ASSERT_TRUE(c.send(packet(1, 1, "a")));
    ASSERT_TRUE(c.readPacket(reply));
    // As a first packet, type 20 would be refused. Here only the phase, the size of 1 and the
    // payload "b" still matter.
    ASSERT_TRUE(c.send(header('Z', 'Z', 20, 2, 1) + "b"));
    ASSERT_TRUE(c.readPacket(reply));
    EXPECT_EQ(reply, packet(1, 2, "b")) << "answered by the type-1 handler";
    EXPECT_EQ(handlers.record.handlersMade, 1);
}

TEST_F(ServerTest, SilentPeerIsClosedAfterTheReceiveTimeout)
{
    // The 1 s limit, scaled down to 200 ms (read when a peer is accepted).
    TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("0.2"));
    ASSERT_EQ(TQServer::receiveTimeoutMs(), 200);
    RawClient c(server.port());
    QByteArray reply;
    ASSERT_TRUE(c.send(packet(1, 1, "a")));
    ASSERT_TRUE(c.readPacket(reply));
    // The server may have begun waiting slightly before this clock starts, so the lower bound is
    // 180 ms rather than the full 200.
    const auto start = std::chrono::steady_clock::now();
    // Thirty time-outs would take 6 s; the 10 s allowance lets such a wait be measured and fail
    // the 2 s bound.
    EXPECT_TRUE(c.waitClosed(10s));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 180ms);
    EXPECT_LT(waited, 2s) << "one receive time-out, not thirty";
}

TEST_F(ServerTest, PeerClosingMidPacketIsNoticedAtOnce)
{
    struct Case { const char *name; QByteArray bytes; };
    const Case cases[] = {
        {"inside the header", QByteArray("HB\x01", 3)},
        {"inside the payload", header('H', 'B', 1, 1, 100) + QByteArray(10, 'x')},
    };
    for (const Case &c : cases) {
        auto first = std::make_unique<RawClient>(server.port());
        ASSERT_TRUE(first->send(c.bytes));
        RawClient next(server.port()); // waits in the backlog
        ASSERT_TRUE(next.send(packet(1, 1, "next")));
        // Drops the client with its packet unfinished: 3 bytes of a header, or 10 of 100 announced
        // payload bytes.
        first.reset();
        const auto start = std::chrono::steady_clock::now();
        QByteArray reply;
        ASSERT_TRUE(next.readPacket(reply)) << c.name;
        EXPECT_EQ(reply, packet(1, 2, "next"));
        // The bound lies below the unscaled 1 s receive time-out, so sitting that out would fail
        // here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms)
            << c.name << ": a closed peer must not be waited for";
    }
    EXPECT_EQ(handlers.record.handlersMade, 2) << "a cut first packet makes no handler";
}

// A second conversation is served while the first goes on; each keeps its
// own handler and ends on its own.
TEST_F(ServerTest, SecondConnectionIsServedWhileTheFirstGoesOn)
{
    RawClient a(server.port());
    QByteArray reply;
    ASSERT_TRUE(a.send(packet(1, 1, "a")));
    ASSERT_TRUE(a.readPacket(reply));

    RawClient b(server.port());
    ASSERT_TRUE(b.connected());
    ASSERT_TRUE(b.send(packet(1, 1, "b")));
    // 500 ms is shorter than the 1 s after which a silent first peer would be dropped, so a server
    // that handled one peer at a time would fail here.
    ASSERT_TRUE(b.readPacket(reply, 500ms)) << "held by the first conversation";
    EXPECT_EQ(reply, packet(1, 2, "b"));

    ASSERT_TRUE(a.send(packet(1, 2, "error")));
    ASSERT_TRUE(a.readPacket(reply));
    EXPECT_EQ(reply, packet(1, 9, QByteArray(1, char(TQError::AlreadyExists))));
    // An error reply, phase 9 with the code as its single payload byte, leaves the conversation
    // open; the client's finish packet ends it.
    ASSERT_TRUE(a.send(packet(1, 3)));
    EXPECT_TRUE(a.waitClosed());
    ASSERT_TRUE(b.send(packet(1, 2, "final")));
    ASSERT_TRUE(b.readPacket(reply));
    EXPECT_EQ(reply, packet(1, 3, "done"));
    EXPECT_EQ(handlers.record.handlersMade, 2);
}

TEST_F(ServerTest, HandlerExceptionEndsOnlyItsConnection)
{
    {
        RawClient c(server.port());
        ASSERT_TRUE(c.send(packet(1, 1, "throw")));
        EXPECT_TRUE(c.waitClosed());
    }
    EXPECT_TRUE(waitFor([&] { return log.contains(QStringLiteral("exception at server: error: boom")); }));
    // A fresh connection shows that the server still accepts and answers after the throw.
    RawClient c(server.port());
    QByteArray reply;
    ASSERT_TRUE(c.send(packet(1, 1, "ok")));
    EXPECT_TRUE(c.readPacket(reply));
}

TEST_F(ServerTest, StopEndsAConnectionBeingServed)
{
    RawClient c(server.port());
    QByteArray reply;
    ASSERT_TRUE(c.send(packet(1, 1, "a")));
    ASSERT_TRUE(c.readPacket(reply));
    const auto start = std::chrono::steady_clock::now();
    // The peer is connected but idle here, so stop() has to end a conversation that is waiting for
    // its next packet.
    server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms) << "stop must not wait out a receive time-out";
    EXPECT_TRUE(c.waitClosed());
    RawClient late(server.port());
    EXPECT_FALSE(late.connected());
}

TEST_F(ServerTest, SecondServerOnThePortFailsToStart)
{
    TQServer second;
    try {
        second.startWithPort(server.port());
        FAIL() << "bound a taken port";
    } catch (const TQException &e) {
        EXPECT_EQ(e.name(), QStringLiteral("start server failed."));
        EXPECT_EQ(e.reason(), QStringLiteral("データ交換サーバが起動できません。\n"
                                             "他のユーザーがヴェルモラを実行中の場合は終了してください。"));
    }
    // The running server is already bound and keeps its address. Port 0 rules out a port clash, so
    // the exception must come from the address.
    TQConfig::set(TQConfig::BindAddress, QStringLiteral("not-an-address"));
    EXPECT_THROW(second.startWithPort(0), TQException);
}

// The server closes every connection itself, so each leaves the port in
// TIME_WAIT for a minute; a restart of the application must still start.
TEST_F(ServerTest, RestartRightAfterServedConnectionsTakesThePortAgain)
{
    {
        RawClient c(server.port());
        QByteArray reply;
        ASSERT_TRUE(c.send(packet(1, 1, "final")));
        ASSERT_TRUE(c.readPacket(reply));
        ASSERT_TRUE(c.send(packet(1, 3)));
        // Waiting for the close keeps the server the side that closes first, which puts TIME_WAIT
        // on its port and not on the client's.
        ASSERT_TRUE(c.waitClosed());
    }
    const int port = server.port();
    server.stop();
    TQServer restarted;
    EXPECT_NO_THROW(restarted.startWithPort(port));
    RawClient again(port);
    EXPECT_TRUE(again.connected());
    restarted.stop();
}

class ServeConnectionTest : public SandboxedTest {};

// On a socket pair a send to a closed peer is EPIPE at once: without the
// no-signal flag the test process would die here.
TEST_F(ServeConnectionTest, ReplyToAClosedPeerIsASendErrorNotASignal)
{
    // signal() returns the previous handler, so this also proves that SIGPIPE was not being
    // ignored beforehand, which would make the test pass for nothing.
    ASSERT_EQ(std::signal(SIGPIPE, SIG_DFL), SIG_DFL);
    ScriptedHandlers handlers([](const TQPacket &, ScriptedHandler &self) { self.replyWith(2, "r"); }, {6});
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const QByteArray request = packet(6, 1, "x");
    // The whole request sits in the socket buffer before the peer closes, so it can still be read
    // and only the reply fails.
    ASSERT_EQ(::send(fds[1], request.constData(), size_t(request.size()), 0), request.size());
    ::close(fds[1]);
    // Runs on the test's own thread and returns when the conversation is over, so the log can be
    // checked without polling. The peer address is plain text that reappears in the log line.
    TQServer::serveConnection(fds[0], QStringLiteral("10.9.9.9"), nullptr);
    ::close(fds[0]);
    EXPECT_TRUE(log.contains(QStringLiteral("socket send error:fromIP=10.9.9.9 cmd=6")));
}

} // namespace
