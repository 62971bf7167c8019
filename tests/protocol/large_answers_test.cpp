// The answers that grow with a folder, served by the real server on
// loopback to raw connections: the listing sent in chunks from packed
// entries (byte for byte what the whole text was), and the property count
// with its thread (repeated and dropped requests on one connection).

#include "boxes/fileoperationmanager.h"
#include "core/config.h"
#include "protocol/commandhandlerbase.h"
#include "protocol/commands/filehandler.h"
#include "protocol/commands/filelistxml.h"
#include "protocol/commands/getfileproperty.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/server.h"
#include "tests/helpers/testmember.h"
#include "tests/protocol/peers.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace peers;

namespace {

// A connection to the server from a chosen loopback address: 127.0.0.1 is
// this computer, any other one another member.
class Client
{
public:
    Client(int port, const char *from)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{}, target{};
        source.sin_family = target.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
        target.sin_port = htons(quint16(port));
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0
            || ::connect(m_fd, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0)
            close();
    }
    ~Client() { close(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool send(const QByteArray &bytes)
    {
        return m_fd >= 0 && ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    bool readPacket(QByteArray &out) { return m_fd >= 0 && readPacketFrom(m_fd, out); }
    bool waitClosed()
    {
        pollfd p{m_fd, POLLIN, 0};
        char c;
        return ::poll(&p, 1, 5000) > 0 && ::recv(m_fd, &c, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int m_fd = -1;
};

// The threads of this process now.
int threadCount() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// The threads that stay: one that has just ended its work (a count whose
// conversation ended, on a loaded machine) leaves the list moments later,
// so the count is read until it has not fallen for a while. A thread that
// is never joined stays in it.
int settledThreadCount()
{
    int n = threadCount();
    for (int quiet = 0; quiet < 10;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int now = threadCount();
        quiet = now < n ? 0 : quiet + 1;
        n = std::min(n, now);
    }
    return n;
}

class LargeAnswersTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        drive = pathIn(QStringLiteral("drive"));
        writeTestDrive(drive, {{QStringLiteral("Pub"), true}, {QStringLiteral("Priv"), false}});
        becomeServerMember(drive);
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
        // One conversation at a time: each one's count has ended when the
        // next is answered, and the threads counted below are the counts'.
        TQServer::Limits limits;
        limits.workers = 1;
        server.setLimits(limits);
        server.startWithPort(0);
    }
    // The server's one worker exists from the first conversation on; a
    // thread count taken after this one leaves it out.
    int threadsAfterAFirstConversation()
    {
        {
            Client warm{server.port(), "127.0.0.9"};
            ask(warm, 4, TQPacket::PhaseStart, TQPathRequest{QStringLiteral("\\Pub")}.encode());
        }
        Client probe{server.port(), "127.0.0.9"};
        ask(probe, 18, TQPacket::PhaseStart, TQPathRequest{QStringLiteral("\\Pub")}.encode());
        return settledThreadCount();
    }
    void TearDown() override
    {
        server.stop();
        SandboxedTest::TearDown();
    }

    QString in(const QString &rel) const { return drive + u'/' + rel; }
    static void touch(const QByteArray &path, qsizetype size = 0)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0) << path.constData();
        if (size > 0)
            ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }

    // A conversation from 127.0.0.1 (this computer) or from another
    // loopback address (another member).
    struct Reply { quint8 phase = 0; QByteArray payload; };
    static Reply ask(Client &raw, quint8 cmd, quint8 phase, const QByteArray &payload = {})
    {
        QByteArray bytes;
        if (!raw.send(packet(cmd, phase, payload)) || !raw.readPacket(bytes))
            return {};
        return {quint8(bytes[3]), bytes.mid(8)};
    }

    QString drive;
    TQServer server;
};

// What the listing of a folder was before it was streamed: the whole text,
// item by item, as the file operations list the folder.
QByteArray wholeListing(const QStringList &folders, bool boxes)
{
    QString text = TQFileListXml::declaration() + QStringLiteral("<file_list>");
    for (const QString &folder : folders) {
        if (boxes)
            TQFileListXml::appendItemOpen(text, TQFileHandlerBase::entryFor(folder));
        for (const auto &item : TQFileOperationManager::listFiles(folder, QString()))
            TQFileListXml::appendItem(text, TQFileHandlerBase::entryFor(item->fullPath()), TQFileListXml::Form::Listing);
        if (boxes)
            text += QStringLiteral("</item>");
    }
    return TQPayload::text(text + QStringLiteral("</file_list>"));
}

// One item's share of the listing text, in bytes, for an ASCII name.
qsizetype itemBytes(const QString &path)
{
    QString text;
    TQFileListXml::appendItem(text, TQFileHandlerBase::entryFor(path), TQFileListXml::Form::Listing);
    return text.size() * 2;
}

TEST_F(LargeAnswersTest, StreamedListingIsTheWholeTextInChunks)
{
    constexpr qsizetype Chunk = TQPacket::MaxDataSize;
    struct Case
    {
        const char *name;
        std::function<void(const QByteArray &folder)> make;
        qsizetype total = 0; // when set, the document is made exactly this long
    };
    auto manyFiles = [](int n) {
        return [n](const QByteArray &folder) {
            for (int i = 0; i < n; ++i)
                touch(folder + "/file " + QByteArray::number(i) + ".txt", i);
        };
    };
    const QList<Case> cases{
        {"empty folder", [](const QByteArray &) {}},
        {"names needing escaping",
         [](const QByteArray &folder) {
             for (const char *name : {"a&b.txt", "<tag>", "say \"hi\"", "tab\there", "line\nfeed", "cr\rhere",
                                      "bell\x07", ".hidden", "日本語のファイル", "bad utf8 \xff\xfe", "x]]>y"})
                 touch(folder + '/' + name, 3);
             ::mkdir(QByteArray(folder + "/sub & folder").constData(), 0777);
         }},
        {"several chunks", manyFiles(1500)},
        {"exactly two chunks", {}, 2 * Chunk},
        {"one unit short of two chunks", {}, 2 * Chunk - 2},
        {"one unit past two chunks", {}, 2 * Chunk + 2},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString rel = QStringLiteral("Pub/case%1").arg(n++);
        const QByteArray folder = QFile::encodeName(in(rel));
        ASSERT_TRUE(QDir().mkpath(in(rel)));
        if (c.make)
            c.make(folder);
        if (c.total) {
            // Files up to a little short of the length wanted, then one whose
            // name fills the text to it.
            qsizetype size = wholeListing({in(rel)}, false).size();
            for (int i = 0; size < c.total - 600; ++i) {
                const QByteArray path = folder + "/fill " + QByteArray::number(i);
                touch(path);
                size += itemBytes(QFile::decodeName(path));
            }
            const QByteArray probe = folder + "/f";
            touch(probe);
            const qsizetype missing = c.total - wholeListing({in(rel)}, false).size();
            const qsizetype units = missing / 2 + 1;
            ASSERT_GT(units, 0);
            ASSERT_LT(units, 250);
            ASSERT_EQ(::rename(probe.constData(), QByteArray(folder + '/' + QByteArray(units, 'f')).constData()), 0);
        }
        const QByteArray expected = wholeListing({in(rel)}, false);
        if (c.total)
            ASSERT_EQ(expected.size(), c.total);

        for (const char *from : {"127.0.0.1", "127.0.0.9"}) {
            SCOPED_TRACE(from);
            Client raw{server.port(), from};
            const Reply total = ask(raw, 3, TQPacket::PhaseStart,
                                    TQFileListRequest{1, QStringLiteral("\\") + QString(rel).replace(u'/', u'\\')}.encode());
            ASSERT_EQ(total.phase, TQPacket::PhaseContinue);
            ASSERT_EQ(total.payload.size(), 8);
            ASSERT_EQ(*TQPayload::read<quint64>(total.payload, 0), quint64(expected.size()));
            QByteArray got;
            for (;;) {
                const Reply chunk = ask(raw, 3, TQPacket::PhaseContinue);
                const bool last = got.size() + Chunk >= expected.size();
                ASSERT_EQ(chunk.phase, last ? TQPacket::PhaseFinish : TQPacket::PhaseContinue) << got.size();
                ASSERT_EQ(chunk.payload.size(), last ? expected.size() - got.size() : Chunk);
                got += chunk.payload;
                if (last)
                    break;
            }
            EXPECT_EQ(got, expected);
            // Asked again after the end: nothing more, still final.
            const Reply after = ask(raw, 3, TQPacket::PhaseContinue);
            EXPECT_EQ(after.phase, TQPacket::PhaseFinish);
            EXPECT_TRUE(after.payload.isEmpty());
            ASSERT_TRUE(raw.send(packet(3, TQPacket::PhaseFinish)));
            EXPECT_TRUE(raw.waitClosed());
        }
    }
}

TEST_F(LargeAnswersTest, StreamedBoxListingIsTheWholeText)
{
    touch(QFile::encodeName(in(QStringLiteral("Pub/p&1.txt"))), 5);
    touch(QFile::encodeName(in(QStringLiteral("Priv/secret"))), 5);
    struct Case { quint8 type; const char *from; QStringList boxes; };
    const Case cases[] = {
        {2, "127.0.0.1", {in(QStringLiteral("Pub")), in(QStringLiteral("Priv"))}},
        {2, "127.0.0.9", {in(QStringLiteral("Pub"))}},
        {3, "127.0.0.9", {in(QStringLiteral("Pub"))}},
        {4, "127.0.0.1", {in(QStringLiteral("Priv"))}},
        {4, "127.0.0.9", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " from " + c.from);
        Client raw{server.port(), c.from};
        const Reply total = ask(raw, 3, TQPacket::PhaseStart, TQFileListRequest{c.type, QString()}.encode());
        ASSERT_EQ(total.phase, TQPacket::PhaseContinue);
        const Reply text = ask(raw, 3, TQPacket::PhaseContinue);
        EXPECT_EQ(text.phase, TQPacket::PhaseFinish);
        EXPECT_EQ(text.payload, wholeListing(c.boxes, true));
        EXPECT_EQ(*TQPayload::read<quint64>(total.payload, 0), quint64(text.payload.size()));
    }
}


// Asks phase 2 until the final record; the record, or none.
std::optional<TQFileProperty> finalRecord(Client &raw)
{
    for (int i = 0; i < 100000; ++i) {
        QByteArray bytes;
        if (!raw.send(packet(4, TQPacket::PhaseContinue)) || !raw.readPacket(bytes))
            return std::nullopt;
        if (quint8(bytes[3]) == TQPacket::PhaseFinish)
            return TQFileProperty::fromBytes(bytes.constData() + 8, bytes.size() - 8);
        if (quint8(bytes[3]) != TQPacket::PhaseContinue)
            return std::nullopt;
    }
    return std::nullopt;
}

QByteArray wirePath(const char *path) { return TQPathRequest{QString::fromLatin1(path)}.encode(); }

TEST_F(LargeAnswersTest, RepeatedPropertyRequestsOnOneConnectionCountTheLastOne)
{
    // A: 2,000 files of 1 byte; B: two files (10 and 20 bytes) and an empty folder.
    ASSERT_TRUE(QDir().mkpath(in(QStringLiteral("Pub/A"))));
    for (int i = 0; i < 2000; ++i)
        touch(QFile::encodeName(in(QStringLiteral("Pub/A/%1").arg(i))), 1);
    ASSERT_TRUE(QDir().mkpath(in(QStringLiteral("Pub/B/empty"))));
    touch(QFile::encodeName(in(QStringLiteral("Pub/B/ten"))), 10);
    touch(QFile::encodeName(in(QStringLiteral("Pub/B/twenty"))), 20);
    const quint64 emptySize = TQFileOperationManager::fileSize(in(QStringLiteral("Pub/B/empty")));

    struct Case { const char *name; QList<const char *> paths; quint32 files; quint64 size; };
    const Case cases[] = {
        {"two folders", {"\\Pub\\A", "\\Pub\\B"}, 3, 30 + emptySize},
        {"the same folder thrice", {"\\Pub\\A", "\\Pub\\A", "\\Pub\\A"}, 2000, 2000},
        {"folder, file, folder", {"\\Pub\\A", "\\Pub\\B\\ten", "\\Pub\\B"}, 3, 30 + emptySize},
        {"many in a row", {"\\Pub\\A", "\\Pub\\A", "\\Pub\\B", "\\Pub\\A", "\\Pub\\B", "\\Pub\\A", "\\Pub\\B"}, 3,
         30 + emptySize},
    };
    const int threadsBefore = threadsAfterAFirstConversation();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Client raw{server.port(), "127.0.0.9"};
        for (const char *path : c.paths) {
            const Reply first = ask(raw, 4, TQPacket::PhaseStart, wirePath(path));
            ASSERT_NE(first.phase, 0) << "the server answers every request";
        }
        const auto record = finalRecord(raw);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->uType(), TQFileProperty::TypeFolder);
        EXPECT_EQ(record->uFileCount(), c.files);
        EXPECT_EQ(record->uFoldCount(), 0u);
        EXPECT_EQ(record->uSize(), c.size);
        ASSERT_TRUE(raw.send(packet(4, TQPacket::PhaseFinish)));
        EXPECT_TRUE(raw.waitClosed());
    }
    // Every count's thread has been joined with its connection.
    EXPECT_EQ(settledThreadCount(), threadsBefore);
}

