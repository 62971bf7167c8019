// The sharing server serving several members at once: every conversation
// answered correctly while many run together and the box catalogue changes,
// the limits per peer and overall, slow peers that hold nobody else, and a
// stop that ends busy workers at once.

#include "boxes/boxmanager.h"
#include "core/connectmonitor2.h"
#include "core/globaldata.h"
#include "protocol/commands/getzuvomodechangetime.h"
#include "core/config.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"
#include "protocol/server.h"
#include "tests/helpers/testmember.h"
#include "tests/protocol/attackers.h"
#include "tests/protocol/peers.h"
#include "protocol/commands/getfilelist.h"
#include "tests/support/sandbox.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace peers;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Eight members on loopback addresses of their own.
const char *memberAddress(int i)
{
    static const char *addresses[] = {"127.0.0.21", "127.0.0.22", "127.0.0.23", "127.0.0.24",
                                      "127.0.0.25", "127.0.0.26", "127.0.0.27", "127.0.0.28"};
    return addresses[i % 8];
}

// One whole conversation as any member holds it: the phase-1 request, a
// continue after every intermediate reply, the finish after the last.
// The payloads of the replies in order; error: the code of an error reply.
struct Conversation
{
    bool ok = false;
    int error = 0;
    QList<QByteArray> replies;
};

Conversation converse(RawClient &c, quint8 cmd, const QByteArray &request)
{
    Conversation out;
    if (!c.connected() || !c.send(packet(cmd, 1, request)))
        return out;
    for (int n = 0; n < 100000; ++n) {
        QByteArray reply;
        if (!c.readPacket(reply, 10s) || quint8(reply[2]) != cmd)
            return out;
        const quint8 phase = quint8(reply[3]);
        out.replies << reply.mid(8);
        if (phase == 2) {
            if (!c.send(packet(cmd, 2)))
                return out;
            continue;
        }
        out.error = phase == 9 ? quint8(reply[8]) : 0;
        out.ok = (phase == 3 || phase == 9) && c.send(packet(cmd, 3));
        return out;
    }
    return out;
}

QString utf16(const QByteArray &bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

// A scripted handler's gate: "hold" requests wait in the handler until the
// test opens it, so that the test sees how many are served at once.
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0;
    int most = 0;
    int released = 0; // this many holders may leave
    bool open = false;

    void hold()
    {
        std::unique_lock l(lock);
        most = std::max(most, ++inside);
        changed.notify_all();
        changed.wait(l, [this] { return open || released > 0; });
        if (!open)
            --released;
        --inside;
        changed.notify_all();
    }
    bool waitInside(int n, std::chrono::milliseconds limit = 5s)
    {
        std::unique_lock l(lock);
        return changed.wait_for(l, limit, [&] { return inside == n; });
    }
    int insideNow()
    {
        std::lock_guard l(lock);
        return inside;
    }
    void release(int n)
    {
        std::lock_guard l(lock);
        released += n;
        changed.notify_all();
    }
    void openAll()
    {
        std::lock_guard l(lock);
        open = true;
        changed.notify_all();
    }
};

class ConcurrentServerTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
    }
    void TearDown() override
    {
        gate.openAll();
        server.stop();
        SandboxedTest::TearDown();
    }
    // Scripted handlers for type 1: "hold" waits at the gate, "self" answers
    // whether the connection counts as this computer, anything else is
    // echoed with phase 2 ("final": phase 3).
    void scripted()
    {
        handlers = std::make_unique<ScriptedHandlers>([this](const TQPacket &req, ScriptedHandler &self) {
            const QByteArray p = req.payload();
            if (p == "hold") {
                gate.hold();
                self.replyWith(TQPacket::PhaseFinish, "held");
            } else if (p == "self") {
                self.replyWith(TQPacket::PhaseFinish, self.isCommandFromSelf() ? "1" : "0");
            } else if (p == "final") {
                self.replyWith(TQPacket::PhaseFinish, "done");
            } else {
                self.replyWith(TQPacket::PhaseContinue, p);
            }
        });
    }
    // A quick conversation of another member; its latency.
    std::chrono::milliseconds quickRequest(const char *from)
    {
        const auto start = Clock::now();
        RawClient c(server.port(), "127.0.0.1", from);
        QByteArray reply;
        EXPECT_TRUE(c.send(packet(1, 1, "final")));
        EXPECT_TRUE(c.readPacket(reply, 10s)) << "from " << from;
        EXPECT_EQ(reply, packet(1, 3, "done"));
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }

    Gate gate;
    std::unique_ptr<ScriptedHandlers> handlers;
    TQServer server;
};

