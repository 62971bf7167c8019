/*
 * Exercises TQFileSystemItem from three sources: real files in a per-test sandbox, remote entries
 * built from plain values, and records read back from pasteboard bytes. Local tests change the
 * disk first and then ask the item, so they pin down which facts are read when. Remote tests reach
 * a folder's contents through the operations object installed in TQFileOperationManager, which has
 * to be in place before reload(). The last group points the configured scratch directory into the
 * sandbox and checks where temporary paths land. Expected kinds are mostly taken from
 * QMimeDatabase at run time, because its descriptions vary with the language.
 */
#include "boxes/fileoperationmanager.h"
#include "boxes/filesystemitem.h"
#include "boxes/remotefileoperations.h"
#include "core/config.h"
#include "core/misc.h"
#include "tests/boxes/fixtures.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <thread>
#include <unistd.h>

namespace {

class ItemTest : public SandboxedTest
{
protected:
    // Makes a file of the given length and returns its full path, ready for create(). Opening with
    // WriteOnly empties an existing file first, and the parent folder must already exist because
    // QFile creates none. EXPECT is used because ASSERT cannot appear in a function that returns a
    // value.
    QString sized(const QString &relative, qint64 size)
    {
        const QString path = pathIn(relative);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size)); // sparse: no real disk used
        return path;
    }
};

// ---- Sizes ----------------------------------------------------------------

struct SizeCase
{
    qint64 size;
    const char *text;
};

// Each row sits on or next to a unit limit. KiB values are cut to whole numbers: 1048575 / 1024 is
// 1023.999, shown as 1023. MiB and GiB values are rounded to one decimal, so 1073741823 bytes,
// just under 1024 MiB, reads 1024.0 MiB. The unit therefore follows from the byte count and not
// from the rounded figure.
const SizeCase kSizeCases[] = {
    {0, "0 バイト"},
    {1023, "1023 バイト"},
    {1024, "1 KiB"},
    {1048575, "1023 KiB"},
    {1048576, "1.0 MiB"},
    {1073741823, "1024.0 MiB"},
    {1073741824, "1.0 GiB"},
    {5368709120, "5.0 GiB"},
};

// Joins the sandbox fixture with a parameter, so each size runs as its own test with its own file
// f.bin.
class SizeTextTest : public ItemTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeTextTest, LocalFileShowsItsSize)
{
    const auto item = TQFileSystemItem::create(sized(QStringLiteral("f.bin"), GetParam().size));
    EXPECT_EQ(item->fileSizeInt(), GetParam().size);
    EXPECT_EQ(item->fileSize(), QString::fromUtf8(GetParam().text));
    EXPECT_FALSE(item->isDir());
}

// Names each case after its size, for example bytes1024. Test names must be unique, so two rows
// with the same size would clash.
INSTANTIATE_TEST_SUITE_P(Boundaries, SizeTextTest, ::testing::ValuesIn(kSizeCases),
                         [](const auto &info) { return "bytes" + std::to_string(info.param.size); });

// ---- Local items ----------------------------------------------------------

TEST_F(ItemTest, LocalFolderAndFileFacts)
{
    const QString dir = pathIn(QStringLiteral("dir"));
    ASSERT_TRUE(makeFolder(dir));
    const auto folder = TQFileSystemItem::create(dir);
    EXPECT_TRUE(folder->isDir());
    // A folder has no size of its own: the text is a placeholder and the number is -1, which keeps
    // it apart from an empty file's 0.
    EXPECT_EQ(folder->fileSize(), QStringLiteral("--"));
    EXPECT_EQ(folder->fileSizeInt(), -1);
    EXPECT_EQ(folder->relativePath(), QStringLiteral("dir"));
    EXPECT_EQ(folder->fileKind(), QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment());
    EXPECT_EQ(folder->fileIcon(), QStringLiteral("inode-directory"));

    const QString path = sized(QStringLiteral("notes.txt"), 10);
    const auto file = TQFileSystemItem::create(path);
    EXPECT_EQ(file->fileKind(), QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment());
    // The result is dereferenced without a check, which relies on the file having just been made.
    const QDateTime when = *TQFileOperationManager::modificationDate(path);
    const QLocale locale;
    // The date text is the long date, one space and the short time, both in the default locale.
    // The expected value is built the same way, so the test holds under any locale.
    EXPECT_EQ(file->modifiedDate(), locale.toString(when.date(), QLocale::LongFormat) + u' '
                                        + locale.toString(when.time(), QLocale::ShortFormat));
    EXPECT_EQ(TQFileSystemItem::dateText(std::nullopt), QStringLiteral("--"));

    // A copy is a separate object that carries the same path and size.
    const auto copy = file->copy();
    EXPECT_NE(copy, file);
    EXPECT_EQ(copy->fullPath(), path);
    EXPECT_EQ(copy->fileSizeInt(), 10);
}

