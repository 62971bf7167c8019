#include "tests/protocol/files_members.h"

#include "boxes/fileoperationmanager.h"
#include "boxes/filesearch.h"
#include "members/memberfileoperations.h"
#include "protocol/commands/createfile.h"
#include "protocol/commands/filelistxml.h"
#include "protocol/commands/getfile.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/getfilelistforcopy.h"
#include "protocol/commands/getfileproperty.h"
#include "protocol/commands/getlinkinfo.h"
#include "protocol/commands/lockfile.h"
#include "protocol/commands/putfile.h"
#include "protocol/commands/requests.h"
#include "protocol/commands/searchfile.h"

#include <QDir>
#include <QXmlStreamReader>
#include <QFileInfo>
#include <QSet>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No list and an empty list both give an empty set, so a caller that cares must check for the list
// itself. A set also leaves the order of the entries out of the comparison.
QSet<QString> namesOf(const std::optional<TQFileSystemItemList> &list)
{
    QSet<QString> out;
    if (list)
        for (const auto &item : *list)
            out << item->relativePath();
    return out;
}

TEST_F(TwoMembersTest, ListingsFollowThePublishFlag)
{
    write(b(u"Pub/a.txt"_qs), "hello");
    QDir().mkpath(b(u"Pub/sub"_qs));
    write(b(u"Priv/secret.txt"_qs), "x");
    write(b(u"_RECVBOX/got.txt"_qs), "x");
    ASSERT_TRUE(QFile::link(pathIn(u"memberA"_qs), b(u"Pub/out"_qs)));
    // An alias to a folder is no folder of its own; a path through it is.
    QDir().mkpath(b(u"Pub/sub/inner/deeper"_qs));
    write(b(u"Pub/sub/inner/deeper/d.txt"_qs), "x");
    ASSERT_TRUE(QFile::link(u"inner"_qs, b(u"Pub/sub/alias"_qs)));
    using Names = QSet<QString>;
    struct Case { quint8 type; QString dir; bool self; int error; Names names; };
    const Case cases[] = {
        {1, u"\\"_qs, false, 0, {u"Pub"_qs}},
        {1, u"\\"_qs, true, 0, {u"Pub"_qs, u"Priv"_qs, u"_RECVBOX"_qs, u"Velmora System"_qs}},
        {3, {}, false, 0, {u"Pub"_qs}},
        {2, {}, false, 0, {u"Pub"_qs}},
        {2, {}, true, 0, {u"Pub"_qs, u"Priv"_qs}},
        {4, {}, false, 0, {}},
        {4, {}, true, 0, {u"Priv"_qs}},
        {1, u"\\Pub"_qs, false, 0, {u"a.txt"_qs, u"sub"_qs, u"out"_qs}},
        {1, u"/Pub"_qs, false, 0, {u"a.txt"_qs, u"sub"_qs, u"out"_qs}},
        {1, u"\\Priv"_qs, false, 0, {}},
        {1, u"\\Priv"_qs, true, 0, {u"secret.txt"_qs}},
        {1, u"\\Priv\\nothing"_qs, false, 0, {}},
        {1, u"\\_RECVBOX"_qs, false, 0, {}},
        {1, u"\\Pub\\missing"_qs, false, 3, {}},
        {1, u"\\Pub\\a.txt"_qs, false, 7, {}},
        {1, u"\\..\\memberA"_qs, false, 3, {}},
        {1, u"\\Pub\\out"_qs, false, 3, {}},
        {1, u"\\Pub\\sub\\inner"_qs, false, 0, {u"deeper"_qs}},
        {1, u"\\Pub\\sub\\alias"_qs, false, 7, {}},
        {1, u"\\Pub\\sub\\alias"_qs, true, 7, {}},
        {1, u"\\Pub\\sub\\alias\\"_qs, false, 7, {}},
        {1, u"\\Pub\\sub\\alias\\deeper"_qs, false, 0, {u"d.txt"_qs}},
        {1, u"\\Pub\\sub\\alias\\deeper"_qs, true, 0, {u"d.txt"_qs}},
    };
    for (const Case &c : cases) {
        TQGetFileListCommand command;
        auto run = [&] { command.begin(memberB, port, c.type, c.dir); };
        c.self ? asSelf(run) : run();
        const QString what = QStringLiteral("type %1 dir %2 self %3").arg(c.type).arg(c.dir).arg(c.self);
        EXPECT_EQ(command.lastError(), c.error) << qPrintable(what);
        EXPECT_EQ(namesOf(command.fileList()), c.names) << qPrintable(what);
        EXPECT_EQ(bool(command.fileList()), c.error == 0) << qPrintable(what);
    }
    TQGetFileListCommand command;
    command.begin(memberB, port, 1, u"\\Pub"_qs);
    for (const auto &item : *command.fileList())
        if (item->relativePath() == u"a.txt") {
            EXPECT_EQ(item->fullPath(), u"/Pub/a.txt"_qs);
            EXPECT_EQ(item->fileSizeInt(), 5);
            EXPECT_FALSE(item->isDir());
            EXPECT_EQ(item->ipAddress(), memberB);
        } else if (item->relativePath() == u"out") {
            EXPECT_FALSE(item->isDir()) << "an alias is listed as a file";
        }
}