TEST_F(LargeAnswersTest, ConnectionDroppedMidCountEndsItsCount)
{
    ASSERT_TRUE(QDir().mkpath(in(QStringLiteral("Pub/big"))));
    for (int i = 0; i < 20000; ++i)
        touch(QFile::encodeName(in(QStringLiteral("Pub/big/%1").arg(i))));
    const int threadsBefore = threadsAfterAFirstConversation();
    for (int round = 0; round < 3; ++round) {
        Client raw{server.port(), "127.0.0.9"};
        ASSERT_EQ(ask(raw, 4, TQPacket::PhaseStart, wirePath("\\Pub\\big")).phase, TQPacket::PhaseContinue);
        if (round == 2)
            ask(raw, 4, TQPacket::PhaseStart, wirePath("\\Pub\\big"));
        raw.close(); // no finish packet
    }
    // The server takes the next connection only when the last has ended.
    Client next{server.port(), "127.0.0.9"};
    const Reply file = ask(next, 4, TQPacket::PhaseStart, wirePath("\\Pub\\big\\1"));
    EXPECT_EQ(file.phase, TQPacket::PhaseFinish);
    EXPECT_EQ(settledThreadCount(), threadsBefore);
}

TEST_F(LargeAnswersTest, CountIsBoundedAndFollowsNoLink)
{
    // A chain deeper than the walk goes, a link back to the top, a link to
    // a file outside, an unreadable folder.
    QString deep = in(QStringLiteral("Pub/t/deep"));
    const size_t levels = TQGetFilePropertyHandler::MaxDepth + 20;
    {
        const int top = ::open(QFile::encodeName(in(QStringLiteral("Pub"))).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(::mkdirat(top, "t", 0777), 0);
        int fd = ::openat(top, "t", O_RDONLY | O_DIRECTORY);
        ::close(top);
        for (size_t i = 0; i < levels; ++i) {
            ASSERT_EQ(::mkdirat(fd, "d", 0777), 0);
            const int sub = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = sub;
        }
        ::close(fd);
    }
    const QString t = in(QStringLiteral("Pub/t"));
    ASSERT_TRUE(QFile::link(t, t + QStringLiteral("/loop")));
    ASSERT_TRUE(QFile::link(pathIn(QStringLiteral("outside")), t + QStringLiteral("/out")));
    touch(QFile::encodeName(pathIn(QStringLiteral("outside"))), 1000);
    ASSERT_TRUE(QDir().mkpath(t + QStringLiteral("/closed/inner")));
    ::chmod(QFile::encodeName(t + QStringLiteral("/closed")).constData(), 0);

    Client raw{server.port(), "127.0.0.9"};
    ASSERT_EQ(ask(raw, 4, TQPacket::PhaseStart, wirePath("\\Pub\\t")).phase, TQPacket::PhaseContinue);
    const auto record = finalRecord(raw);
    ::chmod(QFile::encodeName(t + QStringLiteral("/closed")).constData(), 0777);
    ASSERT_TRUE(record);
    // Folders with entries: the chain down to the bound (the folder at the
    // bound counts as one entry), and "closed" when this user can still read
    // it (root). Entries: the two links, the last folder, "closed" or its
    // inner folder.
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(record->uFoldCount(), TQGetFilePropertyHandler::MaxDepth + (root ? 1 : 0));
    EXPECT_EQ(record->uFileCount(), 4u);
    // The links count with their own sizes, not their targets'.
    quint64 size = 0;
    for (const QString &rel : {QStringLiteral("loop"), QStringLiteral("out"), root ? QStringLiteral("closed/inner") : QStringLiteral("closed")})
        size += TQFileOperationManager::fileSize(t + u'/' + rel);
    QString last = t;
    for (size_t i = 0; i <= TQGetFilePropertyHandler::MaxDepth; ++i)
        last += QStringLiteral("/d");
    size += TQFileOperationManager::fileSize(last);
    EXPECT_EQ(record->uSize(), size);
}

} // namespace
