/*
 * Runs client commands against two kinds of peer and checks what each conversation leaves behind:
 * its replies, its last error, its log lines and how long it took. EchoCommand is the scripted
 * client; CommandTest pairs it with a real server whose handlers count what they receive, while
 * the RawReplyTest cases use raw sockets that send fixed, endless, oversized or no answers. A test
 * configures the command, calls begin(), waits for the end if the command is asynchronous, and
 * only then reads the results. What the peer sees arrives on its own schedule, so those checks
 * poll with waitFor().
 */
#include "core/config.h"

#include <QFile>
#include <QFileInfo>
#include "protocol/commandbase.h"
#include "protocol/errors.h"
#include "protocol/commands/getfile.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/getfileproperty.h"
#include "protocol/commands/searchfile.h"
#include "protocol/server.h"
#include "tests/protocol/peers.h"
#include "tests/support/sandbox.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using namespace peers;
using namespace std::chrono_literals;

namespace {

// Sends `first`, then each of `next` after a phase-2 reply (a finish packet
// when none is left), and collects every reply's payload.
class EchoCommand : public TQCommandBase
{
public:
    // m_nextTemplate copies m_next and not next, which has already been moved from. This relies on
    // m_next being declared before m_nextTemplate, because members are initialised in declaration
    // order.
    EchoCommand(QByteArray first, QList<QByteArray> next, bool sync)
        : m_first(std::move(first)), m_next(std::move(next)), m_nextTemplate(m_next)
    {
        setWaitUntilDone(sync);
        commandType = 1;
    }
    // An asynchronous command can be destroyed while its conversation is still running. The
    // conversation calls the overrides below and uses this class's members, so it has to be
    // stopped here, before they are gone.
    ~EchoCommand() override { stopConversation(); }

    // Puts the whole script back to its start, because redo() runs the same object again: old
    // replies are dropped and the consumed list of follow-up payloads is refilled from the
    // template.
    bool doSubJob1(TQPacket &request) override
    {
        replies.clear();
        m_next = m_nextTemplate;
        m_pRequestData = m_first;
        request.setUCmdType(1);
        request.setUPhaseType(TQPacket::PhaseStart);
        request.setPayload(m_pRequestData);
        return true;
    }
    bool doSubJob2(const TQPacket &reply, TQPacket &request) override
    {
        // The reply is recorded before the refusal is considered, so a refused reply still appears
        // in replies.
        replies << reply.payload();
        if (refuseSubJob2)
            return false;
        // With first "a" and next {"b", "final"}, the reply to "a" sends "b" and the reply to "b"
        // sends "final". Had the reply to "final" also been phase 2, the list would be empty and
        // the finish packet would go out from here.
        if (m_next.isEmpty()) {
            makeFinishPacket(request);
            return true;
        }
        m_pRequestData = m_next.takeFirst();
        request.setUPhaseType(TQPacket::PhaseContinue);
        request.setPayload(m_pRequestData);
        return true;
    }
    // A phase-3 reply ends the conversation whatever is still left in m_next.
    bool doSubJob3(const TQPacket &reply, TQPacket &request) override
    {
        replies << reply.payload();
        makeFinishPacket(request);
        return true;
    }

    // Filled by the running conversation, so the tests read it only after isEnd() is true or a
    // synchronous begin() has returned.
    QList<QByteArray> replies;
    bool refuseSubJob2 = false;

private:
    QByteArray m_first;
    QList<QByteArray> m_next;
    QList<QByteArray> m_nextTemplate;
};

// A real server whose type-1 handler echoes with phase 2, answers "final"
// with phase 3 and "error3" with error 3; "flaky" fails the first
// connection only.
class CommandTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
        // Port 0 lets the system choose a free port, which is why the tests ask server.port() for
        // it. The bind address has to be configured before this call.
        server.startWithPort(0);
    }
    void TearDown() override
    {
        server.stop();
        SandboxedTest::TearDown();
    }

    // Used by the handler lambda below. Members are destroyed in reverse order, so being declared
    // ahead of handlers and server lets it outlive both.
    std::atomic<int> flakyRuns{0};
    ScriptedHandlers handlers{[this](const TQPacket &req, ScriptedHandler &self) {
        const QByteArray p = req.payload();
        // The counter moves only for a "flaky" payload, because the && skips it for others. The
        // first such request sees 0 and gets the error; the second sees 1 and is echoed.
        if (p == "final")
            self.replyWith(TQPacket::PhaseFinish, "done");
        else if (p == "error3" || (p == "flaky" && flakyRuns++ == 0))
            self.replyError(TQError::NotFound);
        else
            self.replyWith(TQPacket::PhaseContinue, p);
    }};
    TQServer server;
};