TEST_F(TwoMembersTest, LongListingIsReassembledByteForByte)
{
    const QString folder = b(u"Pub/many"_qs);
    QDir().mkpath(folder);
    // The names mix Japanese text with characters that XML must escape, and the run of 40 x makes
    // the listing long.
    for (int i = 0; i < 500; ++i)
        write(folder + QStringLiteral("/%1 長い名前のファイル & <記号> \"引用\" ").arg(i, 4, 10, QChar(u'0')) + QString(40, u'x'), "z");
    // The expected text is built from the files on disk with the program's own XML writer, in the
    // order listFiles gives. The comparison therefore tests the transport and not the XML format.
    QString expected = TQFileListXml::declaration() + u"<file_list>"_qs;
    for (const auto &item : TQFileOperationManager::listFiles(folder, QString()))
        TQFileListXml::appendItem(expected, TQFileHandlerBase::entryFor(item->fullPath()), TQFileListXml::Form::Listing);
    expected += u"</file_list>"_qs;

    TQGetFileListCommand command;
    command.begin(memberB, port, 1, u"\\Pub\\many"_qs);
    ASSERT_EQ(command.lastError(), 0);
    // 3 * 65528 is 196584 bytes. The check makes sure the listing is long enough for the
    // reassembly to matter.
    EXPECT_GT(command.data().size(), 3 * 65528);
    EXPECT_EQ(command.data(), TQPayload::text(expected));
    ASSERT_TRUE(command.fileList());
    EXPECT_EQ(command.fileList()->size(), 500);
}

TEST_F(TwoMembersTest, CopyListWalksDepthFirstAndTreatsAliasesAsFiles)
{
    const QString tree = b(u"Pub/tree"_qs);
    for (const char *d : {"A", "C", "A/deep"})
        QDir().mkpath(tree + u'/' + QString::fromUtf8(d));
    write(tree + u"/A/a1"_qs, "11");
    write(tree + u"/A/deep/d1"_qs, "1");
    write(tree + u"/B"_qs, "bbb");
    // L points at folder A. Following it would list a1 and deep a second time, under L.
    ASSERT_TRUE(QFile::link(tree + u"/A"_qs, tree + u"/L"_qs));

    // What the member's own item model yields, walked the same way.
    QStringList expected;
    // A std::function, because the lambda calls itself. A folder's own path is added before its
    // contents, so A comes before A/a1. The wire path keeps its backslash start and grows with
    // forward slashes, as in \Pub\tree/A/deep.
    std::function<void(const QString &, const QString &)> walk = [&](const QString &local, const QString &wire) {
        for (const auto &item : TQFileOperationManager::listFiles(local, QString())) {
            expected << wire + u'/' + item->relativePath();
            if (item->isDir())
                walk(item->fullPath(), wire + u'/' + item->relativePath());
        }
    };
    walk(tree, u"\\Pub\\tree"_qs);

    TQGetFileListForCopyCommand command;
    command.begin(memberB, port, u"\\Pub\\tree"_qs);
    command.waitForEnd();
    ASSERT_EQ(command.lastError(), 0);
    QStringList paths;
    command.getFileList(paths);
    EXPECT_EQ(paths, expected);
    // Seven entries: the folders A, A/deep and C, the files a1, d1 and B, and the alias L. L
    // counts as a file, which gives the 3 folders and 4 files below.
    EXPECT_EQ(paths.size(), 7);
    EXPECT_FALSE(paths.contains(u"\\Pub\\tree/L/a1"_qs));
    EXPECT_EQ(command.foldCount(), 3u);
    EXPECT_EQ(command.fileCount(), 4u);

    // An empty folder is a success without paths, unlike the file and the missing folder tried
    // next.
    TQGetFileListForCopyCommand empty;
    empty.begin(memberB, port, u"\\Pub\\tree\\C"_qs);
    empty.waitForEnd();
    QStringList none;
    empty.getFileList(none);
    EXPECT_EQ(empty.lastError(), 0);
    EXPECT_TRUE(none.isEmpty());

    for (const auto &[path, code] : {std::pair{u"\\Pub\\tree\\B"_qs, 7}, std::pair{u"\\Pub\\no"_qs, 3}}) {
        TQGetFileListForCopyCommand bad;
        bad.begin(memberB, port, path);
        bad.waitForEnd();
        EXPECT_EQ(bad.lastError(), code) << qPrintable(path);
    }
}