TEST_F(ItemTest, LinksAreLeavesAndEmptyFoldersAreNot)
{
    const QString dir = pathIn(QStringLiteral("dir"));
    ASSERT_TRUE(makeFolder(dir));
    // One link points to a real folder and the other to a name that is never created, so both live
    // and dangling links are covered.
    ASSERT_TRUE(QFile::link(dir, pathIn(QStringLiteral("toDir"))));
    ASSERT_TRUE(QFile::link(pathIn(QStringLiteral("missing")), pathIn(QStringLiteral("toMissing"))));

    const auto empty = TQFileSystemItem::create(dir);
    // This must be read before the two calls below, since asking for the children or for isLeaf()
    // is what turns expanded() true.
    EXPECT_FALSE(empty->expanded());
    EXPECT_EQ(empty->numberOfChildren(), 0);
    EXPECT_FALSE(empty->isLeaf());
    EXPECT_TRUE(empty->expanded());

    for (const char *name : {"toDir", "toMissing"}) {
        SCOPED_TRACE(name);
        const auto link = TQFileSystemItem::create(pathIn(QString::fromLatin1(name)));
        // toDir is not a folder even though its target is one: links are judged by themselves and
        // not followed.
        EXPECT_FALSE(link->isDir());
        EXPECT_TRUE(link->isLeaf());
        // A leaf answers -1 where the empty folder above answers 0, so a count of zero still means
        // something that can be opened.
        EXPECT_EQ(link->numberOfChildren(), -1);
        EXPECT_EQ(link->children(), TQFileSystemItem::leafMarker());
        EXPECT_EQ(link->fileKind(), QMimeDatabase().mimeTypeForName(QStringLiteral("inode/symlink")).comment());
    }
    // The marker list is empty too, so leaves are recognised by comparing against this very list
    // object and not by its size.
    EXPECT_TRUE(TQFileSystemItem::leafMarker()->isEmpty());
}

TEST_F(ItemTest, ChildrenArePrunedInPlaceWhenFilesVanish)
{
    const QString dir = pathIn(QStringLiteral("dir"));
    // mkpath also creates dir itself, which the sized() calls below need.
    ASSERT_TRUE(makeFolder(dir + QStringLiteral("/sub")));
    sized(QStringLiteral("dir/a"), 1);
    sized(QStringLiteral("dir/b"), 2);
    const auto folder = TQFileSystemItem::create(dir);
    const auto list = folder->children();
    ASSERT_EQ(list->size(), 3);
    for (const auto &child : *list)
        EXPECT_EQ(child->parent(), folder);

    // Taken before the file goes, so that the item can still be examined after it has left the
    // list. The search result is dereferenced directly because b is one of the three entries made
    // above.
    const auto b = *std::find_if(list->begin(), list->end(), [](const auto &c) { return c->relativePath() == u"b"; });
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/b")));
    // Reading the children never changes the rows behind a view's back.
    EXPECT_EQ(folder->children()->size(), 3);
    QList<int> removedRows;
    // The callback gets the row of each child taken out, so a view can follow the change row by
    // row. One vanished file must give exactly one call.
    const auto change = folder->pruneVanishedChildren({.removed = [&](int row) { removedRows << row; }});
    EXPECT_EQ(change.removed, TQFileSystemItemList{b});
    // A pruned child is detached from its parent, so it no longer claims to belong to the folder.
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(removedRows.size(), 1);
    const auto again = folder->children();
    EXPECT_EQ(again, list); // the same list object, changed in place
    EXPECT_EQ(again->size(), 2);
    // An item that is not among the children gives -1.
    EXPECT_EQ(folder->indexAtChild(b), -1);
    EXPECT_EQ(folder->numberOfChildren(), 2);
    // New files are not merged in by a prune.
    sized(QStringLiteral("dir/c"), 3);
    // Pruning also works without callbacks. The folder now holds a, c and sub on disk, but the
    // count stays 2 because c was never listed.
    folder->pruneVanishedChildren();
    EXPECT_EQ(folder->numberOfChildren(), 2);
    // childAtIndex() and indexAtChild() must undo each other after rows have shifted.
    EXPECT_EQ(folder->indexAtChild(folder->childAtIndex(1)), 1);
    QString why;
    EXPECT_TRUE(folder->isConsistent(&why)) << qPrintable(why);
}