TEST_F(CommandTest, SyncAndAsyncConversationsRunToTheFinishPacket)
{
    for (const bool sync : {true, false}) {
        // The server's record carries over from the synchronous round to the asynchronous one, so
        // the finish is counted relative to this value.
        const int finishesBefore = handlers.record.finishes;
        EchoCommand cmd("a", {"b", "final"}, sync);
        cmd.begin(QStringLiteral("127.0.0.1"), quint32(server.port()));
        // Only a synchronous begin() promises that the conversation is over on return; an
        // asynchronous one may or may not have ended by now.
        if (sync) {
            EXPECT_TRUE(cmd.isEnd());
        }
        ASSERT_TRUE(waitFor([&] { return cmd.isEnd(); }));
        EXPECT_EQ(cmd.lastError(), 0);
        EXPECT_EQ(cmd.replies, (QList<QByteArray>{"a", "b", "done"}));
        // The command can end before the server has read the finish packet, so the count is
        // polled.
        EXPECT_TRUE(waitFor([&] { return handlers.record.finishes == finishesBefore + 1; }));
    }
}

TEST_F(CommandTest, ErrorReplyBecomesLastErrorAndIsStillFinished)
{
    EchoCommand cmd("error3", {}, true);
    cmd.begin(QStringLiteral("127.0.0.1"), quint32(server.port()));
    EXPECT_EQ(cmd.lastError(), TQError::NotFound);
    EXPECT_TRUE(waitFor([&] { return handlers.record.finishes == 1; }));
    // The server's side writes to the request list as well, so it is read under its lock.
    std::lock_guard locker(handlers.record.lock);
    // The finish packet is command type 1, phase 3, with no payload.
    EXPECT_EQ(handlers.record.requests.last(), packet(1, 3));
}

TEST_F(CommandTest, RedoStartsAFreshConversation)
{
    EchoCommand cmd("flaky", {"final"}, false);
    cmd.begin(QStringLiteral("127.0.0.1"), quint32(server.port()));
    ASSERT_TRUE(waitFor([&] { return cmd.isEnd(); }));
    EXPECT_EQ(cmd.lastError(), TQError::NotFound);
    cmd.redo();
    // isEnd() was already true after the first run, so this wait depends on redo() clearing that
    // state before it returns.
    ASSERT_TRUE(waitFor([&] { return cmd.isEnd(); }));
    EXPECT_EQ(cmd.lastError(), 0);
    // The failed first run leaves nothing here: the list holds only the second run's echo and its
    // final answer.
    EXPECT_EQ(cmd.replies, (QList<QByteArray>{"flaky", "done"}));
    // One handler per connection, so two handlers show that redo() connected again.
    EXPECT_EQ(handlers.record.handlersMade, 2);
}

TEST_F(CommandTest, RefusedSubJobEndsWithoutFinish)
{
    EchoCommand cmd("a", {}, true);
    cmd.refuseSubJob2 = true;
    cmd.begin(QStringLiteral("127.0.0.1"), quint32(server.port()));
    // A refusal by the command itself is logged and does not count as an error of the
    // conversation.
    EXPECT_EQ(cmd.lastError(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("command sub job 2 error.")));
    // The finish count of 0 means something only once the handler has gone; before that, a finish
    // packet could still be on its way.
    EXPECT_TRUE(waitFor([&] { return handlers.record.handlersGone == 1; }));
    EXPECT_EQ(handlers.record.finishes, 0);
}

class RawReplyTest : public SandboxedTest {};