TEST_F(TwoMembersTest, PiecesCrossChunkBoundaries)
{
    const QByteArray source = pattern(300000);
    write(b(u"Pub/big.bin"_qs), source);
    struct Case { quint64 begin; quint64 size; qsizetype expect; };
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 65528, 65528}, {0, 65529, 65529}, {1000, 200000, 200000},
                          {299000, 65529, 1000}, {400000, 10, 0},
                          // Past the end, large enough to be reserved ahead:
                          // the file ends with the bytes that came.
                          {0, 1048576, 300000}};
    for (const Case &c : cases) {
        const QString target = pathIn(QStringLiteral("got-%1-%2").arg(c.begin).arg(c.size));
        TQGetFileCommand get;
        get.begin(memberB, port, u"/Pub/big.bin"_qs, target, nullptr, nullptr, 0, c.size);
        get.waitForEnd();
        // Offsets are given through a fresh command so that the target
        // file holds the piece at its place.
        TQGetFileCommand at;
        at.begin(memberB, port, u"/Pub/big.bin"_qs, QString(), nullptr, nullptr, c.begin, c.size);
        at.waitForEnd();
        EXPECT_EQ(get.lastError(), 0);
        EXPECT_EQ(at.lastError(), 0);
        EXPECT_EQ(at.fileData(), source.mid(qsizetype(c.begin), c.expect)) << c.begin << "+" << c.size;
        EXPECT_EQ(at.doneSize(), quint64(c.expect));
        EXPECT_EQ(read(target), source.left(qMin<qsizetype>(qsizetype(c.size), source.size())));
    }

    // Upload: the file must exist first.
    TQPutFileCommand missing;
    missing.begin(memberB, port, b(u"Pub/big.bin"_qs), u"/Pub/up.bin"_qs, nullptr, nullptr, 0, 65529, false);
    missing.waitForEnd();
    EXPECT_EQ(missing.lastError(), 4);
    TQCreateFileCommand create;
    create.begin(memberB, port, false, false, 1, 300000, u"/Pub/up.bin"_qs);
    ASSERT_EQ(create.lastError(), 0);
    ASSERT_TRUE(create.makeResultItem());
    EXPECT_EQ(create.makeResultItem()->relativePath(), u"up.bin"_qs);
    const QString local = pathIn(u"local.bin"_qs);
    write(local, source);
    for (const Case &c : {Case{0, 65528, 0}, Case{65528, 65529, 0}, Case{131057, 168943, 0}}) {
        TQPutFileCommand put;
        put.begin(memberB, port, local, u"/Pub/up.bin"_qs, nullptr, nullptr, c.begin, c.size, false);
        put.waitForEnd();
        EXPECT_EQ(put.lastError(), 0);
        EXPECT_EQ(put.doneSize(), c.size);
    }
    EXPECT_EQ(read(b(u"Pub/up.bin"_qs)), source);

    // A piece past the end extends the file and keeps what was there.
    const QByteArray four = pattern(4194304, 7);
    write(b(u"Pub/four.bin"_qs), four);
    TQPutFileCommand extend;
    extend.initialize(memberB, port, pattern(1000, 9), u"/Pub/four.bin"_qs, nullptr, 4194304, 1000, false);
    extend.redo();
    extend.waitForEnd();
    EXPECT_EQ(extend.lastError(), 0);
    EXPECT_EQ(read(b(u"Pub/four.bin"_qs)), four + pattern(1000, 9));
}

