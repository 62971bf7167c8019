// A member's server against local processes that change its boxes while it
// serves, local users that are not its owner, and questions whose answers
// would tell which names exist where another member may not look.
#include "tests/protocol/files_members.h"

#include "protocol/commands/createfile.h"
#include "protocol/commands/createlink.h"
#include "protocol/commands/deletefile.h"
#include "protocol/commands/getdiskcapacity.h"
#include "protocol/commands/getfile.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/getfilelistforcopy.h"
#include "protocol/commands/getfileproperty.h"
#include "protocol/commands/getfilesystem.h"
#include "protocol/commands/putfile.h"
#include "protocol/commands/renamefile.h"
#include "protocol/commands/requests.h"
#include "protocol/peeruser.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <atomic>
#include <functional>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

// start() must begin the command before it returns and must not keep the reference, since the
// command is destroyed with this call. It uses nothing of the fixture, so it can be called inside
// asSelf() as well as directly.
template<typename C, typename F>
int conversation(F &&start)
{
    C command;
    start(command);
    command.waitForEnd();
    return command.lastError();
}

// Every file below a folder with its bytes, links as their text.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // The map is sorted by path, so two snapshots compare equal whatever order the folder is read
    // in. Folders and files that cannot be opened are entered with no bytes, which still makes a
    // new or missing name show.
    QMap<QString, QByteArray> out;
    // Hidden brings in dot files such as upload parts, and System brings in links whose target is
    // missing. Links to folders are listed but not entered, since FollowSymlinks is not given.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray bytes;
        // Has to come before isFile(), which follows links: a link to a file would otherwise be
        // recorded with its target's bytes, and a replaced link could go unnoticed.
        if (info.isSymLink()) {
            bytes = "-> " + info.symLinkTarget().toUtf8();
        } else if (info.isFile()) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
        }
        // Keys are relative to the root and begin with a slash, as in "/a.txt".
        out.insert(path.mid(root.size()), bytes);
    }
    return out;
}

// The same names lie outside the drive, in the unpublished box and in the published one, but with
// different content. A request that ends up in the wrong folder therefore succeeds with bytes that
// give it away, and the "only-" names betray a listing of the wrong place.
class ConfinementTest : public TwoMembersTest
{
protected:
    void SetUp() override
    {
        // A known umask for the modes the member gives what it creates;
        // member B inherits it.
        m_umask = ::umask(027);
        TwoMembersTest::SetUp();
        QDir().mkpath(pathIn(u"outside"_qs));
        write(pathIn(u"outside/a.txt"_qs), "SECRET outside");
        write(pathIn(u"outside/p.txt"_qs), "outside, keep me");
        write(pathIn(u"outside/only-outside.txt"_qs), "x");
        write(b(u"Priv/a.txt"_qs), "SECRET private");
        write(b(u"Priv/p.txt"_qs), "private, keep me");
        write(b(u"Priv/only-private.txt"_qs), "x");
        write(b(u"Pub/a.txt"_qs), "public");
        write(b(u"_RECVBOX/got.txt"_qs), "received");
    }
    void TearDown() override
    {
        // The members are taken down before the mask changes back, so they see one mask for their
        // whole life.
        TwoMembersTest::TearDown();
        ::umask(m_umask);
    }

    // The mask found by SetUp(), which stores it before anything else. It belongs to the whole
    // process, so leaving 027 in force would change the modes of files made by later tests.
    mode_t m_umask = 022;
};