TEST_F(ConcurrentServerTest, ThirtyTwoConversationsFromEightMembersWhileTheCatalogueChanges)
{
    const QString drive = pathIn(QStringLiteral("drive"));
    writeTestDrive(drive, {{QStringLiteral("Pub"), true}, {QStringLiteral("Hidden"), false}});
    QDir().mkpath(drive + QStringLiteral("/Pub/Sub"));
    for (int i = 0; i < 20; ++i) {
        QFile f(drive + QStringLiteral("/Pub/Sub/f%1.txt").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100 + i, char('a' + i)));
    }
    // Several chunks, and not a whole number of them.
    QByteArray data(300 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator(16).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    {
        QFile f(drive + QStringLiteral("/Pub/data.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    becomeServerMember(drive);
    server.startWithPort(0);

    // The catalogue changes all the time the members ask.
    std::atomic<bool> churning{true};
    std::atomic<int> changes{0};
    std::thread churn([&] {
        TQBoxManager *boxes = TQBoxManager::sharedManager();
        for (int n = 0; churning; ++n) {
            const QString name = QStringLiteral("Churn%1").arg(n % 3);
            boxes->createBox(name, n % 2 == 0);
            boxes->changePublish(name, n % 2 != 0);
            boxes->deleteBox(name);
            ++changes;
        }
    });

    constexpr int Members = 8, Conversations = 32, Rounds = 3;
    std::atomic<int> ready{0};
    std::atomic<int> answered{0};
    std::mutex failuresLock;
    QStringList failures;
    const auto fail = [&](int who, const QString &what) {
        std::lock_guard l(failuresLock);
        failures << QStringLiteral("conversation %1 from %2: %3").arg(who).arg(QLatin1String(memberAddress(who)), what);
    };
    std::vector<std::thread> members;
    for (int who = 0; who < Conversations; ++who) {
        members.emplace_back([&, who] {
            ++ready;
            while (ready < Conversations)
                std::this_thread::yield();
            for (int round = 0; round < Rounds; ++round) {
                RawClient c(server.port(), "127.0.0.1", memberAddress(who));
                switch ((who / Members + round) % 4) {
                case 0: { // the published boxes
                    const Conversation r = converse(c, 3, TQFileListRequest{3, QString()}.encode());
                    if (!r.ok || r.error || r.replies.size() < 2)
                        return fail(who, QStringLiteral("box list not answered"));
                    const QString xml = utf16(r.replies.mid(1).join());
                    if (xml.count(QStringLiteral("name=\"Pub\"")) != 1 || xml.contains(QStringLiteral("Hidden"))
                        || !xml.endsWith(QStringLiteral("</file_list>")))
                        return fail(who, QStringLiteral("box list wrong: ") + xml.left(300));
                    for (int k = 0; k < 3; ++k)
                        if (xml.count(QStringLiteral("name=\"Churn%1\"").arg(k)) > 1)
                            return fail(who, QStringLiteral("a box listed twice"));
                    break;
                }
                case 1: { // a file of several chunks
                    const TQPieceRequest piece{0, quint32(data.size()), ~quint64(0), QStringLiteral("\\Pub\\data.bin")};
                    const Conversation r = converse(c, 1, piece.encode());
                    if (!r.ok || r.error || r.replies.join() != data)
                        return fail(who, QStringLiteral("file bytes differ (error %1)").arg(r.error));
                    break;
                }
                case 2: { // a folder's listing
                    const Conversation r = converse(c, 3, TQFileListRequest{1, QStringLiteral("\\Pub\\Sub")}.encode());
                    if (!r.ok || r.error || r.replies.size() < 2)
                        return fail(who, QStringLiteral("folder list not answered"));
                    const QString xml = utf16(r.replies.mid(1).join());
                    if (xml.count(QStringLiteral("<item ")) != 20 || !xml.contains(QStringLiteral("name=\"f19.txt\"")))
                        return fail(who, QStringLiteral("folder list wrong: ") + xml.left(300));
                    break;
                }
                default: { // a file's properties
                    const Conversation r = converse(c, 4, TQPathRequest{QStringLiteral("\\Pub\\data.bin")}.encode());
                    if (!r.ok || r.error || r.replies.isEmpty() || r.replies.last().size() != 48
                        || qFromLittleEndian<quint64>(r.replies.last().constData() + 8) != quint64(data.size()))
                        return fail(who, QStringLiteral("properties wrong"));
                    break;
                }
                }
                ++answered;
            }
        });
    }
    for (std::thread &t : members)
        t.join();
    churning = false;
    churn.join();
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(answered, Conversations * Rounds);
    EXPECT_GT(changes, 0);
}

// Eight members ask for a mode-change slot at the same moment: the schedule
// hands out five distinct slots, two minutes apart, and tells the rest
// there is none, as it would one request after another.
TEST_F(ConcurrentServerTest, SlotsAskedForAtOnceAreDistinct)
{
    TQGlobalData::sharedManager()->setSoftMode(TQDeviceMode::AccessPoint);
    TQConnectMonitor2 *schedule = TQConnectMonitor2::sharedManager();
    schedule->resetForTesting();
    schedule->setClockForTesting([] { return qint64(1000000); });
    server.startWithPort(0);
    std::atomic<int> ready{0};
    std::mutex lock;
    QList<qint64> given;
    int none = 0;
    std::vector<std::thread> members;
    for (int who = 0; who < 8; ++who)
        members.emplace_back([&, who] {
            TQClientInfo info;
            info.ip = QString::fromLatin1(memberAddress(who));
            info.clientTime = 5000;
            ++ready;
            while (ready < 8)
                std::this_thread::yield();
            RawClient c(server.port(), "127.0.0.1", memberAddress(who));
            const Conversation r = converse(c, 17, TQModeChangeRecord::encode(info));
            ASSERT_TRUE(r.ok && !r.error && !r.replies.isEmpty());
            const auto answer = TQModeChangeRecord::decode(r.replies.last());
            ASSERT_TRUE(answer);
            std::lock_guard l(lock);
            if (answer->clientTime == 0)
                ++none;
            else
                given << answer->apTime;
        });
    for (std::thread &t : members)
        t.join();
    schedule->setClockForTesting(nullptr);
    schedule->resetForTesting();
    std::sort(given.begin(), given.end());
    const QList<qint64> expected{1000120, 1000240, 1000360, 1000480, 1000600};
    EXPECT_EQ(given, expected);
    EXPECT_EQ(none, 3);
}

// The default limits: 32 workers, 8 of them for one peer, and 8 more kept
// for peers with nothing served. Further connections are accepted and wait
// (never refused), and are served as soon as room is made; one member
// cannot take every worker, four members can.
TEST_F(ConcurrentServerTest, PerPeerAndOverallLimitsHoldAndWaitingConnectionsAreServedLater)
{
    scripted();
    server.startWithPort(0);
    ASSERT_EQ(server.limits().workers, 32);
    ASSERT_EQ(server.limits().perPeer, 8);
    ASSERT_EQ(server.limits().reserved, 8);

    // Ten conversations from one member: eight are served at once.
    std::vector<std::unique_ptr<RawClient>> greedy;
    for (int i = 0; i < 10; ++i) {
        greedy.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.1", "127.0.0.31"));
        ASSERT_TRUE(greedy.back()->send(packet(1, 1, "hold")));
    }
    ASSERT_TRUE(gate.waitInside(8));
    EXPECT_FALSE(gate.waitInside(9, 200ms)) << "a ninth conversation of the same member was served";
    for (auto &c : greedy)
        EXPECT_TRUE(c->connected());

    // Another member is not held by them.
    EXPECT_LT(quickRequest("127.0.0.32"), 1000ms);

    // One ends: the member's next conversation takes its place.
    gate.release(1);
    ASSERT_TRUE(gate.waitInside(8));
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard l(gate.lock);
        return gate.inside == 8 && gate.released == 0;
    }));

    // Four more members with eight each: with the first one's eight that
    // makes forty asking. The first three fill the thirty-two workers; the
    // last one, with nothing served when they are full, gets one worker of
    // the reserve, and no more.
    std::vector<std::unique_ptr<RawClient>> others;
    for (const char *from : {"127.0.0.33", "127.0.0.34", "127.0.0.35", "127.0.0.36"})
        for (int i = 0; i < 8; ++i) {
            others.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.1", from));
            ASSERT_TRUE(others.back()->send(packet(1, 1, "hold")));
        }
    ASSERT_TRUE(gate.waitInside(33));
    EXPECT_FALSE(gate.waitInside(34, 200ms));

    // Everything waiting is answered once the gate opens.
    gate.openAll();
    for (auto *list : {&greedy, &others})
        for (auto &c : *list) {
            QByteArray reply;
            ASSERT_TRUE(c->readPacket(reply, 10s));
            EXPECT_EQ(reply, packet(1, 3, "held"));
            ASSERT_TRUE(c->send(packet(1, 3)));
            EXPECT_TRUE(c->waitClosed());
        }
    EXPECT_EQ(gate.most, 33);
}