TEST_F(TwoMembersTest, OversizedPiecesAreRefusedAndLogged)
{
    // Here the requests go to member A, because its server runs in this process and its log lines
    // can be checked below.
    write(driveA + u"/Pub/x.bin"_qs, "abc");
    for (quint8 type : {quint8(1), quint8(2)}) {
        RawConversation talk(memberA, port);
        // 64 * 1024 * 1024 + 1 is 67108865, one byte over 64 MiB and the size both log lines must
        // name. The file has only 3 bytes, so the refusal rests on the requested size and not on
        // the content.
        const TQPieceRequest r{0, 64u * 1024 * 1024 + 1, ~quint64(0), u"\\Pub\\x.bin"_qs};
        ASSERT_TRUE(talk.send(type, 1, r.encode()));
        const auto [phase, payload] = talk.receive();
        // A refusal is a reply in phase 9 whose payload is one byte, the error code.
        EXPECT_EQ(phase, 9);
        EXPECT_EQ(payload, QByteArray(1, 4));
        talk.send(type, 3);
    }
    EXPECT_TRUE(log.contains(u"get file piece too large. fromIP=127.0.0.2 size=67108865"_qs));
    EXPECT_TRUE(log.contains(u"put file piece too large. fromIP=127.0.0.2 size=67108865"_qs));
}

TEST_F(TwoMembersTest, FileOperationsOnAMember)
{
    write(b(u"Pub/a.txt"_qs), "a");
    QDir().mkpath(b(u"Pub/full"_qs));
    write(b(u"Pub/full/inside.txt"_qs), "i");

    const auto top = TQFileOperationManager::listFiles(QString(), memberB);
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0]->relativePath(), u"Pub"_qs);

    const auto made = TQFileOperationManager::makeDirectory(u"/Pub/new"_qs, false, true, memberB);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isDir());
    EXPECT_TRUE(QFileInfo(b(u"Pub/new"_qs)).isDir());
    // The folder exists by now. With the two flags the other way round the member chooses a free
    // name instead of failing.
    const auto second = TQFileOperationManager::makeDirectory(u"/Pub/new"_qs, true, false, memberB);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->relativePath(), u"new 2"_qs);

    // A successful rename returns the old path, not the new one; a failed rename returns a value
    // that tests as false.
    EXPECT_EQ(TQFileOperationManager::renameFile(u"/Pub/new"_qs, u"/Pub/renamed"_qs, memberB), u"/Pub/new"_qs);
    EXPECT_TRUE(QFileInfo(b(u"Pub/renamed"_qs)).isDir());
    EXPECT_FALSE(TQFileOperationManager::renameFile(u"/Pub/renamed"_qs, u"/Pub/a.txt"_qs, memberB));
    // last() must not be called on an empty list, so the test stops here if no alert was raised.
    ASSERT_FALSE(frontEnd.alerts().isEmpty());
    EXPECT_EQ(frontEnd.alerts().last().message, TQMemberFileOperations::commandErrorMessage(5));

    EXPECT_EQ(TQFileOperationManager::makeAlias(u"/Pub/a.txt"_qs, u"/Pub"_qs, memberB), u"/Pub/a.txt のエイリアス"_qs);
    EXPECT_EQ(QFileInfo(b(u"Pub/a.txt のエイリアス"_qs)).symLinkTarget(), QFileInfo(b(u"Pub/a.txt"_qs)).canonicalFilePath());
    // The alias name is taken by the first call, so this one gets " 2" appended.
    EXPECT_TRUE(TQFileOperationManager::makeAlias(u"/Pub/a.txt"_qs, u"/Pub"_qs, memberB));
    EXPECT_TRUE(QFileInfo(b(u"Pub/a.txt のエイリアス 2"_qs)).isSymLink());

    auto remote = [&](const QString &path, bool dir) {
        auto item = TQFileSystemItem::create(path, nullptr, memberB);
        item->setIsDir(dir);
        return item;
    };
    const int alertsBefore = int(frontEnd.alerts().size());
    const auto gone = remote(u"/Pub/never-there"_qs, false);
    // The entry that was never there still comes back in the list of removed items.
    EXPECT_EQ(TQFileOperationManager::removeFiles(QList{gone}, memberB).size(), 1);
    EXPECT_EQ(frontEnd.alerts().size(), alertsBefore) << "an entry already gone is no error";
    const auto renamed = remote(u"/Pub/renamed"_qs, true);
    const auto full = remote(u"/Pub/full"_qs, true);
    // The order matters. renamed is empty and goes; full still holds inside.txt and fails with 16;
    // a.txt comes after it and stays on disk, so a failure ends the run and only renamed is
    // returned.
    const auto removed = TQFileOperationManager::removeFiles(QList{renamed, full, remote(u"/Pub/a.txt"_qs, false)}, memberB);
    EXPECT_EQ(removed, (QList{renamed}));
    EXPECT_EQ(frontEnd.alerts().last().message, TQMemberFileOperations::commandErrorMessage(16));
    EXPECT_FALSE(QFileInfo::exists(b(u"Pub/renamed"_qs)));
    EXPECT_TRUE(QFileInfo::exists(b(u"Pub/a.txt"_qs)));

    EXPECT_TRUE(TQFileOperationManager::listFiles(u"/Pub/missing"_qs, memberB).isEmpty());
    EXPECT_EQ(frontEnd.alerts().last().message, u"そのファイル、またはフォルダーは既に存在しません。"_qs);
    EXPECT_TRUE(TQFileOperationManager::listFiles(u"/Pub"_qs, u"127.0.0.4"_qs).isEmpty());
    EXPECT_EQ(frontEnd.alerts().last().message, u"通信エラーが発生しました。\nメンバーと応答がとれなくなっている可能性があります。"_qs);
    EXPECT_EQ(frontEnd.alerts().last().title, u"エラー"_qs);
}

