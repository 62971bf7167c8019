/*
 * Checks how a command handler maps wire paths to local ones, how it answers a series of packets,
 * and how the builder turns a first packet into a handler. No sockets are involved: packets go in
 * as bytes and the returned bytes are compared. The path tests first set the drive path, software
 * type or receive folder in shared state and then ask a handler made for a given sender address,
 * since the answer depends on both. The builder tests also compare the log lines that one call
 * adds.
 */
#include "core/globaldata.h"
#include "protocol/commandhandlerbase.h"
#include "protocol/commandhandlerbuilder.h"
#include "protocol/errors.h"
#include "tests/protocol/peers.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>

using namespace peers;

namespace {

// Opens the path operations to the test.
class PathHandler : public TQCommandHandlerBase
{
public:
    using TQCommandHandlerBase::TQCommandHandlerBase;
    using TQCommandHandlerBase::fullPathOrError;
    // Shows the phase of the reply prepared so far, without a call to exec.
    quint8 replyPhase() const { return m_ResponsePacket.uPhaseType(); }
};

class HandlerPathTest : public SandboxedTest {};

// fromUtf16 stops at the first NUL, so a path that ends in one can't be written as a literal and
// gets it added here.
QString wire(const char16_t *text, bool nul = false)
{
    QString s = QString::fromUtf16(text);
    if (nul)
        s += QChar(0);
    return s;
}

TEST_F(HandlerPathTest, WirePathsJoinTheDrivePath)
{
    struct Case { const char *name; QString drive; QString wirePath; QString full; };
    // There must be exactly one separator at the join: "/Volumes/DEV/" and "Box1\x" give
    // "/Volumes/DEV/Box1/x". A trailing NUL is dropped, and the root gives the drive path without
    // a slash at its end.
    const Case cases[] = {
        {"empty drive", {}, wire(u"\\Docs\\a.txt"), QStringLiteral("/Docs/a.txt")},
        {"drive", QStringLiteral("/Volumes/DEV"), wire(u"\\Docs\\a.txt"), QStringLiteral("/Volumes/DEV/Docs/a.txt")},
        {"trailing NUL", QStringLiteral("/Volumes/DEV"), wire(u"\\Box1\\File.txt", true),
         QStringLiteral("/Volumes/DEV/Box1/File.txt")},
        {"no leading separator", QStringLiteral("/Volumes/DEV/"), wire(u"Box1\\x"), QStringLiteral("/Volumes/DEV/Box1/x")},
        {"the root itself", QStringLiteral("/Volumes/DEV"), wire(u"\\"), QStringLiteral("/Volumes/DEV")},
    };
    for (const Case &c : cases) {
        setZuvoDrivePath(c.drive);
        PathHandler h(QStringLiteral("127.0.0.1"));
        EXPECT_EQ(h.makeFullPath(c.wirePath, TQPathCheck::Lexical), c.full) << c.name;
    }
}

TEST_F(HandlerPathTest, RefusedPathsAreAnsweredWithError3)
{
    const QString drive = pathIn(QStringLiteral("drive"));
    const QString outside = pathIn(QStringLiteral("outside"));
    QDir().mkpath(drive + QStringLiteral("/Box1"));
    QDir().mkpath(outside);
    // The link lies inside a box but leads out of the drive, so its text alone looks harmless.
    QFile::link(outside, drive + QStringLiteral("/Box1/escape"));
    setZuvoDrivePath(drive);

    struct Case { const char *name; QString wirePath; TQPathCheck check; bool served; };
    // ResolveAll also follows the last part of the path, while ResolveParent follows only the
    // folders above it. \Box1\escape is therefore refused by the first and served by the second,
    // which lets a command work on the link itself. \Box1\escape\secret is refused by both, since
    // the link is then a parent. The dot-dot check looks at whole parts, so a..b is an ordinary
    // name.
    const Case cases[] = {
        {"dot-dot", wire(u"\\..\\x"), TQPathCheck::Lexical, false},
        {"dot-dot inside", wire(u"\\Box1\\..\\..\\x"), TQPathCheck::ResolveAll, false},
        {"dots in a name are fine", wire(u"\\Box1\\a..b"), TQPathCheck::ResolveAll, true},
        {"new file in a box", wire(u"\\Box1\\new.txt"), TQPathCheck::ResolveAll, true},
        {"through a link", wire(u"\\Box1\\escape\\secret"), TQPathCheck::ResolveAll, false},
        {"the link's target", wire(u"\\Box1\\escape"), TQPathCheck::ResolveAll, false},
        {"the link itself", wire(u"\\Box1\\escape"), TQPathCheck::ResolveParent, true},
        {"link itself, not beyond", wire(u"\\Box1\\escape\\secret"), TQPathCheck::ResolveParent, false},
    };
    for (const Case &c : cases) {
        PathHandler h(QStringLiteral("10.0.0.5"));
        const auto full = h.fullPathOrError(c.wirePath, c.check);
        EXPECT_EQ(full.has_value(), c.served) << c.name;
        if (!c.served) {
            // A refusal must also leave an error reply ready; the code is the one for a path that
            // wasn't found.
            EXPECT_EQ(h.replyPhase(), TQPacket::PhaseError) << c.name;
            EXPECT_EQ(h.lastErrorCode(), TQError::NotFound) << c.name;
        }
    }
}

TEST_F(HandlerPathTest, ClientSoftwareServesOtherComputersOnlyTheReceiveFolder)
{
    const QString recv = pathIn(QStringLiteral("_RECVBOX"));
    QDir().mkpath(recv);
    TQGlobalData::sharedManager()->setSoftType(TQSoftType::Client);
    TQGlobalData::sharedManager()->setRecvBoxPath(recv);
    // In this mode the wire path carries the full local path, only with backslashes.
    QString inRecv = recv + QStringLiteral("/a.txt");
    inRecv.replace(u'/', u'\\');

    struct Case { const char *name; QString ip; QString wirePath; bool served; };
    const Case cases[] = {
        {"other computer, outside", QStringLiteral("10.0.0.5"), wire(u"\\Users\\a.txt"), false},
        {"other computer, inside", QStringLiteral("10.0.0.5"), inRecv, true},
        {"other computer, a sibling named alike", QStringLiteral("10.0.0.5"), inRecv.replace(QStringLiteral("_RECVBOX"), QStringLiteral("_RECVBOX2")), false},
        {"this computer, anywhere", QStringLiteral("127.0.0.1"), wire(u"\\Users\\a.txt"), true},
        {"another loopback address is not this computer", QStringLiteral("127.0.0.2"), wire(u"\\Users\\a.txt"), false},
    };
    for (const Case &c : cases) {
        PathHandler h(c.ip);
        EXPECT_EQ(h.makeFullPath(c.wirePath).has_value(), c.served) << c.name;
    }

    // An empty receive folder must not act as a prefix that fits every path.
    TQGlobalData::sharedManager()->setRecvBoxPath(QString());
    PathHandler h(QStringLiteral("10.0.0.5"));
    EXPECT_FALSE(h.makeFullPath(inRecv).has_value()) << "no receive folder: nothing";
}

TEST_F(HandlerPathTest, PathsRelativeToTheDrive)
{
    PathHandler h(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(h.convertSeparator(wire(u"\\a\\b", true)), QStringLiteral("/a/b"));
    setZuvoDrivePath(QStringLiteral("/Volumes/DEV"));

    struct Case { QString path; QString empty; QString self; };
    // Inside the drive one function answers with forward slashes and the other with backslashes.
    // Outside it the first gives nothing and the second the whole path. /Volumes/DEV2 begins with
    // the drive's text but is not inside it, and the drive folder itself gives an empty result
    // from both.
    const Case cases[] = {
        {QStringLiteral("/Volumes/DEV/Box1/a.txt"), QStringLiteral("/Box1/a.txt"), QStringLiteral("\\Box1\\a.txt")},
        {QStringLiteral("/Other/a.txt"), QString(), QStringLiteral("\\Other\\a.txt")},
        {QStringLiteral("/Volumes/DEV2/a.txt"), QString(), QStringLiteral("\\Volumes\\DEV2\\a.txt")},
        {QStringLiteral("/Volumes/DEV"), QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(h.removeZuvoDriveFromPathReturnEmpty(c.path), c.empty) << qPrintable(c.path);
        EXPECT_EQ(h.removeZuvoDriveFromPathReturnSelf(c.path), c.self) << qPrintable(c.path);
    }
    // Without a drive path nothing counts as lying on the drive.
    setZuvoDrivePath(QString());
    EXPECT_EQ(h.removeZuvoDriveFromPathReturnEmpty(QStringLiteral("/a")), QString());
    EXPECT_EQ(h.removeZuvoDriveFromPathReturnSelf(QStringLiteral("/a/b")), QStringLiteral("\\a\\b"));
}

class HandlerExecTest : public SandboxedTest {};

TEST_F(HandlerExecTest, PhasesDispatchAndTheReplyCarriesTheHandlersType)
{
    HandlerRecord record;
    ScriptedHandler h(QStringLiteral("127.0.0.1"), 7, &record, [](const TQPacket &req, ScriptedHandler &self) {
        if (req.uPhaseType() == TQPacket::PhaseStart)
            self.replyWith(TQPacket::PhaseContinue, QByteArray("one"));
        else if (req.payload() == "err")
            self.replyError(TQError::NotEmpty);
        // any other phase-2 request: the reply stays as it was
    });
    // Later packets need neither H and B nor the same command type.
    EXPECT_EQ(h.exec(packet(7, 1)), packet(7, 2, "one"));
    // The handler keeps its reply between calls. This request has phase 2 and no payload, so the
    // script leaves the reply alone and "one" goes out again, under the handler's type 7 and not
    // the 99 received.
    EXPECT_EQ(h.exec(header('X', 'Y', 99, 2, 0)), packet(7, 2, "one"));
    // An error reply has phase 9 and one payload byte, here 16 for NotEmpty.
    EXPECT_EQ(h.exec(packet(7, 2, "err")), packet(7, 9, QByteArray(1, char(16))));
    // Phases 4 and 0 bring no reply and don't count as a finish; phase 3 brings no reply either
    // but raises the count.
    EXPECT_TRUE(h.exec(packet(7, 4)).isEmpty());
    EXPECT_TRUE(h.exec(packet(7, 0)).isEmpty());
    EXPECT_EQ(record.finishes, 0);
    EXPECT_TRUE(h.exec(packet(7, 3)).isEmpty());
    EXPECT_EQ(record.finishes, 1);
}

TEST_F(HandlerExecTest, BaseHandlerAnswersAnEmptyReply)
{
    TQCommandHandlerBase h(QStringLiteral("10.1.1.1"));
    // The base class fills nothing in, not even the request's type 4: H and B are followed by six
    // zero bytes. The length 8 is given because the literal contains NULs.
    EXPECT_EQ(h.exec(packet(4, 1, "x")), QByteArray("HB\0\0\0\0\0\0", 8));
    EXPECT_EQ(h.fromIP(), QStringLiteral("10.1.1.1"));
    EXPECT_FALSE(h.isCommandFromSelf());
}

class BuilderTest : public SandboxedTest {};

TEST_F(BuilderTest, UnknownTypesMakeNoHandler)
{
    struct Case { const char *name; QByteArray bytes; QString logged; };
    // An empty logged text means that no line may appear at all. Bytes that are too short or don't
    // start with H and B are dropped silently; a well-formed packet of an unknown type logs one
    // line.
    const Case cases[] = {
        {"not H and B", header('X', 'B', 1, 1, 0), QString()},
        {"type 0", packet(0, 1), QStringLiteral("error|unknown command received.cmd:0")},
        {"type 20", packet(20, 1), QStringLiteral("error|unknown command received.cmd:20")},
        {"type 255", packet(255, 1), QStringLiteral("error|unknown command received.cmd:255")},
        {"short", QByteArray("HB"), QString()},
    };
    for (const Case &c : cases) {
        // The log keeps growing over the rows, so only the lines added by this call are compared.
        // An extra line fails the test as well.
        const int before = log.lines().size();
        EXPECT_EQ(TQCommandHandlerBuilder::createHandler(c.bytes, QStringLiteral("127.0.0.1")), nullptr) << c.name;
        const QStringList lines = log.lines().mid(before);
        EXPECT_EQ(lines, c.logged.isEmpty() ? QStringList() : QStringList{c.logged}) << c.name;
    }
}

// One line per request, at the debug level: a member asked every second by
// each peer must not fill the log a user reads.
TEST_F(BuilderTest, ServedTypesLogTheirCatalogueText)
{
    // The script does nothing, since these handlers are only created and never run.
    ScriptedHandlers handlers([](const TQPacket &, ScriptedHandler &) {}, {1, 11, 17, 19});
    struct Case { quint8 type; const char *text; };
    // The comparison is exact, so a spelling such as SEACHERFILE is part of what is expected.
    const Case cases[] = {
        {1, "debug|COMMAND_GETFILE received."},
        {11, "debug|COMMAND_SEACHERFILE received."},
        {17, "debug|COMMAND_GETZUVOMODECHANGE received."},
        {19, "debug|COMMAND_GETDISKCAPACITY received."},
    };
    for (const Case &c : cases) {
        const int before = log.lines().size();
        auto h = TQCommandHandlerBuilder::createHandler(packet(c.type, 1), QStringLiteral("10.2.0.1"));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->commandType(), c.type);
        EXPECT_EQ(h->fromIP(), QStringLiteral("10.2.0.1"));
        EXPECT_EQ(log.lines().mid(before), QStringList{QString::fromLatin1(c.text)});
    }
}

} // namespace
