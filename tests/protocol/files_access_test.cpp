/*
 * Runs file commands against member B and compares each result code with a table, once as another
 * member and, where the table says so, once as B's own computer. The fixture lays out a published
 * box, a private one, the receive box and links that lead out of the published box. A table row
 * goes through run(), which picks the command class, and async(), which starts it, waits for its
 * end and hands back its code. Rows of one table share the drive and run in order, so some depend
 * on what earlier rows left. Two tests send packets by hand instead, for requests that are cut off
 * or malformed.
 */
#include "tests/protocol/files_members.h"

#include "protocol/commands/checkfileexist.h"
#include "protocol/commands/createfile.h"
#include "protocol/commands/createlink.h"
#include "protocol/commands/deletefile.h"
#include "protocol/commands/getfile.h"
#include "protocol/commands/getfilelistforcopy.h"
#include "protocol/commands/getfileproperty.h"
#include "protocol/commands/getfiletype.h"
#include "protocol/commands/getlinkinfo.h"
#include "protocol/commands/lockfile.h"
#include "protocol/commands/putfile.h"
#include "protocol/commands/renamefile.h"
#include "protocol/commands/requests.h"
#include "protocol/commands/searchfile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Lets a table row name its command as plain data. A new value needs its own case in run():
// without one the row gets -1, which no table expects as a result, so it fails instead of passing
// unnoticed.
enum class Cmd { Get, Put, Property, CopyList, Create, Exists, Type, Delete, Rename, Search, Alias, LinkInfo, Lock };

// The code 3 in the tables is the answer for a path the asking side may not reach, and 0 is
// success. Both callers use the same commands and paths, so a difference between the two columns
// comes from who is asking.
class MemberAccessTest : public TwoMembersTest
{
protected:
    void SetUp() override
    {
        TwoMembersTest::SetUp();
        QDir().mkpath(b(u"Pub/folder"_qs));
        QDir().mkpath(pathIn(u"outside"_qs));
        write(pathIn(u"outside/o.txt"_qs), "outside");
        write(b(u"Pub/a.txt"_qs), "public");
        write(b(u"Priv/secret.txt"_qs), "secret");
        write(b(u"_RECVBOX/got.txt"_qs), "received");
        // The first link leaves the drive, while the second stays on it but crosses from a
        // published box into a private one. Both have harmless spellings below Pub, so a check of
        // the path's text alone would let them through.
        ASSERT_TRUE(QFile::link(pathIn(u"outside"_qs), b(u"Pub/out"_qs)));
        ASSERT_TRUE(QFile::link(b(u"Priv"_qs), b(u"Pub/toPriv"_qs)));
    }

    // One conversation with member B; its result code.
    int run(Cmd cmd, const QString &path, const QString &second = {})
    {
        switch (cmd) {
        // The fixture's own files hold at most 8 bytes ("received"), so a range of 0 and 100
        // covers any of them in a single conversation.
        case Cmd::Get: return async<TQGetFileCommand>([&](auto &c) { c.begin(memberB, port, path, QString(), nullptr, nullptr, 0, 100); });
        // Put takes two calls: initialize() is given the bytes, the path and the length 3 of
        // "new", and redo() then starts the conversation.
        case Cmd::Put: return async<TQPutFileCommand>([&](auto &c) { c.initialize(memberB, port, "new", path, nullptr, 0, 3, false); c.redo(); });
        case Cmd::Property: return async<TQGetFilePropertyCommand>([&](auto &c) { c.begin(memberB, port, path); });
        case Cmd::CopyList: return async<TQGetFileListForCopyCommand>([&](auto &c) { c.begin(memberB, port, path); });
        case Cmd::Create: return async<TQCreateFileCommand>([&](auto &c) { c.begin(memberB, port, false, false, 1, 0, path); });
        case Cmd::Exists: return async<TQCheckFileExistCommand>([&](auto &c) { c.begin(memberB, port, path); });
        case Cmd::Type: return async<TQGetFileTypeCommand>([&](auto &c) { c.begin(memberB, port, path); });
        case Cmd::Delete: return async<TQDeleteFileCommand>([&](auto &c) { c.begin(memberB, port, path, 1); });
        case Cmd::Rename: return async<TQRenameFileCommand>([&](auto &c) { c.begin(memberB, port, path, second); });
        case Cmd::Search: return async<TQSearchFileCommand>([&](auto &c) { c.begin(memberB, port, path, u"t"_qs); });
        case Cmd::Alias: return async<TQCreateLinkCommand>([&](auto &c) { c.begin(memberB, port, path, second, 1); });
        case Cmd::LinkInfo: return async<TQGetLinkInfoCommand>([&](auto &c) { c.begin(memberB, port, path); });
        case Cmd::Lock:
            return async<TQLockFileCommand>([&](auto &c) {
                c.begin(memberB, port, 1, path);
                // A granted lock keeps its conversation open until unlock(), so the wait in
                // async() would not finish without it. A refused lock never reports locked(),
                // which is why the end of the command also stops this wait.
                waitFor([&] { return c.locked() || c.isEnd(); });
                c.unlock();
            });
        }
        return -1;
    }

