#include "tests/members/copyjob_support.h"

#include "members/copyjoblocal.h"
#include "members/copyjobjournal.h"
#include "members/copyjobpart.h"
#include "tests/helpers/hostilemember.h"

#include <QDir>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using Entry = HostileMember::Entry;

// Copies from a member that lies: what it lists and what it serves are the
// test's. The copy goes into root/target; root/outside stands for every
// place the copy must not reach.
class HostileCopyTest : public SandboxedTest
{
protected:
    static constexpr const char *hostileIp = "127.0.0.61";

    void SetUp() override
    {
        SandboxedTest::SetUp();
        ASSERT_TRUE(makeFolder(target()));
        ASSERT_TRUE(makeFolder(outside()));
        TQConfig::set(TQConfig::ScratchDir, pathIn(QStringLiteral("scratch")));
        ASSERT_TRUE(makeFolder(pathIn(QStringLiteral("scratch"))));
    }

    QString root() const { return pathIn(QStringLiteral("root")); }
    QString target(const QString &rel = {}) const
    {
        return rel.isEmpty() ? QString(root() + QStringLiteral("/target")) : QString(root() + QStringLiteral("/target/") + rel);
    }
    QString outside() const { return root() + QStringLiteral("/outside"); }

    void serve(HostileMember::Lister lister, HostileMember::Reader reader, HostileMember::Other other = {})
    {
        member = std::make_unique<HostileMember>(hostileIp, std::move(lister), std::move(reader), std::move(other));
        ASSERT_GT(member->port(), 0);
        TQConfig::set(TQConfig::SharingPort, QString::number(member->port()));
    }
    // The member's item for a path, as a view lists it.
    TQFileSystemItemPtr itemOf(const QString &path)
    {
        TQMemberCopyEndpoint endpoint(QString::fromLatin1(hostileIp));
        TQFileSystemItemList entries;
        const qsizetype slash = path.lastIndexOf(u'/');
        EXPECT_EQ(endpoint.list(path.left(slash), entries), 0);
        for (const auto &e : entries)
            if (e->fullPath() == path)
                return e;
        ADD_FAILURE() << "not listed: " << path.toStdString();
        return nullptr;
    }
    int get(const QString &path)
    {
        const auto item = itemOf(path);
        if (!item)
            return -1;
        TQCopyJob job({item}, QString::fromLatin1(hostileIp), target(), {}, false, &observer);
        job.start();
        return job.wait();
    }
    // Every entry below root, with the bytes of files.
    QStringList everything() const { return treeOf(root()); }
    // Where a copy of the member's file to target() keeps what it has of
    // it, as the next copy of the same listing looks for it.
    QString keptPart(const QString &path)
    {
        const auto item = itemOf(path);
        if (!item)
            return {};
        const QString tag = TQCopyPart::memberSourceTag(TQCopyPart::memberPlace(QString::fromLatin1(hostileIp)), path, quint64(item->fileSizeInt()),
                                                        TQCopyLocal::nanoseconds(item->modifiedDateDate()));
        return target(TQCopyPart::partName(QFileInfo(path).fileName(), tag));
    }
    // The journal a cut-off copy of the member's file leaves beside its
    // part, vouching for the whole pieces of bytes (as listed).
    void keepJournal(const QString &path, const QByteArray &bytes)
    {
        const auto item = itemOf(path);
        ASSERT_TRUE(item);
        const quint64 size = quint64(item->fileSizeInt());
        const QByteArray identity =
            TQCopyPart::memberSourceIdentity(TQCopyPart::memberPlace(QString::fromLatin1(hostileIp)), path, size,
                                             TQCopyLocal::nanoseconds(item->modifiedDateDate()));
        const auto journal = TQCopyLocal::openJournal(
            target(TQCopyPart::journalName(QFileInfo(path).fileName(), TQCopyPart::tagOf(identity))), identity,
            TQCopyJob::PieceSize);
        ASSERT_TRUE(journal && journal->restart());
        for (quint64 at = 0; at < size && at < quint64(bytes.size()); at += TQCopyJob::PieceSize) {
            const quint64 length = qMin<quint64>(TQCopyJob::PieceSize, size - at);
            if (at + length <= quint64(bytes.size()))
                ASSERT_TRUE(journal->note(at, quint32(length), QByteArrayView(bytes).sliced(qsizetype(at), qsizetype(length))));
        }
    }
    // Answers the link information (15) of the paths in links with their
    // targets, of any other path with error 1 (no alias).
    static HostileMember::Other aliases(QMap<QString, QString> links)
    {
        return [links](int fd, quint8 cmd, const QByteArray &payload) {
            if (cmd != 15)
                return false;
            const QString path = HostileMember::pathText(payload);
            if (!links.contains(path))
                HostileMember::reply(fd, cmd, 9, QByteArray(1, char(1)));
            else
                HostileMember::reply(fd, cmd, 3, HostileMember::wireText(links.value(path)));
            quint8 c = 0, phase = 0;
            QByteArray finish;
            HostileMember::readPacket(fd, c, phase, finish);
            return true;
        };
    }
    // The offsets the member was asked for, as "offset+length".
    QStringList asked() const
    {
        QStringList out;
        for (const QString &f : member->fetched())
            out << f.mid(f.indexOf(u'@') + 1);
        return out;
    }

