/*
 * Runs copies and moves between two folders of this computer and checks what ends up on disk
 * against what the job told its observer: questions, errors, finished items and progress. A test
 * builds the source tree, queues answers or sets hooks on the observer, runs the job to its end
 * and then compares both folders. Hooks remove files, add files or cancel while the job is under
 * way, so they have to be set before it starts. Separate tables cover decisions that need no
 * running job: which items a move drops, how sizes are written and how the time left is estimated.
 */
#include "tests/members/copyjob_support.h"

#include <QDir>

namespace {

using Answer = TQCopyClashAnswer;

// Gives a test an empty src and dst folder and one observer that outlives the jobs it is passed to
// by pointer. Tests that loop over cases clear dst and reset the observer themselves, since SetUp
// runs once per test and not once per case.
class LocalCopyTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        ASSERT_TRUE(makeFolder(pathIn(QStringLiteral("src"))));
        ASSERT_TRUE(makeFolder(pathIn(QStringLiteral("dst"))));
    }
    QString src(const QString &rel = {}) const { return rel.isEmpty() ? pathIn("src") : pathIn("src/" + rel); }
    QString dst(const QString &rel = {}) const { return rel.isEmpty() ? pathIn("dst") : pathIn("dst/" + rel); }
    // Makes the parent folders first, so one call can build a whole branch or bring back a dst
    // that a loop has just removed. A failed ASSERT here leaves only this helper; the calling test
    // is marked failed but runs on.
    void put(const QString &path, const QByteArray &bytes)
    {
        ASSERT_TRUE(makeFolder(QFileInfo(path).path()));
        ASSERT_TRUE(writeBytes(path, bytes));
    }
    // Both addresses are empty, which stands for this computer on either side. Waits for the job,
    // so the observer and the folders can be checked as soon as it returns the exit code.
    int copy(const QStringList &paths, const QString &toDir, bool isMove = false)
    {
        TQCopyJob job(localItems(paths), {}, toDir, {}, isMove, &observer);
        job.start();
        return job.wait();
    }
    // Nothing but the named entries in the folder: no part files left over.
    static QStringList namesIn(const QString &folder)
    {
        // Hidden is needed because a part file's name begins with a dot; without it a leftover
        // part would go unnoticed. Sorting by name lets tests compare with a fixed list.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                                      QDir::Name);
    }

    RecordingObserver observer;
};

// ---- what a move on one place leaves to do --------------------------------

struct FilterCase
{
    const char *what;
    const char *item;
    const char *toDir;
    bool isMove;
    const char *fromIP;
    const char *toIP;
    // Whether the item is still in the list after filtering, that is, whether the job would have
    // to handle it.
    bool kept;
};

// A move drops an item when source and target are the same place and the target is the item's own
// folder, the item itself or a folder below it. Paths have to be compared by whole components:
// "/a/bc" begins with "/a/b" but is not below it. The same paths on two different members do not
// meet, and a copy into its own folder stays because it makes a duplicate.
const FilterCase kFilterCases[] = {
    {"move into its own folder", "/a/f", "/a", true, "", "", false},
    {"move into its own folder, trailing slash", "/a/f", "/a/", true, "", "", false},
    {"move a folder into itself", "/a/b", "/a/b", true, "", "", false},
    {"move a folder below itself", "/a/b", "/a/b/c/d", true, "", "", false},
    {"move into a folder whose name only begins alike", "/a/b", "/a/bc", true, "", "", true},
    {"move into a folder that merely has the name further down", "/a", "/x/a/b", true, "", "", true},
    {"copy into its own folder", "/a/f", "/a", false, "", "", true},
    {"move on one member into its own folder", "/Box/f", "/Box", true, "127.0.0.2", "127.0.0.2", false},
    {"member paths with back slashes", "/Box/f", "\\Box", true, "127.0.0.2", "127.0.0.2", false},
    {"move between two members", "/Box/f", "/Box", true, "127.0.0.2", "127.0.0.3", true},
    {"move from a member to this computer", "/Box/f", "/Box", true, "127.0.0.2", "", true},
};