// A peer that answers the first request with fixed bytes and then reports
// whether a finish packet followed.
TEST_F(RawReplyTest, MalformedRepliesGiveTheirErrors)
{
    struct Case { const char *name; QByteArray reply; int lastError; bool finishSent; QString logged; };
    // A phase-9 reply carries its error code as exactly one byte: the single byte 16 becomes last
    // error 16, while an empty payload or the two bytes 3, 3 give the general error 1. The
    // oversized case sends only a header, so it has to be rejected on the announced size alone.
    const Case cases[] = {
        {"not H and B", header('H', 'C', 1, 3, 0), 1, false, QStringLiteral("response header ZUVO FLAG error.")},
        {"error reply without a code", packet(1, 9), 1, true, {}},
        {"error reply with two bytes", packet(1, 9, QByteArray("\x03\x03", 2)), 1, true, {}},
        {"error reply with one code", packet(1, 9, QByteArray(1, char(16))), 16, true, {}},
        {"unknown phase", packet(1, 7), 0, false, QStringLiteral("command default case error.")},
        {"size past the buffer", header('H', 'B', 1, 2, 65529), 1, false,
         QStringLiteral("response too large. ip=127.0.0.1 size=65529")},
        {"cut inside the header", QByteArray("HB\x01", 3), 0, false, {}},
    };
    for (const Case &c : cases) {
        // Written from the peer's callback while this thread is inside begin(), hence atomic, and
        // declared before the peer so that it outlives it.
        std::atomic<bool> finished{false};
        RawServer peer([&](int fd) {
            QByteArray request, finish;
            if (!readPacketFrom(fd, request))
                return;
            ::send(fd, c.reply.constData(), size_t(c.reply.size()), MSG_NOSIGNAL);
            // Only the three-byte reply is shorter than the 8-byte header.
            if (c.reply.size() < 8)
                return; // closes mid-reply
            finished = readPacketFrom(fd, finish, 2s) && finish == packet(1, 3);
        });
        EchoCommand cmd("a", {}, true);
        const auto start = std::chrono::steady_clock::now();
        cmd.begin(QStringLiteral("127.0.0.1"), quint32(peer.port()));
        // The bound is far below the 10-second receive time-out, so passing shows that the reply
        // itself ended the command and not a time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.name;
        EXPECT_TRUE(cmd.isEnd()) << c.name;
        EXPECT_EQ(cmd.lastError(), c.lastError) << c.name;
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.contains(c.logged)) << c.name;
        }
        // Where no finish is expected the condition holds at once; otherwise the peer gets time to
        // read the packet.
        EXPECT_TRUE(waitFor([&] { return !c.finishSent || finished; }, 3s)) << c.name;
    }
}

TEST_F(RawReplyTest, RefusedConnectionIsASendErrorAndBadAddressesFail)
{
    // A bound socket that never listens: connecting is refused.
    const int reserved = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays 0 from the initialisation, so bind() picks a free port and getsockname()
    // reads it back. The socket stays open until the command is done, so that nobody else can take
    // the port and listen on it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(reserved, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(reserved, reinterpret_cast<sockaddr *>(&a), &len);

    EchoCommand cmd("a", {}, true);
    // The port in the address structure is in network byte order, while begin() is given host
    // order.
    cmd.begin(QStringLiteral("127.0.0.1"), ntohs(a.sin_port));
    EXPECT_TRUE(cmd.isEnd());
    EXPECT_EQ(cmd.lastError(), TQError::SendFailed);
    EXPECT_TRUE(log.contains(QStringLiteral("socket send error:fromIP=127.0.0.1 cmd=1")));
    ::close(reserved);

    // An octet above 255, a name instead of an address, and an empty string. These commands are
    // asynchronous, yet they have ended as soon as begin() returns.
    for (const QString &bad : {QStringLiteral("300.1.1.1"), QStringLiteral("member"), QString()}) {
        EchoCommand c("a", {}, false);
        c.begin(bad, 10101);
        EXPECT_TRUE(c.isEnd()) << qPrintable(bad);
        EXPECT_EQ(c.lastError(), TQError::Failed) << qPrintable(bad);
    }
}

