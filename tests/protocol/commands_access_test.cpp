/*
 * Checks the rules that turn a path from the wire into a place on disk and decide whether the
 * requested operation may touch it. The fixture builds a small drive with published, unpublished
 * and receive-only boxes and links between them, and describes it in a Context that the tests
 * alter to play another member, this computer or a client without a drive. Most tests run tables
 * of paths and operations through resolve() and compare the error, the hidden flag and the entry
 * reached. The later ones compare inodes and open descriptors, because a correct path alone does
 * not prove which file was opened.
 */
#include "protocol/commands/access.h"

#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

namespace {

using Op = TQAccessRules::Operation;

// Pub and Pub2 are published; Priv and "Velmora System" exist but are not; _RECVBOX is the
// receive-only box. The folder "outside" lies beside the drive, so a link to it leaves the drive
// while staying inside the sandbox.
class AccessRulesTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        drive = pathIn(u"drive"_qs);
        QDir d;
        // mkpath() creates missing parents too, so "Pub/sub" also makes the box Pub.
        for (const char *f : {"Pub/sub", "Pub2", "Priv/inner", "_RECVBOX/in", "Velmora System"})
            ASSERT_TRUE(d.mkpath(drive + u'/' + QString::fromUtf8(f)));
        touch(u"Pub/a.txt"_qs);
        touch(u"Priv/secret.txt"_qs);
        touch(u"_RECVBOX/got.txt"_qs);
        ASSERT_TRUE(d.mkpath(pathIn(u"outside"_qs)));
        link(pathIn(u"outside"_qs), u"Pub/out"_qs);
        // A relative target counts from the folder that holds the link: "../Priv" in Pub is the
        // drive's Priv.
        link(u"../Priv"_qs, u"Pub/toPriv"_qs);
        link(u"../Pub2"_qs, u"Pub/toPub2"_qs);
        // The target is never created, and it would lie outside the drive if it were.
        link(pathIn(u"outside/none"_qs), u"Pub/dangling"_qs);
        link(pathIn(u"outside"_qs), u"_RECVBOX/out"_qs);
        context.drivePath = drive;
        context.recvBoxPath = drive + u"/_RECVBOX"_qs;
        context.isPublished = [](const QString &box) { return box == u"Pub" || box == u"Pub2"; };
    }

    void touch(const QString &rel)
    {
        QFile f(drive + u'/' + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void link(const QString &target, const QString &rel)
    {
        ASSERT_TRUE(QFile::link(target, drive + u'/' + rel));
    }

    QString drive;
    TQAccessRules::Context context;
};

TEST_F(AccessRulesTest, FullPathJoinsAndRefusesParentComponents)
{
    struct Case { QString drive, wire, full; bool ok; };
    // Backslashes become slashes, a doubled or trailing separator disappears, and an empty drive
    // makes the wire path absolute. Only a component that is exactly ".." is refused, so "..x"
    // passes.
    const Case cases[] = {
        {u"/Volumes/DEV"_qs, u"\\Docs\\a.txt"_qs, u"/Volumes/DEV/Docs/a.txt"_qs, true},
        {QString(), u"\\Docs\\a.txt"_qs, u"/Docs/a.txt"_qs, true},
        {u"/Volumes/DEV/"_qs, u"Box1\\a\0"_qs, u"/Volumes/DEV/Box1/a"_qs, true},
        {u"/D"_qs, QString(), u"/D"_qs, true},
        {u"/D"_qs, u"\\"_qs, u"/D"_qs, true},
        {u"/D"_qs, u"\\..\\x"_qs, QString(), false},
        {u"/D"_qs, u"Box\\..\\..\\etc"_qs, QString(), false},
        {u"/D"_qs, u"Box/../x"_qs, QString(), false},
        {u"/D"_qs, u"\\.\0.\\x"_qs, QString(), false}, // NULs are dropped before the check
        {u"/D"_qs, u"Box\\..x\\y"_qs, u"/D/Box/..x/y"_qs, true},
    };
    for (const Case &c : cases) {
        // Starts out true, so the refused rows prove that fullPath() clears it.
        bool ok = true;
        EXPECT_EQ(TQAccessRules::fullPath(c.drive, c.wire, &ok), c.full) << qPrintable(c.wire);
        EXPECT_EQ(ok, c.ok) << qPrintable(c.wire);
    }
}

TEST_F(AccessRulesTest, OtherMembersReachPublishedBoxesOnly)
{
    // Error 0 means allowed and 3 refused. Among the refused rows, hidden is false when the path
    // has a parent component or its link leads outside the drive, and true for the rest.
    struct Case { QString wire; Op op; quint8 error; bool hidden; };
    // The first component names the box, so "C:\Windows" is refused just like an unknown box.
    // Through links the box reached counts: toPriv is refused although it sits in the published
    // Pub, and toPub2 is allowed because Pub2 is published as well.
    const Case cases[] = {
        {u"\\Pub\\a.txt"_qs, Op::Read, 0, false},
        {u"\\Pub\\new.txt"_qs, Op::Create, 0, false},
        {u"\\Pub\\sub\\deeper\\new"_qs, Op::Create, 0, false},
        {u"\\Pub"_qs, Op::List, 0, false},
        {u"\\"_qs, Op::List, 0, false},
        {u"\\"_qs, Op::Read, 3, true},
        {u"\\"_qs, Op::Probe, 3, true},
        {u"\\Priv\\secret.txt"_qs, Op::Read, 3, true},
        {u"\\Priv"_qs, Op::List, 3, true},
        {u"\\Priv\\missing"_qs, Op::Probe, 3, true},
        {u"\\Velmora System"_qs, Op::List, 3, true},
        {u"\\Nobox\\x"_qs, Op::Create, 3, true},
        {u"\\..\\x"_qs, Op::Read, 3, false},
        {u"\\Pub\\..\\Priv\\secret.txt"_qs, Op::Read, 3, false},
        {u"C:\\Windows"_qs, Op::Read, 3, true},
        // Links are judged by where they lead.
        {u"\\Pub\\out"_qs, Op::List, 3, false},
        {u"\\Pub\\out\\x"_qs, Op::Create, 3, false},
        {u"\\Pub\\toPriv\\secret.txt"_qs, Op::Read, 3, true},
        {u"\\Pub\\toPriv"_qs, Op::List, 3, true},
        {u"\\Pub\\toPub2"_qs, Op::List, 0, false},
        {u"\\Pub\\dangling"_qs, Op::Create, 3, false},
        {u"\\Pub\\dangling"_qs, Op::Write, 3, false},
        // ... unless the operation is on the link itself.
        {u"\\Pub\\out"_qs, Op::Delete, 0, false},
        {u"\\Pub\\dangling"_qs, Op::Probe, 0, false},
        {u"\\Pub\\toPriv"_qs, Op::LinkInfo, 0, false},
        // A box folder itself is the owner's.
        {u"\\Pub"_qs, Op::Delete, 3, true},
        {u"\\Pub"_qs, Op::Rename, 3, true},
        {u"\\Pub"_qs, Op::Create, 3, true},
        {u"\\Pub"_qs, Op::Probe, 0, false},
        // The receive-only box takes what multicast needs and gives nothing.
        {u"\\_RECVBOX\\new.txt"_qs, Op::Create, 0, false},
        {u"\\_RECVBOX\\in\\x"_qs, Op::Create, 0, false},
        {u"\\_RECVBOX\\got.txt"_qs, Op::Write, 0, false},
        {u"\\_RECVBOX\\got.txt"_qs, Op::Probe, 0, false},
        {u"\\_RECVBOX\\got.txt"_qs, Op::Delete, 0, false},
        {u"\\_RECVBOX"_qs, Op::Probe, 0, false},
        {u"\\_RECVBOX"_qs, Op::Delete, 3, true},
        {u"\\_RECVBOX"_qs, Op::List, 3, true},
        {u"\\_RECVBOX\\got.txt"_qs, Op::Read, 3, true},
        {u"\\_RECVBOX\\got.txt"_qs, Op::Rename, 0, false}, // a finished upload takes its name
        {u"\\_RECVBOX"_qs, Op::Rename, 3, true},
        {u"\\_RECVBOX\\got.txt"_qs, Op::PlaceAlias, 3, true},
        {u"\\_RECVBOX\\out\\x"_qs, Op::Create, 3, false},
    };
    for (const Case &c : cases) {
        const auto r = TQAccessRules::resolve(context, c.wire, c.op);
        EXPECT_EQ(r.error, c.error) << qPrintable(c.wire) << " op " << int(c.op);
        EXPECT_EQ(r.hidden, c.hidden) << qPrintable(c.wire) << " op " << int(c.op);
    }
    EXPECT_TRUE(TQAccessRules::resolve(context, u"\\"_qs, Op::List).driveTop);
    EXPECT_EQ(TQAccessRules::resolve(context, u"\\Pub\\a.txt"_qs, Op::Read).fullPath, drive + u"/Pub/a.txt"_qs);
}

TEST_F(AccessRulesTest, ThisComputerKeepsFullAccessButNotParentComponents)
{
    context.fromSelf = true;
    // These are an unpublished box, a link out of the drive, a file in the receive-only box and
    // the drive's top; reading each of them is refused to other members.
    for (const QString &wire : {u"\\Priv\\secret.txt"_qs, u"\\Pub\\out"_qs, u"\\_RECVBOX\\got.txt"_qs, u"\\"_qs})
        EXPECT_TRUE(TQAccessRules::resolve(context, wire, Op::Read).allowed()) << qPrintable(wire);
    EXPECT_EQ(TQAccessRules::resolve(context, u"\\..\\etc\\passwd"_qs, Op::Read).error, 3);
}

TEST_F(AccessRulesTest, ClientSoftwareServesOnlyTheReceiveBox)
{
    // Without a drive path the wire path is a complete local path, so the receive box has to be
    // addressed by its full location with backslashes.
    context.drivePath.clear();
    const QString recv = context.recvBoxPath;
    // replace() changes the string in place, so it works on a copy.
    const QString wireRecv = QString(recv).replace(u'/', u'\\');
    EXPECT_TRUE(TQAccessRules::resolve(context, wireRecv + u"\\new.txt"_qs, Op::Create).allowed());
    EXPECT_TRUE(TQAccessRules::resolve(context, wireRecv + u"\\got.txt"_qs, Op::Probe).allowed());
    EXPECT_EQ(TQAccessRules::resolve(context, wireRecv + u"\\got.txt"_qs, Op::Read).error, 3);
    EXPECT_EQ(TQAccessRules::resolve(context, u"\\Users\\a.txt"_qs, Op::Read).error, 3);
    // Pub is still published in the context, but without a drive that no longer opens anything.
    EXPECT_EQ(TQAccessRules::resolve(context, QString(drive).replace(u'/', u'\\') + u"\\Pub\\a.txt"_qs, Op::Read).error, 3);
    context.fromSelf = true;
    // allowed() speaks only of permission; the file does not have to exist.
    EXPECT_TRUE(TQAccessRules::resolve(context, u"\\Users\\a.txt"_qs, Op::Read).allowed());
}

TEST_F(AccessRulesTest, ResolvedPathOfMissingTails)
{
    // The sandbox's own path may run through links, so expected results are built on the drive's
    // resolved path.
    const QString real = TQAccessRules::resolvedPath(drive, true);
    EXPECT_EQ(TQAccessRules::resolvedPath(drive + u"/Pub/no/such/file"_qs, true), real + u"/Pub/no/such/file"_qs);
    // The link in the middle is followed and the missing "x" is then appended to where it leads.
    EXPECT_EQ(TQAccessRules::resolvedPath(drive + u"/Pub/toPub2/x"_qs, true), real + u"/Pub2/x"_qs);
    // With false as the second argument the last component is left alone, even when it is a link.
    EXPECT_EQ(TQAccessRules::resolvedPath(drive + u"/Pub/toPriv"_qs, false), real + u"/Pub/toPriv"_qs);
    // A dangling link is not treated as a missing tail: the result is empty whether the link comes
    // last or has more after it. A relative path gives an empty result too.
    EXPECT_TRUE(TQAccessRules::resolvedPath(drive + u"/Pub/dangling"_qs, true).isEmpty());
    EXPECT_TRUE(TQAccessRules::resolvedPath(drive + u"/Pub/dangling/x"_qs, true).isEmpty());
    EXPECT_TRUE(TQAccessRules::resolvedPath(u"relative/x"_qs, true).isEmpty());
}

// The walk follows links itself: where a link leads decides, however it
// is spelled, and what the walk hands back is the entry it reached.
TEST_F(AccessRulesTest, LinksAreJudgedWhereTheyReallyLead)
{
    touch(u"Pub2/b.txt"_qs);
    link(drive + u"/Pub2/b.txt"_qs, u"Pub/aliasAbsolute"_qs);
    link(TQAccessRules::resolvedPath(drive, true) + u"/Pub2"_qs, u"Pub/aliasReal"_qs);
    link(u"aliasAbsolute"_qs, u"Pub/chain"_qs);
    // From Pub, ".." is the drive's top and "../.." is the folder above the drive, so one link
    // stays inside and the other leaves.
    link(u".."_qs, u"Pub/up"_qs);
    link(u"../.."_qs, u"Pub/upTwice"_qs);
    // Two links that point at each other never arrive anywhere, so following them has to end in a
    // refusal.
    link(u"loopB"_qs, u"Pub/loopA"_qs);
    link(u"loopA"_qs, u"Pub/loopB"_qs);
    // Goes down into sub, back up to Pub, up to the drive and then into Priv, so judging by the
    // start of the target would give the wrong box.
    link(u"sub/../../Priv/secret.txt"_qs, u"Pub/detour"_qs);
    // relative is the path below the drive after links have been followed, and is compared only
    // for allowed rows.
    struct Case { QString wire; Op op; quint8 error; bool hidden; QString relative; };
    const Case cases[] = {
        {u"\\Pub\\aliasAbsolute"_qs, Op::Read, 0, false, u"/Pub2/b.txt"_qs},
        {u"\\Pub\\aliasReal\\b.txt"_qs, Op::Read, 0, false, u"/Pub2/b.txt"_qs},
        {u"\\Pub\\chain"_qs, Op::Read, 0, false, u"/Pub2/b.txt"_qs},
        {u"\\Pub\\chain"_qs, Op::LinkInfo, 0, false, u"/Pub/chain"_qs},
        {u"\\Pub\\up\\Pub\\a.txt"_qs, Op::Read, 0, false, u"/Pub/a.txt"_qs},
        {u"\\Pub\\up"_qs, Op::List, 0, false, u"/"_qs},
        {u"\\Pub\\up\\Priv\\secret.txt"_qs, Op::Read, 3, true, {}},
        {u"\\Pub\\up\\Priv"_qs, Op::Probe, 3, true, {}},
        {u"\\Pub\\detour"_qs, Op::Read, 3, true, {}},
        {u"\\Pub\\upTwice\\x"_qs, Op::Create, 3, false, {}},
        {u"\\Pub\\loopA"_qs, Op::Read, 3, false, {}},
        {u"\\Pub\\loopA"_qs, Op::Delete, 0, false, u"/Pub/loopA"_qs},
        {u"\\Pub\\up\\_RECVBOX\\got.txt"_qs, Op::Read, 3, true, {}},
        {u"\\Pub\\up\\_RECVBOX\\new.txt"_qs, Op::Create, 0, false, u"/_RECVBOX/new.txt"_qs},
    };
    for (const Case &c : cases) {
        const auto r = TQAccessRules::resolve(context, c.wire, c.op);
        EXPECT_EQ(r.error, c.error) << qPrintable(c.wire) << " op " << int(c.op);
        EXPECT_EQ(r.hidden, c.hidden) << qPrintable(c.wire) << " op " << int(c.op);
        if (r.allowed())
            EXPECT_EQ(r.relative, c.relative) << qPrintable(c.wire);
    }
    // The entry handed back is the file the walk reached, open.
    const auto r = TQAccessRules::resolve(context, u"\\Pub\\chain"_qs, Op::Read);
    ASSERT_TRUE(r.exists());
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(drive + u"/Pub2/b.txt"_qs).constData(), &st), 0);
    // The same inode number shows that the status is that of b.txt, two links away, and not that
    // of a link on the way.
    EXPECT_EQ(r.st.st_ino, st.st_ino);
    EXPECT_EQ(r.name, QByteArray("b.txt"));
}