TEST_F(ItemTest, SortKeys)
{
    ASSERT_TRUE(makeFolder(pathIn(QStringLiteral("zdir"))));
    sized(QStringLiteral("B.txt"), 5);
    sized(QStringLiteral("a.png"), 500);
    sized(QStringLiteral("c"), 0);
    auto items = TQFileOperationManager::listFiles(sandboxPath(), QString());
    // Leaves just the four entries made above, so the exact name lists below hold.
    items.removeIf([](const auto &i) { return i->relativePath() == u"velmora.log"; });
    // Captures items by reference, so each call reports the order left by the latest sort.
    auto names = [&] {
        QStringList out;
        for (const auto &i : items)
            out << i->relativePath();
        return out;
    };
    TQFileSystemItem::sortItems(items, TQFileSystemItem::SortByName, true);
    // Comparison goes by character code: B is 66 and a is 97, so the capital comes first.
    EXPECT_EQ(names(), (QStringList{"B.txt", "a.png", "c", "zdir"})); // plain, case-sensitive
    TQFileSystemItem::sortItems(items, TQFileSystemItem::SortBySize, true);
    // The folder counts as -1 and so sorts before the empty file c with 0, then come 5 and 500.
    EXPECT_EQ(names(), (QStringList{"zdir", "c", "B.txt", "a.png"}));
    TQFileSystemItem::sortItems(items, TQFileSystemItem::SortBySize, false);
    EXPECT_EQ(names(), (QStringList{"a.png", "B.txt", "c", "zdir"}));
    TQFileSystemItem::sortItems(items, TQFileSystemItem::SortByKind, true);
    // Kind texts depend on the language, so only the order of neighbours is checked. Equal kinds
    // may stand in either order.
    for (qsizetype i = 1; i < items.size(); ++i)
        EXPECT_LE(QString::compare(items[i - 1]->fileKind(), items[i]->fileKind()), 0);

    const auto older = TQFileSystemItem::create(pathIn(QStringLiteral("c")));
    const auto newer = TQFileSystemItem::create(pathIn(QStringLiteral("B.txt")));
    // Dates are set by hand, because files made moments apart might carry equal timestamps.
    older->setModifiedDateDate(QDateTime::fromSecsSinceEpoch(1000));
    newer->setModifiedDateDate(QDateTime::fromSecsSinceEpoch(2000));
    EXPECT_LT(TQFileSystemItem::compare(*older, *newer, TQFileSystemItem::SortByDate), 0);
    EXPECT_GT(TQFileSystemItem::compare(*newer, *older, TQFileSystemItem::SortByDate), 0);
}

// ---- Remote items ---------------------------------------------------------

