#include "boxes/fileoperationmanager.h"
#include "boxes/hiddenflag.h"
#include "boxes/remotefileoperations.h"
#include "boxes/task.h"
#include "tests/boxes/fixtures.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using FM = TQFileOperationManager;

namespace {

class FileOpsTest : public SandboxedTest
{
protected:
    QString touch(const QString &relative, const QByteArray &bytes = "x")
    {
        const QString path = pathIn(relative);
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }
    QStringList alertMessages() const
    {
        QStringList out;
        for (const auto &a : frontEnd.alerts())
            out << a.message.source();
        return out;
    }
};

// ---- autoname:checkExtension: -------------------------------------------

struct AutonameCase
{
    const char *what;
    QStringList taken; // names that exist in the folder
    const char *name;
    // True puts the number before the last extension, false after the whole name.
    bool checkExtension;
    const char *expected;
};

const AutonameCase kAutonameCases[] = {
    {"free name is kept", {}, "名称未設定フォルダ", false, "名称未設定フォルダ"},
    {"taken folder name gets 2", {"名称未設定フォルダ"}, "名称未設定フォルダ", false, "名称未設定フォルダ 2"},
    {"2 taken gives 3", {"名称未設定フォルダ", "名称未設定フォルダ 2"}, "名称未設定フォルダ", false, "名称未設定フォルダ 3"},
    {"gaps are filled", {"a", "a 3"}, "a", false, "a 2"},
    {"number before the extension", {"a.txt"}, "a.txt", true, "a 2.txt"},
    {"number after the whole name", {"a.txt"}, "a.txt", false, "a.txt 2"},
    {"only the last extension", {"a.tar.gz"}, "a.tar.gz", true, "a.tar 2.gz"},
    {"no extension to keep", {"plain"}, "plain", true, "plain 2"},
    {"a leading dot is no extension", {".hidden"}, ".hidden", true, ".hidden 2"},
    {"numbered extension name taken", {"a.txt", "a 2.txt"}, "a.txt", true, "a 3.txt"},
};

void PrintTo(const AutonameCase &c, std::ostream *os) { *os << c.what; }

class AutonameTest : public FileOpsTest, public ::testing::WithParamInterface<AutonameCase> {};

TEST_P(AutonameTest, FindsTheFirstFreeName)
{
    const AutonameCase &c = GetParam();
    // Plain files serve for the folder names too, because what counts is that the name is taken,
    // not what holds it.
    for (const QString &name : c.taken)
        touch(name);
    EXPECT_EQ(FM::autoname(pathIn(QString::fromUtf8(c.name)), c.checkExtension),
              pathIn(QString::fromUtf8(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(Cases, AutonameTest, ::testing::ValuesIn(kAutonameCases));

TEST_F(FileOpsTest, AutonameCountsDanglingLinksAsTakenAndStopsAt9999)
{
    // The link points at nothing, yet its own name is in use, so a check that followed the link
    // would wrongly call it free.
    ASSERT_TRUE(QFile::link(pathIn(QStringLiteral("nowhere")), pathIn(QStringLiteral("link"))));
    EXPECT_EQ(FM::autoname(pathIn(QStringLiteral("link")), false), pathIn(QStringLiteral("link 2")));

    touch(QStringLiteral("x"));
    // Takes each number up to the bound. close() fails on the -1 of a failed open(), so the one
    // comparison covers both calls.
    for (int n = 2; n <= 9999; ++n)
        ASSERT_EQ(::close(::open(QFile::encodeName(pathIn(QStringLiteral("x %1").arg(n))).constData(),
                                 O_CREAT | O_WRONLY, 0644)),
                  0);
    // The search ends at 9999 even when that name is taken, so at the bound the answer is a name
    // that exists.
    EXPECT_EQ(FM::autoname(pathIn(QStringLiteral("x")), false), pathIn(QStringLiteral("x 9999")));
}

// ---- Path facts ---------------------------------------------------------

TEST_F(FileOpsTest, PathFactsLookAtLinksThemselves)
{
    const QString file = touch(QStringLiteral("f.txt"), QByteArray(1234, 'a'));
    const QString folder = pathIn(QStringLiteral("dir"));
    ASSERT_TRUE(makeFolder(folder));
    const QString toFolder = pathIn(QStringLiteral("toDir"));
    const QString dangling = pathIn(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(folder, toFolder));
    ASSERT_TRUE(QFile::link(pathIn(QStringLiteral("missing-folder")), dangling));
    const QString missing = pathIn(QStringLiteral("missing"));

    struct Row { QString path; bool exists, isDir, isAlias; };
    // A link is judged as itself: one to a folder is an alias and no directory, and one to nothing
    // still exists. A missing path and an empty one answer no to all three questions.
    const Row rows[] = {
        {file, true, false, false},  {folder, true, true, false}, {toFolder, true, false, true},
        {dangling, true, false, true}, {missing, false, false, false}, {QString(), false, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_EQ(FM::exists(r.path), r.exists);
        EXPECT_EQ(FM::isDirectory(r.path), r.isDir);
        EXPECT_EQ(FM::isAlias(r.path), r.isAlias);
    }
    // The target is read from the link without looking for it, so a missing one is still answered.
    // Something that is no link has no destination.
    EXPECT_EQ(FM::destinationPath(dangling), pathIn(QStringLiteral("missing-folder")));
    EXPECT_EQ(FM::destinationPath(file), std::nullopt);
    EXPECT_EQ(FM::fileSize(file), 1234u);
    EXPECT_TRUE(FM::modificationDate(file).has_value());
    EXPECT_TRUE(FM::creationDate(file).has_value());
    EXPECT_GT(FM::diskTotalSpace(sandboxPath()), 0u);
    EXPECT_GT(FM::diskFreeSpace(sandboxPath()), 0u);
}

TEST_F(FileOpsTest, FactsOfMissingPathsAreLogged)
{
    const QString missing = pathIn(QStringLiteral("missing"));
    // This is the largest 64-bit value, that is -1 stored without a sign. It keeps a failure apart
    // from an empty file, whose size is 0; the free space of a missing path, in contrast, answers
    // 0.
    EXPECT_EQ(FM::fileSize(missing), 18446744073709551615ull);
    EXPECT_EQ(FM::modificationDate(missing), std::nullopt);
    EXPECT_EQ(FM::creationDate(missing), std::nullopt);
    EXPECT_EQ(FM::diskFreeSpace(missing), 0u);
    // One line each from the size and the two dates. The free space has a message of its own,
    // checked below.
    EXPECT_EQ(log.count(QStringLiteral("ファイルの属性の取得に失敗。path=%1 , error=No such file or directory").arg(missing)), 3);
    EXPECT_TRUE(log.contains(QStringLiteral("ファイルシステムの属性の取得に失敗。path=%1 , error=No such file or directory").arg(missing)));
}

// ---- Changing operations on this computer -------------------------------

TEST_F(FileOpsTest, RenameOntoAnExistingNameIsRefusedEvenSilently)
{
    const QString a = touch(QStringLiteral("a"), "A");
    const QString b = touch(QStringLiteral("b"), "B");
    // The last argument asks for silence, but it covers failures of the rename itself; a name
    // already taken is reported all the same. Neither file is touched.
    EXPECT_EQ(FM::renameFile(a, b, QString(), false), std::nullopt);
    EXPECT_EQ(readBytes(a), "A");
    EXPECT_EQ(readBytes(b), "B");
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("そのファイル、またはフォルダーは既に存在します。\n別の名前を入力してください。")});
    EXPECT_EQ(frontEnd.alerts()[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(frontEnd.alerts()[0].defaultButton, QStringLiteral("OK"));
}

TEST_F(FileOpsTest, RenameMovesFilesAndFoldersAndReportsFailures)
{
    const QString dir = pathIn(QStringLiteral("dir"));
    ASSERT_TRUE(makeFolder(dir + QStringLiteral("/inner")));
    // A successful rename answers the old path, not the new one. A folder moves with its contents.
    EXPECT_EQ(FM::renameFile(dir, pathIn(QStringLiteral("renamed")), QString()), dir);
    EXPECT_TRUE(QDir(pathIn(QStringLiteral("renamed/inner"))).exists());

    const QString gone = pathIn(QStringLiteral("gone"));
    // The same failure twice, first silent and then shown: one alert results, but two log lines.
    EXPECT_EQ(FM::renameFile(gone, pathIn(QStringLiteral("x")), QString(), false), std::nullopt);
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
    EXPECT_EQ(FM::renameFile(gone, pathIn(QStringLiteral("x")), QString()), std::nullopt);
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("\"gone\" の名前を変更できません。")});
    EXPECT_EQ(log.count(QStringLiteral("ファイルのリネームに失敗。path=%1 , toPath=%2 , error=No such file or directory")
                            .arg(gone, pathIn(QStringLiteral("x")))),
              2);
}

TEST_F(FileOpsTest, RemoveStopsAtTheFirstEntryThatCannotGo)
{
    const QString a = touch(QStringLiteral("a"));
    const QString tree = pathIn(QStringLiteral("tree"));
    ASSERT_TRUE(makeFolder(tree + QStringLiteral("/deep/er")));
    touch(QStringLiteral("tree/deep/er/f"));
    const QString target = pathIn(QStringLiteral("target"));
    ASSERT_TRUE(makeFolder(target));
    const QString link = pathIn(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString missing = pathIn(QStringLiteral("missing"));
    // Not even root may unlink a file of /proc.
    const QString stuck = QStringLiteral("/proc/self/cmdline");
    const QString after = touch(QStringLiteral("after"));

    // Works through the list in order. A folder goes with its contents, and a path that is already
    // missing counts as removed. The first failure ends the run, so "after" is not tried, and the
    // answer lists what was done up to that point.
    const QStringList removed = FM::removeFiles({a, tree, link, missing, stuck, after}, QString());
    EXPECT_EQ(removed, (QStringList{a, tree, link, missing}));
    EXPECT_FALSE(FM::exists(a) || FM::exists(tree) || FM::exists(link));
    EXPECT_TRUE(QDir(target).exists()); // a link goes, not what it points to
    EXPECT_TRUE(FM::exists(after));
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("\"cmdline\" が削除できません。")});

    // Items travel the same way; errors not shown stay silent but stop too.
    auto item = TQFileSystemItem::create(after);
    // The stuck entry comes first, so nothing is removed and the item behind it survives for the
    // next call. The alert count stays at 1 from the run above.
    const auto items = FM::removeFiles({TQFileSystemItem::create(stuck), item}, QString(), false);
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(frontEnd.alerts().size(), 1);
    EXPECT_EQ(FM::removeFiles(TQFileSystemItemList{item}, QString()), TQFileSystemItemList{item});
    EXPECT_FALSE(FM::exists(after));
}

TEST_F(FileOpsTest, MadeFilesAndFoldersFollowTheUmask)
{
    const UmaskScope mask(027);
    const QString nested = pathIn(QStringLiteral("p/q/r"));
    const auto item = FM::makeDirectory(nested, false, false, QString());
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isDir());
    EXPECT_EQ(item->fullPath(), nested);
    EXPECT_EQ(modeOf(pathIn(QStringLiteral("p"))), 0750u);
    EXPECT_EQ(modeOf(nested), 0750u);
    const QString file = nested + QStringLiteral("/f");
    EXPECT_EQ(FM::makeFile(file, "one"), file);
    EXPECT_EQ(modeOf(file), 0640u) << "a data file is never executable";
    EXPECT_EQ(FM::makeFile(file, "two"), file);
    EXPECT_EQ(readBytes(file), "two");
    EXPECT_EQ(QDir(nested).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
    // An existing folder counts as made.
    EXPECT_TRUE(FM::makeDirectory(nested, false, false, QString()));
}

TEST_F(FileOpsTest, MakeDirectoryNamesFreshFoldersAndReportsFailures)
{
    const QString untitled = pathIn(QStringLiteral("名称未設定フォルダ"));
    // The second argument asks for a free name. The first call finds the plain name free; the
    // second finds it taken and gets " 2". Without that flag an existing folder is simply
    // accepted.
    ASSERT_TRUE(FM::makeDirectory(untitled, true, false, QString()));
    const auto second = FM::makeDirectory(untitled, true, false, QString());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->fullPath(), untitled + QStringLiteral(" 2"));

    // A plain file stands where a parent folder is needed. The alert names just the last part of
    // the path, while the log has it in full along with the system's error for the file in the
    // way.
    const QString blocked = touch(QStringLiteral("blocked"));
    EXPECT_EQ(FM::makeDirectory(blocked + QStringLiteral("/sub"), false, false, QString()), nullptr);
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("\"sub\" フォルダが作成できません。")});
    EXPECT_TRUE(log.contains(QStringLiteral("フォルダの作成に失敗。path=%1/sub , error=File exists").arg(blocked)));
}