// A peer that trickles its packets, or keeps one conversation going, holds
// only its own workers: another member's request is answered within a
// second meanwhile. Eight workers, three for one peer: the two slow peers'
// twelve connections would hold every worker if their share did not bound
// them.
TEST_F(ConcurrentServerTest, SlowPeersHoldNoOtherMembersRequest)
{
    scripted();
    TQServer::Limits limits;
    limits.workers = 8;
    limits.perPeer = 3;
    server.setLimits(limits);
    server.startWithPort(0);
    std::atomic<bool> going{true};
    std::vector<std::thread> slow;
    // One byte at a time of a packet, on more connections than its share.
    for (int i = 0; i < 6; ++i)
        slow.emplace_back([&] {
            RawClient c(server.port(), "127.0.0.1", "127.0.0.41");
            const QByteArray p = packet(1, 1, QByteArray(200, 'x'));
            for (qsizetype k = 0; going && k < p.size(); ++k) {
                c.send(p.mid(k, 1));
                std::this_thread::sleep_for(250ms);
            }
        });
    // Small requests without end, likewise.
    for (int i = 0; i < 6; ++i)
        slow.emplace_back([&] {
            RawClient c(server.port(), "127.0.0.1", "127.0.0.42");
            QByteArray reply;
            c.send(packet(1, 1, "more"));
            while (going && c.readPacket(reply, 2s))
                c.send(packet(1, 2, "more"));
        });
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < 5; ++i) {
        EXPECT_LT(quickRequest("127.0.0.43"), 1000ms) << "request " << i;
        std::this_thread::sleep_for(100ms);
    }
    going = false;
    server.stop();
    for (std::thread &t : slow)
        t.join();
}