    // The command lives on this stack frame, so start() must not keep the reference it is given.
    // It has to begin the command before returning, because waitForEnd() follows at once. The
    // callers pass generic lambdas since C differs from case to case.
    template<typename C, typename F>
    static int async(F &&start)
    {
        C command;
        start(command);
        command.waitForEnd();
        return command.lastError();
    }
};

// Covers reading, looking up, changing and linking, each with paths that are private by place, by
// link or by being a box itself.
TEST_F(MemberAccessTest, AnotherMemberReachesPublishedBoxesAndWritesIntoTheReceiveBox)
{
    struct Case { const char *what; Cmd cmd; QString path, second; int other; int self; };
    // The receive box rows form a chain: new.txt is created, written, looked up twice and finally
    // deleted, and got.txt is renamed to g.txt and back. Moving or dropping one of them changes
    // what the next row finds.
    const Case cases[] = {
        {"get public", Cmd::Get, u"\\Pub\\a.txt"_qs, {}, 0, 0},
        {"get private", Cmd::Get, u"\\Priv\\secret.txt"_qs, {}, 3, 0},
        {"get through a link outside", Cmd::Get, u"\\Pub\\out\\o.txt"_qs, {}, 3, 0},
        {"get through a link into a private box", Cmd::Get, u"\\Pub\\toPriv\\secret.txt"_qs, {}, 3, 0},
        {"get from the receive box", Cmd::Get, u"\\_RECVBOX\\got.txt"_qs, {}, 3, 0},
        {"get the box catalogue", Cmd::Get, u"\\Velmora System\\Box.xml"_qs, {}, 3, 0},
        {"property private", Cmd::Property, u"\\Priv\\secret.txt"_qs, {}, 3, 0},
        {"property receive box", Cmd::Property, u"\\_RECVBOX\\got.txt"_qs, {}, 3, 0},
        {"copy list private", Cmd::CopyList, u"\\Priv"_qs, {}, 3, 0},
        {"copy list receive box", Cmd::CopyList, u"\\_RECVBOX"_qs, {}, 3, 0},
        {"copy list of the whole drive", Cmd::CopyList, u"\\"_qs, {}, 3, -1},
        {"search private", Cmd::Search, u"\\Priv"_qs, {}, 3, 0},
        {"search receive box", Cmd::Search, u"\\_RECVBOX"_qs, {}, 3, 0},
        {"lock private", Cmd::Lock, u"\\Priv\\secret.txt"_qs, {}, 3, 0},
        {"exists private", Cmd::Exists, u"\\Priv\\secret.txt"_qs, {}, 3, 0},
        {"type private", Cmd::Type, u"\\Priv\\secret.txt"_qs, {}, 3, 0},
        {"create in private", Cmd::Create, u"\\Priv\\new.txt"_qs, {}, 3, -1},
        {"create at the top", Cmd::Create, u"\\New"_qs, {}, 3, -1},
        {"create through a link outside", Cmd::Create, u"\\Pub\\out\\new.txt"_qs, {}, 3, -1},
        {"delete a box itself", Cmd::Delete, u"\\Pub\\folder\\..\\..\\Pub"_qs, {}, 3, -1},
        {"delete a box folder", Cmd::Delete, u"\\Pub"_qs, {}, 3, -1},
        {"rename private", Cmd::Rename, u"\\Priv\\secret.txt"_qs, u"s2.txt"_qs, 3, -1},
        {"rename into a private box", Cmd::Rename, u"\\Pub\\a.txt"_qs, u"..\\Priv\\a.txt"_qs, 3, -1},
        {"rename the receive box itself", Cmd::Rename, u"\\_RECVBOX"_qs, u"R2"_qs, 3, -1},
        {"alias of a private item", Cmd::Alias, u"\\Priv\\secret.txt"_qs, u"\\Pub\\s"_qs, 3, -1},
        {"alias into a private box", Cmd::Alias, u"\\Pub\\a.txt"_qs, u"\\Priv\\s"_qs, 3, -1},
        {"alias into the receive box", Cmd::Alias, u"\\Pub\\a.txt"_qs, u"\\_RECVBOX\\s"_qs, 3, -1},
        {"link target into a private box", Cmd::LinkInfo, u"\\Pub\\toPriv"_qs, {}, 3, 0},
        // What data multicast needs.
        {"create in the receive box", Cmd::Create, u"\\_RECVBOX\\new.txt"_qs, {}, 0, -1},
        {"put into the receive box", Cmd::Put, u"\\_RECVBOX\\new.txt"_qs, {}, 0, -1},
        {"exists in the receive box", Cmd::Exists, u"\\_RECVBOX\\new.txt"_qs, {}, 0, -1},
        {"type in the receive box", Cmd::Type, u"\\_RECVBOX\\new.txt"_qs, {}, 0, -1},
        {"rename in the receive box", Cmd::Rename, u"\\_RECVBOX\\got.txt"_qs, u"g.txt"_qs, 0, -1},
        {"rename in the receive box, back", Cmd::Rename, u"\\_RECVBOX\\g.txt"_qs, u"got.txt"_qs, 0, -1},
        {"delete in the receive box", Cmd::Delete, u"\\_RECVBOX\\new.txt"_qs, {}, 0, -1},
        {"delete the receive box", Cmd::Delete, u"\\_RECVBOX"_qs, {}, 3, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.cmd, c.path, c.second), c.other) << c.what << " (another member)";
        // A self of -1 leaves out the second run. Renaming secret.txt as this computer, for
        // example, could move a file that later rows and the check of its content still name.
        if (c.self >= 0)
            EXPECT_EQ(asSelf([&] { return run(c.cmd, c.path, c.second); }), c.self) << c.what << " (127.0.0.1)";
    }
    // Result codes alone could hide a change made before the refusal, so the disk is looked at
    // too. The new.txt of the receive box is gone because its delete row succeeded, whereas the
    // one outside must not have been made at all.
    EXPECT_EQ(read(b(u"Priv/secret.txt"_qs)), "secret");
    EXPECT_TRUE(QFileInfo::exists(b(u"Pub"_qs)));
    EXPECT_FALSE(QFileInfo::exists(b(u"_RECVBOX/new.txt"_qs)));
    EXPECT_FALSE(QFileInfo::exists(pathIn(u"outside/new.txt"_qs)));
}

