// Pieces of files served by the real get and put handlers through the real
// server on loopback, to another member: every reply of a get (its phase
// and its bytes) for pieces around the chunk boundaries and the end of the
// file, a get that meets a file changing under it, and puts that are kept
// whole or written as they come, finished or cut off.

#include "core/config.h"
#include "protocol/commands/putfile.h"
#include "protocol/commands/requests.h"
#include "protocol/packet.h"
#include "protocol/server.h"
#include "tests/helpers/testmember.h"
#include "tests/protocol/peers.h"
#include "tests/support/sandbox.h"

#include <QFile>

using namespace peers;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype Chunk = TQPacket::MaxDataSize; // 65,528
constexpr quint8 Get = 1, Put = 2;
const char *const member = "127.0.0.71";

QByteArray pattern(qsizetype n, quint32 seed)
{
    QByteArray out(n, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = char(x >> 24);
    }
    return out;
}

// One reply: its phase and payload (phase 0: nothing came).
struct Reply
{
    quint8 phase = 0;
    QByteArray payload;
    bool operator==(const Reply &) const = default;
};

void PrintTo(const Reply &r, std::ostream *os)
{
    *os << "{phase " << int(r.phase) << ", " << r.payload.size() << " bytes}";
}

Reply receive(RawClient &c)
{
    QByteArray p;
    if (!c.readPacket(p, 10s))
        return {};
    return {quint8(p[3]), p.mid(8)};
}

class PieceTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
        drive = pathIn(QStringLiteral("drive"));
        writeTestDrive(drive, {{QStringLiteral("Pub"), true}});
        becomeServerMember(drive);
    }
    void TearDown() override
    {
        server.stop();
        SandboxedTest::TearDown();
    }
    void start(int workers = TQServer::Limits().workers)
    {
        TQServer::Limits limits;
        limits.workers = workers;
        server.setLimits(limits);
        server.startWithPort(0);
    }
    QString inBox(const char *name) const { return drive + QStringLiteral("/Pub/") + QLatin1String(name); }
    static QString wirePath(const char *name) { return QStringLiteral("\\Pub\\") + QLatin1String(name); }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    }
    // Every reply of a get, asking again after each phase-2 one: the phase-1
    // request's reply first.
    QList<Reply> getReplies(quint64 begin, quint32 size, const char *name)
    {
        RawClient c(server.port(), "127.0.0.1", member);
        QList<Reply> out;
        if (!c.send(packet(Get, 1, TQPieceRequest{begin, size, ~quint64(0), wirePath(name)}.encode())))
            return out;
        out << receive(c);
        while (out.last().phase == 2 && out.size() < 2000 && c.send(packet(Get, 2)))
            out << receive(c);
        // Asked once more after the last chunk, the handler has nothing left.
        if (out.last().phase == 3 && c.send(packet(Get, 2)))
            out << receive(c);
        c.send(packet(Get, 3));
        return out;
    }

    QString drive;
    TQServer server;
};

// Each reply of a get as it was when the handler read the whole piece
// first: chunks of 65,528 bytes, the last one (phase 3) being the one that
// reaches the piece's end or the file's, even when the file ends exactly at
// a chunk boundary before the piece does.
TEST_F(PieceTest, GetAnswersEveryPieceChunkByChunkUpToTheEndOfTheFile)
{
    struct Chunked { quint8 phase; qsizetype at, length; }; // bytes of the file
    struct Case { const char *what; qsizetype fileSize; quint64 begin; quint32 size; QList<Chunked> replies; };
    const Case cases[] = {
        {"an empty piece", 1000, 0, 0, {{3, 0, 0}}},
        {"one byte", 1000, 0, 1, {{3, 0, 1}}},
        {"one byte at the very end", 1000, 999, 1, {{3, 999, 1}}},
        {"exactly one chunk", 3 * Chunk, 0, Chunk, {{3, 0, Chunk}}},
        {"one byte short of a chunk", 3 * Chunk, 0, Chunk - 1, {{3, 0, Chunk - 1}}},
        {"one chunk and one byte", 3 * Chunk, 0, Chunk + 1, {{2, 0, Chunk}, {3, Chunk, 1}}},
        {"exactly two chunks", 3 * Chunk, 0, 2 * Chunk, {{2, 0, Chunk}, {3, Chunk, Chunk}}},
        {"two chunks from inside the file", 3 * Chunk, 777, 2 * Chunk, {{2, 777, Chunk}, {3, 777 + Chunk, Chunk}}},
        {"several chunks and a rest", 5 * Chunk + 9, 0, 5 * Chunk + 9,
         {{2, 0, Chunk}, {2, Chunk, Chunk}, {2, 2 * Chunk, Chunk}, {2, 3 * Chunk, Chunk}, {2, 4 * Chunk, Chunk},
          {3, 5 * Chunk, 9}}},
        {"a file shorter than the piece", Chunk + 100, 0, 4 * Chunk, {{2, 0, Chunk}, {3, Chunk, 100}}},
        {"a file ending at a chunk boundary before the piece", 2 * Chunk, 0, 3 * Chunk,
         {{2, 0, Chunk}, {3, Chunk, Chunk}}},
        {"a file ending one chunk after the start, piece longer", 50 + Chunk, 50, 2 * Chunk + 5, {{3, 50, Chunk}}},
        {"begin at the end of the file", 1000, 1000, 100, {{3, 0, 0}}},
        {"begin past the end of the file", 1000, 5000, 100, {{3, 0, 0}}},
        {"an empty file", 0, 0, 3 * Chunk, {{3, 0, 0}}},
    };
    start();
    for (const Case &c : cases) {
        const QByteArray file = pattern(c.fileSize, quint32(c.fileSize));
        write(inBox("f.bin"), file);
        QList<Reply> expected{{2, {}}};
        for (const Chunked &r : c.replies)
            expected << Reply{r.phase, file.mid(r.at, r.length)};
        expected << Reply{3, {}};
        EXPECT_EQ(getReplies(c.begin, c.size, "f.bin"), expected) << c.what;
    }
}