// The time limits of one conversation, as the defaults scale them: a whole
// packet within the packet limit, however its bytes trickle in, and the
// whole conversation within its own limit however quick its packets are.
TEST_F(ConcurrentServerTest, ConversationsEndAtTheirTimeLimits)
{
    scripted();
    // Receive time-out 200 ms, packet limit 1 s, conversation limit 120 s;
    // the first-packet limit and the pace (tested below) out of the way.
    TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("0.2"));
    TQServer::Limits loose;
    loose.firstPacketMs = 60000;
    loose.windowMs = 60000;
    server.setLimits(loose);
    server.startWithPort(0);
    ASSERT_EQ(server.limits().packetMs, 1000);
    {
        // A byte every 50 ms keeps every receive busy: without the packet
        // limit the thirty receives of one part would last 6 s.
        RawClient c(server.port(), "127.0.0.1", "127.0.0.51");
        const QByteArray p = packet(1, 1, QByteArray(1000, 'x'));
        const auto start = Clock::now();
        bool closed = false;
        for (qsizetype k = 0; k < p.size() && !closed; ++k) {
            c.send(p.mid(k, 1));
            closed = c.waitClosed(50ms);
        }
        const auto held = Clock::now() - start;
        EXPECT_TRUE(closed);
        EXPECT_GE(held, 900ms);
        EXPECT_LT(held, 3s);
    }
    server.stop();
    TQConfig::unset(TQConfig::ProtocolTimeoutScale);
    TQServer::Limits limits;
    limits.conversationMs = 600;
    server.setLimits(limits);
    server.startWithPort(0);
    {
        RawClient c(server.port(), "127.0.0.1", "127.0.0.52");
        const auto start = Clock::now();
        QByteArray reply;
        int answered = 0;
        bool ok = c.send(packet(1, 1, "more"));
        while (ok && c.readPacket(reply, 5s)) {
            ++answered;
            ok = c.send(packet(1, 2, "more"));
        }
        const auto held = Clock::now() - start;
        EXPECT_GT(answered, 10);
        EXPECT_TRUE(c.waitClosed(1s));
        EXPECT_GE(held, 550ms);
        EXPECT_LT(held, 3s);
        EXPECT_TRUE(waitFor([&] {
            return log.contains(
                QStringLiteral("conversation time limit reached, connection closed: fromIP=127.0.0.52"));
        }));
    }
}