// Malformed or unusual spellings are either read as the path they plainly mean or refused with a
// definite code.
TEST_F(MemberAccessTest, BadWirePathsGetClearAnswers)
{
    // Linux file systems commonly stop at 255 bytes for one name, so 259 is too long even though
    // the folder above it is fine.
    const QString longName = QString(259, u'n');
    struct Case { const char *what; Cmd cmd; QString path, second; int error; };
    // The _qs literals keep their full length, so embedded NULs really reach the command. Dropping
    // them turns "a\0.txt\0" into "a.txt", which is served, but also turns ".\0." into "..", so
    // the search for parent components has to see the path after the NULs are gone.
    const Case cases[] = {
        {"parent component", Cmd::Get, u"\\Pub\\..\\Priv\\secret.txt"_qs, {}, 3},
        {"parent at the start", Cmd::Get, u"..\\memberB\\Pub\\a.txt"_qs, {}, 3},
        {"forward-slash parent", Cmd::Get, u"/Pub/../Priv/secret.txt"_qs, {}, 3},
        {"NUL characters are dropped", Cmd::Get, u"\\Pub\\a\0.txt\0"_qs, {}, 0},
        {"NUL hiding a parent", Cmd::Get, u"\\Pub\\.\0.\\Priv\\secret.txt"_qs, {}, 3},
        {"doubled backslashes", Cmd::Get, u"\\\\Pub\\\\\\a.txt"_qs, {}, 0},
        {"no leading separator", Cmd::Get, u"Pub\\a.txt"_qs, {}, 0},
        {"trailing separator on a file", Cmd::Get, u"\\Pub\\a.txt\\"_qs, {}, 4},
        {"drive letter", Cmd::Get, u"C:\\Pub\\a.txt"_qs, {}, 3},
        {"absolute local path", Cmd::Get, QString(b(u"Pub/a.txt"_qs)).replace(u'/', u'\\'), {}, 3},
        {"empty path", Cmd::Get, QString(), {}, 4},
        {"259-character name", Cmd::Create, u"\\Pub\\"_qs + longName, {}, 4},
        {"delete a folder with entries", Cmd::Delete, u"\\Pub\\folder\\..\\folder"_qs, {}, 3},
    };
    // Fills the folder before any row runs, so that deleting it has something to refuse.
    write(b(u"Pub/folder/inner.txt"_qs), "i");
    for (const Case &c : cases)
        EXPECT_EQ(run(c.cmd, c.path, c.second), c.error) << c.what;
    // The same folder as in the last row, now without "..": the answer changes from 3 for the
    // spelling to 16 for a folder that still has entries. The empty folder below shows that the
    // entries are what stopped it.
    EXPECT_EQ(run(Cmd::Delete, u"\\Pub\\folder"_qs), 16);
    EXPECT_TRUE(QFileInfo::exists(b(u"Pub/folder/inner.txt"_qs)));
    QDir().mkpath(b(u"Pub/empty"_qs));
    EXPECT_EQ(run(Cmd::Delete, u"\\Pub\\empty"_qs), 0);

    // The full alias path may have at most 258 characters.
    const qsizetype room = 258 - QString(driveB + u"/Pub/"_qs).size();
    // With a drive path of 40 characters, "/Pub/" makes 45 and leaves room for 213. A name of 213
    // then gives exactly 258 and is accepted, while 214 gives 259 and is refused with 18. A very
    // deep temporary folder would leave no room, so the test stops here in that case.
    ASSERT_GT(room, 0);
    EXPECT_EQ(run(Cmd::Alias, u"\\Pub\\a.txt"_qs, u"\\Pub\\"_qs + QString(room + 1, u'L')), 18);
    EXPECT_EQ(run(Cmd::Alias, u"\\Pub\\a.txt"_qs, u"\\Pub\\"_qs + QString(room, u'L')), 0);
    // The link is expected under the original's name with a suffix, not under the run of L
    // characters that was sent.
    EXPECT_TRUE(QFileInfo(b(u"Pub/a.txt のエイリアス"_qs)).isSymLink());
}