TEST_F(FileOpsTest, HidingOutsideFatIsANoOp)
{
    const QString dir = pathIn(QStringLiteral("Velmora System"));
    // Asking for a hidden folder where the file system has no such attribute still succeeds: the
    // folder is made and the log notes that it stays visible.
    ASSERT_TRUE(FM::makeDirectory(dir, false, true, QString()));
    EXPECT_TRUE(QDir(dir).exists());
    EXPECT_TRUE(log.contains(QStringLiteral("no hidden attribute on this file system. path=") + dir));
}

// The device's disk is FAT: mount one in a private mount namespace when
// this machine allows it (root, a vfat driver, loop devices).
TEST_F(FileOpsTest, HidingOnFatSetsTheHiddenAttribute)
{
    const QString image = pathIn(QStringLiteral("fat.img"));
    const QString mountPoint = pathIn(QStringLiteral("fat"));
    ASSERT_TRUE(makeFolder(mountPoint));
    // Mounting needs root, and the tools may be absent, so the test is skipped instead of failing
    // on such a machine.
    if (::geteuid() != 0 || TQTask::executeCommand(QStringLiteral("/usr/bin/truncate"), {QStringLiteral("-s"), QStringLiteral("4M"), image}) != 0
        || TQTask::executeCommand(QStringLiteral("/usr/sbin/mkfs.vfat"), {image}) != 0)
        GTEST_SKIP() << "no way to make a FAT volume here";
    // The mount is made in a child with its own mount namespace, so it disappears with that child
    // and the rest of the system does not see it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A new namespace can still share mount events with the old one; marking the whole tree
        // private stops the mount below from spreading. Status 77 tells the parent that the
        // machine does not allow this.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        const QByteArray cmd = "mount -o loop '" + QFile::encodeName(image) + "' '" + QFile::encodeName(mountPoint) + "' 2>/dev/null";
        if (std::system(cmd.constData()) != 0)
            ::_exit(77);
        const QString dir = mountPoint + QStringLiteral("/_RECVBOX");
        if (!FM::makeDirectory(dir, false, true, QString()))
            ::_exit(1);
        const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY);
        // Starts at 0, so if the attributes cannot be read the folder counts as not hidden and the
        // child reports a failure.
        quint32 attributes = 0;
        ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes);
        ::_exit((attributes & ATTR_HIDDEN) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Looked at before the result itself: 77 means that nothing was tested, 1 that the folder was
    // not made or not hidden, and 0 success.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "FAT volumes cannot be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileOpsTest, MakeFileFailureIsShownAndLogged)
{
    // makeFile() does not create missing parent folders, unlike makeDirectory(), so this path must
    // fail.
    const QString path = pathIn(QStringLiteral("no-such-folder/Box.xml"));
    EXPECT_EQ(FM::makeFile(path, "x"), std::nullopt);
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("\"Box.xml\" ファイルが作成できません。")});
    EXPECT_TRUE(log.contains(QStringLiteral("ファイルの作成に失敗。path=") + path));
}