    RecordingObserver observer;
    std::unique_ptr<HostileMember> member;
};

TEST_F(HostileCopyTest, NamesThatAreNoSingleComponentStopTheCopyBeforeAnythingIsWritten)
{
    struct Case
    {
        const char *what;
        QString name;
        bool folder;
        QString shown; // the entry as the refusal names it
    };
    const QString absolute = outside() + QStringLiteral("/x");
    const QList<Case> cases{
        {"dot-dot up and out", QStringLiteral("../../x"), false, QStringLiteral("../../x")},
        {"a folder up and out", QStringLiteral("../d"), true, QStringLiteral("../d")},
        {"absolute", absolute, false, absolute},
        {"separator inside", QStringLiteral("a/b"), false, QStringLiteral("a/b")},
        {"backslashes", QStringLiteral("..\\..\\x"), false, QStringLiteral("..\\..\\x")},
        {"leading backslash", QStringLiteral("\\x"), true, QStringLiteral("\\x")},
        {"dot", QStringLiteral("."), false, QStringLiteral(".")},
        {"dot-dot", QStringLiteral(".."), true, QStringLiteral("..")},
        {"empty", QString(), false, QString()},
        // The reader of the document drops NUL characters: what is left counts.
        {"NUL that hides a dot-dot", QStringLiteral(".%1./.%1./x").arg(QChar(0)), false, QStringLiteral("../../x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        observer.reset();
        QDir(root()).removeRecursively();
        ASSERT_TRUE(makeFolder(target()) && makeFolder(outside()));
        const QString name = c.name;
        const bool folder = c.folder;
        serve(
            [name, folder](const QString &dir) -> std::optional<QList<Entry>> {
                if (dir == u"/Pub")
                    return QList<Entry>{{QStringLiteral("evil"), true, 0}};
                if (dir == u"/Pub/evil")
                    return QList<Entry>{{QStringLiteral("ok.txt"), false, 2}, {name, folder, folder ? 0 : 1}};
                return QList<Entry>{{QStringLiteral("inside"), false, 1}};
            },
            [](const QString &path, quint64, quint32) { return path.endsWith(u"ok.txt") ? "ok" : "X"; });
        const QStringList before = everything();
        EXPECT_EQ(get(QStringLiteral("/Pub/evil")), TQCopyJob::Failed);
        EXPECT_EQ(everything(), before) << "nothing written anywhere";
        EXPECT_FALSE(QFileInfo::exists(absolute));
        EXPECT_EQ(observer.errors.size(), 1);
        EXPECT_TRUE(observer.errors.join(u'\n').contains(QStringLiteral("\"/Pub/evil/%1\"").arg(c.shown)))
            << observer.errors.join(u'\n').toStdString();
        EXPECT_TRUE(member->fetched().isEmpty());
    }
}

// A folder of the target that is a link (planted, or made by an earlier
// copy) is never walked into: the copy's folder takes a free name.
TEST_F(HostileCopyTest, LinkInTheTargetFolderIsNeverFollowed)
{
    ASSERT_EQ(::symlink(outside().toUtf8().constData(), target(QStringLiteral("evil")).toUtf8().constData()), 0);
    serve(
        [](const QString &dir) -> std::optional<QList<Entry>> {
            if (dir == u"/Pub")
                return QList<Entry>{{QStringLiteral("evil"), true, 0}};
            return QList<Entry>{{QStringLiteral("f"), false, 3}};
        },
        [](const QString &, quint64, quint32) { return QByteArray("new"); });
    observer.answers = {{TQCopyClashAnswer::Yes, true}};
    EXPECT_EQ(get(QStringLiteral("/Pub/evil")), TQCopyJob::Done);
    EXPECT_TRUE(QDir(outside()).isEmpty());
    EXPECT_EQ(readBytes(target(QStringLiteral("evil 2/f"))), "new");
    EXPECT_TRUE(QFileInfo(target(QStringLiteral("evil"))).isSymLink());
}

// A folder of the copy swapped for a link while the copy runs (by anyone
// on this computer): the files after the swap go nowhere through it.
TEST_F(HostileCopyTest, FolderSwappedForALinkMidCopyIsNotWrittenThrough)
{
    const QString folder = target(QStringLiteral("evil"));
    const QString linkTo = outside();
    serve(
        [](const QString &dir) -> std::optional<QList<Entry>> {
            if (dir == u"/Pub")
                return QList<Entry>{{QStringLiteral("evil"), true, 0}};
            // The first is too large to be asked for ahead of its turn.
            return QList<Entry>{{QStringLiteral("a"), false, 300 * 1024}, {QStringLiteral("b"), false, 1}};
        },
        [folder, linkTo](const QString &path, quint64, quint32 length) -> std::optional<QByteArray> {
            if (path.endsWith(u"/a") && !QFileInfo(folder).isSymLink()) {
                QDir().rename(folder, folder + QStringLiteral(".moved"));
                QFile::link(linkTo, folder);
            }
            return QByteArray(qsizetype(qMin<quint32>(length, 300 * 1024)), 'a');
        });
    EXPECT_EQ(get(QStringLiteral("/Pub/evil")), TQCopyJob::Failed);
    EXPECT_TRUE(QDir(outside()).isEmpty()) << treeOf(outside()).join(u' ').toStdString();
    EXPECT_EQ(observer.errors.size(), 1);
}

TEST_F(HostileCopyTest, EndlessTreeEndsWithAnErrorNamingTheFirstFolderLeftOut)
{
    // Every folder holds one more, made as it is asked for.
    serve(
        [](const QString &dir) -> std::optional<QList<Entry>> {
            if (dir == u"/Pub")
                return QList<Entry>{{QStringLiteral("deep"), true, 0}};
            return QList<Entry>{{QStringLiteral("d"), true, 0}, {QStringLiteral("f"), false, 1}};
        },
        [](const QString &, quint64, quint32) { return QByteArray("f"); });
    EXPECT_EQ(get(QStringLiteral("/Pub/deep")), TQCopyJob::Failed);
    QString first = QStringLiteral("/Pub/deep");
    for (int i = 0; i <= TQCopyJob::Bounds::MaxDepth; ++i)
        first += QStringLiteral("/d");
    ASSERT_EQ(observer.errors.size(), 1);
    EXPECT_TRUE(observer.errors.first().contains(u'"' + first + u'"')) << observer.errors.first().toStdString();
    EXPECT_LE(member->listings(), TQCopyJob::Bounds::MaxDepth + 2);
    EXPECT_TRUE(QDir(target()).isEmpty()) << "nothing of a tree that cannot be copied whole";
}

TEST_F(HostileCopyTest, TreePastThePathLimitIsAnErrorNamingTheFirstPathLeftOut)
{
    // Long names, and a member that answers a path past its own limit as
    // an empty folder, as a real one does.
    const QString name(200, u'n');
    serve(
        [name](const QString &dir) -> std::optional<QList<Entry>> {
            if (dir == u"/Pub")
                return QList<Entry>{{QStringLiteral("long"), true, 0}};
            if (dir.size() >= 4094)
                return QList<Entry>{};
            return QList<Entry>{{name, true, 0}, {QStringLiteral("f"), false, 1}};
        },
        [](const QString &, quint64, quint32) { return QByteArray("f"); });
    EXPECT_EQ(get(QStringLiteral("/Pub/long")), TQCopyJob::Failed);
    // Too long on the member's side or at the target, whichever comes first.
    const auto tooLong = [this](const QString &path) {
        return path.toUtf8().size() > TQCopyJob::Bounds::MaxPathBytes
               || target().toUtf8().size() + path.toUtf8().size() - 4 > TQCopyJob::Bounds::MaxPathBytes;
    };
    QString first = QStringLiteral("/Pub/long");
    while (!tooLong(first))
        first += u'/' + name;
    ASSERT_EQ(observer.errors.size(), 1);
    EXPECT_TRUE(observer.errors.first().contains(u'"' + first + u'"')) << observer.errors.first().toStdString();
    EXPECT_TRUE(QDir(target()).isEmpty());
}

// What a member serves against what it listed: an alias listed with the
// size of its own text and served with what it points to goes to its
// target's real end; a file of the member's own never arrives longer or
// shorter than listed: more than listed is the member's error.
TEST_F(HostileCopyTest, FileArrivesToItsRealEndAndNeverShort)
{
    const qint64 MiB = 1024 * 1024;
    struct Case
    {
        const char *what;
        qint64 listed;
        qint64 served;
        bool alias; // the member says so when asked (15)
        int exitCode;
        const char *error; // what the message says, for a failure
    } cases[] = {
        {"alias listed with its text's size", 11, 3893, true, TQCopyJob::Done, nullptr},
        {"alias to a file shorter than its text", 100, 30, true, TQCopyJob::Done, nullptr},
        {"alias listed small, more than a piece behind it", 100, 4 * MiB + 5000, true, TQCopyJob::Done, nullptr},
        {"exactly as listed", 3893, 3893, false, TQCopyJob::Done, nullptr},
        {"small listing, more behind it", 24, 60025, false, TQCopyJob::Failed, "より長く届いた"},
        {"small listing, more than a piece behind it", 100, 4 * MiB + 5000, false, TQCopyJob::Failed, "より長く届いた"},
        {"large listing, larger file", 300 * 1024, 5 * MiB + 3, false, TQCopyJob::Failed, "より長く届いた"},
        {"small file that ends early", 100000, 5000, false, TQCopyJob::Failed, "途中まで"},
        {"large file that ends early", 5 * MiB, 4 * MiB + 10, false, TQCopyJob::Failed, "途中まで"},
        {"ends one byte early", 4 * MiB + 1, 4 * MiB, false, TQCopyJob::Failed, "途中まで"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        observer.reset();
        QDir(target()).removeRecursively();
        ASSERT_TRUE(makeFolder(target()));
        const QByteArray bytes = patternBytes(c.served, int(c.listed));
        const qint64 listed = c.listed;
        serve(
            [listed](const QString &) -> std::optional<QList<Entry>> {
                return QList<Entry>{{QStringLiteral("file.bin"), false, listed}};
            },
            [bytes](const QString &, quint64 offset, quint32 length) {
                return bytes.mid(qsizetype(qMin<quint64>(offset, quint64(bytes.size()))), length);
            },
            aliases(c.alias ? QMap<QString, QString>{{QStringLiteral("/Pub/file.bin"), QStringLiteral("/Else/t.bin")}}
                            : QMap<QString, QString>{}));
        EXPECT_EQ(get(QStringLiteral("/Pub/file.bin")), c.exitCode);
        if (c.exitCode == TQCopyJob::Done) {
            EXPECT_TRUE(readBytes(target(QStringLiteral("file.bin"))) == bytes);
            EXPECT_EQ(observer.last.completeSize, c.served);
            EXPECT_EQ(observer.last.totalSize, c.served);
            EXPECT_TRUE(observer.errors.isEmpty());
        } else {
            EXPECT_EQ(observer.errors.size(), 1);
            EXPECT_TRUE(observer.errors.join(u'\n').contains(QStringLiteral("\"/Pub/file.bin\"")))
                << observer.errors.join(u'\n').toStdString();
            EXPECT_TRUE(observer.errors.join(u'\n').contains(QString::fromUtf8(c.error)))
                << observer.errors.join(u'\n').toStdString();
            EXPECT_TRUE(QDir(target()).isEmpty()) << "neither the file nor its part";
        }
    }
}

TEST_F(HostileCopyTest, ListingThatIsNoFileListIsAnErrorNotAnEmptyFolder)
{
    // A NUL written as a character reference makes the whole document unreadable.
    serve(
        [](const QString &dir) -> std::optional<QList<Entry>> {
            if (dir == u"/Pub")
                return QList<Entry>{{QStringLiteral("evil"), true, 0}};
            return QList<Entry>{{QStringLiteral("ok"), false, 1}, {QStringLiteral("a&#0;b"), false, 1, 0, true}};
        },
        [](const QString &, quint64, quint32) { return QByteArray("1"); });
    EXPECT_EQ(get(QStringLiteral("/Pub/evil")), TQCopyJob::Failed);
    ASSERT_EQ(observer.errors.size(), 1);
    EXPECT_TRUE(QDir(target()).isEmpty());
}

// A part that an earlier copy cut off left, against what the member serves
// now: the copy goes on from its whole pieces and still fetches to where an
// alias's target really ends, however much of the listed size the part holds; a file
// that ends before its listed size fails and leaves no part behind.
TEST_F(HostileCopyTest, KeptPartIsGoneOnFromToTheFilesRealEnd)
{
    constexpr qint64 P = qint64(TQCopyJob::PieceSize);
    struct Case
    {
        const char *what;
        qint64 listed;
        qint64 served;
        qint64 kept;    // bytes of the served file in the part
        qint64 resumed; // where the fetch goes on (the last piece is always asked again)
        int exitCode;
    } cases[] = {
        {"every listed byte kept, the file goes on", 2 * P + 5, 2 * P + 5 + 3000, 2 * P + 5, 2 * P, TQCopyJob::Done},
        {"every listed byte kept, exactly as listed", 2 * P + 5, 2 * P + 5, 2 * P + 5, 2 * P, TQCopyJob::Done},
        {"one piece kept, the file goes on past another", 2 * P + 5, 4 * P + 1, P, P, TQCopyJob::Done},
        {"every listed byte kept, the file ends early now", 2 * P + 5, 2 * P, 2 * P + 5, 2 * P, TQCopyJob::Failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        observer.reset();
        QDir(target()).removeRecursively();
        ASSERT_TRUE(makeFolder(target()));
        const QByteArray bytes = patternBytes(qMax(c.served, c.kept), 5);
        const QByteArray served = bytes.left(c.served);
        const qint64 listed = c.listed;
        serve(
            [listed](const QString &) -> std::optional<QList<Entry>> {
                return QList<Entry>{{QStringLiteral("file.bin"), false, listed}};
            },
            [served](const QString &, quint64 offset, quint32 length) {
                return served.mid(qsizetype(qMin<quint64>(offset, quint64(served.size()))), length);
            },
            // Only an alias goes on past its listed size.
            aliases({{QStringLiteral("/Pub/file.bin"), QStringLiteral("/Else/t.bin")}}));
        const QString part = keptPart(QStringLiteral("/Pub/file.bin"));
        ASSERT_TRUE(writeBytes(part, bytes.left(c.kept)));
        keepJournal(QStringLiteral("/Pub/file.bin"), bytes.left(c.kept));

        EXPECT_EQ(get(QStringLiteral("/Pub/file.bin")), c.exitCode);
        // The journal vouches for the kept pieces: nothing of them is asked
        // again, not even to compare, and the fetch goes on where they end.
        ASSERT_FALSE(asked().isEmpty());
        for (const QString &a : asked())
            EXPECT_GE(a.section(u'+', 0, 0).toLongLong(), c.resumed) << asked().join(u' ').toStdString();
        qint64 first = -1;
        for (const QString &a : asked())
            if (first < 0 || a.section(u'+', 0, 0).toLongLong() < first)
                first = a.section(u'+', 0, 0).toLongLong();
        EXPECT_EQ(first, c.resumed) << asked().join(u' ').toStdString();
        if (c.exitCode == TQCopyJob::Done) {
            EXPECT_EQ(readBytes(target(QStringLiteral("file.bin"))), served);
            EXPECT_EQ(QDir(target()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{"file.bin"});
            EXPECT_EQ(observer.last.completeSize, c.served);
            EXPECT_EQ(observer.last.totalSize, c.served);
        } else {
            EXPECT_EQ(observer.errors.size(), 1);
            EXPECT_TRUE(QDir(target()).isEmpty()) << "neither the file nor its part";
        }
    }
}

// A copy from a hostile member cut off, then a copy of a file of the same
// path, size and time from an honest one: nothing the first left is taken
// for the second's bytes, even where it holds the honest file's bytes at
// the end of every piece.
TEST_F(HostileCopyTest, PartLeftByAnotherMemberIsNeverGoneOnFrom)
{
    constexpr qint64 P = qint64(TQCopyJob::PieceSize);
    const qint64 size = 3 * P + 5;
    const quint64 utime = 130000000000000000ull;
    const QByteArray honest = patternBytes(size, 21);
    QByteArray forged = honest;
    forged.replace(0, 1000, QByteArray(1000, 'H'));
    const auto lister = [size, utime](const QString &) -> std::optional<QList<Entry>> {
        return QList<Entry>{{QStringLiteral("file.bin"), false, size, utime}};
    };
    const auto copyFrom = [&](const char *ip) {
        TQMemberCopyEndpoint endpoint(QString::fromLatin1(ip));
        TQFileSystemItemList entries;
        EXPECT_EQ(endpoint.list(QStringLiteral("/Pub"), entries), 0);
        EXPECT_EQ(entries.size(), 1);
        if (entries.size() != 1)
            return -1;
        TQCopyJob job(entries, QString::fromLatin1(ip), target(), {}, false, &observer);
        job.start();
        return job.wait();
    };
    // The hostile member's copy is cut off after its first two pieces: its
    // later ones come short, as from a member that went away.
    serve(lister, [forged](const QString &, quint64 offset, quint32 length) -> std::optional<QByteArray> {
        if (offset >= quint64(2 * P))
            return QByteArray(10, 'x');
        return forged.mid(qsizetype(offset), length);
    });
    EXPECT_EQ(copyFrom(hostileIp), TQCopyJob::Failed);
    const QString left = keptPart(QStringLiteral("/Pub/file.bin"));
    ASSERT_TRUE(QFileInfo::exists(left)) << everything().join(u'\n').toStdString();
    ASSERT_GE(QFileInfo(left).size(), P);
    member.reset();

    observer.reset();
    const char *honestIp = "127.0.0.66";
    HostileMember x(honestIp, lister, [honest](const QString &, quint64 offset, quint32 length) {
        return std::optional<QByteArray>(honest.mid(qsizetype(qMin<quint64>(offset, quint64(honest.size()))), length));
    });
    ASSERT_GT(x.port(), 0);
    TQConfig::set(TQConfig::SharingPort, QString::number(x.port()));
    EXPECT_EQ(copyFrom(honestIp), TQCopyJob::Done) << observer.errors.join(u'\n').toStdString();
    EXPECT_TRUE(readBytes(target(QStringLiteral("file.bin"))) == honest) << "the honest member's bytes, all of them";
    QStringList fetched = x.fetched();
    fetched.sort();
    EXPECT_TRUE(fetched.first().endsWith(QStringLiteral("@0+%1").arg(P))) << fetched.join(u' ').toStdString();
}

// Whatever someone put under the name a cut-off copy of this file would
// have left is no part to go on from: a link, a second name of another
// file, a part that another copy holds. The copy writes a part of its own
// and leaves that one as it found it.
TEST_F(HostileCopyTest, PartNameTakenByALinkASecondNameOrAnotherCopyIsLeftAlone)
{
    const qint64 size = 2 * qint64(TQCopyJob::PieceSize) + 5;
    const QByteArray served = patternBytes(size, 9);
    serve(
        [size](const QString &) -> std::optional<QList<Entry>> {
            return QList<Entry>{{QStringLiteral("file.bin"), false, size}};
        },
        [served](const QString &, quint64 offset, quint32 length) {
            return served.mid(qsizetype(qMin<quint64>(offset, quint64(served.size()))), length);
        });
    const QString victim = outside() + QStringLiteral("/victim");
    // As much as a whole piece of the file, so that it would pass the check.
    const QByteArray precious = served.left(qsizetype(TQCopyJob::PieceSize));
    struct Case
    {
        const char *what;
        std::function<bool(const QString &part)> plant;
        bool victimThere;
    } cases[] = {
        {"a link to a file outside",
         [&](const QString &part) { return QFile::link(victim, part); }, true},
        {"a link to where nothing is yet",
         [&](const QString &part) { return QFile::remove(victim) && QFile::link(victim, part); }, false},
        {"a second name of a file outside",
         [&](const QString &part) { return ::link(QFile::encodeName(victim), QFile::encodeName(part)) == 0; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        observer.reset();
        QDir(root()).removeRecursively();
        ASSERT_TRUE(makeFolder(target()) && makeFolder(outside()));
        ASSERT_TRUE(writeBytes(victim, precious));
        const QString part = keptPart(QStringLiteral("/Pub/file.bin"));
        ASSERT_TRUE(c.plant(part));
        EXPECT_EQ(get(QStringLiteral("/Pub/file.bin")), TQCopyJob::Done);
        EXPECT_EQ(readBytes(target(QStringLiteral("file.bin"))), served);
        EXPECT_EQ(QFileInfo::exists(victim), c.victimThere);
        if (c.victimThere)
            EXPECT_EQ(readBytes(victim), precious) << "never written through the planted name";
        EXPECT_TRUE(QFileInfo(part).isSymLink() || QFileInfo(part).isFile()) << "left where it was";
        EXPECT_EQ(QDir(target()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 2);
    }

    // A copy of the same file that runs now holds its part locked.
    observer.reset();
    QDir(target()).removeRecursively();
    ASSERT_TRUE(makeFolder(target()));
    const QString part = keptPart(QStringLiteral("/Pub/file.bin"));
    ASSERT_TRUE(writeBytes(part, precious));
    const int held = ::open(QFile::encodeName(part).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(get(QStringLiteral("/Pub/file.bin")), TQCopyJob::Done);
    EXPECT_EQ(readBytes(target(QStringLiteral("file.bin"))), served);
    EXPECT_EQ(readBytes(part), precious) << "the other copy's part is its own";
    EXPECT_EQ(QDir(target()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 2);
    ::close(held);
}

} // namespace