TEST_F(ItemTest, RemoteEntriesFromAFileList)
{
    // File lists carry times as Windows file times, so the Unix seconds are converted here and
    // must come back unchanged below.
    const quint64 utime = TQMisc::toWinFileTime(QDateTime::fromSecsSinceEpoch(1700000000));
    const quint64 ctime = TQMisc::toWinFileTime(QDateTime::fromSecsSinceEpoch(1600000000));
    const QString ip = QStringLiteral("127.0.0.2");

    // The folder arrives with backslashes and the item must turn them into slashes. The 0 after
    // the name marks a file, and a 1 there marks a folder.
    const auto file = TQFileSystemItem::remoteItem(QStringLiteral("\\Box1\\docs"), ip, QStringLiteral("a.txt"), 0,
                                                   2048, utime, ctime);
    EXPECT_EQ(file->fullPath(), QStringLiteral("/Box1/docs/a.txt"));
    EXPECT_EQ(file->relativePath(), QStringLiteral("a.txt"));
    EXPECT_EQ(file->ipAddress(), ip);
    EXPECT_FALSE(file->isDir());
    // 2048 / 1024 gives 2, the same text rules as for local files.
    EXPECT_EQ(file->fileSize(), QStringLiteral("2 KiB"));
    EXPECT_EQ(file->fileKind(), QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment());
    EXPECT_EQ(file->fileIcon(), QStringLiteral("text-plain"));
    EXPECT_EQ(file->modifiedDateDate(), QDateTime::fromSecsSinceEpoch(1700000000));
    EXPECT_EQ(file->creationDateDate(), QDateTime::fromSecsSinceEpoch(1600000000));
    EXPECT_EQ(file->modifiedDate(), TQFileSystemItem::dateText(QDateTime::fromSecsSinceEpoch(1700000000)));
    EXPECT_EQ(TQFileOperationManager::UTIfromFilename(file->fullPath()), QStringLiteral("text/plain"));

    // The same facts can come as a map whose values are strings. The size of 99 must be ignored
    // because type 1 makes this a folder.
    const QVariantMap entry{{"name", "docs"}, {"type", "1"}, {"size", "99"}, {"utime", QString::number(utime)},
                            {"ctime", QString::number(ctime)}};
    const auto folder = TQFileSystemItem::remoteItem(QStringLiteral("\\Box1"), ip, entry);
    EXPECT_TRUE(folder->isDir());
    EXPECT_EQ(folder->fileSize(), QStringLiteral("--"));
    EXPECT_EQ(folder->fileSizeInt(), -1);
    // A remote folder has a fixed kind text, unlike a local one, whose kind comes from the MIME
    // database.
    EXPECT_EQ(folder->fileKind(), QStringLiteral("フォルダ"));
    EXPECT_EQ(folder->fileIcon(), QStringLiteral("inode-directory"));

    // Two edge cases at once: the root as parent must not give a double slash, and a negative size
    // is treated as unknown, shown as a placeholder and stored as -1.
    const auto odd = TQFileSystemItem::remoteItem(QStringLiteral("/"), ip, QStringLiteral("x"), 0, -5, 0, 0);
    EXPECT_EQ(odd->fullPath(), QStringLiteral("/x"));
    EXPECT_EQ(odd->fileSize(), QStringLiteral("--"));
    EXPECT_EQ(odd->fileSizeInt(), -1);

    // Made for a path, a remote item reads nothing from this computer.
    const auto bare = TQFileSystemItem::create(sandboxPath(), nullptr, ip);
    // sandboxPath() is a real folder here, so a false answer shows that the address alone kept the
    // item off the local disk.
    EXPECT_FALSE(bare->isDir());
    EXPECT_EQ(bare->fileSizeInt(), 0);
    EXPECT_TRUE(bare->fileKind().isEmpty());
}

