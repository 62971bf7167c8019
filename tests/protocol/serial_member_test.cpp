// The calling side's requests sent ahead, against a strictly serial member:
// one that reads one packet, answers it and only then reads the next, as a
// peer whose software reads its socket one packet at a time does. It checks
// every packet against the conversation a caller waiting for each reply
// would hold (same packets, same order, the finish last), and notes whether
// requests were already waiting while it had not answered yet.

#include "core/config.h"
#include "protocol/commandbase.h"
#include "protocol/commands/getfile.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/putfile.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"
#include "tests/protocol/peers.h"
#include "tests/support/sandbox.h"

#include <QtEndian>
#include <sys/ioctl.h>

using namespace peers;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype Chunk = TQPacket::MaxDataSize;

QByteArray bytesOf(qsizetype n, int seed)
{
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 131 + seed * 7 + i / Chunk) & 0xff);
    return b;
}

// What the serial member saw of one conversation.
struct Seen
{
    QList<QString> faults;      // any departure from the serial conversation
    int requests = 0;           // phase 1 and 2, in order
    int afterFinal = 0;         // phase-2 requests read after its final or error reply
    int maxWaiting = 0;         // requests already there while one was unanswered
    bool aheadSeen = false;     // a request came before the reply to the one before
    bool finished = false;      // the finish packet came last
    bool closedAfterFinish = false;
    QByteArray put;             // the bytes of a put, as they came
};

// How the member answers: the piece it holds for a get, the document for
// a listing, where a put fails.
struct Script
{
    quint8 cmd = 1;
    QByteArray content;    // get: the bytes of the piece it has; listing: the document
    int failPutAtChunk = -1; // put: the chunk (from 0) answered with error 4
};

// Waits up to limit for bytes after the packet just read.
int waitingBytes(int fd, std::chrono::milliseconds limit)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(limit.count())) <= 0)
        return 0;
    int n = 0;
    ::ioctl(fd, FIONREAD, &n);
    return n;
}

void serveSerially(int fd, const Script &script, Seen &seen)
{
    const auto fault = [&](const QString &what) { seen.faults << what; };
    QByteArray packet;
    if (!readPacketFrom(fd, packet) || packet.size() < 8 || quint8(packet[3]) != TQPacket::PhaseStart
        || quint8(packet[2]) != script.cmd)
        return fault(QStringLiteral("no phase-1 request first"));
    ++seen.requests;
    quint32 asked = 0;
    if (script.cmd != 3) {
        const auto r = TQPieceRequest::decode(QByteArrayView(packet).sliced(8));
        if (!r)
            return fault(QStringLiteral("bad piece request"));
        asked = r->size;
    }
    const auto reply = [&](quint8 phase, const QByteArray &payload = {}) {
        const QByteArray p = peers::packet(script.cmd, phase, payload);
        if (::send(fd, p.constData(), size_t(p.size()), MSG_NOSIGNAL) != p.size())
            fault(QStringLiteral("reply not sent"));
    };
    // The get serves what it has of the piece asked for.
    const QByteArray piece = script.cmd == 1 ? script.content.left(asked) : script.content;
    if (script.cmd == 3) {
        QByteArray total(8, '\0');
        qToLittleEndian<quint64>(quint64(piece.size()), total.data());
        reply(TQPacket::PhaseContinue, total);
    } else {
        reply(TQPacket::PhaseContinue);
    }
    qsizetype pos = 0;
    int chunk = 0;
    bool over = false; // the final or an error reply was sent
    for (;;) {
        if (!readPacketFrom(fd, packet))
            return fault(QStringLiteral("the caller left without a finish"));
        const quint8 phase = quint8(packet[3]);
        if (quint8(packet[0]) != 'H' || quint8(packet[1]) != 'B' || quint8(packet[2]) != script.cmd)
            fault(QStringLiteral("a packet of another kind"));
        if (phase == TQPacket::PhaseFinish) {
            if (!over)
                fault(QStringLiteral("finish before the final reply"));
            seen.finished = true;
            char c;
            pollfd p{fd, POLLIN, 0};
            seen.closedAfterFinish = ::poll(&p, 1, 5000) > 0 && ::recv(fd, &c, 1, 0) == 0;
            return;
        }
        if (phase != TQPacket::PhaseContinue)
            return fault(QStringLiteral("phase %1 in the middle").arg(phase));
        ++seen.requests;
        // Before answering: were more requests on their way already? The
        // first continue waits a little for them to show.
        const int waiting = waitingBytes(fd, seen.requests == 2 ? 1000ms : 0ms);
        if (waiting > 0)
            seen.aheadSeen = true;
        if (script.cmd != 2)
            seen.maxWaiting = std::max(seen.maxWaiting, waiting / 8);
        if (over) {
            ++seen.afterFinal;
            // What a serial member answers once the piece is sent: an empty
            // last chunk, or the error again.
            if (script.cmd == 2)
                reply(TQPacket::PhaseError, QByteArray(1, char(TQError::AccessFailed)));
            else
                reply(TQPacket::PhaseFinish);
            continue;
        }
        if (script.cmd == 2) {
            const QByteArray data = packet.sliced(8);
            if (chunk == script.failPutAtChunk) {
                reply(TQPacket::PhaseError, QByteArray(1, char(TQError::AccessFailed)));
                over = true;
                continue;
            }
            seen.put += data;
            ++chunk;
            if (quint32(seen.put.size()) >= asked) {
                reply(TQPacket::PhaseFinish);
                over = true;
            } else {
                reply(TQPacket::PhaseContinue);
            }
            continue;
        }
        if (packet.size() != 8)
            fault(QStringLiteral("a continue request with a payload"));
        const bool last = pos + Chunk >= piece.size();
        reply(last ? TQPacket::PhaseFinish : TQPacket::PhaseContinue, piece.mid(pos, Chunk));
        pos += Chunk;
        over = last;
    }
}

class SerialMemberTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
    }
};

TEST_F(SerialMemberTest, PiecesAndListingsGoAheadInTheSerialOrder)
{
    const struct Case
    {
        const char *name;
        quint8 cmd;
        qsizetype asked;   // get and put: the piece's length
        qsizetype content; // get: what the member has; listing: the document's bytes
        int failPutAtChunk;
        bool ahead;        // more than one chunk to come: requests go ahead
        int afterFinal;    // requests sent ahead that the member answers past the end
        int lastError;
    } cases[] = {
        {"get of many chunks", 1, 9 * Chunk + 100, 9 * Chunk + 100, -1, true, 0, 0},
        // Nine chunks asked, three served: the six asked past the end are
        // answered before the finish.
        {"get of a file that ends early", 1, 9 * Chunk, 2 * Chunk + 5, -1, true, 9 - 3, 0},
        {"get of one chunk", 1, Chunk, Chunk, -1, false, 0, 0},
        {"get of an empty piece", 1, 0, 0, -1, false, 0, 0},
        {"put of many chunks", 2, 9 * Chunk + 100, 0, -1, true, 0, 0},
        {"put of one chunk", 2, 100, 0, -1, false, 0, 0},
        // Nine chunks sent, the third refused: six more come after the error.
        {"put refused midway", 2, 9 * Chunk, 0, 2, true, 9 - 3, TQError::AccessFailed},
        {"listing of many chunks", 3, 0, 5 * Chunk + 3, -1, true, 0, 0},
        {"listing in one chunk", 3, 0, 90, -1, false, 0, 0},
        {"listing of exactly two chunks", 3, 0, 2 * Chunk, -1, true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.cmd = c.cmd;
        script.content = bytesOf(c.content, int(c.cmd));
        script.failPutAtChunk = c.failPutAtChunk;
        Seen seen;
        int lastError = -1;
        {
            RawServer member([&](int fd) { serveSerially(fd, script, seen); });
            if (c.cmd == 1) {
                TQGetFileCommand get;
                get.begin(QStringLiteral("127.0.0.1"), quint32(member.port()), QStringLiteral("Pub/f.bin"), QString(),
                          nullptr, nullptr, 0, quint64(c.asked));
                get.waitForEnd();
                lastError = get.lastError();
                EXPECT_EQ(get.fileData(), script.content.left(c.asked));
            } else if (c.cmd == 2) {
                const QByteArray bytes = bytesOf(c.asked, 2);
                TQPutFileCommand put;
                put.initialize(QStringLiteral("127.0.0.1"), quint32(member.port()), bytes, QStringLiteral("Pub/f.bin"),
                               nullptr, 0, quint64(bytes.size()), false);
                put.redo();
                put.waitForEnd();
                lastError = put.lastError();
                if (c.failPutAtChunk < 0)
                    EXPECT_EQ(seen.put, bytes);
                else
                    EXPECT_EQ(seen.put, bytes.left(c.failPutAtChunk * Chunk));
            } else {
                TQGetFileListCommand list;
                list.begin(QStringLiteral("127.0.0.1"), quint32(member.port()), 1, QStringLiteral("Pub"));
                lastError = list.lastError();
                EXPECT_EQ(list.data(), script.content);
            }
        }
        EXPECT_EQ(seen.faults, QList<QString>());
        EXPECT_TRUE(seen.finished);
        EXPECT_TRUE(seen.closedAfterFinish);
        EXPECT_EQ(seen.aheadSeen, c.ahead);
        EXPECT_EQ(seen.afterFinal, c.afterFinal);
        EXPECT_LT(seen.maxWaiting, TQCommandBase::MaxInFlight);
        EXPECT_EQ(lastError, c.lastError);
    }
}

} // namespace