TEST(CopyJobFilter, MovesOnOnePlaceDropWhatWouldMeetItself)
{
    for (const FilterCase &c : kFilterCases) {
        // The item gets a path and nothing is made on disk, so the outcome rests on the path, the
        // two addresses and the move flag.
        auto item = std::make_shared<TQFileSystemItem>();
        item->setFullPath(QString::fromUtf8(c.item));
        const auto kept = TQCopyJob::filterItems({item}, QString::fromLatin1(c.fromIP), QString::fromUtf8(c.toDir),
                                                 QString::fromLatin1(c.toIP), c.isMove);
        EXPECT_EQ(kept.size(), c.kept ? 1 : 0) << c.what;
    }
}

TEST_F(LocalCopyTest, MovingIntoItsOwnFolderDoesNothingAndSucceeds)
{
    put(src("f.txt"), "data");
    EXPECT_TRUE(TQCopyJob::copyFilesFromPathList(localItems({src("f.txt")}), {}, src(), {}, true, &observer));
    EXPECT_EQ(observer.finishedWith, -2) << "no job ran";
    EXPECT_EQ(namesIn(src()), QStringList{"f.txt"});
    // An empty list counts as success too, for a copy as well as for a move.
    EXPECT_TRUE(TQCopyJob::copyFilesFromPathList({}, {}, dst(), {}, false, &observer));
}

// ---- trees and same-folder copies ----------------------------------------

TEST_F(LocalCopyTest, TreeArrivesWholeWithEachFolderBeforeItsContents)
{
    put(src("A/x.bin"), patternBytes(70000));
    put(src("A/B/y.bin"), patternBytes(10, 2));
    put(src("A/B/empty"), {});
    ASSERT_TRUE(makeFolder(src("A/C")));
    // The link's text is relative. Copied as it stands, it resolves beside the new link, which is
    // why the check below expects dst's x.bin and not the one in src.
    ASSERT_EQ(QFile::link("x.bin", src("A/link")), true);
    put(src("top.txt"), "t");

    EXPECT_EQ(copy({src("A"), src("top.txt")}, dst()), TQCopyJob::Done);
    EXPECT_EQ(treeOf(dst()), treeOf(src()));
    EXPECT_EQ(QFile::symLinkTarget(dst("A/link")), dst("A/x.bin")) << "an alias stays an alias";
    EXPECT_EQ(observer.done.first(), src("A"));
    // Fails if a folder is reported after something inside it. The added slash keeps a name that
    // merely begins alike from counting as the parent.
    for (int i = 0; i < observer.done.size(); ++i)
        for (int j = i + 1; j < observer.done.size(); ++j)
            EXPECT_FALSE(observer.done[i].startsWith(observer.done[j] + u'/')) << "contents before their folder";
    EXPECT_EQ(observer.last.completeCount, observer.last.totalCount);
    // Folders, the empty file and the link count as items too: A, x.bin, B, y.bin, empty, C, link
    // and top.txt make 8.
    EXPECT_EQ(observer.last.totalCount, 8);
    EXPECT_EQ(observer.last.completeSize, observer.last.totalSize);
    EXPECT_FALSE(observer.wentBack);
    EXPECT_TRUE(observer.questions.isEmpty());
    EXPECT_TRUE(observer.errors.isEmpty());
}

TEST_F(LocalCopyTest, FolderCopiedIntoItsOwnFolderTakesAFreeNameWithoutAsking)
{
    put(src("A/f.txt"), "one");
    put(src("A/g.txt"), "two");
    EXPECT_EQ(copy({src("A")}, src()), TQCopyJob::Done);
    EXPECT_TRUE(observer.questions.isEmpty());
    EXPECT_EQ(readBytes(src("A 2/f.txt")), "one");
    EXPECT_EQ(readBytes(src("A 2/g.txt")), "two");
    // The source folder must not change while its copy grows beside it.
    EXPECT_EQ(namesIn(src("A")), (QStringList{"f.txt", "g.txt"}));
    EXPECT_EQ(namesIn(src()), (QStringList{"A", "A 2"}));
}