// Needs no members, hence a plain TEST. Codes without a text of their own, here 0, 1 and 7, fall
// back to the general message.
TEST(MemberFileOperations, CommandErrorMessages)
{
    struct Case { int code; const char16_t *text; };
    const Case cases[] = {
        {2, u"通信エラーが発生しました。\nメンバーと応答が取れなくなっている可能性があります。"},
        {3, u"そのファイル、またはフォルダーは既に存在しません。"},
        {4, u"ファイルにアクセスする権限がありません。"},
        {5, u"そのファイル、またはフォルダーは既に存在します。\n別の名前を入力してください。"},
        {16, u"そのフォルダーは空ではありません。"},
        {18, u"ファイルまたはフォルダー名が長すぎます。"},
        {19, u"このファイルは他のユーザーが使用中のため、編集できません。\nファイルの使用を終了後に再度実行してください。"},
        {20, u"ヴェルモラデバイスの空き容量が足りません。"},
        {1, u"エラーが発生しました。"},
        {7, u"エラーが発生しました。"},
        {0, u"エラーが発生しました。"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TQMemberFileOperations::commandErrorMessage(c.code), QString::fromUtf16(c.text)) << c.code;
}

TEST_F(TwoMembersTest, CreateChoosesFreeNamesAndGuardsSpace)
{
    write(b(u"Pub/a.txt"_qs), "keep me");
    struct Case { bool newName, overwrite; quint8 type; quint64 size; int error; QString name; QByteArray after; };
    // The rows work on the same a.txt, so their order matters: the first three must leave "keep
    // me" in place and only the last one empties it. Asking for 1 << 60 bytes, one EiB, fails with
    // 20 before the old content is touched, even though overwriting is allowed. The last row
    // announces 7 bytes but leaves an empty file, since create transfers no content.
    const Case cases[] = {
        {false, false, 1, 0, 5, {}, "keep me"},
        {true, false, 1, 0, 0, u"a 2.txt"_qs, "keep me"},
        {false, true, 1, quint64(1) << 60, 20, {}, "keep me"},
        {false, true, 1, 7, 0, u"a.txt"_qs, ""},
    };
    for (const Case &c : cases) {
        TQCreateFileCommand create;
        create.begin(memberB, port, c.newName, c.overwrite, c.type, c.size, u"/Pub/a.txt"_qs);
        EXPECT_EQ(create.lastError(), c.error);
        if (!c.error) {
            EXPECT_EQ(create.makeResultItem()->relativePath(), c.name);
        }
        EXPECT_EQ(read(b(u"Pub/a.txt"_qs)), c.after);
    }
}

// A member names free names and aliases from names holding placeholders
// with the placeholders kept.
TEST_F(TwoMembersTest, FreeNamesOnAMemberKeepPlaceholdersOfTheName)
{
    for (const QString &name : {u"r%1.txt"_qs, u"50%1off"_qs, u"%2 %L1"_qs}) {
        SCOPED_TRACE(name.toStdString());
        write(b(u"Pub/"_qs + name), "keep me");
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString numbered = dot > 0 ? QString(name.left(dot) + u" 2"_qs + name.mid(dot)) : QString(name + u" 2"_qs);
        TQCreateFileCommand create;
        create.begin(memberB, port, true, false, 1, 0, u"/Pub/"_qs + name);
        ASSERT_EQ(create.lastError(), 0);
        EXPECT_EQ(create.makeResultItem()->relativePath(), numbered);

        EXPECT_TRUE(TQFileOperationManager::makeAlias(u"/Pub/"_qs + name, u"/Pub"_qs, memberB));
        EXPECT_TRUE(TQFileOperationManager::makeAlias(u"/Pub/"_qs + name, u"/Pub"_qs, memberB));
        EXPECT_TRUE(QFileInfo(b(u"Pub/"_qs + name + u" のエイリアス 2"_qs)).isSymLink());

        const QString folder = QString(name).replace(u'.', u'_') + u"_dir"_qs;
        ASSERT_TRUE(TQFileOperationManager::makeDirectory(u"/Pub/"_qs + folder, false, false, memberB));
        const auto second = TQFileOperationManager::makeDirectory(u"/Pub/"_qs + folder, true, false, memberB);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->relativePath(), folder + u" 2"_qs);
    }
}

