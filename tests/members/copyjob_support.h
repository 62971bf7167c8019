#pragma once

#include "members/copyjob.h"
#include "members/copyjobmember.h"
#include "boxes/fileoperationmanager.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "protocol/server.h"
#include "tests/boxes/fixtures.h"
#include "tests/helpers/testmember.h"

#include <QDirIterator>
#include <QMutex>
#include <QStringList>
#include <functional>
#include <memory>

// A view on a copy job that records what the job told it and answers
// clash questions from a script (Cancel once the script runs out).
class RecordingObserver : public TQCopyJobObserver
{
public:
    void progress(const TQCopyProgress &p) override
    {
        {
            QMutexLocker l(&lock);
            if (p.completeSize < last.completeSize || p.completeCount < last.completeCount)
                wentBack = true;
            last = p;
        }
        if (onProgress)
            onProgress(p);
    }
    void itemDone(const TQFileSystemItemPtr &item, const QString &target) override
    {
        {
            QMutexLocker l(&lock);
            done << item->fullPath();
            targets << target;
        }
        if (onItemDone)
            onItemDone(item, target);
    }
    TQCopyClashAnswer askClash(TQCopyClash kind, const TQFileSystemItemPtr &item) override
    {
        QMutexLocker l(&lock);
        questions << QStringLiteral("%1:%2").arg(kind == TQCopyClash::File ? "file" : "folder", item->relativePath());
        if (onClash)
            onClash(item);
        return answers.isEmpty() ? TQCopyClashAnswer{} : answers.takeFirst();
    }
    void showError(const TQText &message) override
    {
        QMutexLocker l(&lock);
        errors << message.source();
    }
    void finished(int exitCode) override { finishedWith = exitCode; }

    void reset()
    {
        last = {};
        wentBack = false;
        done.clear();
        targets.clear();
        questions.clear();
        errors.clear();
        answers.clear();
        finishedWith = -2;
    }

    QMutex lock;
    TQCopyProgress last;
    bool wentBack = false;
    QStringList done;
    QStringList targets;
    QStringList questions;
    QStringList errors;
    QList<TQCopyClashAnswer> answers;
    int finishedWith = -2;
    std::function<void(const TQCopyProgress &)> onProgress;
    std::function<void(const TQFileSystemItemPtr &, const QString &)> onItemDone;
    std::function<void(const TQFileSystemItemPtr &)> onClash;
};

// Passes every call on to a real member and writes down the pieces, in
// the order their calls began (the job calls from several threads).
class RecordingEndpoint : public TQMemberCopyEndpoint
{
public:
    struct Piece
    {
        bool fetch;
        quint64 offset;
        quint32 length;
        bool check = false; // read back to compare, not written anywhere
    };
    RecordingEndpoint(const QString &ip, QList<Piece> *pieces) : TQMemberCopyEndpoint(ip), m_pieces(pieces) {}

    int fetchPiece(const QString &memberPath, const QString &localPath, int localFd, quint64 offset,
                   quint32 length, const Progress &progress, quint32 *received) override
    {
        note({true, offset, length});
        // A small file asked for whole, with the byte past its listed size,
        // is no large file's piece.
        const bool gated = pieceGate && !(offset == 0 && received && length <= TQCopyJob::AheadSize + 1);
        if (gated)
            pieceGate(offset, false);
        const int code =
            TQMemberCopyEndpoint::fetchPiece(memberPath, localPath, localFd, offset, length, progress, received);
        if (gated)
            pieceGate(offset, true);
        return code;
    }
    // Called before (done false) and after (done true) each large file's
    // piece is fetched or sent: a test may hold pieces back to fix the order in
    // which pieces travelling at once arrive.
    inline static std::function<void(quint64 offset, bool done)> pieceGate;
    int sendPiece(const QString &localPath, const QString &memberPath, quint64 offset, quint32 length,
                  const Progress &progress) override
    {
        note({false, offset, length});
        if (pieceGate)
            pieceGate(offset, false);
        const int code = TQMemberCopyEndpoint::sendPiece(localPath, memberPath, offset, length, progress);
        if (pieceGate)
            pieceGate(offset, true);
        return code;
    }

    int readPiece(const QString &memberPath, quint64 offset, quint32 length, QByteArray &bytes) override
    {
        note({true, offset, length, true});
        return TQMemberCopyEndpoint::readPiece(memberPath, offset, length, bytes);
    }

private:
    void note(const Piece &p)
    {
        static QMutex lock;
        QMutexLocker l(&lock);
        m_pieces->append(p);
    }
    QList<Piece> *m_pieces;
};

inline TQFileSystemItemList localItems(const QStringList &paths)
{
    TQFileSystemItemList items;
    for (const QString &p : paths)
        items << TQFileSystemItem::create(p);
    return items;
}

// Every file and folder below a folder, relative, sorted; files with their bytes.
inline QStringList treeOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(root.size() + 1);
        const QFileInfo info(path);
        out << (info.isDir() && !info.isSymLink() ? QString(rel + u'/')
                                                   : QString(rel + u'=' + QString::fromLatin1(readBytes(path).toHex().left(64))));
    }
    out.sort();
    return out;
}

// Bytes that differ from place to place, so that a piece in the wrong
// place shows.
inline QByteArray patternBytes(qsizetype size, int seed = 1)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(seed);
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

// A sandbox with a member on 127.0.0.2 serving the folder "drive" with the
// published boxes "Box" and "Other". The job's calls come from that same
// address, so the member judges them as another member's.
class MemberCopyTest : public SandboxedTest
{
protected:
    static constexpr const char *memberIp = "127.0.0.2";

    void SetUp() override
    {
        SandboxedTest::SetUp();
        writeTestDrive(drive(), {{QStringLiteral("Box"), true}, {QStringLiteral("Other"), true}});
        ASSERT_TRUE(makeFolder(pathIn(QStringLiteral("local"))));
        becomeServerMember(drive());
        TQConfig::set(TQConfig::BindAddress, QString::fromLatin1(memberIp));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("scratch")));
        ASSERT_TRUE(makeFolder(pathIn(QStringLiteral("scratch"))));
        server = std::make_unique<TQServer>();
        server->startWithPort(0);
        TQConfig::set(TQConfig::SharingPort, QString::number(server->port()));
    }
    void TearDown() override
    {
        server.reset();
        TQFileOperationManager::setRemoteOperations(nullptr);
        TQBoxManager::sharedManager()->reset();
        setZuvoDrivePath(QString());
        SandboxedTest::TearDown();
    }

    QString drive() const { return pathIn(QStringLiteral("drive")); }
    QString local(const QString &rel = {}) const
    {
        return rel.isEmpty() ? pathIn(QStringLiteral("local")) : pathIn(QStringLiteral("local/") + rel);
    }
    QString onDrive(const QString &memberPath) const { return drive() + memberPath; }

    // The member's items for paths below its drive ("/Box/a").
    TQFileSystemItemList memberItems(const QStringList &memberPaths)
    {
        TQFileSystemItemList items;
        for (const QString &p : memberPaths) {
            const qsizetype slash = p.lastIndexOf(u'/');
            TQMemberCopyEndpoint member(QString::fromLatin1(memberIp));
            TQFileSystemItemList entries;
            EXPECT_EQ(member.list(slash == 0 ? QStringLiteral("/") : p.left(slash), entries), 0);
            for (const auto &e : entries)
                if (e->fullPath() == p)
                    items << e;
        }
        EXPECT_EQ(items.size(), memberPaths.size());
        return items;
    }

    std::unique_ptr<TQServer> server;
};