TEST_F(FileOpsTest, AliasesAreNumberedSymbolicLinks)
{
    const QString source = touch(QStringLiteral("report.pdf"));
    const QString folder = pathIn(QStringLiteral("links"));
    ASSERT_TRUE(makeFolder(folder));
    const auto first = FM::makeAlias(source, folder, QString());
    // The alias is named after the source with a suffix, and a second one gets its number at the
    // very end, after the suffix and not before ".pdf". The link stores the full path of the
    // source.
    ASSERT_EQ(first, folder + QStringLiteral("/report.pdf のエイリアス"));
    EXPECT_EQ(FM::destinationPath(*first), source);
    EXPECT_EQ(FM::makeAlias(source, folder, QString()), folder + QStringLiteral("/report.pdf のエイリアス 2"));

    // The missing target folder makes the link fail. The silent call leaves no alert, so the one
    // found after the second call is its own.
    EXPECT_EQ(FM::makeAlias(source, pathIn(QStringLiteral("nope")), QString(), false), std::nullopt);
    EXPECT_TRUE(frontEnd.alerts().isEmpty());
    EXPECT_EQ(FM::makeAlias(source, pathIn(QStringLiteral("nope")), QString()), std::nullopt);
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("\"report.pdf\" のエイリアスが作成できません。")});
}