// This computer's own walks reach what their paths name, through links
// that lead about the drive, beside it and above it, whether the drive's
// path is its real one or goes through a link itself.
TEST_F(AccessRulesTest, ThisComputersWalksReachWhatThePathsName)
{
    link(u".."_qs, u"Pub/up"_qs);
    link(u"../.."_qs, u"Pub/upTwice"_qs);
    touch(u"Pub2/b.txt"_qs);
    link(drive + u"/Pub2/b.txt"_qs, u"Pub/aliasAbsolute"_qs);
    ASSERT_TRUE(QFile::link(drive, pathIn(u"driveLink"_qs)));
    // The expected paths use the real location, because even a walk that starts from driveLink
    // should report where it arrived.
    const QString real = QFileInfo(drive).canonicalFilePath();
    const QString outside = QFileInfo(pathIn(u"outside"_qs)).canonicalFilePath();
    // For this computer's walks the result's relative field holds a full path, since they may end
    // outside the drive; for other members it starts below the drive.
    struct Case { QString wire; Op op; QString reached; QByteArray name; bool exists; };
    // upTwice climbs from Pub to the folder above the drive, where "outside" is an ordinary entry;
    // Pub/out gets to the same folder directly. The last row does not exist yet: the walk still
    // reports its path and name, so that it can be created.
    const Case cases[] = {
        {u"\\Pub\\a.txt"_qs, Op::Read, real + u"/Pub/a.txt"_qs, "a.txt", true},
        {u"\\Pub\\toPriv\\secret.txt"_qs, Op::Read, real + u"/Priv/secret.txt"_qs, "secret.txt", true},
        {u"\\Pub\\up\\Pub\\a.txt"_qs, Op::Read, real + u"/Pub/a.txt"_qs, "a.txt", true},
        {u"\\Pub\\aliasAbsolute"_qs, Op::Read, real + u"/Pub2/b.txt"_qs, "b.txt", true},
        // Back at the drive itself: its name in the folder above.
        {u"\\Pub\\up"_qs, Op::List, real, QFileInfo(real).fileName().toUtf8(), true},
        // Above the drive and beside it.
        {u"\\Pub\\upTwice\\outside"_qs, Op::List, outside, "outside", true},
        {u"\\Pub\\out"_qs, Op::List, outside, "outside", true},
        {u"\\Pub\\sub\\new.txt"_qs, Op::Create, real + u"/Pub/sub/new.txt"_qs, "new.txt", false},
    };
    context.fromSelf = true;
    for (const QString &drivePath : {drive, pathIn(u"driveLink"_qs)}) {
        context.drivePath = drivePath;
        for (const Case &c : cases) {
            const auto r = TQAccessRules::resolve(context, c.wire, c.op);
            const std::string what = c.wire.toStdString() + " in " + drivePath.toStdString();
            ASSERT_TRUE(r.allowed()) << what;
            EXPECT_EQ(r.relative, c.reached) << what;
            EXPECT_EQ(r.name, c.name) << what;
            ASSERT_EQ(r.exists(), c.exists) << what;
            if (!c.exists)
                continue;
            struct stat st{};
            ASSERT_EQ(::stat(QFile::encodeName(c.reached).constData(), &st), 0) << what;
            EXPECT_EQ(r.st.st_ino, st.st_ino) << what;
            // The folder handed back holds the entry under its name.
            struct stat inDir{};
            ASSERT_TRUE(r.dir.valid()) << what;
            // Not following links here proves that the name in the returned folder is the entry
            // itself and not a link to it.
            ASSERT_EQ(::fstatat(r.dir.get(), r.name.constData(), &inDir, AT_SYMLINK_NOFOLLOW), 0) << what;
            EXPECT_EQ(inDir.st_ino, st.st_ino) << what;
        }
    }
}