// The date text, kind and icon are formed on first read; they must answer
// what the item's facts at creation gave, whatever was set in between, and
// the same to readers on several threads.
TEST_F(ItemTest, TextsFormedOnFirstReadAnswerTheFactsTheItemWasMadeWith)
{
    const QDateTime made = QDateTime::fromSecsSinceEpoch(1700000000);
    const QDateTime later = QDateTime::fromSecsSinceEpoch(1000);
    const QString ip = QStringLiteral("127.0.0.2");
    auto remote = [&](const QString &name) {
        return TQFileSystemItem::remoteItem(QStringLiteral("/Box1"), ip, name, 0, 1, TQMisc::toWinFileTime(made), 0);
    };
    const QString pngKind = QMimeDatabase().mimeTypeForName(QStringLiteral("image/png")).comment();

    // Both setters run before anything is read. The kind and icon must still follow a.png and not
    // the new a.txt path, and the date text must still follow the creation value, while
    // modifiedDateDate() returns the new one.
    const auto moved = remote(QStringLiteral("a.png"));
    moved->setFullPath(QStringLiteral("/Box1/a.txt"));
    moved->setModifiedDateDate(later);
    EXPECT_EQ(moved->fileKind(), pngKind);
    EXPECT_EQ(moved->fileIcon(), QStringLiteral("image-png"));
    EXPECT_EQ(moved->modifiedDate(), TQFileSystemItem::dateText(made));
    EXPECT_EQ(moved->modifiedDateDate(), later);

    const auto overridden = remote(QStringLiteral("a.png"));
    // A text set explicitly wins over the one formed later, but only for its own field: the icon
    // still comes from the .png name.
    overridden->setFileKind(QStringLiteral("kind"));
    overridden->setModifiedDate(QStringLiteral("date"));
    EXPECT_EQ(overridden->fileKind(), QStringLiteral("kind"));
    EXPECT_EQ(overridden->fileIcon(), QStringLiteral("image-png"));
    EXPECT_EQ(overridden->modifiedDate(), QStringLiteral("date"));
    // Changing the date value must not wipe out a date text that was set by hand.
    overridden->setModifiedDateDate(later);
    EXPECT_EQ(overridden->modifiedDate(), QStringLiteral("date"));

    const auto local = TQFileSystemItem::create(sized(QStringLiteral("n.txt"), 1));
    // Formed through the static helper, so the item's own date text is still unread when the date
    // changes on the next line.
    const QString localText = TQFileSystemItem::dateText(local->modifiedDateDate());
    local->setModifiedDateDate(later);
    EXPECT_EQ(local->modifiedDate(), localText);

    // None of these items is read before the threads start, so their first reads can overlap. Odd
    // numbers get a png name and even ones a txt name.
    TQFileSystemItemList shared;
    for (int i = 0; i < 200; ++i)
        shared << remote(QStringLiteral("f%1.%2").arg(i).arg(i % 2 ? QStringLiteral("png") : QStringLiteral("txt")));
    // Sized up front so that each thread appends only to its own slot and the outer list never
    // grows while they run.
    QList<QStringList> seen(4);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (const auto &item : shared)
                seen[t] << item->fileKind() + item->fileIcon() + item->modifiedDate();
        });
    for (auto &r : readers)
        r.join();
    // Compared only after every reader has been joined. Entry 1 is f1.png, hence the image kind
    // and icon expected below.
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(seen[0][1], pngKind + QStringLiteral("image-png") + TQFileSystemItem::dateText(made));
}

// A remote end that answers each listing with one file, f.txt, and notes the request as
// path@address in listed. listFiles() goes through listFolder(), so both entry points leave the
// same trace. The other operations return empty results and record nothing.
class ListingRemote : public TQRemoteFileOperations
{
public:
    QStringList listed;
    std::optional<QString> renameFile(const QString &, const QString &, const QString &, bool) override { return {}; }
    TQFileSystemItemList removeFiles(const TQFileSystemItemList &, const QString &, bool) override { return {}; }
    TQFileSystemItemPtr makeDirectory(const QString &, bool, bool, const QString &) override { return nullptr; }
    std::optional<QString> makeAlias(const QString &, const QString &, const QString &, bool) override { return {}; }
    TQFileSystemItemList listFiles(const QString &path, const QString &ip) override { return listFolder(path, ip, nullptr).items; }
    TQFolderListResult listFolder(const QString &path, const QString &ip, const std::atomic<bool> *) override
    {
        listed << path + u'@' + ip;
        // Code 0 with an empty message stands for success, which is what ok() reports after
        // reload().
        return {0, {}, {TQFileSystemItem::remoteItem(path, ip, QStringLiteral("f.txt"), 0, 1, 0, 0)}};
    }
};