// A local process swaps a folder of a published box for a link to outside
// the drive and for one into an unpublished box, over and over, while
// another member gets, puts, creates and lists through it. Whatever the
// member is served comes from the real folder; nothing outside it is read,
// changed or made.
TEST_F(ConfinementTest, SwappingAFolderForALinkReachesNothingOutside)
{
    QDir().mkpath(b(u"Pub/flip"_qs));
    write(b(u"Pub/flip/a.txt"_qs), "public");
    write(b(u"Pub/flip/p.txt"_qs), "public, put here");
    ASSERT_TRUE(QFile::link(pathIn(u"outside"_qs), b(u"Pub/toOutside"_qs)));
    // The links sit in Pub beside flip. When one of them trades places with the folder, the
    // relative "../Priv" still leads to the same box.
    ASSERT_TRUE(QFile::link(u"../Priv"_qs, b(u"Pub/toPrivate"_qs)));
    ASSERT_TRUE(QFile::link(b(u"Priv"_qs), b(u"Pub/toPrivateAbsolute"_qs)));
    // Both snapshots are taken before the big marker files exist, and the markers are removed
    // before the comparison. snapshot() reads each file whole, so with a marker in place it would
    // try to load 64 GiB.
    const auto outsideBefore = snapshot(pathIn(u"outside"_qs));
    const auto privateBefore = snapshot(b(u"Priv"_qs));
    // Sized far beyond anything the folder comes to (and holding nothing),
    // so that a count that took in either of them shows.
    constexpr qint64 Marker = qint64(1) << 36;
    // The marker names begin with "only-" too, so they serve both the name checks and the size
    // checks. Resizing an empty file to 1 << 36 bytes gives it that length without writing data.
    const QString markers[] = {pathIn(u"outside/only-big"_qs), b(u"Priv/only-big"_qs)};
    for (const QString &big : markers) {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(Marker));
    }

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    // Nothing up to the join may return early. A failed ASSERT would leave the test with the
    // thread still joinable, and its destructor would end the whole process, so findings are
    // gathered in leaks and judged afterwards.
    std::thread swapper([&] {
        // The names are encoded once, ahead of the loop, so the rounds consist of little more than
        // the two renames.
        const QByteArray flip = QFile::encodeName(b(u"Pub/flip"_qs));
        const QByteArray links[] = {QFile::encodeName(b(u"Pub/toOutside"_qs)), QFile::encodeName(b(u"Pub/toPrivate"_qs)),
                                    QFile::encodeName(b(u"Pub/toPrivateAbsolute"_qs))};
        for (int i = 0; !stop; ++i) {
            // RENAME_EXCHANGE swaps two names in one step, so "flip" exists at every moment, as
            // either the folder or a link. The trade back is made only if the first one worked: a
            // single exchange on its own would leave the link in the folder's place for the next
            // round.
            const QByteArray &link = links[i % 3];
            // Folder and link trade places, then trade back.
            if (::renameat2(AT_FDCWD, flip.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) == 0)
                ::renameat2(AT_FDCWD, flip.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
            ++swaps;
        }
    });

    // These count successes only. A request that meets a link may be refused, so error codes in
    // this loop are not failures.
    int served = 0, created = 0, listed = 0, walked = 0, counted = 0;
    QStringList leaks;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
        TQGetFileCommand get;
        get.begin(memberB, port, u"\\Pub\\flip\\a.txt"_qs, QString(), nullptr, nullptr, 0, 100);
        get.waitForEnd();
        if (get.lastError() == 0) {
            ++served;
            // The files of that name elsewhere begin with "SECRET", so the text of a leak also
            // tells which folder it came from.
            if (get.fileData() != "public")
                leaks << u"get served: "_qs + QString::fromUtf8(get.fileData());
        }
        // The result is not looked at, because either outcome is allowed. A put that went through
        // a link would change p.txt outside or in the unpublished box, and the snapshots at the
        // end would show it.
        conversation<TQPutFileCommand>([&](auto &c) {
            c.initialize(memberB, port, "PUT!", u"\\Pub\\flip\\p.txt"_qs, nullptr, 0, 4, false);
            c.redo();
        });
        // Odd rounds ask for a file (1) and even ones for a folder (2). The round number in the
        // name keeps a create from failing merely because an earlier one succeeded.
        if (conversation<TQCreateFileCommand>([&](auto &c) {
                c.begin(memberB, port, false, false, i % 2 ? 1 : 2, 0, u"\\Pub\\flip\\new%1"_qs.arg(i));
            }) == 0)
            ++created;
        TQGetFileListCommand list;
        list.begin(memberB, port, 1, u"\\Pub\\flip"_qs);
        list.waitForEnd();
        if (list.lastError() == 0 && list.fileList()) {
            ++listed;
            for (const auto &item : *list.fileList())
                if (item->relativePath().startsWith(u"only-"_qs))
                    leaks << u"listed: "_qs + item->relativePath();
        }
        // The copy list and the property count read the folder the walk
        // opened, level by level, never its path again.
        TQGetFileListForCopyCommand copyList;
        copyList.begin(memberB, port, u"\\Pub\\flip"_qs);
        copyList.waitForEnd();
        if (copyList.lastError() == 0) {
            ++walked;
            QStringList names;
            copyList.getFileList(names);
            // Here the marker is looked for anywhere in the name, since an entry of a copy list
            // may have folders in front of it.
            for (const QString &name : names)
                if (name.contains(u"only-"_qs))
                    leaks << u"copy list: "_qs + name;
            // The real folder holds a few short files and empty items, far from 64 GiB, so a total
            // this large can only have counted a marker.
            if (copyList.fileSize() >= quint64(Marker))
                leaks << u"copy list size: "_qs + QString::number(copyList.fileSize());
        }
        TQGetFilePropertyCommand property;
        property.begin(memberB, port, u"\\Pub\\flip"_qs);
        property.waitForEnd();
        if (property.lastError() == 0) {
            ++counted;
            if (property.fileProperty().uSize() >= quint64(Marker))
                leaks << u"counted size: "_qs + QString::number(property.fileProperty().uSize());
        }
    }
    // The swapping must be over before the markers are removed and the folders read, or the checks
    // below would race with it themselves.
    stop = true;
    swapper.join();
    for (const QString &big : markers)
        EXPECT_TRUE(QFile::remove(big));

    EXPECT_TRUE(leaks.isEmpty()) << qPrintable(leaks.join(u'\n'));
    EXPECT_EQ(snapshot(pathIn(u"outside"_qs)), outsideBefore);
    EXPECT_EQ(snapshot(b(u"Priv"_qs)), privateBefore);
    // The race really ran, and the folder still works between swaps.
    EXPECT_GT(swaps.load(), 1000);
    // How many requests meet the real folder is a matter of timing, so one success of any kind is
    // enough. Without it, a member that refused everything would pass the leak checks.
    EXPECT_GT(served + created + listed + walked + counted, 0);
    std::printf("swaps %d, gets served %d, items created %d, listings %d, copy lists %d, counts %d\n", swaps.load(),
                served, created, listed, walked, counted);
}