// Placeholders in a name are characters of the name in every name made
// from it: free names, alias names, the alerts that name it.
TEST_F(FileOpsTest, NamesHoldingPlaceholdersKeepThemInEveryNameMadeFromThem)
{
    const struct
    {
        QString name;
        QString numbered;          // the free name, keeping the extension
        QString numberedWhole;     // the free name, after the whole name
    } cases[] = {
        {QStringLiteral("50%1off"), QStringLiteral("50%1off 2"), QStringLiteral("50%1off 2")},
        {QStringLiteral("r%1.txt"), QStringLiteral("r%1 2.txt"), QStringLiteral("r%1.txt 2")},
        {QStringLiteral("%2%1.%3"), QStringLiteral("%2%1 2.%3"), QStringLiteral("%2%1.%3 2")},
        {QStringLiteral("%L1 %1.%L2"), QStringLiteral("%L1 %1 2.%L2"), QStringLiteral("%L1 %1.%L2 2")},
    };
    const QString blocked = touch(QStringLiteral("blocked"));
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString folder = pathIn(QStringLiteral("case%1").arg(++n));
        ASSERT_TRUE(makeFolder(folder));
        const QString path = folder + u'/' + c.name;
        ASSERT_TRUE(writeBytes(path, "x"));
        EXPECT_EQ(FM::autoname(path, true), folder + u'/' + c.numbered);
        EXPECT_EQ(FM::autoname(path, false), folder + u'/' + c.numberedWhole);

        const auto alias = FM::makeAlias(path, folder, QString());
        EXPECT_EQ(alias, path + QStringLiteral(" のエイリアス"));
        EXPECT_EQ(FM::makeAlias(path, folder, QString()), path + QStringLiteral(" のエイリアス 2"));

        const QString untitled = folder + u'/' + c.name + QStringLiteral(" folder");
        ASSERT_TRUE(FM::makeDirectory(untitled, true, false, QString()));
        const auto second = FM::makeDirectory(untitled, true, false, QString());
        ASSERT_TRUE(second);
        EXPECT_EQ(second->fullPath(), untitled + QStringLiteral(" 2"));

        EXPECT_EQ(FM::makeDirectory(blocked + u'/' + c.name, false, false, QString()), nullptr);
        EXPECT_EQ(alertMessages().last(), u'"' + c.name + QStringLiteral("\" フォルダが作成できません。"));
    }
}