TEST_F(ItemTest, RemoteFoldersListThroughTheMemberOnlyWhenAsked)
{
    ListingRemote remote;
    TQFileOperationManager::setRemoteOperations(&remote);
    const QString ip = QStringLiteral("127.0.0.2");
    const auto folder = TQFileSystemItem::remoteItem(QStringLiteral("/Box1"), ip, QStringLiteral("docs"), 1, 0, 0, 0);
    const auto file = TQFileSystemItem::remoteItem(QStringLiteral("/Box1"), ip, QStringLiteral("f"), 0, 0, 0, 0);
    // The getter answers what is known and never asks the member.
    EXPECT_EQ(folder->numberOfChildren(), 0);
    EXPECT_FALSE(folder->isLeaf());
    EXPECT_FALSE(folder->listed());
    EXPECT_TRUE(remote.listed.isEmpty());
    // reload() is the one call here that contacts the member. It stores the result and sets each
    // child's parent to this folder.
    ASSERT_TRUE(folder->reload().ok());
    EXPECT_TRUE(folder->listed());
    ASSERT_EQ(folder->numberOfChildren(), 1);
    EXPECT_EQ(folder->childAtIndex(0)->parent(), folder);
    EXPECT_EQ(folder->childAtIndex(0)->fullPath(), QStringLiteral("/Box1/docs/f.txt"));
    EXPECT_TRUE(file->isLeaf());
    // A remote list is never pruned against this computer's disk.
    EXPECT_TRUE(folder->pruneVanishedChildren().removed.isEmpty());
    EXPECT_EQ(folder->numberOfChildren(), 1);
    // A single entry for the whole sequence shows that counting, fetching a child and pruning sent
    // no further request.
    EXPECT_EQ(remote.listed, QStringList{"/Box1/docs@127.0.0.2"});
    // Removing the operations object also sets up the next case, where reload() has nobody to ask.
    TQFileOperationManager::setRemoteOperations(nullptr);

    // Without a member branch the failure is a value; nothing is shown.
    const auto unreachable = TQFileSystemItem::remoteItem(QStringLiteral("/Box1"), ip, QStringLiteral("other"), 1, 0, 0, 0);
    const TQFolderListResult result = unreachable->reload();
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.message, QStringLiteral("エラーが発生しました。"));
    EXPECT_EQ(unreachable->numberOfChildren(), 0);
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
}

// ---- Pasteboard -----------------------------------------------------------

TEST_F(ItemTest, PasteboardRoundTrip)
{
    const QString ip = QStringLiteral("127.0.0.3");
    // The LL suffix keeps the product in 64 bits: 5368709120 does not fit a 32-bit int.
    const qint64 fiveGB = 5LL * 1024 * 1024 * 1024;
    const auto big = TQFileSystemItem::remoteItem(QStringLiteral("/Box1"), ip, QStringLiteral("movie.mkv"), 0, fiveGB, 0, 0);
    const auto remoteDir = TQFileSystemItem::remoteItem(QStringLiteral("/Box1"), ip, QStringLiteral("dir"), 1, 0, 0, 0);
    const QString localPath = pathIn(QStringLiteral("local.txt"));
    ASSERT_TRUE(writeBytes(localPath, "hello"));
    const auto local = TQFileSystemItem::create(localPath);

    const auto records = TQFileSystemItem::pasteboardRecords({big, remoteDir, local});
    ASSERT_EQ(records.size(), 3);
    // Every value is a string, including the flag and the size, so sizes past 32 bits survive as
    // decimal text.
    EXPECT_EQ(records[0], (QMap<QString, QString>{{"fullPath", "/Box1/movie.mkv"}, {"ipAddress", ip}, {"isDir", "0"},
                                                  {"fileSize", "5368709120"}}));
    EXPECT_EQ(records[1].value(QStringLiteral("fileSize")), QStringLiteral("-1"));
    // A local item writes no address key, and the item read back from such a record is not remote.
    EXPECT_FALSE(records[2].contains(QStringLiteral("ipAddress")));

    const auto back = TQFileSystemItem::itemsFromPasteboardData(TQFileSystemItem::pasteboardData({big, remoteDir, local}));
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0]->fullPath(), QStringLiteral("/Box1/movie.mkv"));
    EXPECT_EQ(back[0]->ipAddress(), ip);
    EXPECT_EQ(back[0]->fileSizeInt(), fiveGB);
    EXPECT_FALSE(back[0]->isDir());
    EXPECT_TRUE(back[1]->isDir());
    EXPECT_EQ(back[1]->fileSizeInt(), -1);
    EXPECT_FALSE(back[2]->isRemote());
    // The five bytes of hello. For the remote items the size can only come from the record.
    EXPECT_EQ(back[2]->fileSizeInt(), 5);
    EXPECT_EQ(back[2]->fileKind(), local->fileKind()); // read afresh from the disk
    EXPECT_NE(back[2], local);

    // In turn: no data, text that is not JSON, an object where an array is expected, and an array
    // whose elements are a number, a string and an object without a path. Each must give an empty
    // list.
    for (const QByteArray &junk : {QByteArray(), QByteArray("not json"), QByteArray("{\"fullPath\":\"/x\"}"),
                                   QByteArray("[1, \"x\", {\"fileSize\":\"3\"}]")})
        EXPECT_TRUE(TQFileSystemItem::itemsFromPasteboardData(junk).isEmpty()) << junk.constData();
}