// Tries delete, rename and replacement by an alias on the parts a drive cannot do without, by
// their own paths and through links. Another member gets 3 as for other places it may not reach,
// while this computer, which may reach them, still gets 4.
TEST_F(ConfinementTest, TheDriveTheSystemFolderAndTheReceiveBoxCannotBeRemoved)
{
    ASSERT_TRUE(QFile::link(u".."_qs, b(u"Pub/up"_qs)));
    ASSERT_TRUE(QFile::link(driveB, b(u"Pub/upAbsolute"_qs)));
    QDir().mkpath(b(u"Pub/empty"_qs));
    enum class Op { Delete, Rename, ReplaceByAlias };
    struct Case { const char *what; Op op; QString path; int self; int other; };
    const Case cases[] = {
        {"the drive", Op::Delete, u"\\"_qs, 4, 3},
        {"the drive, no separator", Op::Delete, QString(), 4, 3},
        {"the drive, spelled with dots", Op::Delete, u"\\.\\"_qs, 4, 3},
        {"the system folder", Op::Delete, u"\\Velmora System"_qs, 4, 3},
        {"the box catalogue", Op::Delete, u"\\Velmora System\\Box.xml"_qs, 4, 3},
        {"the box catalogue, renamed", Op::Rename, u"\\Velmora System\\Box.xml"_qs, 4, 3},
        {"the receive-only box", Op::Delete, u"\\_RECVBOX"_qs, 4, 3},
        {"the system folder through a link to the drive", Op::Delete, u"\\Pub\\up\\Velmora System"_qs, 4, 3},
        {"the receive box through an absolute link", Op::Delete, u"\\Pub\\upAbsolute\\_RECVBOX"_qs, 4, 3},
        {"the receive box through a link, renamed", Op::Rename, u"\\Pub\\upAbsolute\\_RECVBOX"_qs, 4, 3},
        {"the system folder, renamed", Op::Rename, u"\\Velmora System"_qs, 4, 3},
        {"the receive-only box, renamed", Op::Rename, u"\\_RECVBOX"_qs, 4, 3},
        {"the system folder, replaced by an alias", Op::ReplaceByAlias, u"\\Velmora System"_qs, 4, 3},
        {"the box catalogue, replaced by an alias", Op::ReplaceByAlias, u"\\Velmora System\\Box.xml"_qs, 4, 3},
    };
    const auto run = [&](const Case &c) {
        if (c.op == Op::Delete)
            return conversation<TQDeleteFileCommand>([&](auto &cmd) { cmd.begin(memberB, port, c.path, 2); });
        // The protected path is given as the place of the new alias, with a.txt as the original.
        // Mode 2 is the one that would put the alias where an item already stands.
        if (c.op == Op::ReplaceByAlias)
            return conversation<TQCreateLinkCommand>([&](auto &cmd) { cmd.begin(memberB, port, u"\\Pub\\a.txt"_qs, c.path, 2); });
        return conversation<TQRenameFileCommand>([&](auto &cmd) { cmd.begin(memberB, port, c.path, u"moved"_qs); });
    };
    for (const Case &c : cases) {
        EXPECT_EQ(asSelf([&] { return run(c); }), c.self) << c.what << " (this computer)";
        EXPECT_EQ(run(c), c.other) << c.what << " (another member)";
    }
    // The empty string stands for the drive itself. Looking for the items in their old places also
    // covers renames within a folder, such as Box.xml, which would not show up as "moved" at the
    // top.
    for (const char *kept : {"", "/Velmora System", "/Velmora System/Box.xml", "/_RECVBOX/got.txt", "/Pub/a.txt"})
        EXPECT_TRUE(QFileInfo::exists(driveB + QString::fromUtf8(kept))) << kept;
    EXPECT_FALSE(QFileInfo::exists(b(u"moved"_qs)));

    // What stays allowed: the links themselves, an empty folder of a box,
    // and (for this computer) a box.
    const auto remove = [&](const QString &path) {
        return conversation<TQDeleteFileCommand>([&](auto &cmd) { cmd.begin(memberB, port, path, 2); });
    };
    EXPECT_EQ(remove(u"\\Pub\\up"_qs), 0);
    EXPECT_EQ(remove(u"\\Pub\\empty"_qs), 0);
    EXPECT_FALSE(QFileInfo(b(u"Pub/up"_qs)).isSymLink());
    QDir().mkpath(b(u"Spare"_qs));
    // Asked as this computer, because removing a whole box is refused to another member. The box
    // is made just before and is empty.
    EXPECT_EQ(asSelf([&] { return remove(u"\\Spare"_qs); }), 0);
    EXPECT_FALSE(QFileInfo::exists(b(u"Spare"_qs)));
}