TEST_F(TwoMembersTest, SearchSeesOnlyWhatTheCallerMayReach)
{
    QDir().mkpath(b(u"Pub/sub"_qs));
    write(b(u"Pub/sub/Annual Report.txt"_qs), "r");
    write(b(u"Pub/other.txt"_qs), "o");
    write(b(u"Priv/report secret.txt"_qs), "s");
    struct Case { QString dir; QString condition; bool self; int error; int matches; };
    // Case is ignored and the full-width space matches a plain one, but a trailing space counts:
    // "report " does not occur in "Annual Report.txt". From the root, another member finds one
    // file and the member itself finds two. Naming the private box gives error 3 here, whereas
    // listing it gives error 0 without names.
    const Case cases[] = {
        {u"\\"_qs, u"report"_qs, false, 0, 1},
        {u"\\"_qs, u"report"_qs, true, 0, 2},
        {u"\\Pub"_qs, u"ANNUAL　report"_qs, false, 0, 1},
        {u"\\Pub"_qs, u"report "_qs, false, 0, 0},
        {u"\\Priv"_qs, u"report"_qs, false, 3, 0},
        {u"\\Pub\\none"_qs, u"x"_qs, false, 3, 0},
    };
    for (const Case &c : cases) {
        TQSearchFileCommand search;
        auto run = [&] { search.begin(memberB, port, c.dir, c.condition); };
        c.self ? asSelf(run) : run();
        EXPECT_EQ(search.lastError(), c.error) << qPrintable(c.dir + c.condition);
        if (c.error)
            continue;
        ASSERT_TRUE(search.result());
        // Each match is one item element in the XML reply, so counting the opening tags counts the
        // matches.
        EXPECT_EQ(search.result()->count(u"<item "_qs), c.matches) << qPrintable(*search.result());
    }
    TQSearchFileCommand search;
    search.begin(memberB, port, u"\\"_qs, u"annual"_qs);
    EXPECT_TRUE(search.result()->contains(u"name=\"Annual Report.txt\""_qs));
    // The dir attribute holds the folder that contains the match, in wire form with backslashes
    // and relative to the drive.
    EXPECT_TRUE(search.result()->contains(u"dir=\"\\Pub\\sub\"/>"_qs)) << qPrintable(*search.result());
}

// What a walk of the folder by hand finds, in the order a search names it:
// depth first, each folder in the order the file system lists it, an entry
// before what lies inside it, links not entered; names matched as the
// explorer's search matches them.
void expectedHits(const QStringList &terms, const QByteArray &path, const QString &wireDir, int depth,
                  QStringList &out)
{
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return;
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st{};
        if (::lstat(QByteArray(path + '/' + name).constData(), &st) != 0)
            continue;
        const bool folder = S_ISDIR(st.st_mode);
        if (TQFileSearch::matches(terms, QFile::decodeName(name)))
            out << wireDir + u'\\' + QFile::decodeName(name) + (folder ? u" folder"_qs : u" file"_qs);
        if (folder && depth < TQSearchFileHandler::MaxDepth)
            expectedHits(terms, path + '/' + name, wireDir + u'\\' + QFile::decodeName(name), depth + 1, out);
    }
    ::closedir(dir);
}

