#include "tests/members/copyjob_support.h"

#include <QDir>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

// A copy cut off by a member that went away, and the next copy of the same
// file to the same place: it goes on from the whole pieces kept in the
// hidden part, after checking the last of them against the source, and
// starts again when they do not hold up.

namespace {

using Piece = RecordingEndpoint::Piece;
constexpr quint64 P = TQCopyJob::PieceSize;

class CopyResumeTest : public MemberCopyTest
{
protected:
    struct Direction
    {
        const char *what;
        bool fetch; // from the member to this computer, or back
    };

    void SetUp() override
    {
        MemberCopyTest::SetUp();
        ASSERT_TRUE(makeFolder(onDrive("/Box")));
    }
    int run(const Direction &d)
    {
        pieces.clear();
        observer.reset();
        const TQFileSystemItemList items =
            d.fetch ? memberItems({"/Box/big.bin"}) : localItems({local("big.bin")});
        TQCopyJob job(items, d.fetch ? ip() : QString(), d.fetch ? local() : "/Other", d.fetch ? QString() : ip(),
                      false, &observer);
        job.setEndpointFactory([this](const QString &a) { return std::make_unique<RecordingEndpoint>(a, &pieces); });
        job.start();
        return job.wait();
    }
    void source(const Direction &d, const QByteArray &bytes)
    {
        ASSERT_TRUE(writeBytes(d.fetch ? onDrive("/Box/big.bin") : local("big.bin"), bytes));
    }
    QString targetFolder(const Direction &d) const { return d.fetch ? local() : onDrive("/Other"); }
    QStringList names(const Direction &d) const
    {
        return QDir(targetFolder(d)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    void clearTarget(const Direction &d)
    {
        QDir(targetFolder(d)).removeRecursively();
        ASSERT_TRUE(makeFolder(targetFolder(d)));
    }
    QString partPath(const Direction &d) const
    {
        for (const QString &n : QDir(targetFolder(d)).entryList(QDir::Files | QDir::Hidden))
            if (n.startsWith(".big.bin.") && n.endsWith(".part"))
                return targetFolder(d) + u'/' + n;
        return {};
    }
    // Cuts the first copy off once its first two pieces are there: the
    // member goes before any later piece starts, so that what the cut
    // leaves is those two pieces and nothing behind them.
    void cutAfterTwoPieces()
    {
        RecordingEndpoint::pieceGate = [this](quint64 offset, bool done) {
            std::unique_lock l(m_gateLock);
            if (done) {
                if (offset < 2 * P && ++m_firstTwoDone == 2) {
                    server->stop();
                    m_gate.notify_all();
                }
            } else if (offset >= 2 * P) {
                m_gate.wait_for(l, std::chrono::seconds(10), [this] { return m_firstTwoDone >= 2; });
            }
        };
    }
    void TearDown() override
    {
        RecordingEndpoint::pieceGate = nullptr;
        MemberCopyTest::TearDown();
    }
    void memberBack()
    {
        observer.onProgress = nullptr;
        RecordingEndpoint::pieceGate = nullptr;
        m_firstTwoDone = 0;
        server = std::make_unique<TQServer>();
        server->startWithPort(0);
        TQConfig::set(TQConfig::SharingPort, QString::number(server->port()));
    }
    // Bytes moved by the last run, the checks apart; the lowest offset moved
    // (pieces travel several at once, so the first one asked need not be it).
    // The last piece fetched asks for one byte more than the file's size,
    // to learn whether the file ends there: that byte never comes, and is
    // no byte moved.
    quint64 moved(quint64 *first = nullptr) const
    {
        const quint64 size = quint64(bytes.size());
        quint64 sum = 0;
        bool seen = false;
        for (const Piece &p : pieces) {
            if (p.check)
                continue;
            if (first && (!seen || p.offset < *first))
                *first = p.offset;
            seen = true;
            sum += p.fetch && p.offset + p.length > size ? size - qMin(p.offset, size) : p.length;
        }
        return sum;
    }
    QList<Piece> checks() const
    {
        QList<Piece> out;
        for (const Piece &p : pieces)
            if (p.check)
                out << p;
        return out;
    }
    // The reads that compare a kept part with its source, as "offset+length".
    static QStringList checkedAs(const QList<Piece> &reads)
    {
        QStringList out;
        for (const Piece &p : reads)
            out << QStringLiteral("%1+%2").arg(p.offset).arg(p.length);
        out.sort();
        return out;
    }
    // What a copy going on from kept bytes reads to compare: nothing of a
    // part on this computer, whose journal vouches for it; of a part on a
    // member, the last 64 KiB of the last kept piece, which tells a part
    // that something other than the copy wrote since.
    static QStringList expectedChecks(const Direction &d, quint64 kept)
    {
        if (d.fetch)
            return {};
        return {QStringLiteral("%1+%2").arg(kept - 65536).arg(65536)};
    }
    QString ip() const { return QString::fromLatin1(memberIp); }
    QString arrived(const Direction &d) const { return d.fetch ? local("big.bin") : onDrive("/Other/big.bin"); }

    RecordingObserver observer;
    QList<Piece> pieces;
    std::mutex m_gateLock;
    std::condition_variable m_gate;
    int m_firstTwoDone = 0;
    const Direction directions[2] = {{"from the member", true}, {"to the member", false}};
    const QByteArray bytes = patternBytes(qsizetype(5 * P + 777), 7);
};

TEST_F(CopyResumeTest, CopyCutOffGoesOnFromTheKeptPiecesInBothDirections)
{
    const UmaskScope mask(027);
    const QDateTime changed = QDateTime::fromSecsSinceEpoch(981173106, Qt::UTC);
    for (const Direction &d : directions) {
        SCOPED_TRACE(d.what);
        source(d, bytes);
        {
            QFile f(d.fetch ? onDrive("/Box/big.bin") : local("big.bin"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(changed, QFileDevice::FileModificationTime));
        }
        cutAfterTwoPieces();
        EXPECT_EQ(run(d), TQCopyJob::Failed);
        EXPECT_FALSE(QFileInfo::exists(arrived(d))) << "nothing under the real name";
        const QString part = partPath(d);
        ASSERT_FALSE(part.isEmpty()) << names(d).join(u',').toStdString();
        const quint64 kept = quint64(QFileInfo(part).size());
        EXPECT_GE(kept, 2 * P);
        EXPECT_EQ(kept % P, 0u);
        EXPECT_EQ(readBytes(part), bytes.left(qsizetype(kept)));

        memberBack();
        EXPECT_EQ(run(d), TQCopyJob::Done);
        EXPECT_EQ(readBytes(arrived(d)), bytes);
        EXPECT_EQ(names(d), QStringList{"big.bin"}) << "the part is gone";
        quint64 first = 0;
        EXPECT_EQ(moved(&first), quint64(bytes.size()) - kept) << "only what was missing travelled";
        EXPECT_EQ(first, kept);
        EXPECT_EQ(checkedAs(checks()), expectedChecks(d, kept))
            << "the journal vouches for the kept pieces; of a member's part, the last packet is read back";
        EXPECT_EQ(observer.last.completeSize, bytes.size()) << "the kept bytes count as done";
        EXPECT_FALSE(observer.wentBack);
        if (d.fetch) {
            // Taken up again, the part is still a copy like any other here.
            struct stat st{};
            ASSERT_EQ(::stat(QFile::encodeName(arrived(d)).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_EQ(QFileInfo(arrived(d)).lastModified().toSecsSinceEpoch(), changed.toSecsSinceEpoch());
        }
        clearTarget(d);
    }
}

// Pieces travel several at once, so a copy cut off may leave a later piece
// on the disk and an earlier one never written: that gap reads as zeros. It
// is found and sent again, also where the source's piece ends in zeros of
// its own and only the whole piece tells.
TEST_F(CopyResumeTest, GapLeftByPiecesInFlightIsFoundAndFilled)
{
    const struct
    {
        const char *what;
        bool zeroEnd;
    } cases[] = {
        {"the missing piece ends in the source's own bytes", false},
        {"the missing piece ends in zeros in the source too", true},
    };
    for (const Direction &d : directions) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(d.what) + ", " + c.what);
            QByteArray src = bytes;
            if (c.zeroEnd)
                src.replace(qsizetype(3 * P - 100000), 100000, QByteArray(100000, '\0'));
            source(d, src);
            cutAfterTwoPieces();
            EXPECT_EQ(run(d), TQCopyJob::Failed);
            const QString part = partPath(d);
            ASSERT_FALSE(part.isEmpty());
            ASSERT_GE(QFileInfo(part).size(), qint64(2 * P));
            // As if the fourth piece had arrived and the third had not.
            QFile f(part);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(qint64(2 * P)) && f.seek(qint64(3 * P)));
            ASSERT_EQ(f.write(src.mid(qsizetype(3 * P), qsizetype(P))), qint64(P));
            f.close();

            memberBack();
            EXPECT_EQ(run(d), TQCopyJob::Done);
            EXPECT_EQ(readBytes(arrived(d)), src);
            quint64 first = 0;
            moved(&first);
            EXPECT_EQ(first, 2 * P) << "went on from the gap";
            clearTarget(d);
        }
    }
}

TEST_F(CopyResumeTest, PartThatDoesNotMatchTheSourceIsStartedOver)
{
    const struct
    {
        const char *what;
        std::function<void(const QString &part)> spoil;
    } spoils[] = {
        {"a byte of the last kept piece differs",
         [](const QString &part) {
             QByteArray b = readBytes(part);
             b[b.size() - 10] = char(b[b.size() - 10] ^ 0x5a);
             ASSERT_TRUE(writeBytes(part, b));
         }},
        {"longer than the source", [this](const QString &part) { ASSERT_TRUE(writeBytes(part, bytes + "more")); }},
    };
    for (const Direction &d : directions) {
        for (const auto &s : spoils) {
            SCOPED_TRACE(std::string(d.what) + ", " + s.what);
            source(d, bytes);
            cutAfterTwoPieces();
            EXPECT_EQ(run(d), TQCopyJob::Failed);
            const QString part = partPath(d);
            ASSERT_FALSE(part.isEmpty());
            s.spoil(part);

            memberBack();
            EXPECT_EQ(run(d), TQCopyJob::Done);
            EXPECT_EQ(readBytes(arrived(d)), bytes);
            EXPECT_EQ(names(d), QStringList{"big.bin"});
            quint64 first = 1;
            EXPECT_EQ(moved(&first), quint64(bytes.size())) << "everything travelled again";
            EXPECT_EQ(first, 0u);
            clearTarget(d);
        }
    }
}

// A part on this computer is gone on from only as its journal vouches:
// bytes of a kept piece changed behind the copy's back (anywhere in it, also
// where no tail or sample would look), a journal that is gone, or one of
// another source, and nothing of that part is taken.
TEST_F(CopyResumeTest, KeptPieceWhoseBytesNoLongerMatchTheJournalIsFetchedAgain)
{
    const Direction &d = directions[0];
    const auto flipAt = [](qint64 at) {
        return [at](const QString &part) {
            QByteArray b = readBytes(part);
            ASSERT_GT(b.size(), at);
            b[at] = char(b[at] ^ 0x5a);
            ASSERT_TRUE(writeBytes(part, b));
        };
    };
    const auto journalOf = [](const QString &part) -> QString { return part.chopped(5) + QStringLiteral(".journal"); };
    const struct
    {
        const char *what;
        std::function<void(const QString &part)> spoil;
    } spoils[] = {
        {"the first byte of the first piece", flipAt(0)},
        {"the middle of the first piece", flipAt(qint64(P / 2))},
        {"the first byte of the second piece", flipAt(qint64(P))},
        {"the journal is gone", [&](const QString &part) { ASSERT_TRUE(QFile::remove(journalOf(part))); }},
        {"the journal names another source",
         [&](const QString &part) {
             QByteArray j = readBytes(journalOf(part));
             ASSERT_GT(j.size(), 20);
             j[14] = char(j[14] ^ 0x01); // inside the identity
             ASSERT_TRUE(writeBytes(journalOf(part), j));
         }},
    };
    for (const auto &sp : spoils) {
        SCOPED_TRACE(sp.what);
        source(d, bytes);
        cutAfterTwoPieces();
        EXPECT_EQ(run(d), TQCopyJob::Failed);
        const QString part = partPath(d);
        ASSERT_FALSE(part.isEmpty());
        ASSERT_TRUE(QFileInfo::exists(journalOf(part))) << names(d).join(u',').toStdString();
        sp.spoil(part);

        memberBack();
        EXPECT_EQ(run(d), TQCopyJob::Done);
        EXPECT_TRUE(readBytes(arrived(d)) == bytes);
        quint64 first = 1;
        EXPECT_EQ(moved(&first), quint64(bytes.size())) << "everything travelled again";
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(names(d), QStringList{"big.bin"}) << "neither part nor journal left";
        clearTarget(d);
    }
}

TEST_F(CopyResumeTest, ChangedSourceIsNotMixedWithThePartOfItsEarlierVersion)
{
    for (const Direction &d : directions) {
        SCOPED_TRACE(d.what);
        source(d, bytes);
        cutAfterTwoPieces();
        EXPECT_EQ(run(d), TQCopyJob::Failed);
        ASSERT_FALSE(partPath(d).isEmpty());
        // Same size, new bytes in the first pieces and a later time; the
        // last kept piece is as it was, so only the time tells.
        QByteArray changed = bytes;
        changed.replace(0, 100, patternBytes(100, 99));
        source(d, changed);
        const QString file = d.fetch ? onDrive("/Box/big.bin") : local("big.bin");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime));
        f.close();

        memberBack();
        EXPECT_EQ(run(d), TQCopyJob::Done);
        EXPECT_EQ(readBytes(arrived(d)), changed);
        EXPECT_EQ(moved(), quint64(changed.size()));
        clearTarget(d);
    }
}

} // namespace