TEST_F(RawReplyTest, CancelAndDestroyEndAWaitingConversation)
{
    for (const bool destroy : {false, true}) {
        RawServer silent([](int fd) {
            QByteArray request, more;
            readPacketFrom(fd, request);
            readPacketFrom(fd, more, 20s); // returns when the command closes
        });
        auto cmd = std::make_unique<EchoCommand>("a", QList<QByteArray>{}, false);
        cmd->begin(QStringLiteral("127.0.0.1"), quint32(silent.port()));
        // Waiting for the accept makes sure that there is a connection to interrupt, and not just
        // one about to be made.
        ASSERT_TRUE(waitFor([&] { return silent.accepted(); }));
        const auto start = std::chrono::steady_clock::now();
        if (destroy) {
            // Runs the destructor, whose stopConversation() must break off the pending receive for
            // the time limit below to hold.
            cmd.reset();
        } else {
            cmd->setCancel(true);
            ASSERT_TRUE(waitFor([&] { return cmd->isEnd(); }, 3s));
            EXPECT_EQ(cmd->lastError(), TQError::Cancelled);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << (destroy ? "destroy" : "cancel");
    }
}

// The one slow test: a member that accepts and never answers holds a
// synchronous command for the 10-second receive time-out.
TEST_F(RawReplyTest, SyncCommandGivesUpOnASilentMemberAfterTheTimeout)
{
    RawServer silent([](int fd) {
        QByteArray request, more;
        readPacketFrom(fd, request);
        readPacketFrom(fd, more, 30s);
    });
    // The 10 s limit, scaled down to 200 ms.
    TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("0.02"));
    // 10,000 ms times 0.02.
    ASSERT_EQ(TQCommandBase::socketTimeoutMs(), 200);
    EchoCommand cmd("a", {}, true);
    const auto start = std::chrono::steady_clock::now();
    cmd.begin(QStringLiteral("127.0.0.1"), quint32(silent.port()));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(cmd.isEnd());
    // Running into the receive time-out leaves the last error at 0, unlike the total limit tested
    // next, which has a code of its own.
    EXPECT_EQ(cmd.lastError(), 0);
    EXPECT_TRUE(cmd.replies.isEmpty());
    // The 20 ms below the nominal 200 allow for timer inaccuracy. The upper bound would fail if
    // the unscaled 10 seconds applied.
    EXPECT_GE(waited, 180ms);
    EXPECT_LT(waited, 5s);
}