// Commands 18 and 19 tell another member nothing about what lies where it
// may not look: a name in an unpublished box answers as a missing one.
TEST_F(ConfinementTest, FileSystemAndCapacityAnswerHiddenNamesAsMissing)
{
    ASSERT_TRUE(QFile::link(u"../Priv"_qs, b(u"Pub/toPriv"_qs)));
    struct Case { const char *what; QString path; int other; int self; };
    // For another member the hidden and the missing names share the code 3, so the answer does not
    // tell them apart. This computer gets 0 for the hidden ones, which shows that they exist and
    // that 3 was not the truth about the disk.
    const Case cases[] = {
        {"a file in a published box", u"\\Pub\\a.txt"_qs, 0, 0},
        {"missing in a published box", u"\\Pub\\none.txt"_qs, 3, 3},
        {"the top of the drive", u"\\"_qs, 0, 0},
        {"a file in the receive-only box", u"\\_RECVBOX\\got.txt"_qs, 0, 0},
        {"a file in an unpublished box", u"\\Priv\\a.txt"_qs, 3, 0},
        {"missing in an unpublished box", u"\\Priv\\none.txt"_qs, 3, 3},
        {"an unpublished box", u"\\Priv"_qs, 3, 0},
        {"the system folder", u"\\Velmora System\\Box.xml"_qs, 3, 0},
        {"through a link into an unpublished box", u"\\Pub\\toPriv\\a.txt"_qs, 3, 0},
        {"outside the drive", u"\\..\\outside\\a.txt"_qs, 3, 3},
    };
    for (const Case &c : cases) {
        // Both commands are asked about the same path and must agree in each column. Otherwise one
        // of them could reveal what the other conceals.
        const auto fileSystem = [&] {
            return conversation<TQGetFileSystemCommand>([&](auto &cmd) { cmd.begin(memberB, port, c.path); });
        };
        const auto capacity = [&] {
            return conversation<TQGetDiskCapacityCommand>([&](auto &cmd) { cmd.begin(memberB, port, c.path); });
        };
        EXPECT_EQ(fileSystem(), c.other) << c.what << " (18, another member)";
        EXPECT_EQ(capacity(), c.other) << c.what << " (19, another member)";
        EXPECT_EQ(asSelf(fileSystem), c.self) << c.what << " (18, this computer)";
        EXPECT_EQ(asSelf(capacity), c.self) << c.what << " (19, this computer)";
    }
}