// The handler reads each chunk when it is asked for, not the piece at the
// start: bytes changed after the first reply arrive changed, and a file cut
// short meanwhile ends the piece where it ends now.
TEST_F(PieceTest, GetReadsEachChunkWhenItIsAskedFor)
{
    start();
    const QByteArray before = pattern(4 * Chunk, 1);
    const QByteArray after = pattern(4 * Chunk, 2);
    write(inBox("live.bin"), before);
    RawClient c(server.port(), "127.0.0.1", member);
    const TQPieceRequest request{0, quint32(4 * Chunk), ~quint64(0), wirePath("live.bin")};
    ASSERT_TRUE(c.send(packet(Get, 1, request.encode())));
    EXPECT_EQ(receive(c), (Reply{2, {}}));
    ASSERT_TRUE(c.send(packet(Get, 2)));
    EXPECT_EQ(receive(c), (Reply{2, before.first(Chunk)}));

    // Rewritten in place and cut to two chunks and ten bytes.
    {
        QFile f(inBox("live.bin"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(after), after.size());
        ASSERT_TRUE(f.resize(2 * Chunk + 10));
    }
    ASSERT_TRUE(c.send(packet(Get, 2)));
    EXPECT_EQ(receive(c), (Reply{2, after.mid(Chunk, Chunk)}));
    ASSERT_TRUE(c.send(packet(Get, 2)));
    EXPECT_EQ(receive(c), (Reply{3, after.mid(2 * Chunk, 10)}));
}

// Puts kept whole until the last chunk (up to 8 MiB: a connection lost
// mid-piece leaves the file as it was) and larger ones written chunk by
// chunk as they come (a cut leaves what had come). Finished, either kind
// is in the file byte for byte at its place, the bytes around it kept.
TEST_F(PieceTest, PutsAreKeptWholeUpToTheLimitAndWrittenAsTheyComeBeyond)
{
    constexpr qsizetype Limit = TQPutFileHandler::WholePieceLimit;
    static_assert(Limit == 8 * 1024 * 1024);
    struct Case { const char *what; quint64 begin; qsizetype size; qsizetype cutAfterChunks; bool keptWhole; };
    const Case cases[] = {
        {"a 4 MiB piece, finished", 4096, 4 << 20, -1, true},
        {"a 4 MiB piece, cut off", 4096, 4 << 20, 20, true},
        {"a piece at the limit, cut off one chunk before its end", 0, Limit, (Limit - 1) / Chunk, true},
        {"a piece one byte over the limit, finished", 100, Limit + 1, -1, false},
        {"a 9 MiB piece past the end of the file, finished", (10 << 20) - 5000, 9 << 20, -1, false},
        {"a 9 MiB piece, cut off", 333, 9 << 20, 70, false},
    };
    // One worker: each check below is served only once the conversation
    // before it has ended and its handler is gone.
    start(1);
    for (const Case &c : cases) {
        const QByteArray old = pattern(10 << 20, 3);
        write(inBox("put.bin"), old);
        const QByteArray piece = pattern(c.size, quint32(c.size));
        {
            RawClient client(server.port(), "127.0.0.1", member);
            ASSERT_TRUE(client.send(
                packet(Put, 1, TQPieceRequest{c.begin, quint32(c.size), ~quint64(0), wirePath("put.bin")}.encode())))
                << c.what;
            ASSERT_EQ(receive(client), (Reply{2, {}})) << c.what;
            const qsizetype chunks = (c.size + Chunk - 1) / Chunk;
            const qsizetype sent = c.cutAfterChunks < 0 ? chunks : c.cutAfterChunks;
            for (qsizetype k = 0; k < sent; ++k) {
                ASSERT_TRUE(client.send(packet(Put, 2, piece.mid(k * Chunk, Chunk)))) << c.what;
                ASSERT_EQ(receive(client), (Reply{quint8(k + 1 < chunks ? 2 : 3), {}})) << c.what << " chunk " << k;
            }
            if (c.cutAfterChunks < 0)
                client.send(packet(Put, 3));
        }
        QByteArray expected = old;
        const qsizetype arrived = c.cutAfterChunks < 0 ? c.size : c.cutAfterChunks * Chunk;
        if (c.cutAfterChunks < 0 || !c.keptWhole) {
            const qsizetype end = qsizetype(c.begin) + arrived;
            if (expected.size() < end)
                expected.resize(end);
            expected.replace(qsizetype(c.begin), arrived, piece.first(arrived));
        }
        // Served after the conversation above has ended.
        EXPECT_EQ(getReplies(0, 1, "put.bin").value(1), (Reply{3, expected.first(1)})) << c.what;
        const QByteArray now = read(inBox("put.bin"));
        EXPECT_EQ(now.size(), expected.size()) << c.what;
        EXPECT_TRUE(now == expected) << c.what;
    }
}

} // namespace