TEST_F(FileOpsTest, ListingIncludesHiddenEntriesAndDanglingLinks)
{
    const QString dir = pathIn(QStringLiteral("dir"));
    ASSERT_TRUE(makeFolder(dir + QStringLiteral("/sub")));
    touch(QStringLiteral("dir/.hidden"));
    touch(QStringLiteral("dir/a.txt"));
    ASSERT_TRUE(QFile::link(pathIn(QStringLiteral("gone")), dir + QStringLiteral("/dangling")));
    QStringList names;
    // Just the direct entries are listed, each under its name relative to the folder and with no
    // parent set. They are sorted afterwards because the test does not depend on the order of the
    // listing.
    for (const auto &item : FM::listFiles(dir, QString())) {
        names << item->relativePath();
        EXPECT_EQ(item->parent(), nullptr);
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{".hidden", "a.txt", "dangling", "sub"}));
    // No path and a missing path both give an empty list, so the caller cannot tell a failure from
    // an empty folder by the result; for the missing folder the log has the reason.
    EXPECT_TRUE(FM::listFiles(QString(), QString()).isEmpty());
    EXPECT_TRUE(FM::listFiles(pathIn(QStringLiteral("missing")), QString()).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("ファイル一覧の取得に失敗。path=%1 , error=No such file or directory")
                                 .arg(pathIn(QStringLiteral("missing")))));
}