// The search answers what the explorer's rules find, in the same order:
// names of plain ASCII (matched on their bytes) and of other letters
// (upper-cased as text: "ß" holds "SS"), names that are not valid text,
// links (named when they match, never entered), folders that match and
// hold matches, a hidden entry, a deep folder.
TEST_F(TwoMembersTest, SearchFindsWhatTheExplorerRulesFindInListingOrder)
{
    const QString pub = b(u"Pub/find"_qs);
    for (const QString &f : {u"Report.txt"_qs, u"old report"_qs, u"REPORT"_qs, u".report"_qs, u"other.txt"_qs,
                             u"Straße report.txt"_qs, u"ÄRGER report.txt"_qs, u"ärger.txt"_qs, u"ｒｅｐｏｒｔ.txt"_qs,
                             u"report folder/inner report.txt"_qs, u"report folder/plain.txt"_qs,
                             u"box/a/b/c/d/deep report.txt"_qs, u"box/a/b/report b.txt"_qs,
                             u"linked/report behind a link.txt"_qs}) {
        QDir().mkpath(QFileInfo(pub + u'/' + f).path());
        write(pub + u'/' + f, "x");
    }
    const QByteArray encoded = QFile::encodeName(pub);
    ::close(::open(QByteArray(encoded + "/bad \xff report").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::mkfifo(QByteArray(encoded + "/report fifo").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(u"linked"_qs, pub + u"/report link"_qs));
    ASSERT_TRUE(QFile::link(u"linked"_qs, pub + u"/box/folder link"_qs));
    ASSERT_TRUE(QFile::link(u"nowhere"_qs, pub + u"/report dangling"_qs));
    QDir().mkpath(pub + u"/many"_qs);
    for (int i = 0; i < 30; ++i)
        write(pub + u"/many/file "_qs + QString::number(i) + (i % 7 ? u".txt"_qs : u" report.txt"_qs), "x");

    for (const QString &condition : {u"report"_qs, u"REPORT txt"_qs, u"ss"_qs, u"ä"_qs, u"Ä report"_qs,
                                     u"ｒｅｐｏｒｔ"_qs, u"."_qs, u"report "_qs, u"é"_qs, u"b"_qs}) {
        SCOPED_TRACE(condition.toStdString());
        QStringList expected;
        expectedHits(TQFileSearch::terms(condition), encoded, u"\\Pub\\find"_qs, 1, expected);
        TQSearchFileCommand search;
        search.begin(memberB, port, u"\\Pub\\find"_qs, condition);
        ASSERT_EQ(search.lastError(), 0);
        ASSERT_TRUE(search.result());
        QStringList found;
        QXmlStreamReader xml(*search.result());
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"item"_qs) {
                const auto a = xml.attributes();
                found << a.value(u"dir"_qs) + u'\\' + a.value(u"name"_qs)
                             + (a.value(u"type"_qs) == u"1"_qs ? u" folder"_qs : u" file"_qs);
            }
        EXPECT_FALSE(xml.hasError()) << qPrintable(*search.result());
        EXPECT_EQ(found, expected);
        if (condition == u"report"_qs) {
            // Pinned as well as compared: the walk by hand could share a fault.
            EXPECT_TRUE(found.contains(u"\\Pub\\find\\report link file"_qs));
            EXPECT_TRUE(found.contains(u"\\Pub\\find\\report folder folder"_qs));
            EXPECT_TRUE(found.contains(u"\\Pub\\find\\report folder\\inner report.txt file"_qs));
            EXPECT_TRUE(found.contains(u"\\Pub\\find\\box\\a\\b\\c\\d\\deep report.txt file"_qs));
            EXPECT_TRUE(found.contains(u"\\Pub\\find\\.report file"_qs));
            EXPECT_TRUE(found.contains(u"\\Pub\\find\\linked\\report behind a link.txt file"_qs));
            EXPECT_EQ(found.filter(u"behind a link"_qs).size(), 1) << "a link was entered";
            EXPECT_EQ(found.filter(u"\\many\\"_qs).size(), 5);
        }
    }
}

TEST_F(TwoMembersTest, PropertiesLocksAndLinkTargets)
{
    QDir().mkpath(b(u"Pub/prop/empty"_qs));
    write(b(u"Pub/prop/ten"_qs), QByteArray(10, 'x'));
    write(b(u"Pub/prop/twenty"_qs), QByteArray(20, 'y'));
    TQGetFilePropertyCommand folder;
    folder.begin(memberB, port, u"\\Pub\\prop"_qs);
    folder.waitForEnd();
    const TQFileProperty p = folder.fileProperty();
    // Type 2 stands for a folder and type 1, further down, for a file. The empty subfolder is
    // counted as a third file and not as a folder, and its own size is added to the 10 + 20 bytes
    // of the two files.
    EXPECT_EQ(p.uType(), 2);
    EXPECT_EQ(p.uFileCount(), 3u);
    EXPECT_EQ(p.uFoldCount(), 0u);
    EXPECT_EQ(p.uSize(), 30 + TQFileOperationManager::fileSize(b(u"Pub/prop/empty"_qs)));

    TQGetFilePropertyCommand file;
    file.begin(memberB, port, u"\\Pub\\prop\\ten"_qs);
    file.waitForEnd();
    EXPECT_EQ(file.fileProperty().uType(), 1);
    EXPECT_EQ(file.fileProperty().uSize(), 10u);
    TQGetFilePropertyCommand missing;
    missing.begin(memberB, port, u"\\Pub\\prop\\none"_qs);
    missing.waitForEnd();
    // A missing path is recognised by a size with all 64 bits set.
    EXPECT_EQ(missing.fileProperty().uSize(), ~quint64(0));
    EXPECT_EQ(missing.fileProperty().ftCreateTime(), 116444736000000000ULL + 324000000000ULL);

    TQLockFileCommand lock;
    lock.begin(memberB, port, 1, u"/Pub/prop/ten"_qs);
    // The command holds the lock in the background, so the handle is read only after locked()
    // turns true. unlock has to come before waitForEnd, as the command runs for as long as the
    // lock is held.
    ASSERT_TRUE(waitFor([&] { return lock.locked(); }));
    EXPECT_EQ(lock.handle(), 1);
    lock.unlock();
    lock.waitForEnd();
    EXPECT_EQ(lock.lastError(), 0);
    TQLockFileCommand none;
    none.begin(memberB, port, 1, u"/Pub/none"_qs);
    none.waitForEnd();
    EXPECT_EQ(none.lastError(), 3);

    // Three links with different targets: inside a published box, off the drive, and into the
    // private box. Only the first is answered with a path, relative to the drive. The other two
    // get 3, the same code as a missing file, and a plain file that is no link gets 1.
    ASSERT_TRUE(QFile::link(b(u"Pub/prop/ten"_qs), b(u"Pub/inside"_qs)));
    ASSERT_TRUE(QFile::link(pathIn(u"memberA"_qs), b(u"Pub/outside"_qs)));
    ASSERT_TRUE(QFile::link(b(u"Priv"_qs), b(u"Pub/private"_qs)));
    struct Case { QString link; int error; QString target; };
    for (const Case &c : {Case{u"\\Pub\\inside"_qs, 0, u"/Pub/prop/ten"_qs}, Case{u"\\Pub\\outside"_qs, 3, {}},
                          Case{u"\\Pub\\private"_qs, 3, {}}, Case{u"\\Pub\\prop\\ten"_qs, 1, {}}}) {
        TQGetLinkInfoCommand info;
        info.begin(memberB, port, c.link);
        info.waitForEnd();
        EXPECT_EQ(info.lastError(), c.error) << qPrintable(c.link);
        EXPECT_EQ(info.path(), c.target) << qPrintable(c.link);
    }
}

} // namespace