// A drive folder that another takes the place of at its path: the next
// walk goes through the new one, never the one that was there before.
TEST_F(AccessRulesTest, ADriveReplacedAtItsPathIsWalkedAnew)
{
    for (const bool self : {false, true}) {
        context.fromSelf = self;
        const QString old = pathIn(self ? u"old-self"_qs : u"old-member"_qs);
        // Walks the original drive once, so that anything kept from this walk would show up after
        // the swap.
        ASSERT_TRUE(TQAccessRules::resolve(context, u"\\Pub\\a.txt"_qs, Op::Read).exists()) << self;
        // The renamed folder still exists with a.txt inside, so a descriptor kept from before
        // would go on finding the file there.
        ASSERT_TRUE(QDir().rename(drive, old));
        ASSERT_TRUE(QDir().mkpath(drive + u"/Pub"_qs));
        touch(u"Pub/fresh.txt"_qs);
        const auto gone = TQAccessRules::resolve(context, u"\\Pub\\a.txt"_qs, Op::Read);
        // A missing file in a published box is not a refusal: the walk is allowed and merely finds
        // nothing.
        EXPECT_TRUE(gone.allowed() && !gone.exists()) << self;
        const auto fresh = TQAccessRules::resolve(context, u"\\Pub\\fresh.txt"_qs, Op::Read);
        ASSERT_TRUE(fresh.exists()) << self;
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(drive + u"/Pub/fresh.txt"_qs).constData(), &st), 0);
        EXPECT_EQ(fresh.st.st_ino, st.st_ino) << self;
        // The old drive comes back for the next round.
        ASSERT_TRUE(QDir(drive).removeRecursively());
        ASSERT_TRUE(QDir().rename(old, drive));
    }
    // Nothing of the drive stays open between walks: a drive on a disk of
    // its own can be unmounted.
    for (const bool self : {false, true}) {
        context.fromSelf = self;
        // The result is a temporary and is destroyed at the end of the statement, so whatever is
        // still open afterwards was kept by the rules themselves.
        ASSERT_TRUE(TQAccessRules::resolve(context, u"\\Pub\\a.txt"_qs, Op::Read).exists()) << self;
    }
    // The links in /proc show real paths, so the comparison needs the drive's canonical one.
    const QString real = QFileInfo(drive).canonicalFilePath();
    const QString fds = u"/proc/%1/fd"_qs.arg(::getpid());
    // QDir::System is needed to list descriptors such as sockets and pipes, whose links point to
    // no existing file.
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char to[PATH_MAX] = {};
        // readlink() does not terminate the text, so one byte stays free and the length comes from
        // n. A descriptor closed since the listing, such as the listing's own, gives no target and
        // is compared as an empty string.
        const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), to, sizeof to - 1);
        const QString target = n > 0 ? QFile::decodeName(QByteArray(to, int(n))) : QString();
        // Adding the slash keeps neighbours whose names merely start the same, such as "driveLink"
        // beside "drive", from matching.
        EXPECT_FALSE(target == real || target.startsWith(real + u'/')) << target.toStdString();
    }
}

} // namespace