// Served at the same time, each connection is judged by itself: only the
// one from 127.0.0.1 by this process's user is this computer.
TEST_F(ConcurrentServerTest, ThisComputerIsJudgedPerConnection)
{
    scripted();
    server.startWithPort(0);
    RawClient holder(server.port(), "127.0.0.1", "127.0.0.1");
    ASSERT_TRUE(holder.send(packet(1, 1, "hold")));
    ASSERT_TRUE(gate.waitInside(1));
    struct Case { const char *from; const char *expected; };
    for (const Case c : {Case{"127.0.0.1", "1"}, Case{"127.0.0.61", "0"}, Case{"127.0.0.1", "1"}}) {
        RawClient client(server.port(), "127.0.0.1", c.from);
        QByteArray reply;
        ASSERT_TRUE(client.send(packet(1, 1, "self")));
        ASSERT_TRUE(client.readPacket(reply)) << c.from;
        EXPECT_EQ(reply, packet(1, 3, c.expected)) << c.from;
    }
    gate.openAll();
    QByteArray reply;
    ASSERT_TRUE(holder.readPacket(reply));
}

// Stop with every worker busy mid-conversation and more connections
// waiting: everything ends at once, not after the receive time-outs.
TEST_F(ConcurrentServerTest, StopWithWorkersBusyEndsPromptly)
{
    scripted();
    TQServer::Limits limits;
    limits.workers = 16;
    limits.perPeer = 4;
    server.setLimits(limits);
    server.startWithPort(0);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int m = 0; m < 6; ++m)
        for (int i = 0; i < 4; ++i) {
            clients.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.1", memberAddress(m)));
            // Half wait for their next packet mid-conversation, half sit in
            // the middle of a packet.
            ASSERT_TRUE(clients.back()->send(i % 2 ? packet(1, 1, "a") : header('H', 'B', 1, 1, 100) + "abc"));
        }
    // Sixteen served, eight waiting.
    int replied = 0;
    for (auto &c : clients) {
        QByteArray reply;
        if (c->readPacket(reply, 100ms))
            ++replied;
    }
    EXPECT_GT(replied, 0);
    const auto start = Clock::now();
    server.stop();
    EXPECT_LT(Clock::now() - start, 500ms) << "stop must not wait out a receive time-out";
    // Closed, whatever was answered before.
    for (auto &c : clients) {
        QByteArray rest;
        EXPECT_FALSE(c->read(1 << 20, rest, 1s));
        EXPECT_LT(Clock::now() - start, 1500ms);
    }
    RawClient late(server.port());
    EXPECT_FALSE(late.connected());
}

// Nine addresses attack at once, each with conversations that trickle a
// packet a byte at a time, conversations that send a whole packet just
// within the receive time-out each time, and more silent connections than
// the queue holds. A member that is not among them has every listing
// answered within the calling side's own time-outs. All times are a fifth of
// the defaults: the server's receive time-out 200 ms, first packet 400 ms,
// pace window 600 ms; the caller waits 2 s for each reply.
TEST_F(ConcurrentServerTest, AnHonestListingIsAnsweredWhileNineAddressesAttack)
{
    const QString drive = pathIn(QStringLiteral("drive"));
    writeTestDrive(drive, {{QStringLiteral("Pub"), true}});
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QFile(drive + QStringLiteral("/Pub/") + QLatin1String(name)).open(QIODevice::WriteOnly);
    becomeServerMember(drive);
    TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("0.2"));
    TQServer::Limits limits;
    limits.workers = 8;
    limits.perPeer = 4;
    limits.reserved = 2;
    limits.queuedPerPeer = 16;
    limits.queued = 64;
    server.setLimits(limits);
    server.startWithPort(0);
    Attack::Plan plan;
    plan.trickling = 3;
    plan.spaced = 2;
    plan.silent = 16;
    plan.byteGap = 100ms;
    plan.packetGap = 150ms;
    Attack attack(server.port(), plan);
    // Every attacker in place, and longer than their bounds since.
    ASSERT_TRUE(waitFor([&] { return attack.connections() >= 9 * (3 + 2 + 16); }));
    std::this_thread::sleep_for(1500ms);
    for (int round = 0; round < 5; ++round) {
        TQGetFileListCommand list;
        list.begin(QStringLiteral("127.0.0.1"), quint32(server.port()), 1, QStringLiteral("/Pub"));
        EXPECT_EQ(list.lastError(), 0) << "round " << round;
        ASSERT_TRUE(list.fileList()) << "round " << round;
        EXPECT_EQ(list.fileList()->size(), 3) << "round " << round;
        std::this_thread::sleep_for(200ms);
    }
    attack.stop();
    server.stop();
    TQConfig::unset(TQConfig::ProtocolTimeoutScale);
}

