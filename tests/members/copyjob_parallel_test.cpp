#include "tests/members/copyjob_support.h"

#include "members/copyjobwindow.h"
#include "protocol/errors.h"
#include "tests/helpers/relay.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

// Several conversations in flight with one member: the pieces of a large
// file, and small files, at once; what arrives, what is told, what a
// failure, a cancel or a member that serves one connection at a time
// leaves.

namespace {

constexpr quint64 P = TQCopyJob::PieceSize;

// The window of conversations, event by event.
TEST(CopyWindow, GrowsWhileThroughputGrowsStepsBackAndHalvesOnErrors)
{
    // m<rate>: a round measured at that throughput; f: a failure; c: two
    // conversations seen moving at once (the member serves several).
    const struct
    {
        const char *what;
        QStringList events;
        QList<int> sizes; // after each event
    } cases[] = {
        {"starts at 2 and grows while each round brings more, to 8 at most",
         {"c", "m10", "m20", "m30", "m40", "m50", "m60", "m70", "m80"},
         {2, 3, 4, 5, 6, 7, 8, 8, 8}},
        {"never seen serving several at once: no more than its backlog holds",
         {"m10", "m20", "m30", "m40", "m50"},
         {3, 4, 4, 4, 4}},
        {"seen later, it grows on from there", {"m10", "m20", "m30", "c", "m40"}, {3, 4, 4, 4, 5}},
        {"a member serving one at a time: no gain at 3, back to 2 and stays",
         {"m10", "m10", "m10", "m10"},
         {3, 2, 2, 2}},
        {"less than a tenth more is no gain", {"m10", "m10.9", "m10.5"}, {3, 2, 2}},
        {"serving several at once, a step that brought nothing stays",
         {"c", "m10", "m20", "m30", "m31", "m31", "m40"},
         {2, 3, 4, 5, 5, 5, 6}},
        {"settled, it tries one more once the throughput grows again", {"m10", "m10", "m20", "m20"}, {3, 2, 3, 2}},
        {"an error halves, never below 1", {"c", "m10", "m20", "m30", "m40", "f", "f", "f", "f"}, {2, 3, 4, 5, 6, 3, 1, 1, 1}},
        {"after an error it grows again from there", {"m10", "m20", "f", "m5", "m10"}, {3, 4, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TQCopyWindow w;
        EXPECT_EQ(w.size(), 2);
        QList<int> sizes;
        for (const QString &e : c.events) {
            if (e == u"f")
                w.failed();
            else if (e == u"c")
                w.concurrentSeen();
            else
                w.measured(e.mid(1).toDouble());
            sizes << w.size();
        }
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST(CopyWindow, RoundsAreWeighedFromWhatEndsInThem)
{
    TQCopyWindow w;
    qint64 now = 0;
    // Each transfer takes 10 ms and they end one after the other: the
    // throughput stays the same whatever the window, which settles.
    for (int i = 0; i < 40; ++i)
        w.completed(100, now += 10);
    EXPECT_EQ(w.size(), 2);
    // Ends that come as fast as the window is wide: it grows to the top,
    // or to what a member serving one at a time holds until it is seen
    // to serve several.
    for (const bool several : {false, true}) {
        TQCopyWindow g;
        if (several)
            g.concurrentSeen();
        now = 0;
        for (int round = 0; round < 40; ++round) {
            now += 10;
            for (int i = 0; i < g.size(); ++i)
                g.completed(100, now);
        }
        EXPECT_EQ(g.size(), several ? TQCopyWindow::Max : TQCopyWindow::UntilConcurrent);
    }
}

// Pieces are weighed by the bytes that moved in each round of RoundMs: a
// link that four conversations fill takes the window to four within a few
// rounds, and it stays there (one more brought nothing, so it steps back).
TEST(CopyWindow, PiecesAreWeighedByTheBytesOfEachRound)
{
    TQCopyWindow w;
    w.concurrentSeen();
    quint64 total = 0;
    QList<int> sizes; // at the end of each round
    for (qint64 now = 0; now <= 12 * TQCopyWindow::RoundMs; now += 10) {
        w.progressed(total, now);
        if (now > 0 && now % TQCopyWindow::RoundMs == 0)
            sizes << w.size();
        total += quint64(qMin(w.size(), 4)) * 10000; // each conversation 10,000 bytes per 10 ms
    }
    EXPECT_EQ(sizes.mid(0, 5), (QList<int>{3, 4, 5, 5, 5})) << "one step per round, then it stays";
    EXPECT_EQ(sizes.last(), 5);
}

// Passes calls on to a real member, fails the pieces a script names, holds
// the pieces still at a gate while asked to, and counts pieces in flight.
class FlakyEndpoint : public TQMemberCopyEndpoint
{
public:
    struct Shared
    {
        std::mutex lock;
        std::condition_variable wake;
        // How often a fetch or send of the piece at an offset fails, and how.
        QHash<quint64, int> failTimes;
        int failCode = TQError::Failed;
        QList<quint64> asked;
        bool gate = false; // hold every fetch until it opens
        std::optional<quint64> hold; // hold the piece at this offset
        int inFlight = 0;
        int most = 0;
    };
    FlakyEndpoint(const QString &ip, Shared &shared) : TQMemberCopyEndpoint(ip), m(shared) {}

    int fetchPiece(const QString &memberPath, const QString &localPath, int localFd, quint64 offset,
                   quint32 length, const Progress &progress, quint32 *received) override
    {
        int code = 0;
        if (enter(offset)) {
            // Half of it arrives before the conversation breaks off.
            TQMemberCopyEndpoint::fetchPiece(memberPath, localPath, localFd, offset, length / 2, progress, nullptr);
            code = m.failCode;
        } else {
            code = TQMemberCopyEndpoint::fetchPiece(memberPath, localPath, localFd, offset, length, progress, received);
        }
        leave();
        return code;
    }
    int sendPiece(const QString &localPath, const QString &memberPath, quint64 offset, quint32 length,
                  const Progress &progress) override
    {
        int code = 0;
        if (enter(offset)) {
            TQMemberCopyEndpoint::sendPiece(localPath, memberPath, offset, length / 2, progress);
            code = m.failCode;
        } else {
            code = TQMemberCopyEndpoint::sendPiece(localPath, memberPath, offset, length, progress);
        }
        leave();
        return code;
    }

private:
    // Counts the piece in, holds it at the gate; whether it is to fail.
    bool enter(quint64 offset)
    {
        std::unique_lock l(m.lock);
        m.asked << offset;
        m.most = qMax(m.most, ++m.inFlight);
        m.wake.notify_all();
        m.wake.wait(l, [&] { return !m.gate && m.hold != offset; });
        if (m.failTimes.value(offset) <= 0)
            return false;
        --m.failTimes[offset];
        return true;
    }
    void leave()
    {
        std::lock_guard l(m.lock);
        --m.inFlight;
    }

    Shared &m;
};

class ParallelCopyTest : public MemberCopyTest
{
protected:
    void SetUp() override
    {
        MemberCopyTest::SetUp();
        ASSERT_TRUE(makeFolder(onDrive("/Box/T")));
    }
    void put(const QString &path, const QByteArray &bytes)
    {
        ASSERT_TRUE(makeFolder(QFileInfo(path).path()));
        ASSERT_TRUE(writeBytes(path, bytes));
    }
    // A tree with large files whose sizes are no multiple of the piece and
    // small ones between them.
    void tree()
    {
        put(onDrive("/Box/T/a.bin"), patternBytes(qsizetype(3 * P + 12345), 1));
        for (int i = 0; i < 12; ++i)
            put(onDrive(QStringLiteral("/Box/T/s%1.txt").arg(i, 2, 10, QLatin1Char('0'))), patternBytes(100 + i * 311, i + 10));
        put(onDrive("/Box/T/z.bin"), patternBytes(qsizetype(2 * P + 1), 2));
    }
    // The same files at another place.
    void copyTree(const QString &from, const QString &to)
    {
        QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            put(to + path.mid(from.size()), readBytes(path));
        }
    }
    QStringList allNames(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    std::unique_ptr<TQCopyJob> job(const TQFileSystemItemList &items, const QString &fromIP, const QString &toDir,
                                   const QString &toIP)
    {
        auto j = std::make_unique<TQCopyJob>(items, fromIP, toDir, toIP, false, &observer);
        j->setEndpointFactory([this](const QString &ip) { return std::make_unique<FlakyEndpoint>(ip, shared); });
        return j;
    }
    QString ip() const { return QString::fromLatin1(memberIp); }

    RecordingObserver observer;
    FlakyEndpoint::Shared shared;
};

// Both ways: from the member's /Box/T to this computer, and from this
// computer's T to the member's /Other.
struct Way
{
    const char *what;
    bool fetch;
};
constexpr Way Ways[] = {{"from the member", true}, {"to the member", false}};

TEST_F(ParallelCopyTest, PiecesInFlightTogetherArriveByteForByte)
{
    tree();
    copyTree(onDrive("/Box/T"), local("T"));
    for (const Way &w : Ways) {
        SCOPED_TRACE(w.what);
        observer.reset();
        shared.most = 0;
        auto j = w.fetch ? job(memberItems({"/Box/T"}), ip(), local("in"), {})
                         : job(localItems({local("T")}), {}, "/Other", ip());
        ASSERT_TRUE(makeFolder(local("in")));
        EXPECT_EQ(j->run(), TQCopyJob::Done);
        const QString arrived = w.fetch ? local("in/T") : onDrive("/Other/T");
        EXPECT_EQ(treeOf(arrived), treeOf(onDrive("/Box/T")));
        EXPECT_EQ(readBytes(arrived + "/a.bin"), readBytes(onDrive("/Box/T/a.bin")));
        EXPECT_EQ(readBytes(arrived + "/z.bin"), readBytes(onDrive("/Box/T/z.bin")));
        EXPECT_EQ(allNames(arrived).filter(QRegularExpression("^\\.")), QStringList()) << "no part left";
        EXPECT_GE(shared.most, 2) << "pieces of one file travelled at once";
        // Told once each, in their order, with counters that never go back.
        const QString from = w.fetch ? QStringLiteral("/Box/T") : local("T");
        QStringList expected{from, from + "/a.bin"};
        for (int i = 0; i < 12; ++i)
            expected << from + QStringLiteral("/s%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        expected << from + "/z.bin";
        EXPECT_EQ(observer.done, expected);
        EXPECT_FALSE(observer.wentBack);
        EXPECT_EQ(observer.last.completeSize, observer.last.totalSize);
        EXPECT_EQ(observer.last.completeCount, observer.last.totalCount);
        EXPECT_TRUE(observer.errors.isEmpty());
    }
}

TEST_F(ParallelCopyTest, PieceThatFailsMidWayIsAskedOnceMoreOrReportedOnce)
{
    const QByteArray bytes = patternBytes(qsizetype(4 * P + 99), 3);
    put(onDrive("/Box/T/big.bin"), bytes);
    put(local("big.bin"), bytes);
    const struct
    {
        const char *what;
        int times;
        int code;
        int exitCode;
        int askedThere; // how often the failing piece was asked for
        bool partKept;  // the whole pieces before it wait for the next copy
    } cases[] = {
        {"cut off once: asked again, the file arrives", 1, TQError::Failed, TQCopyJob::Done, 2, false},
        {"cut off twice: the file fails, once", 2, TQError::Failed, TQCopyJob::Failed, 2, true},
        {"refused: not asked again", 1, TQError::AccessFailed, TQCopyJob::Failed, 1, false},
    };
    for (const Way &w : Ways) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(w.what) + ": " + c.what);
            observer.reset();
            const QString into = w.fetch ? local("in") : onDrive("/Other");
            QDir(into).removeRecursively();
            ASSERT_TRUE(makeFolder(into));
            shared.asked.clear();
            shared.failTimes = {{2 * P, c.times}};
            shared.failCode = c.code;
            auto j = w.fetch ? job(memberItems({"/Box/T/big.bin"}), ip(), into, {})
                             : job(localItems({local("big.bin")}), {}, "/Other", ip());
            EXPECT_EQ(j->run(), c.exitCode);
            EXPECT_EQ(shared.asked.count(2 * P), c.askedThere);
            EXPECT_FALSE(observer.wentBack);
            if (c.exitCode == TQCopyJob::Done) {
                EXPECT_EQ(readBytes(into + "/big.bin"), bytes);
                EXPECT_TRUE(observer.errors.isEmpty());
                EXPECT_EQ(allNames(into), QStringList{"big.bin"});
                continue;
            }
            EXPECT_EQ(observer.errors.size(), 1) << observer.errors.join(u'\n').toStdString();
            EXPECT_FALSE(QFileInfo::exists(into + "/big.bin")) << "nothing under the real name";
            const QStringList names = allNames(into);
            if (!c.partKept) {
                EXPECT_TRUE(names.isEmpty()) << names.join(u',').toStdString();
                continue;
            }
            // Here the part keeps its journal beside it; a part on a member
            // has its journal on this computer.
            QStringList parts = names;
            if (w.fetch) {
                ASSERT_EQ(names.filter(QStringLiteral(".journal")).size(), 1) << names.join(u',').toStdString();
                parts.removeAll(names.filter(QStringLiteral(".journal")).first());
            }
            ASSERT_EQ(parts.size(), 1) << names.join(u',').toStdString();
            // The pieces before the gap; here the part is cut back to them,
            // on a member whatever arrived behind them stays for the next
            // copy to check.
            const QByteArray part = readBytes(into + u'/' + parts.first());
            if (w.fetch)
                EXPECT_EQ(part, bytes.left(qsizetype(2 * P)));
            else
                EXPECT_EQ(part.left(qsizetype(2 * P)), bytes.left(qsizetype(2 * P)));
        }
    }
}

// A piece that does not move holds back the pieces far beyond it: a part
// cut off then holds every byte before its end less that lead, which the
// next copy relies on.
TEST_F(ParallelCopyTest, NoPieceStartsFarBeyondOneThatHangs)
{
    const QByteArray bytes = patternBytes(qsizetype(TQCopyJob::PieceLead + 4 * P + 5), 8);
    put(onDrive("/Box/T/big.bin"), bytes);
    put(local("big.bin"), bytes);
    for (const Way &w : Ways) {
        SCOPED_TRACE(w.what);
        const QString into = w.fetch ? local("in") : onDrive("/Other");
        ASSERT_TRUE(makeFolder(into));
        shared.asked.clear();
        shared.hold = 0;
        auto j = w.fetch ? job(memberItems({"/Box/T/big.bin"}), ip(), into, {})
                         : job(localItems({local("big.bin")}), {}, "/Other", ip());
        j->start();
        {
            std::unique_lock l(shared.lock);
            const auto beyond = [&] {
                return std::any_of(shared.asked.begin(), shared.asked.end(),
                                   [](quint64 o) { return o >= TQCopyJob::PieceLead; });
            };
            // The pieces up to the lead go by; then nothing more starts.
            ASSERT_TRUE(shared.wake.wait_for(l, std::chrono::seconds(20),
                                             [&] { return shared.asked.contains(TQCopyJob::PieceLead - P); }));
            EXPECT_FALSE(shared.wake.wait_for(l, std::chrono::milliseconds(700), beyond));
            shared.hold.reset();
        }
        shared.wake.notify_all();
        EXPECT_EQ(j->wait(), TQCopyJob::Done);
        EXPECT_EQ(readBytes(into + "/big.bin"), bytes);
    }
}

TEST_F(ParallelCopyTest, CancelWithSeveralPiecesInFlightLeavesNothingUnderARealName)
{
    tree();
    copyTree(onDrive("/Box/T"), local("T"));
    for (const Way &w : Ways) {
        SCOPED_TRACE(w.what);
        observer.reset();
        shared.gate = true;
        const QString into = w.fetch ? local("in") : onDrive("/Other");
        ASSERT_TRUE(makeFolder(into));
        auto j = w.fetch ? job(memberItems({"/Box/T/a.bin"}), ip(), into, {})
                         : job(localItems({local("T/a.bin")}), {}, "/Other", ip());
        j->start();
        {
            std::unique_lock l(shared.lock);
            ASSERT_TRUE(shared.wake.wait_for(l, std::chrono::seconds(20), [&] { return shared.inFlight >= 2; }));
            j->cancel();
            shared.gate = false;
        }
        shared.wake.notify_all();
        EXPECT_EQ(j->wait(), TQCopyJob::Cancelled);
        EXPECT_TRUE(allNames(into).isEmpty()) << "neither the file nor its part: "
                                              << allNames(into).join(u',').toStdString();
        EXPECT_TRUE(observer.done.isEmpty());
        EXPECT_TRUE(observer.errors.isEmpty());
    }
}

TEST_F(ParallelCopyTest, CancelWithSmallUploadsInFlightLeavesNoHalfFileOnTheMember)
{
    for (int i = 0; i < 30; ++i)
        put(local(QStringLiteral("U/f%1").arg(i, 2, 10, QLatin1Char('0'))), patternBytes(2000 + i, i));
    TQCopyJob *running = nullptr;
    int told = 0;
    observer.onItemDone = [&](const TQFileSystemItemPtr &, const QString &) {
        if (++told == 4)
            running->cancel();
    };
    auto j = job(localItems({local("U")}), {}, "/Box", ip());
    running = j.get();
    EXPECT_EQ(j->run(), TQCopyJob::Cancelled);
    // Whatever is there under a real name is whole; no part is left.
    for (const QString &name : allNames(onDrive("/Box/U"))) {
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
        EXPECT_EQ(readBytes(onDrive("/Box/U/" + name)), readBytes(local("U/" + name))) << name.toStdString();
    }
    EXPECT_EQ(observer.done.size(), 4);
}

// Holds the fetch or the send of one named small file until told, and
// notes the names of the files asked for after it.
class HoldingEndpoint : public TQMemberCopyEndpoint
{
public:
    struct Shared
    {
        std::mutex lock;
        std::condition_variable wake;
        QString held;
        bool open = false;
        QStringList asked; // names, in the order asked
    };
    HoldingEndpoint(const QString &ip, Shared &shared) : TQMemberCopyEndpoint(ip), m(shared) {}

    int fetchPiece(const QString &memberPath, const QString &localPath, int localFd, quint64 offset,
                   quint32 length, const Progress &progress, quint32 *received) override
    {
        if (ask(memberPath)) {
            std::unique_lock l(m.lock);
            m.wake.wait(l, [&] { return m.open; });
        }
        return TQMemberCopyEndpoint::fetchPiece(memberPath, localPath, localFd, offset, length, progress, received);
    }
    int sendPiece(const QString &localPath, const QString &memberPath, quint64 offset, quint32 length,
                  const Progress &progress) override
    {
        if (ask(localPath)) {
            std::unique_lock l(m.lock);
            m.wake.wait(l, [&] { return m.open; });
        }
        return TQMemberCopyEndpoint::sendPiece(localPath, memberPath, offset, length, progress);
    }

private:
    // Notes the name; true for the one held.
    bool ask(const QString &path)
    {
        const QString name = QFileInfo(path).fileName();
        std::lock_guard l(m.lock);
        m.asked << name;
        m.wake.notify_all();
        return name == m.held;
    }

    Shared &m;
};

// Refuses the fetch of f1; holds the fetch of one named file until the
// job's stop flag for the member is set, or 20 seconds have gone by, and
// notes which it was.
class CutOffEndpoint : public TQMemberCopyEndpoint
{
public:
    CutOffEndpoint(const QString &ip, QString held, std::atomic<int> &calledOff)
        : TQMemberCopyEndpoint(ip), m_held(std::move(held)), m_calledOff(calledOff)
    {
    }
    void setStopFlag(const std::atomic<bool> *stop) override
    {
        m_stopFlag = stop;
        TQMemberCopyEndpoint::setStopFlag(stop);
    }
    int fetchPiece(const QString &memberPath, const QString &localPath, int localFd, quint64 offset,
                   quint32 length, const Progress &progress, quint32 *received) override
    {
        if (QFileInfo(memberPath).fileName() == QStringLiteral("f1"))
            return TQError::AccessFailed;
        if (QFileInfo(memberPath).fileName() != m_held)
            return TQMemberCopyEndpoint::fetchPiece(memberPath, localPath, localFd, offset, length, progress, received);
        // A conversation that hangs sees the flag the moment it is set.
        for (int i = 0; i < 2000 && !(m_stopFlag && *m_stopFlag); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_calledOff = m_stopFlag && *m_stopFlag ? 1 : 0;
        return TQError::Cancelled;
    }

private:
    QString m_held;
    std::atomic<int> &m_calledOff;
    const std::atomic<bool> *m_stopFlag = nullptr;
};

// A job that ends while a small file asked for ahead of its turn still
// travels calls that fetch off rather than waiting for the member's answer
// nobody will take up. Here the member refuses the file before it.
TEST_F(ParallelCopyTest, AFetchAheadStillTravellingWhenTheJobEndsIsCalledOff)
{
    for (const char *name : {"f1", "f2", "f3"})
        put(onDrive(QStringLiteral("/Box/T/C/") + name), patternBytes(500, 1));
    const TQFileSystemItemList items = memberItems({"/Box/T/C"});
    std::atomic<int> calledOff{-1};
    auto j = std::make_unique<TQCopyJob>(items, ip(), local(), QString(), false, &observer);
    j->setEndpointFactory([&](const QString &a) { return std::make_unique<CutOffEndpoint>(a, "f2", calledOff); });
    EXPECT_EQ(j->run(), TQCopyJob::Failed);
    EXPECT_EQ(calledOff, 1) << "the fetch of f2 was asked for ahead and called off at the end";
    EXPECT_EQ(observer.errors.size(), 1) << observer.errors.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(local("C/f2")));
}

// One small file held up on its way (a handshake waiting for the kernel's
// second SYN, say) does not hold up the files behind it: they travel and
// wait in order for their turn, far more of them than the window of
// conversations in flight, and the copy ends whole once it comes.
TEST_F(ParallelCopyTest, ASmallFileHeldUpLetsTheFilesBehindItGoBy)
{
    constexpr int Files = 40;
    constexpr int Beyond = 20; // well past the window's largest
    static_assert(Beyond > TQCopyWindow::Max);
    for (int i = 0; i < Files; ++i) {
        const QString name = QStringLiteral("Q/f%1").arg(i, 2, 10, QLatin1Char('0'));
        put(onDrive("/Box/T/" + name), patternBytes(1000 + i * 37, i));
        put(local(name), patternBytes(1000 + i * 37, i));
    }
    for (const Way &w : Ways) {
        SCOPED_TRACE(w.what);
        HoldingEndpoint::Shared holding;
        holding.held = QStringLiteral("f10");
        const QString into = w.fetch ? local("in") : onDrive("/Other");
        ASSERT_TRUE(makeFolder(into));
        auto j = std::make_unique<TQCopyJob>(w.fetch ? memberItems({"/Box/T/Q"}) : localItems({local("Q")}),
                                             w.fetch ? ip() : QString(), w.fetch ? into : QStringLiteral("/Other"),
                                             w.fetch ? QString() : ip(), false, &observer);
        j->setEndpointFactory([&](const QString &a) { return std::make_unique<HoldingEndpoint>(a, holding); });
        j->start();
        {
            std::unique_lock l(holding.lock);
            const auto goneBy = [&] {
                const qsizetype at = holding.asked.indexOf(holding.held);
                return at >= 0 && holding.asked.size() - at - 1 >= Beyond;
            };
            EXPECT_TRUE(holding.wake.wait_for(l, std::chrono::seconds(20), goneBy))
                << "asked after the one held: " << holding.asked.join(u' ').toStdString();
            holding.open = true;
        }
        holding.wake.notify_all();
        EXPECT_EQ(j->wait(), TQCopyJob::Done);
        for (int i = 0; i < Files; ++i) {
            const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(readBytes(into + "/Q/" + name), readBytes(local("Q/" + name))) << name.toStdString();
        }
    }
}

// A member whose server takes one connection at a time, with the time
// limits cut to a twentieth: the conversations waiting their turn must
// neither fail nor time out, and they stay few.
class SerialMemberTest : public ParallelCopyTest
{
protected:
    void SetUp() override
    {
        ParallelCopyTest::SetUp();
        TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("0.05"));
        relay = std::make_unique<TestRelay>(QString::fromLatin1(memberIp), server->port());
        relay->serveOneAtATime(std::chrono::milliseconds(5));
        ASSERT_TRUE(relay->listen());
    }
    void TearDown() override
    {
        relay.reset();
        TQConfig::unset(TQConfig::ProtocolTimeoutScale);
        ParallelCopyTest::TearDown();
    }
    // Through the relay from here on.
    void viaRelay() { TQConfig::set(TQConfig::SharingPort, QString::number(relay->port())); }

    std::unique_ptr<TestRelay> relay;
};

TEST_F(SerialMemberTest, ConversationsWaitingTheirTurnNeitherFailNorTimeOut)
{
    tree();
    for (int i = 0; i < 12; ++i)
        put(local(QStringLiteral("up/u%1").arg(i)), patternBytes(300 + i, i));
    put(local("up/big.bin"), patternBytes(qsizetype(2 * P + 7), 9));
    const TQFileSystemItemList fromMember = memberItems({"/Box/T"});
    viaRelay();
    {
        auto j = job(fromMember, relay->address(), local(), {});
        EXPECT_EQ(j->run(), TQCopyJob::Done);
        EXPECT_TRUE(observer.errors.isEmpty()) << observer.errors.join(u'\n').toStdString();
        EXPECT_EQ(treeOf(local("T")), treeOf(onDrive("/Box/T")));
    }
    observer.reset();
    {
        auto j = job(localItems({local("up")}), {}, "/Other", relay->address());
        EXPECT_EQ(j->run(), TQCopyJob::Done);
        EXPECT_TRUE(observer.errors.isEmpty()) << observer.errors.join(u'\n').toStdString();
        EXPECT_EQ(treeOf(onDrive("/Other/up")), treeOf(local("up")));
    }
    EXPECT_GE(relay->mostAtOnce(), 2) << "several were in flight";
    // The window's transfers and, beside them, at most one conversation of
    // the job's own (a folder's listing, a rename check): never more
    // waiting than the backlog of five of earlier software holds.
    EXPECT_LE(relay->mostAtOnce(), TQCopyWindow::UntilConcurrent + 1) << "never more waiting than a backlog holds";
}

// Two pieces sent at once, a few times over: the member that serves both
// at the same time is told apart from one that serves one connection at a
// time, whose replies to the second come only after the first's last.
TEST_F(SerialMemberTest, AMemberServingSeveralAtOnceIsToldFromOneServingOneAtATime)
{
    put(local("piece.bin"), patternBytes(qsizetype(P), 6));
    const struct
    {
        const char *what;
        bool serial;
    } cases[] = {{"the member itself", false}, {"one connection at a time", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.serial)
            viaRelay();
        TQMemberCopyEndpoint member(c.serial ? relay->address() : ip());
        for (int round = 0; round < 3; ++round) {
            std::thread pieces[2];
            int codes[2] = {-1, -1};
            for (int i = 0; i < 2; ++i) {
                const QString target = QStringLiteral("/Box/T/p%1").arg(i);
                ASSERT_EQ(member.createOver(target, P), 0);
                pieces[i] = std::thread([&, i, target] { codes[i] = member.sendPiece(local("piece.bin"), target, 0, quint32(P), {}); });
            }
            for (auto &t : pieces)
                t.join();
            EXPECT_EQ(codes[0], 0);
            EXPECT_EQ(codes[1], 0);
        }
        EXPECT_EQ(member.servesSeveral(), !c.serial);
    }
}

// A member whose server accepts a connection only once the one before it
// is over, with a listen backlog of 5 as in earlier software: what waits
// beyond the backlog is dropped by the kernel and tried again a second
// later at the soonest; the connect limit here is a quarter of that, so a
// conversation left waiting so fails and is reported. Many small files and
// a file of several pieces, both ways, pass without one.
TEST_F(SerialMemberTest, ABacklogOfFiveHoldsEveryConversationWaitingItsTurn)
{
    TestRelay door(QString::fromLatin1(memberIp), server->port());
    door.serveOneAtATime({}, 5);
    ASSERT_TRUE(door.listen());
    for (int i = 0; i < 90; ++i) {
        const QString name = QStringLiteral("%1/f%2.txt").arg(i / 30).arg(i, 3, 10, QLatin1Char('0'));
        put(onDrive("/Box/T/" + name), patternBytes(200 + i * 7, i));
        put(local("up/" + name), patternBytes(300 + i * 5, i + 1));
    }
    put(onDrive("/Box/T/big.bin"), patternBytes(qsizetype(3 * P + 5), 4));
    put(local("up/big.bin"), patternBytes(qsizetype(3 * P + 9), 5));
    const TQFileSystemItemList fromMember = memberItems({"/Box/T"});
    TQConfig::set(TQConfig::SharingPort, QString::number(door.port()));
    const struct
    {
        const char *what;
        TQFileSystemItemList items;
        QString fromIP, toDir, toIP, copied, original;
    } cases[] = {
        {"from the member", fromMember, door.address(), local(), {}, local("T"), onDrive("/Box/T")},
        {"to the member", localItems({local("up")}), {}, "/Other", door.address(), onDrive("/Other/up"), local("up")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        observer.reset();
        auto j = job(c.items, c.fromIP, c.toDir, c.toIP);
        EXPECT_EQ(j->run(), TQCopyJob::Done);
        EXPECT_TRUE(observer.errors.isEmpty()) << observer.errors.join(u'\n').toStdString();
        EXPECT_EQ(treeOf(c.copied), treeOf(c.original));
    }
}

// Conversations of each command type for small files sent to a member.
class UploadRoundTripsTest : public ParallelCopyTest
{
protected:
    void SetUp() override
    {
        ParallelCopyTest::SetUp();
        relay = std::make_unique<TestRelay>(QString::fromLatin1(memberIp), server->port());
        ASSERT_TRUE(relay->listen());
        TQConfig::set(TQConfig::SharingPort, QString::number(relay->port()));
    }
    void TearDown() override
    {
        relay.reset();
        ParallelCopyTest::TearDown();
    }
    std::unique_ptr<TestRelay> relay;
};

TEST_F(UploadRoundTripsTest, SmallFilesNeedNoTypeProbeWhereTheListingAnswers)
{
    enum : quint8 { List = 3, Create = 6, Put = 2, Rename = 9, Type = 10 };
    constexpr int N = 10;
    for (int i = 0; i < N; ++i)
        put(local(QStringLiteral("F/f%1").arg(i)), patternBytes(500 + i, i));
    put(onDrive("/Box/old.txt"), "old");
    const struct
    {
        const char *what;
        QStringList items;
        QString toDir;
        int lists;
        int types;
        int questions;
    } cases[] = {
        // The folder made on the member, then per file its part, its put
        // and its rename; the first rename of a folder asks whether renames
        // work there.
        {"into a folder the job makes", {local("F")}, "/Other", 0, 0, 0},
        // One listing of the folder answers for every file.
        {"into a folder that is there", {local("F/f0"), local("F/f1"), local("F/f2")}, "/Box", 1, 0, 0},
        // The one name the listing has is asked about, and only that one.
        {"a name the listing has", {local("F/f3"), local("old.txt")}, "/Box", 1, 1, 1},
    };
    put(local("old.txt"), "new");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        observer.reset();
        observer.answers = {{TQCopyClashAnswer::Yes, false}};
        const QList<quint8> before = relay->conversations();
        auto j = job(localItems(c.items), {}, c.toDir, relay->address());
        EXPECT_EQ(j->run(), TQCopyJob::Done);
        EXPECT_TRUE(observer.errors.isEmpty()) << observer.errors.join(u'\n').toStdString();
        const QList<quint8> all = relay->conversations();
        const QList<quint8> seen = all.mid(before.size());
        const int files = c.items.size() == 1 ? N : int(c.items.size());
        EXPECT_EQ(seen.count(Type), c.types);
        EXPECT_EQ(seen.count(List), c.lists);
        EXPECT_EQ(seen.count(Put), files);
        EXPECT_EQ(seen.count(Create), files + (c.items.size() == 1 ? 1 : 0));
        EXPECT_EQ(observer.questions.size(), c.questions);
        // Per file: create the part, put, rename, and one rename per folder
        // to learn whether renames work there; a replacement's old file
        // steps aside (a rename) and goes (a delete).
        EXPECT_EQ(seen.count(Rename), files + 1 + (c.questions ? 1 : 0));
    }
    EXPECT_EQ(treeOf(onDrive("/Other/F")), treeOf(local("F")));
    EXPECT_EQ(readBytes(onDrive("/Box/old.txt")), "new");
}

} // namespace

// The system gives no more threads (a limit on processes, memory short):
// the job fails with a message that says so, the pieces and files under
// way end, and nothing is lost: each source is still there or whole at its
// target, no half file under a real name, and the process goes on.
TEST_F(ParallelCopyTest, AThreadThatCannotBeStartedFailsTheJobAndLosesNothing)
{
    tree();
    copyTree(onDrive("/Box/T"), local("T"));
    copyTree(onDrive("/Box/T"), local("original"));
    const struct
    {
        const char *what;
        int threads; // started before the system refuses, the job's own first
        bool small;  // small files only
    } cases[] = {
        {"not even the job's own", 0, false},
        {"no worker for the first piece", 1, false},
        {"no worker for the second piece in flight", 2, false},
        {"no worker for the small files", 1, true},
    };
    for (const Way &w : Ways) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(w.what) + ": " + c.what);
            observer.reset();
            const QString into = w.fetch ? local("in") : onDrive("/Other");
            QDir(into).removeRecursively();
            ASSERT_TRUE(makeFolder(into));
            const QString from = w.fetch ? onDrive("/Box/T") : local("T");
            QStringList names = allNames(from);
            if (c.small)
                names = names.filter(QStringLiteral(".txt"));
            TQFileSystemItemList items;
            for (const QString &name : names)
                items << (w.fetch ? memberItems({"/Box/T/" + name}) : localItems({local("T/" + name)}));
            auto j = std::make_unique<TQCopyJob>(items, w.fetch ? ip() : QString(), w.fetch ? into : "/Other",
                                                 w.fetch ? QString() : ip(), true, &observer);
            j->setEndpointFactory([this](const QString &a) { return std::make_unique<FlakyEndpoint>(a, shared); });
            auto started = std::make_shared<std::atomic<int>>(0);
            j->setThreadStarter([started, allowed = c.threads](std::function<void()> body) {
                if (++*started > allowed)
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                return std::thread(std::move(body));
            });
            j->start();
            EXPECT_EQ(j->wait(), TQCopyJob::Failed);
            EXPECT_EQ(observer.finishedWith, TQCopyJob::Failed);
            ASSERT_EQ(observer.errors.size(), 1) << observer.errors.join(u'\n').toStdString();
            EXPECT_TRUE(observer.errors.first().contains(QStringLiteral("スレッドを開始できません")))
                << observer.errors.first().toStdString();
            EXPECT_EQ(allNames(into).filter(QRegularExpression("^\\.")), QStringList()) << "no part left";
            for (const QString &name : names) {
                const QByteArray bytes = readBytes(local("original/" + name));
                const bool atSource = QFileInfo::exists(from + u'/' + name);
                const bool atTarget = QFileInfo::exists(into + u'/' + name);
                EXPECT_TRUE(atSource || atTarget) << "lost: " << name.toStdString();
                if (atTarget)
                    EXPECT_EQ(readBytes(into + u'/' + name), bytes) << name.toStdString();
                if (!atSource)
                    ASSERT_TRUE(writeBytes(from + u'/' + name, bytes)); // for the next case
            }
        }
    }
}