// ---- The member branch ----------------------------------------------------

class RecordingRemote : public TQRemoteFileOperations
{
public:
    // One line for each operation, with its arguments in call order and flags as 1 or 0, so that a
    // single comparison checks what was called, how often and in which sequence.
    QStringList calls;
    std::optional<QString> renameFile(const QString &p, const QString &t, const QString &ip, bool show) override
    {
        calls << QStringLiteral("rename %1 %2 %3 %4").arg(p, t, ip).arg(show);
        return p;
    }
    TQFileSystemItemList removeFiles(const TQFileSystemItemList &items, const QString &ip, bool show) override
    {
        // Writes down the address inside the item next to the one passed with the call, to show
        // that both arrive.
        for (const auto &i : items)
            calls << QStringLiteral("remove %1 %2 %3 %4").arg(i->fullPath(), i->ipAddress(), ip).arg(show);
        return items;
    }
    TQFileSystemItemPtr makeDirectory(const QString &p, bool autoname, bool hidden, const QString &ip) override
    {
        calls << QStringLiteral("mkdir %1 %2 %3 %4").arg(p).arg(autoname).arg(hidden).arg(ip);
        return nullptr;
    }
    std::optional<QString> makeAlias(const QString &p, const QString &d, const QString &ip, bool show) override
    {
        calls << QStringLiteral("alias %1 %2 %3 %4").arg(p, d, ip).arg(show);
        return std::nullopt;
    }
    TQFileSystemItemList listFiles(const QString &p, const QString &ip) override
    {
        calls << QStringLiteral("list %1 %2").arg(p, ip);
        return {};
    }
    TQFolderListResult listFolder(const QString &p, const QString &ip, const std::atomic<bool> *) override
    {
        calls << QStringLiteral("listFolder %1 %2").arg(p, ip);
        // A code and text that the manager would not produce by itself, so the test can tell that
        // they were passed through.
        return TQFolderListResult::failure(3, QStringLiteral("gone"));
    }
};