// What one conversation may cost, each bound on its own: the first packet
// whole within its limit from the accept, and the waiting for the peer
// paced. Members that answer promptly, or send large payloads at a member's
// speed, go on as long as they like.
TEST_F(ConcurrentServerTest, ConversationsThatCostTooMuchAreClosed)
{
    scripted();
    TQServer::Limits limits;
    limits.firstPacketMs = 300;
    limits.windowMs = 600;
    limits.packetCreditMs = 100;
    server.setLimits(limits);
    server.startWithPort(0);
    const QString first = QStringLiteral("no first packet in time, connection closed: fromIP=");
    const QString slow = QStringLiteral("peer too slow, connection closed: fromIP=");
    // Sends its part of the conversation; true when the server closed it.
    using Script = std::function<bool(RawClient &)>;
    const auto byteByByte = [](RawClient &c, const QByteArray &bytes, std::chrono::milliseconds gap) {
        for (qsizetype k = 0; k < bytes.size(); ++k)
            if (!c.send(bytes.mid(k, 1)) || c.waitClosed(gap))
                return true;
        return false;
    };
    // Whole requests `gap` apart for `total`, each answered; true when closed.
    const auto spaced = [](RawClient &c, std::chrono::milliseconds gap, std::chrono::milliseconds total,
                           const QByteArray &payload) {
        if (!c.send(packet(1, 1, "more")))
            return true;
        for (auto end = Clock::now() + total; Clock::now() < end;) {
            QByteArray reply;
            if (!c.readPacket(reply, 5s) || c.waitClosed(gap) || !c.send(packet(1, 2, payload)))
                return true;
        }
        QByteArray reply;
        return !c.readPacket(reply, 5s);
    };
    struct Case
    {
        const char *what;
        Script script;
        bool closed;
        QString logged; // the line that tells why, without the address
    };
    const Case cases[] = {
        {"sends nothing", [](RawClient &c) { return c.waitClosed(5s); }, true, first},
        {"trickles its first packet",
         [&](RawClient &c) { return byteByByte(c, packet(1, 1, QByteArray(40, 'x')), 60ms); }, true, first},
        {"sends whole packets 400 ms apart", [&](RawClient &c) { return spaced(c, 400ms, 5s, {}); }, true, slow},
        {"trickles a later packet",
         [&](RawClient &c) {
             QByteArray reply;
             return !c.send(packet(1, 1, "more")) || !c.readPacket(reply)
                 || byteByByte(c, packet(1, 2, QByteArray(100, 'y')), 60ms);
         },
         true, slow},
        {"answers within 20 ms for 2 s", [&](RawClient &c) { return spaced(c, 20ms, 2s, {}); }, false, {}},
        {"sends 60,000-byte packets 150 ms apart for 2 s",
         [&](RawClient &c) { return spaced(c, 150ms, 2s, QByteArray(60000, 'z')); }, false, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QByteArray from = "127.0.0." + QByteArray::number(70 + n++);
        RawClient client(server.port(), "127.0.0.1", from.constData());
        ASSERT_TRUE(client.connected()) << c.what;
        EXPECT_EQ(c.script(client), c.closed) << c.what;
        if (!c.logged.isEmpty())
            EXPECT_TRUE(waitFor([&] { return log.contains(c.logged + QLatin1String(from)); }))
                << c.what << ": " << log.lines().join(u'\n').toStdString();
        for (const QString &why : {first, slow})
            if (why != c.logged)
                EXPECT_FALSE(log.contains(why + QLatin1String(from))) << c.what;
    }
}

} // namespace