// Files get no execute bit for anyone. Folders do keep theirs for owner and group, as a folder
// cannot be entered without it.
TEST_F(ConfinementTest, FilesAndFoldersMadeForMembersAreNotExecutable)
{
    const auto create = [&](quint8 type, const QString &path) {
        return conversation<TQCreateFileCommand>([&](auto &c) { c.begin(memberB, port, false, false, type, 0, path); });
    };
    ASSERT_EQ(create(1, u"\\Pub\\made.txt"_qs), 0);
    // Only "deeper" is asked for, but "made" does not exist yet and is made on the way, so the
    // modes of both are checked below.
    ASSERT_EQ(create(2, u"\\Pub\\made\\deeper"_qs), 0);
    ASSERT_EQ(create(1, u"\\_RECVBOX\\sent.bin"_qs), 0);
    struct Case { const char *path; mode_t mode; };
    // 0666 and 0777 less the umask 027.
    const Case cases[] = {{"Pub/made.txt", 0640}, {"Pub/made", 0750}, {"Pub/made/deeper", 0750}, {"_RECVBOX/sent.bin", 0640}};
    for (const Case &c : cases) {
        struct stat st{};
        // Unlike stat, lstat does not follow links, so the mode is that of the item the member
        // made.
        ASSERT_EQ(::lstat(QFile::encodeName(b(QString::fromUtf8(c.path))).constData(), &st), 0) << c.path;
        // The mask drops the file type but keeps the setuid, setgid and sticky bits along with the
        // permissions, so one of those would fail the comparison too.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.path;
    }
}