TEST_F(LocalCopyTest, FileCopiedIntoItsOwnFolderIsDuplicatedNeverReplacedByItself)
{
    put(src("f.txt"), "keep me");
    // Replace-all is queued on purpose: if the job treated the file as a clash with itself, this
    // answer would let it overwrite its own source. The free name has to be chosen before any
    // question comes up.
    observer.answers = {{Answer::Yes, true}};
    EXPECT_EQ(copy({src("f.txt")}, src()), TQCopyJob::Done);
    EXPECT_TRUE(observer.questions.isEmpty());
    EXPECT_EQ(readBytes(src("f.txt")), "keep me");
    EXPECT_EQ(readBytes(src("f 2.txt")), "keep me");
}

// ---- clashes ---------------------------------------------------------------

struct ClashCase
{
    const char *what;
    // Used in the order the questions come. The flag says whether the answer holds for the later
    // clashes too.
    QList<Answer> answers;
    int exitCode;
    int questions;
    QStringList names;          // in dst afterwards
    const char *firstContent;   // of dst/f1.txt
};

// In the third case f1 and f3 are replaced and f2 is kept beside its copy, so only "f2 2.txt" is
// added. In the cancel case f1 is already replaced when the question about f2 stops the job; the
// three names are there because dst held them from the start.
const ClashCase kClashCases[] = {
    {"keep both for all", {{Answer::No, true}}, 0, 1,
     {"f1 2.txt", "f1.txt", "f2 2.txt", "f2.txt", "f3 2.txt", "f3.txt"}, "old"},
    {"replace all", {{Answer::Yes, true}}, 0, 1, {"f1.txt", "f2.txt", "f3.txt"}, "new"},
    {"asked each time without apply-to-all", {{Answer::Yes, false}, {Answer::No, false}, {Answer::Yes, false}}, 0, 3,
     {"f1.txt", "f2 2.txt", "f2.txt", "f3.txt"}, "new"},
    {"cancel stops the job", {{Answer::Yes, false}, {Answer::Cancel, false}}, 1, 2, {"f1.txt", "f2.txt", "f3.txt"},
     "new"},
};

TEST_F(LocalCopyTest, FileClashesAreSettledAsAnswered)
{
    for (const ClashCase &c : kClashCases) {
        SCOPED_TRACE(c.what);
        // Removes dst itself, not just its contents; put() makes it again. Without this, numbered
        // copies of the case before would take the free names expected here.
        QDir(dst()).removeRecursively();
        observer.reset();
        QStringList sources;
        for (const char *name : {"f1.txt", "f2.txt", "f3.txt"}) {
            put(src(name), "new");
            put(dst(name), "old");
            sources << src(name);
        }
        observer.answers = c.answers;
        EXPECT_EQ(copy(sources, dst()), c.exitCode);
        EXPECT_EQ(observer.questions.size(), c.questions);
        EXPECT_EQ(namesIn(dst()), c.names);
        EXPECT_EQ(readBytes(dst("f1.txt")), c.firstContent);
        if (c.exitCode == TQCopyJob::Cancelled) {
            EXPECT_EQ(readBytes(dst("f3.txt")), "old") << "nothing after the cancel";
            // Only f1 was finished; the item whose question was cancelled does not count as
            // complete.
            EXPECT_EQ(observer.last.completeCount, 1);
        }
    }
}