// A put to an upload's part that is not there makes it, wherever a create
// of that path would be allowed, and only there; any other name that is
// missing is refused with 4 as before.
TEST_F(MemberAccessTest, APutMakesAMissingPartOnlyWhereACreateCould)
{
    // The accepted names have a dot in front, something in between and ".part" at the end. The
    // last three rows each lack one of these and get 4, like a missing file.
    struct Case { const char *what; QString path; int other; int self; };
    const Case cases[] = {
        {"a part in a published box", u"\\Pub\\.n.txt.1a2b.part"_qs, 0, 0},
        {"a part in the receive box", u"\\_RECVBOX\\.n.txt.1a2b.part"_qs, 0, 0},
        {"a part in a private box", u"\\Priv\\.p.txt.1a2b.part"_qs, 3, 0},
        {"a part through a link outside", u"\\Pub\\out\\.o.txt.1a2b.part"_qs, 3, -1},
        {"a part in a folder that is not there", u"\\Pub\\none\\.n.txt.1a2b.part"_qs, 4, 4},
        {"a part at the top", u"\\.t.txt.1a2b.part"_qs, 3, -1},
        {"any other name", u"\\Pub\\n.txt"_qs, 4, 4},
        {"a hidden name of another kind", u"\\Pub\\.n.txt.1a2b.old"_qs, 4, 4},
        {"the suffix alone", u"\\Pub\\.part"_qs, 4, 4},
    };
    for (const Case &c : cases) {
        for (const bool self : {false, true}) {
            const int expected = self ? c.self : c.other;
            if (expected < 0)
                continue;
            // Turns the wire path into the local one: "\Pub\.n.txt.1a2b.part" loses its first
            // separator and becomes "Pub/.n.txt.1a2b.part" below the drive.
            const QString local = b(QString(c.path).mid(1).replace(u'\\', u'/'));
            // The first caller may have made the part, and the second must find it missing again.
            // Otherwise its put would only show that an existing file can be written.
            QFile::remove(local);
            const int code = self ? asSelf([&] { return run(Cmd::Put, c.path); }) : run(Cmd::Put, c.path);
            EXPECT_EQ(code, expected) << c.what << (self ? " (127.0.0.1)" : " (another member)");
            if (expected == 0)
                EXPECT_EQ(read(local), "new") << c.what;
            else
                EXPECT_FALSE(QFileInfo::exists(local)) << c.what;
        }
    }
    // Looks at the target folder directly rather than through the link, and makes sure that no
    // parent folder was made for the part in "none".
    EXPECT_FALSE(QFileInfo::exists(pathIn(u"outside/.o.txt.1a2b.part"_qs)));
    EXPECT_FALSE(QFileInfo::exists(b(u"Pub/none"_qs)));
}