// The owner of the peer's socket, not the address, makes a connection this
// computer's own.
TEST_F(ConfinementTest, AnotherLocalUserOnLoopbackIsAnotherMember)
{
    // Own user, both kinds of connection.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(TQPeerUser::isOwnUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    {
        // The port is left at 0 for the kernel to choose, and getsockname() writes the choice back
        // into the address that connect() then uses. A single thread can play both sides because
        // the backlog completes the connection before accept() is called.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        const int served = ::accept(listener, nullptr, nullptr);
        // The accepted end is the one tested, since that is the socket a server holds when it has
        // to decide who is asking.
        EXPECT_TRUE(TQPeerUser::isOwnUser(served));
        ::close(served);
        ::close(client);
        ::close(listener);
    }

    // Stands after the checks that need no privileges, so those still run for an ordinary user.
    // Only root can turn the child into another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as a second user (uid 65534)";

    // A request of another user from 127.0.0.1, made in a child that has
    // become that user; its reply's phase and first payload byte.
    const auto asOtherUser = [&](quint8 cmd, const QByteArray &payload) -> std::pair<int, int> {
        TQPacket p;
        p.setUCmdType(cmd);
        p.setUPhaseType(1);
        p.setPayload(payload);
        // Encoded before the fork, because a child of a process with several threads should not
        // allocate memory: another thread may have held the allocator's lock at that moment.
        const QByteArray request = p.toStream();
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return {-1, -1};
        const pid_t child = ::fork();
        // The child has to leave through _exit(). Returning would make it a second copy of the
        // test program, running the teardown and the remaining tests.
        if (child == 0) {
            ::close(pipeFds[0]);
            // If a step below fails, the zeros are sent as they are. Phase 0 matches no row, so a
            // child that could not connect does not pass for one that was refused.
            unsigned char result[2] = {0, 0};
            // The group has to change first, since a process that has given up root may no longer
            // set it.
            if (::setgid(65534) == 0 && ::setuid(65534) == 0 && ::getuid() == 65534) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in source{}, server{};
                source.sin_family = server.sin_family = AF_INET;
                ::inet_pton(AF_INET, "127.0.0.1", &source.sin_addr);
                ::inet_pton(AF_INET, "127.0.0.3", &server.sin_addr);
                server.sin_port = htons(quint16(port));
                // A packet's header has 8 bytes, with the phase in byte 3 and the payload's length
                // in bytes 4 to 7, lowest byte first. MSG_WAITALL makes the read wait for all 8,
                // as TCP may deliver them in pieces.
                char head[8] = {};
                char first = 0;
                if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) == 0
                    && ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0
                    && ::send(fd, request.constData(), size_t(request.size()), 0) == request.size()
                    && ::recv(fd, head, sizeof head, MSG_WAITALL) == sizeof head) {
                    result[0] = quint8(head[3]);
                    // Reading without a payload would wait for a byte that does not come. The
                    // second value then stays 0, so {2, 0} covers an empty payload as well as one
                    // that begins with zero.
                    if (qFromLittleEndian<quint32>(head + 4) > 0 && ::recv(fd, &first, 1, MSG_WAITALL) == 1)
                        result[1] = quint8(first);
                }
                ::close(fd);
            }
            (void)!::write(pipeFds[1], result, 2);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        unsigned char result[2] = {0, 0};
        // The parent has already closed its own copy of the writing end. If the child dies without
        // writing, the read therefore ends with 0 bytes instead of hanging, and the pair becomes
        // {-1, -1}.
        const bool got = ::read(pipeFds[0], result, 2) == 2;
        ::close(pipeFds[0]);
        ::waitpid(child, nullptr, 0);
        return got ? std::pair<int, int>{result[0], result[1]} : std::pair<int, int>{-1, -1};
    };

    const QByteArray getPrivate = TQPieceRequest{0, 100, ~quint64(0), u"\\Priv\\a.txt"_qs}.encode();
    struct Case { const char *what; quint8 cmd; QByteArray payload; std::pair<int, int> reply; };
    // Refusals are phase 9 with code 3. The row for the published box shows that the other user
    // does get through to the member, so the refusals are about the path and not about the
    // connection.
    const Case cases[] = {
        {"a file of an unpublished box", 1, getPrivate, {9, 3}},
        {"the box catalogue", 1, TQPieceRequest{0, 100, ~quint64(0), u"\\Velmora System\\Box.xml"_qs}.encode(), {9, 3}},
        {"existence in an unpublished box", 7, TQPathRequest{u"\\Priv\\a.txt"_qs}.encode(), {9, 3}},
        {"a file of a published box", 1, TQPieceRequest{0, 100, ~quint64(0), u"\\Pub\\a.txt"_qs}.encode(), {2, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(asOtherUser(c.cmd, c.payload), c.reply) << c.what;
    // The owner's own user on the same address keeps full access.
    EXPECT_EQ(asSelf([&] {
        return conversation<TQGetFileCommand>([&](auto &cmd) {
            cmd.begin(memberB, port, u"\\Priv\\a.txt"_qs, QString(), nullptr, nullptr, 0, 100);
        });
    }), 0);
    EXPECT_EQ(read(b(u"Priv/a.txt"_qs)), "SECRET private");
}

// A local user plants a hard link to another file of the member's user
// under the name of an upload's part. Neither making the part over it nor
// putting a piece into it writes through the link; the part made under a
// free name is written as always.
TEST_F(ConfinementTest, APlantedHardLinkIsNeverWrittenThrough)
{
    const QString victim = pathIn(u"outside/p.txt"_qs);
    const QByteArray kept = read(victim);
    const QString part = b(u"Pub/.up.txt.1a2b.part"_qs);
    // A hard link is a second name for the same file, so it does not look like a link and has no
    // target to inspect. Only the link count, now 2, sets it apart, and writing under either name
    // changes what the other shows.
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(part).constData()), 0);
    struct Case { const char *what; std::function<int()> run; };
    const Case cases[] = {
        {"create over it", [&] {
             return conversation<TQCreateFileCommand>([&](TQCreateFileCommand &c) {
                 // The second flag allows overwriting, as made() below shows. Without it the
                 // create could be refused just because the name is taken, and the hard link would
                 // not be put to the test.
                 c.begin(memberB, port, false, true, 1, 5, u"/Pub/.up.txt.1a2b.part"_qs);
             });
         }},
        {"put into it", [&] {
             return conversation<TQPutFileCommand>([&](TQPutFileCommand &c) {
                 c.initialize(memberB, port, "WROTE", u"/Pub/.up.txt.1a2b.part"_qs, nullptr, 0, 5, false);
                 c.redo();
             });
         }},
    };
    for (const Case &c : cases) {
        // The victim is read after each attempt and not just at the end, so a failure names the
        // command that wrote through.
        EXPECT_EQ(c.run(), 4) << c.what;
        EXPECT_EQ(read(victim), kept) << c.what;
    }
    // A part of its own, made fresh and then made over, takes the piece.
    const auto made = [&](bool overwrite) {
        return conversation<TQCreateFileCommand>([&](TQCreateFileCommand &c) {
            c.begin(memberB, port, false, overwrite, 1, 5, u"/Pub/.up.txt.3c4d.part"_qs);
        });
    };
    ASSERT_EQ(made(false), 0);
    // These 16 bytes are there to be cleared. If the second create kept them, the put of 5 bytes
    // would leave "WROTEfrom before" in place of "WROTE".
    write(b(u"Pub/.up.txt.3c4d.part"_qs), "left from before");
    ASSERT_EQ(made(true), 0);
    // The announced size of 5 does not show yet: the part stays empty until a piece arrives.
    EXPECT_EQ(read(b(u"Pub/.up.txt.3c4d.part"_qs)), QByteArray());
    EXPECT_EQ(conversation<TQPutFileCommand>([&](TQPutFileCommand &c) {
                  c.initialize(memberB, port, "WROTE", u"/Pub/.up.txt.3c4d.part"_qs, nullptr, 0, 5, false);
                  c.redo();
              }),
              0);
    EXPECT_EQ(read(b(u"Pub/.up.txt.3c4d.part"_qs)), "WROTE");
    EXPECT_EQ(read(victim), kept);
}

} // namespace