// "Keep both" numbers the name, whatever placeholders it holds.
TEST_F(LocalCopyTest, KeepingBothNumbersNamesThatHoldPlaceholders)
{
    // A name put into a pattern with QString::arg could have its own "%1" filled in by a later arg
    // call. The names here would come out changed if that happened. The number goes before the
    // last dot, as in "%2 %L1 2.%3", or at the end when there is no dot.
    const struct
    {
        QString name;
        QString kept;  // the copy's name
        QString third; // the next free name
    } cases[] = {
        {QStringLiteral("r%1.txt"), QStringLiteral("r%1 2.txt"), QStringLiteral("r%1 3.txt")},
        {QStringLiteral("50%1off"), QStringLiteral("50%1off 2"), QStringLiteral("50%1off 3")},
        {QStringLiteral("%2 %L1.%3"), QStringLiteral("%2 %L1 2.%3"), QStringLiteral("%2 %L1 3.%3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QDir(dst()).removeRecursively();
        observer.reset();
        put(src(c.name), "new");
        put(dst(c.name), "old");
        put(src(c.name + QStringLiteral(" dir/in")), "in");
        put(dst(c.name + QStringLiteral(" dir/old")), "o");
        // One answer for the file and one for the folder, as neither is given for all.
        observer.answers = {{Answer::No, false}, {Answer::No, false}};
        EXPECT_EQ(copy({src(c.name), src(c.name + QStringLiteral(" dir"))}, dst()), TQCopyJob::Done);
        EXPECT_EQ(readBytes(dst(c.name)), "old");
        EXPECT_EQ(readBytes(dst(c.kept)), "new");
        EXPECT_EQ(readBytes(dst(c.name + QStringLiteral(" dir 2/in"))), "in");
        // The old file, the old folder and one numbered copy of each.
        EXPECT_EQ(namesIn(dst()).size(), 4) << namesIn(dst()).join(u'|').toStdString();
        // Copied into its own folder: the free name without a question.
        EXPECT_EQ(copy({dst(c.name)}, dst()), TQCopyJob::Done);
        // The first copy has taken the name with 2, so the duplicate gets 3. It holds "old"
        // because its source is the file in dst, not the one in src.
        EXPECT_EQ(readBytes(dst(c.third)), "old");
    }
}

TEST_F(LocalCopyTest, FolderClashMergesKeepsBothOrCancels)
{
    struct Case
    {
        const char *what;
        Answer answer;
        int exitCode;
        QStringList names;
    } cases[] = {
        {"merge", {Answer::Yes, false}, 0, {"A", "A/new.txt", "A/old.txt"}},
        {"keep both", {Answer::No, false}, 0, {"A", "A 2", "A 2/new.txt", "A/old.txt"}},
        {"cancel", {Answer::Cancel, false}, 1, {"A", "A/old.txt"}},
    };
    put(src("A/new.txt"), "n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dst()).removeRecursively();
        put(dst("A/old.txt"), "o");
        observer.reset();
        observer.answers = {c.answer};
        EXPECT_EQ(copy({src("A")}, dst()), c.exitCode);
        // One question settles the folder. Merging asks nothing more here, since new.txt meets no
        // file of its name.
        EXPECT_EQ(observer.questions, QStringList{"folder:A"});
        QStringList names;
        for (const QString &line : treeOf(dst()))
        {
            // Cuts each line down to the bare path: contents follow a "=", and a folder ends in a
            // slash. No name used here holds a "=".
            QString name = line.section(u'=', 0, 0);
            if (name.endsWith(u'/'))
                name.chop(1);
            names << name;
        }
        // Needed after the slashes are gone, because they affect the order: "A/" sorts after "A
        // 2/", but "A" sorts before "A 2".
        names.sort();
        EXPECT_EQ(names, c.names);
    }
}

// A folder cannot be merged into a file, so there is nothing to ask: the file stays and the folder
// is numbered.
TEST_F(LocalCopyTest, FolderMeetingAFileOfItsNameTakesAFreeName)
{
    put(src("A/f"), "x");
    put(dst("A"), "a file");
    EXPECT_EQ(copy({src("A")}, dst()), TQCopyJob::Done);
    EXPECT_TRUE(observer.questions.isEmpty());
    EXPECT_EQ(readBytes(dst("A")), "a file");
    EXPECT_EQ(readBytes(dst("A 2/f")), "x");
}

// ---- failures lose nothing -----------------------------------------------

TEST_F(LocalCopyTest, FailedCopyIsReportedStopsTheJobAndKeepsTheFileItWasToReplace)
{
    put(src("a.txt"), "new a");
    put(src("b.txt"), "new b");
    put(src("c.txt"), "new c");
    put(dst("b.txt"), "old b");
    // The source goes away between the question and the copy.
    observer.onClash = [&](const TQFileSystemItemPtr &item) { QFile::remove(item->fullPath()); };
    observer.answers = {{Answer::Yes, false}};
    EXPECT_EQ(copy({src("a.txt"), src("b.txt"), src("c.txt")}, dst(), true), TQCopyJob::Failed);
    EXPECT_EQ(observer.errors, QStringList{"\"b.txt\" をコピーできません。"});
    EXPECT_EQ(readBytes(dst("b.txt")), "old b");
    EXPECT_EQ(namesIn(dst()), (QStringList{"a.txt", "b.txt"})) << "no part file left, c not copied";
    EXPECT_EQ(readBytes(src("c.txt")), "new c") << "the job stopped before c";
    EXPECT_FALSE(QFile::exists(src("a.txt"))) << "a was moved in full";
    EXPECT_EQ(observer.done, QStringList{src("a.txt")});
    EXPECT_EQ(observer.finishedWith, TQCopyJob::Failed);
}

TEST_F(LocalCopyTest, ReplacingWritesAsideAndSwapsOnlyWhenComplete)
{
    // Longer than one piece, so that progress is reported at least once with only some of the
    // bytes written.
    const QByteArray big = patternBytes(9 * 1024 * 1024 + 5);
    put(src("big.bin"), big);
    put(dst("big.bin"), "old");
    QStringList seenWhileCopying;
    observer.onProgress = [&](const TQCopyProgress &p) {
        // Takes one snapshot, at the first report that is neither the start nor the end: the old
        // file's content, then the names in dst.
        if (p.completeSize > 0 && p.completeSize < p.totalSize && seenWhileCopying.isEmpty())
            seenWhileCopying << QString::fromLatin1(readBytes(dst("big.bin"))) << namesIn(dst());
    };
    observer.answers = {{Answer::Yes, false}};
    EXPECT_EQ(copy({src("big.bin")}, dst()), TQCopyJob::Done);
    // One content and two names, the part file and big.bin. The part's leading dot sorts it first,
    // so it is at index 1.
    ASSERT_EQ(seenWhileCopying.size(), 3);
    EXPECT_EQ(seenWhileCopying[0], "old") << "the old file stays until the new one is whole";
    EXPECT_TRUE(seenWhileCopying[1].startsWith(".big.bin.")) << seenWhileCopying.join(',').toStdString();
    EXPECT_EQ(readBytes(dst("big.bin")), big);
    EXPECT_EQ(namesIn(dst()), QStringList{"big.bin"});
}

// ---- cancelling ------------------------------------------------------------

TEST_F(LocalCopyTest, CancelDuringAMoveLeavesTheRestAndEveryFolderInPlace)
{
    put(src("A/f1"), "1");
    put(src("A/f2"), "2");
    put(src("A/s/f3"), "3");
    TQCopyJob job(localItems({src("A")}), {}, dst(), {}, true, &observer);
    // Cancels from within the report that f1 is done. By then f1 has been moved in full, and the
    // job has to stop before f2 and before it makes the folder s in dst. This relies on f1 being
    // handled ahead of the others.
    observer.onItemDone = [&](const TQFileSystemItemPtr &item, const QString &) {
        if (item->relativePath() == "f1")
            job.cancel();
    };
    job.start();
    EXPECT_EQ(job.wait(), TQCopyJob::Cancelled);
    EXPECT_FALSE(QFile::exists(src("A/f1")));
    EXPECT_EQ(readBytes(dst("A/f1")), "1");
    EXPECT_EQ(readBytes(src("A/f2")), "2");
    EXPECT_EQ(readBytes(src("A/s/f3")), "3");
    EXPECT_FALSE(QFile::exists(dst("A/f2")));
    EXPECT_FALSE(QFile::exists(dst("A/s")));
}

TEST_F(LocalCopyTest, CancelBetweenPiecesKeepsTheSourceAndLeavesNoHalfFile)
{
    put(src("big.bin"), patternBytes(9 * 1024 * 1024));
    TQCopyJob job(localItems({src("big.bin")}), {}, dst(), {}, true, &observer);
    observer.onProgress = [&](const TQCopyProgress &p) {
        // The first report that reaches a whole piece cancels the job. The count must then stay at
        // exactly one piece, which shows that the request is heeded between pieces and not only
        // between files.
        if (p.completeSize >= qint64(TQCopyJob::PieceSize))
            job.cancel();
    };
    job.start();
    EXPECT_EQ(job.wait(), TQCopyJob::Cancelled);
    EXPECT_EQ(observer.last.completeSize, qint64(TQCopyJob::PieceSize)) << "stopped before the second piece";
    // The name list includes hidden files, so this also shows that the part was removed.
    EXPECT_TRUE(namesIn(dst()).isEmpty());
    EXPECT_EQ(QFileInfo(src("big.bin")).size(), 9 * 1024 * 1024);
    EXPECT_TRUE(observer.done.isEmpty());
}

TEST_F(LocalCopyTest, MoveRemovesSourceFoldersOnlyWhenNothingIsLeftInThem)
{
    put(src("A/f"), "f");
    put(src("A/S/g"), "g");
    TQCopyJob job(localItems({src("A")}), {}, dst(), {}, true, &observer);
    // Something the job never saw appears in a source folder meanwhile.
    observer.onItemDone = [&](const TQFileSystemItemPtr &item, const QString &) {
        if (item->relativePath() == "f")
            put(src("A/S/late"), "late");
    };
    job.start();
    EXPECT_EQ(job.wait(), TQCopyJob::Done);
    EXPECT_EQ(readBytes(dst("A/f")), "f");
    EXPECT_EQ(readBytes(dst("A/S/g")), "g");
    EXPECT_EQ(readBytes(src("A/S/late")), "late");
    EXPECT_FALSE(QFile::exists(src("A/f")));
    EXPECT_FALSE(QFile::exists(src("A/S/g")));
}

// ---- progress texts --------------------------------------------------------

TEST(CopyJobTexts, FormatNumberAtItsBoundaries)
{
    // The next unit is taken once the value passes 999 of the current one, not at 1024. 1022976 is
    // exactly 999 KiB and stays; 1023000 is about 999.02 KiB, so it is shown as 0.976 MiB rounded
    // to 1.0. The step from MiB to GiB works the same way.
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0.0 KiB"},
        {1022976, "999.0 KiB"},
        {1023000, "1.0 MiB"},
        {1536000, "1.5 MiB"},
        {1047527424, "999.0 MiB"},
        {1047552000, "1.0 GiB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQCopyJob::formatNumber(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(CopyJobTexts, ProgressLinesAndTimeEstimate)
{
    const struct
    {
        const char *what;
        // Total size, bytes done, total items, items done. A total size of -1 stands for nothing
        // counted yet.
        TQCopyProgress p;
        double elapsed;
        const char *message;
        const char *detail;
    } cases[] = {
        {"nothing counted yet", {-1, 0, 0, 0}, 0, "コピーの準備中．．．", "残り時間を計算中．．．"},
        {"all done", {100, 100, 2, 2}, 3, "コピーの準備中．．．", "残り時間を計算中．．．"},
        {"no bytes yet", {2048, 0, 3, 1}, 5, "2 項目を\"dst\"にコピー中", "0.0 KiB/2.0 KiB - 計算中"},
        {"seconds", {4096, 1024, 3, 1}, 10, "2 項目を\"dst\"にコピー中", "1.0 KiB/4.0 KiB - 約 30 秒"},
        {"minutes", {4096, 1024, 3, 0}, 25, "3 項目を\"dst\"にコピー中", "1.0 KiB/4.0 KiB - 約 1 分 15 秒"},
        // Data left is never "0 seconds" left: rounded up, at least one.
        {"a few bytes left", {1000000, 999999, 2, 1}, 10, "1 項目を\"dst\"にコピー中", "976.6 KiB/976.6 KiB - 約 1 秒"},
        {"a fraction of a second", {4096, 4000, 2, 1}, 3, "1 項目を\"dst\"にコピー中", "3.9 KiB/4.0 KiB - 約 1 秒"},
    };
    for (const auto &c : cases) {
        // The trailing slash is deliberate: the message must still name the folder "dst" and not
        // an empty last component.
        const auto t = TQCopyJob::progressTexts(c.p, c.elapsed, QStringLiteral("/home/u/dst/"));
        EXPECT_EQ(t.message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(t.detailMessage, QString::fromUtf8(c.detail)) << c.what;
    }
}

} // namespace