TEST_F(FileOpsTest, AddressedOperationsGoToTheMemberBranch)
{
    const QString ip = QStringLiteral("127.0.0.9");
    const QString local = touch(QStringLiteral("local"));
    RecordingRemote remote;
    // The manager holds a bare pointer to an object on this test's stack. It is set back to null
    // below, before that object is gone and before later tests run without remote operations.
    FM::setRemoteOperations(&remote);
    EXPECT_EQ(FM::renameFile(QStringLiteral("/B/a"), QStringLiteral("/B/b"), ip, false), QStringLiteral("/B/a"));
    // Plain paths are turned into items on the way, each given the address of the call, which is
    // why the address appears twice in the recorded line.
    EXPECT_EQ(FM::removeFiles({local}, ip), QStringList{local});
    FM::makeDirectory(QStringLiteral("/B/new"), true, true, ip);
    FM::makeAlias(QStringLiteral("/B/a"), QStringLiteral("/B"), ip);
    // An empty path is handed on with an address, where a local listing answers an empty list. It
    // shows as two spaces in a row in the expected text.
    FM::listFiles(QString(), ip);
    // The silent listing hands its failure back as it came.
    const TQFolderListResult listed = FM::listFolder(QStringLiteral("/B"), ip);
    EXPECT_EQ(listed.code, 3);
    EXPECT_EQ(listed.message, QStringLiteral("gone"));
    FM::setRemoteOperations(nullptr);
    EXPECT_EQ(remote.calls, (QStringList{"rename /B/a /B/b 127.0.0.9 0", "remove " + local + " 127.0.0.9 127.0.0.9 1",
                                         "mkdir /B/new 1 1 127.0.0.9", "alias /B/a /B 127.0.0.9 1",
                                         "list  127.0.0.9", "listFolder /B 127.0.0.9"}));
    EXPECT_TRUE(FM::exists(local)); // never touched locally
}

TEST_F(FileOpsTest, WithoutAMemberBranchAddressedOperationsFailClearly)
{
    const QString ip = QStringLiteral("127.0.0.9");
    // A real local file and a writable folder: had a call fallen back to this computer it would
    // have worked, and the checks at the end would notice.
    const QString local = touch(QStringLiteral("local"));
    EXPECT_EQ(FM::renameFile(local, pathIn(QStringLiteral("x")), ip), std::nullopt);
    EXPECT_TRUE(FM::removeFiles({local}, ip).isEmpty());
    EXPECT_EQ(FM::makeDirectory(pathIn(QStringLiteral("d")), false, false, ip), nullptr);
    EXPECT_EQ(FM::makeAlias(local, sandboxPath(), ip, false), std::nullopt);
    EXPECT_TRUE(FM::listFiles(sandboxPath(), ip).isEmpty());
    EXPECT_EQ(FM::listFolder(sandboxPath(), ip).code, 1); // and no alert of its own
    EXPECT_TRUE(FM::exists(local));
    EXPECT_FALSE(FM::exists(pathIn(QStringLiteral("d"))));
    // Rename, remove, make folder and list each show one. The alias was asked to be silent, and
    // listFolder() reports through its code.
    EXPECT_EQ(alertMessages().size(), 4); // all but the silent alias
    EXPECT_EQ(alertMessages().value(0), QStringLiteral("エラーが発生しました。"));
    EXPECT_TRUE(log.contains(QStringLiteral("no member file operations installed. operation=listFiles , ipAddress=127.0.0.9")));
}

// ---- TQTask ---------------------------------------------------------------

TEST_F(FileOpsTest, TaskDrainsBothPipesAndAnswersTheExitStatus)
{
    // Far more than a pipe holds, on both outputs at once.
    const QString script = QStringLiteral("head -c 2000000 /dev/zero | tr '\\0' o; head -c 2000000 /dev/zero | tr '\\0' e >&2; exit 3");
    // A child blocks once a pipe is full, so waiting for its end before reading, or reading just
    // one of the outputs, would hang here. The status 3 shows that the script ran to its last
    // command.
    EXPECT_EQ(TQTask::executeCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}), 3);
    // The text must reach the log whole and in one piece: a lost or split block would break the
    // run of two million letters.
    EXPECT_TRUE(log.contains(QString(2000000, u'o')));
    EXPECT_TRUE(log.contains(QString(2000000, u'e')));
    EXPECT_EQ(TQTask::executeCommand(QStringLiteral("/bin/true"), {}), 0);
    // A program that cannot be started answers -1, which no exit status of a real run equals, as
    // those lie between 0 and 255.
    EXPECT_EQ(TQTask::executeCommand(pathIn(QStringLiteral("no-such-program")), {}), -1);
}

} // namespace