// A member that answers every request in time but never comes to the end
// (a listing, a search or a folder count that goes on for ever): the
// conversation ends at its total limit with TQError::TimeLimit.
TEST_F(RawReplyTest, EndlessAnswersEndAtTheTotalTimeLimit)
{
    TQConfig::set(TQConfig::ReplyTimeLimit, QStringLiteral("300"));
    ASSERT_EQ(TQCommandBase::totalTimeLimitMs(), 300);
    QByteArray total(8, '\0');
    // Announces 134,217,728 as a little-endian 64-bit number, an amount that later replies of two
    // bytes each cannot reach within the limit.
    qToLittleEndian<quint64>(quint64(1) << 27, total.data());
    const struct
    {
        const char *what;
        quint8 cmd;
        QByteArray first; // the reply to the first request
        QByteArray more;  // the reply to every later one
        // The begin() signatures differ, so each case builds, runs and reads out its own command
        // and returns its last error.
        std::function<int(quint16 port)> run;
    } cases[] = {
        {"file list", 3, total, QByteArray("  ", 2),
         [](quint16 port) {
             TQGetFileListCommand c;
             c.begin(QStringLiteral("127.0.0.1"), port, 1, QStringLiteral("\\Pub"));
             EXPECT_FALSE(c.fileList().has_value());
             return c.lastError();
         }},
        {"search", 11, total, QByteArray("  ", 2),
         [](quint16 port) {
             TQSearchFileCommand c;
             c.begin(QStringLiteral("127.0.0.1"), port, QStringLiteral("\\Pub"), QStringLiteral("x"));
             EXPECT_FALSE(c.result().has_value());
             return c.lastError();
         }},
        {"folder count", 4, QByteArray(48, '\0'), QByteArray(48, '\0'),
         [](quint16 port) {
             TQGetFilePropertyCommand c;
             c.begin(QStringLiteral("127.0.0.1"), port, QStringLiteral("\\Pub"));
             c.waitForEnd();
             return c.lastError();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> answered{0};
        RawServer endless([&](int fd) {
            QByteArray request;
            if (!readPacketFrom(fd, request))
                return;
            ::send(fd, packet(c.cmd, 2, c.first).constData(), size_t(8 + c.first.size()), MSG_NOSIGNAL);
            const QByteArray more = packet(c.cmd, 2, c.more);
            // Ends when the command gives up and closes the connection, which makes the read fail.
            while (readPacketFrom(fd, request)) {
                // Every answer comes after about 20 ms, well inside the limit for a single
                // receive, so that only the total limit can stop the conversation.
                std::this_thread::sleep_for(20ms);
                ::send(fd, more.constData(), size_t(more.size()), MSG_NOSIGNAL);
                ++answered;
            }
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.run(quint16(endless.port())), TQError::TimeLimit);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
        // 300 ms at 20 ms each leaves room for at most about 15 answers; 5 is enough to prove the
        // exchange and tolerates a slow machine.
        EXPECT_GE(answered, 5) << "the member did answer, just never to the end";
    }
    TQConfig::unset(TQConfig::ReplyTimeLimit);
}

// A member that answers a get with more than was asked for (a file listed
// at 24 bytes sent as 60,025): none of it is written, and the member's
// answer is an error, wherever the extra bytes come.
TEST_F(RawReplyTest, GetReplyLongerThanAskedIsAnErrorAndWritesNothing)
{
    // Against the 24 bytes asked for, 60,025 and 30 are too many in the first chunk, while 20 + 5
    // = 25 goes over only with the last one.
    const struct
    {
        const char *what;
        QList<QByteArray> chunks; // phase 2 ... , the last one phase 3
    } cases[] = {
        {"one last chunk too long", {QByteArray(60025, 'x')}},
        {"a first chunk too long", {QByteArray(30, 'x'), QByteArray(10, 'y')}},
        {"one byte too many at the end", {QByteArray(20, 'x'), QByteArray(5, 'y')}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString local = pathIn(QStringLiteral("got.bin"));
        // Each case uses the same path, so a leftover file would spoil the check that nothing was
        // written.
        QFile::remove(local);
        RawServer member([&](int fd) {
            QByteArray request;
            if (!readPacketFrom(fd, request))
                return;
            // The first request is answered with an empty phase-2 packet; each request after it
            // fetches one chunk.
            const QByteArray first = packet(1, 2);
            ::send(fd, first.constData(), size_t(first.size()), MSG_NOSIGNAL);
            for (qsizetype i = 0; i < c.chunks.size(); ++i) {
                if (!readPacketFrom(fd, request))
                    return;
                // With two chunks, i = 0 goes out as phase 2 and i = 1 as phase 3; a single chunk
                // is phase 3 at once.
                const QByteArray chunk = packet(1, i + 1 == c.chunks.size() ? 3 : 2, c.chunks[i]);
                ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            }
            // Keeps the connection open until the command sends its next packet or closes.
            readPacketFrom(fd, request);
        });
        TQGetFileCommand get;
        get.setWaitUntilDone(true);
        get.begin(QStringLiteral("127.0.0.1"), quint32(member.port()), QStringLiteral("/Pub/small.txt"), local, nullptr,
                  nullptr, 0, 24);
        get.waitForEnd();
        EXPECT_EQ(get.lastError(), TQError::TooMuch);
        EXPECT_LE(get.doneSize(), 24u);
        // This covers the last case too, where the first 20 bytes were within the size asked for.
        EXPECT_FALSE(QFileInfo::exists(local)) << "nothing written";
    }
}

// Unscaled, the limits are the specified ones; a scale that makes no sense
// leaves them so, and no limit falls below a millisecond.
TEST(ProtocolTimeouts, DefaultsAsSpecifiedAndScaledOnlyBySensibleFactors)
{
    // A scale of 0.1 turns 5000 into 500. Zero and negative scales are ignored, and 0.00001 would
    // make 10,000 ms into 0.1 ms, which is raised to 1.
    const struct
    {
        const char *scale;
        int connect, socket, receive;
    } cases[] = {
        {nullptr, 5000, 10000, 1000},
        {"0.1", 500, 1000, 100},
        {"0", 5000, 10000, 1000},
        {"-3", 5000, 10000, 1000},
        {"0.00001", 1, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale ? c.scale : "(none)");
        if (c.scale)
            TQConfig::set(TQConfig::ProtocolTimeoutScale, QString::fromLatin1(c.scale));
        else
            TQConfig::unset(TQConfig::ProtocolTimeoutScale);
        EXPECT_EQ(TQCommandBase::connectTimeoutMs(), c.connect);
        EXPECT_EQ(TQCommandBase::socketTimeoutMs(), c.socket);
        EXPECT_EQ(TQServer::receiveTimeoutMs(), c.receive);
    }
    // There is no sandbox fixture around this test, so it removes its own setting before other
    // tests run.
    TQConfig::unset(TQConfig::ProtocolTimeoutScale);
}

} // namespace