// A piece may start at most where the file ends plus the free space of its
// volume: one small piece far out would otherwise make a sparse file of
// that size. Pieces up to there are written.
TEST_F(TwoMembersTest, PutRefusesAnOffsetBeyondTheEndAndTheFreeSpace)
{
    const QByteArray old = pattern(1000, 3);
    struct Case { const char *what; quint64 begin; int error; };
    const Case cases[] = {
        {"at 2^40", quint64(1) << 40, 4},
        {"at 2^63", quint64(1) << 63, 4},
        {"at the last offset there is", ~quint64(0) - 10, 4},
        {"at the end", 1000, 0},
        {"a little past the end", 5000, 0},
    };
    for (const Case &c : cases) {
        write(b(u"Pub/far.bin"_qs), old);
        TQPutFileCommand put;
        put.initialize(memberB, port, "piece", u"/Pub/far.bin"_qs, nullptr, c.begin, 5, false);
        put.redo();
        put.waitForEnd();
        EXPECT_EQ(put.lastError(), c.error) << c.what;
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(b(u"Pub/far.bin"_qs)).constData(), &st), 0);
        if (c.error) {
            EXPECT_EQ(st.st_size, 1000) << c.what;
            EXPECT_EQ(read(b(u"Pub/far.bin"_qs)), old) << c.what;
        } else {
            EXPECT_EQ(st.st_size, qint64(c.begin) + 5) << c.what;
            EXPECT_EQ(read(b(u"Pub/far.bin"_qs)).mid(qsizetype(c.begin)), "piece") << c.what;
        }
    }
}
