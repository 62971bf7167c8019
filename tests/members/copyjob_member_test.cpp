#include "tests/members/copyjob_support.h"

#include "boxes/scratchfolder.h"

#include <QDir>
#include <sys/stat.h>
#include <condition_variable>
#include <mutex>

namespace {

using Answer = TQCopyClashAnswer;
using Piece = RecordingEndpoint::Piece;

class CopyWithMemberTest : public MemberCopyTest
{
protected:
    void SetUp() override
    {
        MemberCopyTest::SetUp();
    }
    void put(const QString &path, const QByteArray &bytes)
    {
        ASSERT_TRUE(makeFolder(QFileInfo(path).path()));
        ASSERT_TRUE(writeBytes(path, bytes));
    }
    int run(const TQFileSystemItemList &items, const QString &fromIP, const QString &toDir, const QString &toIP,
            bool isMove = false)
    {
        TQCopyJob job(items, fromIP, toDir, toIP, isMove, &observer);
        job.setEndpointFactory([this](const QString &ip) { return std::make_unique<RecordingEndpoint>(ip, &pieces); });
        job.start();
        return job.wait();
    }
    static QStringList namesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString ip() const { return QString::fromLatin1(memberIp); }

    RecordingObserver observer;
    QList<Piece> pieces;
};

TEST_F(CopyWithMemberTest, FolderWithTwoFilesArrivesFolderFirstAsThreeItems)
{
    put(onDrive("/Box/F/a.txt"), "alpha");
    put(onDrive("/Box/F/b.txt"), patternBytes(100000));
    EXPECT_EQ(run(memberItems({"/Box/F"}), ip(), local(), {}), TQCopyJob::Done);
    EXPECT_EQ(observer.done, (QStringList{"/Box/F", "/Box/F/a.txt", "/Box/F/b.txt"}));
    EXPECT_EQ(observer.targets.first(), local("F"));
    EXPECT_EQ(observer.last.totalCount, 3);
    EXPECT_EQ(observer.last.completeSize, 100005);
    EXPECT_EQ(treeOf(local("F")), treeOf(onDrive("/Box/F")));
    EXPECT_TRUE(observer.errors.isEmpty());
}

TEST_F(CopyWithMemberTest, NineMiBTravelInPiecesOfFourFourAndOne)
{
    const qint64 MiB = 1024 * 1024;
    const QByteArray bytes = patternBytes(9 * MiB);
    put(onDrive("/Box/nine.bin"), bytes);
    put(local("up.bin"), bytes);
    const QList<std::pair<quint64, quint32>> expected{{0, 4 * MiB}, {4 * MiB, 4 * MiB}, {8 * MiB, 1 * MiB}};

    struct Case
    {
        const char *what;
        bool fetch;
    } cases[] = {{"from the member", true}, {"to the member", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pieces.clear();
        observer.reset();
        if (c.fetch)
            EXPECT_EQ(run(memberItems({"/Box/nine.bin"}), ip(), local(), {}), TQCopyJob::Done);
        else
            EXPECT_EQ(run(localItems({local("up.bin")}), {}, "/Box", ip()), TQCopyJob::Done);
        QList<std::pair<quint64, quint32>> seen;
        for (const Piece &p : pieces) {
            EXPECT_EQ(p.fetch, c.fetch);
            seen.append({p.offset, p.length});
        }
        // Pieces of a file from the member travel several at once: the
        // order they began in is the threads' to decide.
        std::sort(seen.begin(), seen.end());
        // The last fetch asks for one byte more than listed: whether the
        // file ends there (it does: that byte never comes).
        if (c.fetch && !seen.isEmpty())
            --seen.last().second;
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(observer.last.completeSize, 9 * MiB);
    }
    EXPECT_EQ(readBytes(local("nine.bin")), bytes);
    EXPECT_EQ(readBytes(onDrive("/Box/up.bin")), bytes);
}

TEST_F(CopyWithMemberTest, EmptyFileArrivesWithoutAnyFetch)
{
    put(onDrive("/Box/empty"), {});
    EXPECT_EQ(run(memberItems({"/Box/empty"}), ip(), local(), {}), TQCopyJob::Done);
    EXPECT_TRUE(pieces.isEmpty());
    ASSERT_TRUE(QFile::exists(local("empty")));
    EXPECT_EQ(QFileInfo(local("empty")).size(), 0);
    EXPECT_EQ(namesIn(local()), QStringList{"empty"});
}

TEST_F(CopyWithMemberTest, BetweenPlacesOnTheMemberCountingEachLegHalf)
{
    put(onDrive("/Box/T/one.bin"), patternBytes(5 * 1024 * 1024 + 3));
    put(onDrive("/Box/T/S/two"), "2");
    EXPECT_EQ(run(memberItems({"/Box/T"}), ip(), "/Other", ip()), TQCopyJob::Done);
    EXPECT_EQ(treeOf(onDrive("/Other/T")), treeOf(onDrive("/Box/T")));
    EXPECT_EQ(observer.last.completeSize, observer.last.totalSize);
    EXPECT_FALSE(observer.wentBack);
    EXPECT_TRUE(namesIn(pathIn("scratch")).isEmpty() || namesIn(pathIn("scratch") + "/" + namesIn(pathIn("scratch")).first()).isEmpty())
        << "no way-station copies left behind";
}

TEST_F(CopyWithMemberTest, FolderCopiedIntoItsOwnFolderOnTheMemberTakesAFreeName)
{
    put(onDrive("/Box/A/f"), "f");
    EXPECT_EQ(run(memberItems({"/Box/A"}), ip(), "/Box", ip()), TQCopyJob::Done);
    EXPECT_TRUE(observer.questions.isEmpty());
    EXPECT_EQ(readBytes(onDrive("/Box/A 2/f")), "f");
    EXPECT_EQ(namesIn(onDrive("/Box/A")), QStringList{"f"});
}

TEST_F(CopyWithMemberTest, FileClashesOnTheMember)
{
    struct Case
    {
        const char *what;
        Answer answer;
        int exitCode;
        QStringList names;
        const char *content;
    } cases[] = {
        {"replace", {Answer::Yes, false}, 0, {"f.txt"}, "new"},
        {"keep both", {Answer::No, false}, 0, {"f 2.txt", "f.txt"}, "old"},
        {"cancel", {Answer::Cancel, false}, 1, {"f.txt"}, "old"},
    };
    put(local("f.txt"), "new");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(onDrive("/Box")).removeRecursively();
        put(onDrive("/Box/f.txt"), "old");
        observer.reset();
        observer.answers = {c.answer};
        EXPECT_EQ(run(localItems({local("f.txt")}), {}, "/Box", ip()), c.exitCode);
        EXPECT_EQ(observer.questions, QStringList{"file:f.txt"});
        EXPECT_EQ(namesIn(onDrive("/Box")), c.names);
        EXPECT_EQ(readBytes(onDrive("/Box/f.txt")), c.content);
    }
    // A file meeting itself on the member is duplicated without a question.
    observer.reset();
    EXPECT_EQ(run(memberItems({"/Box/f.txt"}), ip(), "/Box", ip()), TQCopyJob::Done);
    EXPECT_TRUE(observer.questions.isEmpty());
    EXPECT_EQ(readBytes(onDrive("/Box/f 2.txt")), "old");
    EXPECT_EQ(readBytes(onDrive("/Box/f.txt")), "old");
}

// "Keep both" towards a member numbers the name, whatever placeholders it
// holds; so does a file meeting itself there.
TEST_F(CopyWithMemberTest, KeepingBothOnTheMemberNumbersNamesThatHoldPlaceholders)
{
    const struct
    {
        QString name;
        QString kept;
    } cases[] = {
        {QStringLiteral("r%1.txt"), QStringLiteral("r%1 2.txt")},
        {QStringLiteral("50%1off"), QStringLiteral("50%1off 2")},
        {QStringLiteral("%2 %L1.%3"), QStringLiteral("%2 %L1 2.%3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QDir(onDrive("/Box")).removeRecursively();
        put(local(c.name), "new");
        put(onDrive("/Box/" + c.name), "old");
        observer.reset();
        observer.answers = {{Answer::No, false}};
        EXPECT_EQ(run(localItems({local(c.name)}), {}, "/Box", ip()), TQCopyJob::Done);
        QStringList names = namesIn(onDrive("/Box")), expected{c.name, c.kept};
        names.sort();
        expected.sort();
        EXPECT_EQ(names, expected);
        EXPECT_EQ(readBytes(onDrive("/Box/" + c.kept)), "new");
        EXPECT_EQ(readBytes(onDrive("/Box/" + c.name)), "old");
        observer.reset();
        EXPECT_EQ(run(memberItems({"/Box/" + c.name}), ip(), "/Box", ip()), TQCopyJob::Done);
        EXPECT_EQ(namesIn(onDrive("/Box")).size(), 3);
    }
}

TEST_F(CopyWithMemberTest, MoveFromTheMemberRemovesItsSources)
{
    put(onDrive("/Box/M/a"), "a");
    put(onDrive("/Box/M/S/b"), "b");
    EXPECT_EQ(run(memberItems({"/Box/M"}), ip(), local(), {}, true), TQCopyJob::Done);
    EXPECT_EQ(readBytes(local("M/S/b")), "b");
    EXPECT_EQ(readBytes(local("M/a")), "a");
    EXPECT_FALSE(QFile::exists(onDrive("/Box/M")));
}

TEST_F(CopyWithMemberTest, MissingMemberFolderStopsTheJobWithItsMessage)
{
    auto item = std::make_shared<TQFileSystemItem>();
    item->setFullPath("/Box/nothing");
    item->setRelativePath("nothing");
    item->setIsDir(true);
    item->setIpAddress(ip());
    EXPECT_EQ(run({item}, ip(), local(), {}), TQCopyJob::Failed);
    EXPECT_EQ(observer.errors, QStringList{"そのファイル、またはフォルダーは既に存在しません。"});
    EXPECT_TRUE(namesIn(local()).isEmpty());
}

TEST_F(CopyWithMemberTest, MemberThatVanishesMidCopyEndsInAnErrorAndNothingFalseIsReported)
{
    // Twelve pieces: several travel at once, never all of them, so the
    // member's going away always cuts the file.
    const QByteArray big = patternBytes(48 * 1024 * 1024);
    put(onDrive("/Box/V/a.txt"), "first");
    put(onDrive("/Box/V/b.bin"), big);
    put(onDrive("/Box/V/c.txt"), "third");
    observer.onProgress = [&](const TQCopyProgress &p) {
        if (server && p.completeSize > 5 + 4 * 1024 * 1024)
            server->stop(); // the member goes away in the middle of b.bin
    };
    // The pieces after the first wait for it, so that when the member goes
    // the first piece is there whole, whichever travelled fastest.
    std::mutex gateLock;
    std::condition_variable gate;
    bool firstDone = false;
    RecordingEndpoint::pieceGate = [&](quint64 offset, bool done) {
        std::unique_lock l(gateLock);
        if (done && offset == 0) {
            firstDone = true;
            gate.notify_all();
        } else if (!done && offset > 0) {
            gate.wait_for(l, std::chrono::seconds(10), [&] { return firstDone; });
        }
    };
    const int result = run(memberItems({"/Box/V"}), ip(), local(), {}, true);
    RecordingEndpoint::pieceGate = nullptr;
    EXPECT_EQ(result, TQCopyJob::Failed);
    ASSERT_EQ(observer.errors.size(), 1);
    EXPECT_EQ(observer.done, (QStringList{"/Box/V", "/Box/V/a.txt"}));
    EXPECT_EQ(readBytes(local("V/a.txt")), "first");
    // No half file under its name; the whole pieces that arrived wait,
    // hidden, for the next copy of b.bin, with the journal that vouches for them.
    const QStringList names = namesIn(local("V"));
    ASSERT_EQ(names.size(), 3) << names.join(u',').toStdString();
    EXPECT_EQ(names.last(), "a.txt");
    EXPECT_TRUE(names[0].startsWith(".b.bin.") && names[0].endsWith(".journal")) << names[0].toStdString();
    EXPECT_TRUE(names[1].startsWith(".b.bin.") && names[1].endsWith(".part")) << names[1].toStdString();
    EXPECT_EQ(names[0].chopped(8), names[1].chopped(5)) << "beside the part, of the same tag";
    EXPECT_EQ(QFileInfo(local("V/" + names[1])).size() % TQCopyJob::PieceSize, 0);
    EXPECT_EQ(readBytes(onDrive("/Box/V/b.bin")), big) << "the source of a cut transfer stays";
    EXPECT_TRUE(QFile::exists(onDrive("/Box/V/c.txt")));
}

// Small files from a member are asked for while the one before them still
// travels; what arrives, and in which order it is told, is as one by one.
class SmallFilesFromMemberTest : public CopyWithMemberTest
{
protected:
    void SetUp() override
    {
        CopyWithMemberTest::SetUp();
        // Empty and larger files in between break the stream and resume it.
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("/Box/S/f%1").arg(i, 2, 10, QLatin1Char('0'));
            const qsizetype size = i == 7 ? 0 : i == 20 ? 300 * 1024 : 1 + i * 97;
            sources << name;
            put(onDrive(name), patternBytes(size, i));
        }
    }
    QStringList partFiles() const
    {
        return QDir(local("S")).entryList(QStringList{"*.part"}, QDir::Files | QDir::Hidden);
    }
    QStringList sources;
};

TEST_F(SmallFilesFromMemberTest, ArriveWholeAndAreToldInOrder)
{
    // To this computer, and through the scratch way station to a member.
    const struct
    {
        const char *what;
        QString toDir;
        QString toIP;
        QString arrived;
    } cases[] = {
        {"to this computer", local(), {}, local("S")},
        {"to a member", "/Other", ip(), onDrive("/Other/S")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        observer.reset();
        EXPECT_EQ(run(memberItems({"/Box/S"}), ip(), c.toDir, c.toIP), TQCopyJob::Done);
        EXPECT_EQ(observer.done, QStringList{"/Box/S"} + sources);
        EXPECT_EQ(treeOf(c.arrived), treeOf(onDrive("/Box/S")));
        EXPECT_EQ(observer.last.completeSize, observer.last.totalSize);
        EXPECT_FALSE(observer.wentBack);
        EXPECT_TRUE(observer.errors.isEmpty());
    }
    EXPECT_EQ(QDir(TQScratchFolder::path()).entryList(QDir::Files | QDir::Hidden), QStringList{})
        << "no way-station file is left";
}

TEST_F(SmallFilesFromMemberTest, CancelledMoveLeavesNoPartFileAndKeepsWhatWasNotMoved)
{
    TQCopyJob *running = nullptr;
    observer.onItemDone = [&](const TQFileSystemItemPtr &item, const QString &) {
        if (item->fullPath() == sources[3])
            running->cancel();
    };
    TQCopyJob job(memberItems({"/Box/S"}), ip(), local(), {}, true, &observer);
    running = &job;
    job.start();
    EXPECT_EQ(job.wait(), TQCopyJob::Cancelled);
    EXPECT_EQ(observer.done, QStringList{"/Box/S"} + sources.mid(0, 4));
    EXPECT_TRUE(partFiles().isEmpty());
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString name = QFileInfo(sources[i]).fileName();
        EXPECT_EQ(QFile::exists(local("S/" + name)), i < 4) << name.toStdString();
        EXPECT_EQ(QFile::exists(onDrive(sources[i])), i >= 4) << name.toStdString();
    }
}

TEST_F(SmallFilesFromMemberTest, MemberGoneMidStreamFailsOnceAndReportsOnlyWholeFiles)
{
    observer.onItemDone = [&](const TQFileSystemItemPtr &item, const QString &) {
        if (item->fullPath() == sources[2] && server)
            server->stop();
    };
    EXPECT_EQ(run(memberItems({"/Box/S"}), ip(), local(), {}), TQCopyJob::Failed);
    EXPECT_EQ(observer.errors.size(), 1);
    EXPECT_TRUE(partFiles().isEmpty());
    // Files fetched ahead of their turn that had come whole when the member
    // went are still reported (in order); never all of them, never a part.
    ASSERT_GE(observer.done.size(), 4);
    EXPECT_LT(observer.done.size(), 1 + sources.size());
    EXPECT_EQ(observer.done, (QStringList{"/Box/S"} + sources).mid(0, observer.done.size()));
    for (const QString &done : observer.done.mid(1))
        EXPECT_EQ(readBytes(local("S/" + QFileInfo(done).fileName())), readBytes(onDrive(done)));
    EXPECT_EQ(namesIn(local("S")).size(), observer.done.size() - 1);
}

TEST_F(CopyWithMemberTest, NameTakenByTheFileBeforeIsAskedAboutNotSilentlyAvoided)
{
    // Keeping both of "a" names the copy "a 2", the very name the next file
    // comes with, after that file was asked for.
    put(onDrive("/Box/K/a"), "new a");
    put(onDrive("/Box/K/a 2"), "new a 2");
    put(local("K/a"), "old a");
    observer.answers = {{Answer::Yes, false}, {Answer::No, false}, {Answer::No, false}};
    EXPECT_EQ(run(memberItems({"/Box/K"}), ip(), local(), {}), TQCopyJob::Done);
    EXPECT_EQ(observer.questions, (QStringList{"folder:K", "file:a", "file:a 2"}));
    EXPECT_EQ(namesIn(local("K")), (QStringList{"a", "a 2", "a 2 2"}));
    EXPECT_EQ(readBytes(local("K/a")), "old a");
    EXPECT_EQ(readBytes(local("K/a 2")), "new a");
    EXPECT_EQ(readBytes(local("K/a 2 2")), "new a 2");
}

// A name goes to a member as one component of a wire path, where a
// backslash separates too: a name of this computer that holds one would
// land somewhere else on the member than the folder it was sent to, or
// climb out of it. Such a copy stops before anything is sent.
TEST_F(CopyWithMemberTest, LocalNamesThatAreNoSingleComponentOnTheMemberAreNeverSent)
{
    const struct
    {
        const char *what;
        QString name;
        bool folder;
    } cases[] = {
        {"backslash inside", QStringLiteral("a\\b"), false},
        {"backslashes up and out", QStringLiteral("..\\..\\x"), false},
        {"a folder with a leading backslash", QStringLiteral("\\d"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        observer.reset();
        QDir(local("T")).removeRecursively();
        put(local("T/ok.txt"), "ok");
        const QString evil = local("T/") + c.name;
        if (c.folder)
            put(evil + QStringLiteral("/inside.txt"), "in");
        else
            put(evil, "X");
        const QStringList before = treeOf(drive());
        EXPECT_EQ(run(localItems({local("T")}), {}, "/Other", ip()), TQCopyJob::Failed);
        EXPECT_EQ(treeOf(drive()), before) << "nothing sent anywhere";
        ASSERT_EQ(observer.errors.size(), 1);
        EXPECT_TRUE(observer.errors.first().contains(u'"' + evil + u'"')) << observer.errors.first().toStdString();
        EXPECT_TRUE(pieces.isEmpty());
    }
}

TEST_F(CopyWithMemberTest, UploadToAMemberThatVanishesEndsInAnError)
{
    put(local("U/x.bin"), patternBytes(9 * 1024 * 1024));
    put(local("U/y.txt"), "y");
    observer.onProgress = [&](const TQCopyProgress &p) {
        if (server && p.completeSize >= 4 * 1024 * 1024)
            server->stop();
    };
    EXPECT_EQ(run(localItems({local("U")}), {}, "/Box", ip(), true), TQCopyJob::Failed);
    EXPECT_EQ(observer.errors.size(), 1);
    EXPECT_EQ(observer.done, QStringList{local("U")});
    EXPECT_EQ(QFileInfo(local("U/x.bin")).size(), 9 * 1024 * 1024);
    EXPECT_TRUE(QFile::exists(local("U/y.txt")));
}

} // namespace

namespace {

// Aliases on a member, as a user makes them with ln (pointing at the full
// path) or by hand (relative): the member lists an alias with the size of
// its own text and serves what it points to; the copy carries all of it.
TEST_F(CopyWithMemberTest, AliasOnTheMemberArrivesWithAllOfItsTargetsBytes)
{
    const QByteArray bytes = patternBytes(3893);
    put(onDrive("/Box/doc.txt"), bytes);
    ASSERT_EQ(::symlink("doc.txt", onDrive("/Box/relative").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink(onDrive("/Box/doc.txt").toUtf8().constData(), onDrive("/Box/absolute").toUtf8().constData()), 0);
    for (const char *name : {"relative", "absolute"}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral("/Box/") + QLatin1String(name);
        observer.reset();
        EXPECT_EQ(run(memberItems({path}), ip(), local(), {}), TQCopyJob::Done);
        EXPECT_EQ(readBytes(local(QLatin1String(name))), bytes);
        EXPECT_EQ(observer.last.completeSize, observer.last.totalSize);
        EXPECT_EQ(observer.last.totalSize, bytes.size());
        // Between places on the member the bytes go through this computer.
        EXPECT_EQ(run(memberItems({path}), ip(), "/Other", ip()), TQCopyJob::Done);
        EXPECT_EQ(readBytes(onDrive("/Other/") + QLatin1String(name)), bytes);
        EXPECT_TRUE(observer.errors.isEmpty()) << observer.errors.join(u'\n').toStdString();
    }
}

// A member's folder that holds aliases, from a member that will not read an
// alias to a folder as a file: an alias whose target the copy takes along
// becomes an alias here pointing to that copy; one to a folder outside is
// named and left out; everything else arrives, and the job says it failed.
TEST_F(CopyWithMemberTest, AliasesInAMembersTreeArriveAsAliasesOrAreNamedAndLeftOut)
{
    put(onDrive("/Box/T/doc.txt"), patternBytes(3893));
    put(onDrive("/Box/T/sub/x.txt"), "x");
    put(onDrive("/Box/Elsewhere/y.txt"), "y");
    put(onDrive("/Box/outside.txt"), patternBytes(5000, 3));
    const auto link = [this](const char *target, const char *at) {
        ASSERT_EQ(::symlink(target, onDrive(QString::fromLatin1(at)).toUtf8().constData()), 0);
    };
    link("sub", "/Box/T/to-sub");
    link(onDrive("/Box/T/doc.txt").toUtf8().constData(), "/Box/T/to-doc");
    link("../Elsewhere", "/Box/T/to-elsewhere");
    link("../outside.txt", "/Box/T/to-outside");

    EXPECT_EQ(run(memberItems({"/Box/T"}), ip(), local(), {}), TQCopyJob::Failed);
    EXPECT_EQ(namesIn(local("T")), (QStringList{"doc.txt", "sub", "to-doc", "to-outside", "to-sub"}));
    EXPECT_EQ(QFile::symLinkTarget(local("T/to-sub")), local("T/sub")) << "an alias pointing into the copy";
    EXPECT_EQ(QFileInfo(local("T/to-sub")).symLinkTarget(), local("T/sub"));
    EXPECT_EQ(QFile::symLinkTarget(local("T/to-doc")), local("T/doc.txt"));
    EXPECT_FALSE(QFileInfo(local("T/to-outside")).isSymLink()) << "outside the copy: its target's bytes";
    EXPECT_TRUE(readBytes(local("T/to-outside")) == patternBytes(5000, 3));
    EXPECT_EQ(readBytes(local("T/sub/x.txt")), "x");
    ASSERT_EQ(observer.errors.size(), 1);
    EXPECT_TRUE(observer.errors.first().contains(QStringLiteral("\"/Box/T/to-elsewhere\"")))
        << observer.errors.first().toStdString();
    EXPECT_EQ(observer.last.completeCount, observer.last.totalCount) << "every item dealt with";
}

// Files and folders made by a copy to this computer are no programs, take
// what the umask leaves, and files keep the time they were last changed.
TEST_F(CopyWithMemberTest, CopiesHereAreNotExecutableAndKeepTheirModificationTime)
{
    const UmaskScope mask(027);
    const QDateTime changed = QDateTime::fromSecsSinceEpoch(981173106, Qt::UTC); // 2001-02-03
    put(onDrive("/Box/T/small.txt"), "small");
    put(onDrive("/Box/T/large.bin"), patternBytes(5 * 1024 * 1024));
    put(local("src/own.txt"), "own");
    for (const QString &p : {onDrive("/Box/T/small.txt"), onDrive("/Box/T/large.bin"), local("src/own.txt")}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(makeFolder(local("in")));
    EXPECT_EQ(run(memberItems({"/Box/T"}), ip(), local("in"), {}), TQCopyJob::Done);
    EXPECT_EQ(run(localItems({local("src/own.txt")}), {}, local("in"), {}), TQCopyJob::Done);

    const auto mode = [](const QString &path) {
        struct stat st{};
        return ::stat(path.toUtf8().constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(local("in/T")), 0750);
    for (const char *file : {"in/T/small.txt", "in/T/large.bin", "in/own.txt"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(mode(local(QLatin1String(file))), 0640);
        EXPECT_EQ(QFileInfo(local(QLatin1String(file))).lastModified().toSecsSinceEpoch(), changed.toSecsSinceEpoch());
    }
}

} // namespace