// ---- Scratch paths ----------------------------------------------------------

class ScratchTest : public ItemTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because pathIn() depends on the sandbox.
        ItemTest::SetUp();
        scratch = pathIn(QStringLiteral("vartmp"));
        ASSERT_TRUE(makeFolder(scratch));
        TQConfig::set(TQConfig::ScratchDir, scratch);
    }
    // The per-user folder expected below the scratch directory, for example velmora-1000 for
    // effective user id 1000.
    QString ownFolder() const { return scratch + QStringLiteral("/velmora-%1").arg(::geteuid()); }
    QString scratch;
};

TEST_F(ScratchTest, PathsAreFreshFilesInAPrivateFolder)
{
    auto item = TQFileSystemItem::remoteItem(QStringLiteral("/Box1"), QStringLiteral("127.0.0.2"),
                                             QStringLiteral("report.pdf"), 0, 1, 0, 0);
    EXPECT_TRUE(item->tmpPath().isEmpty());
    ASSERT_TRUE(item->makeTmpPath());
    const QString first = item->tmpPath();
    // The name is 17 digits plus the extension of the remote name; the rest of report.pdf is
    // dropped.
    const QRegularExpression pattern(QStringLiteral("^\\d{17}\\.pdf$"));
    EXPECT_EQ(QFileInfo(first).path(), ownFolder());
    EXPECT_TRUE(pattern.match(QFileInfo(first).fileName()).hasMatch()) << first.toStdString();
    EXPECT_EQ(modeOf(ownFolder()), 0700u);
    // makeTmpPath() creates the file as well as choosing its name, so the name is already taken
    // when the path is handed out.
    EXPECT_TRUE(QFileInfo(first).isFile());

    ASSERT_TRUE(item->makeTmpPath());
    EXPECT_NE(item->tmpPath(), first); // same millisecond or not, never the same file

    auto plain = TQFileSystemItem::remoteItem(QStringLiteral("/Box1"), QStringLiteral("127.0.0.2"),
                                              QStringLiteral("README"), 0, 1, 0, 0);
    ASSERT_TRUE(plain->makeTmpPath());
    // A name without an extension still gets the dot, with nothing after it.
    EXPECT_TRUE(plain->tmpPath().endsWith(u'.'));
}

TEST_F(ScratchTest, AFolderPlantedByAnotherIsNotUsed)
{
    const QString elsewhere = pathIn(QStringLiteral("elsewhere"));
    ASSERT_TRUE(makeFolder(elsewhere));
    // Puts a link to another folder where the per-user folder would go, before any scratch path is
    // made.
    ASSERT_TRUE(QFile::link(elsewhere, ownFolder()));
    auto item = TQFileSystemItem::create(QStringLiteral("/Box1/a.txt"), nullptr, QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(item->makeTmpPath());
    // The item must turn to a sibling whose name continues with a dash. That folder has to be
    // private as well, and nothing may have been written through the link.
    EXPECT_FALSE(item->tmpPath().startsWith(ownFolder() + u'/'));
    EXPECT_TRUE(item->tmpPath().startsWith(ownFolder() + u'-'));
    EXPECT_EQ(modeOf(QFileInfo(item->tmpPath()).path()), 0700u);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

} // namespace