// The put announces 100000 bytes but breaks off after 65528, leaving 34472 unsent. The old content
// must survive whole, neither shortened nor overwritten at its start.
TEST_F(MemberAccessTest, APutThatBreaksOffLeavesTheFileAsItWas)
{
    const QByteArray before = pattern(100000, 3);
    write(b(u"Pub/keep.bin"_qs), before);
    {
        RawConversation talk(memberB, port);
        ASSERT_TRUE(talk.send(2, 1, TQPieceRequest{0, 100000, ~quint64(0), u"\\Pub\\keep.bin"_qs}.encode()));
        EXPECT_EQ(talk.receive().first, 2);
        // Filled with a different pattern from the file's, so bytes of the unfinished put would
        // show up in the final comparison.
        ASSERT_TRUE(talk.send(2, 2, pattern(65528, 4)));
        EXPECT_EQ(talk.receive().first, 2);
        talk.close();
    }
    // The member serves one connection at a time: this answer comes after
    // the broken one has been dealt with.
    EXPECT_EQ(run(Cmd::Exists, u"\\Pub\\keep.bin"_qs), 0);
    EXPECT_EQ(read(b(u"Pub/keep.bin"_qs)), before);
}

// Each request gets a reply packet even when its fields are missing: phase 9 carries an error code
// as its one byte of payload.
TEST_F(MemberAccessTest, TruncatedAndGarbageRequestsAreAnswered)
{
    struct Case { const char *what; quint8 cmd; QByteArray payload; quint8 phase; QByteArray reply; };
    // The last row is the exception. Its 9 bytes are the four UTF-16 units of "\Pub" and one stray
    // byte, and the reply has phase 3 instead of 9, so the stray byte does not spoil the path. The
    // explicit length keeps the NULs in the array.
    const Case cases[] = {
        {"get without fields", 1, QByteArray(5, 'x'), 9, QByteArray(1, 4)},
        {"put without fields", 2, QByteArray(19, '\0'), 9, QByteArray(1, 4)},
        {"list without type", 3, {}, 9, QByteArray(1, 1)},
        {"create cut short", 6, QByteArray(10, 1), 9, QByteArray(1, 1)},
        {"delete without type", 8, {}, 9, QByteArray(1, 1)},
        {"rename with one field", 9, TQPayload::textZ(u"\\Pub\\a.txt"_qs), 9, QByteArray(1, 1)},
        {"search with one field", 11, TQPayload::textZ(u"\\Pub"_qs), 9, QByteArray(1, 1)},
        {"alias without mode", 12, TQPayload::textZ(u"\\Pub\\a.txt"_qs) + TQPayload::textZ(u"\\Pub\\b"_qs), 9, QByteArray(1, 1)},
        {"alias with an unknown mode", 12, TQCreateLinkRequest{u"\\Pub\\a.txt"_qs, u"\\Pub\\b"_qs, 7}.encode(), 9, QByteArray(1, 1)},
        {"lock without type", 16, {}, 9, QByteArray(1, 1)},
        {"odd byte count", 7, QByteArray("\\\0P\0u\0b\0X", 9), 3, QByteArray(1, 1)},
    };
    for (const Case &c : cases) {
        // A fresh connection for each row keeps one broken request from affecting the reply to the
        // next.
        RawConversation talk(memberB, port);
        ASSERT_TRUE(talk.send(c.cmd, 1, c.payload)) << c.what;
        const auto [phase, reply] = talk.receive();
        EXPECT_EQ(phase, c.phase) << c.what;
        EXPECT_EQ(reply, c.reply) << c.what;
        talk.send(c.cmd, 3);
    }
}

} // namespace
