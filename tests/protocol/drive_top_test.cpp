// Names a handler makes from the top of the drive (the free name of the
// drive itself, the folder an alias of it goes into) lie beside the drive:
// refused for this computer and for other members alike.

#include "protocol/commands/requests.h"
#include "protocol/errors.h"
#include "protocol/server.h"
#include "core/config.h"
#include "tests/helpers/testmember.h"
#include "tests/protocol/peers.h"
#include "tests/support/sandbox.h"

#include <QDir>
#include <QFile>

using namespace peers;

namespace {

// Each test sends raw packets to one server started on a sandboxed drive that holds the box Pub.
// SetUp ends by listing the folder the drive lies in and TearDown lists it again, so every test
// here also checks that its requests left nothing new there, whatever codes they got.
class DriveTopTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        drive = pathIn(QStringLiteral("drive"));
        writeTestDrive(drive, {{QStringLiteral("Pub"), true}});
        becomeServerMember(drive);
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
        // Port 0 lets the system pick a free port; ask() reads the real one back through
        // server.port().
        server.startWithPort(0);
        // Listed last, so whatever the setup itself puts beside the drive already counts as there.
        before = besideTheDrive();
    }
    void TearDown() override
    {
        EXPECT_EQ(besideTheDrive(), before) << "nothing is made beside the drive";
        server.stop();
        SandboxedTest::TearDown();
    }
    QStringList besideTheDrive() const
    {
        return QDir(pathIn(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }
    // The reply's phase and, for an error, its code.
    std::pair<quint8, quint8> ask(quint8 cmd, const QByteArray &payload)
    {
        RawClient raw{server.port()};
        QByteArray reply;
        if (!raw.send(packet(cmd, TQPacket::PhaseStart, payload)) || !raw.readPacket(reply))
            return {0, 0};
        raw.send(packet(cmd, TQPacket::PhaseFinish));
        EXPECT_TRUE(raw.waitClosed());
        // Byte 3 of a packet holds the phase and the payload begins at byte 8. A reply of just 8
        // bytes carries no code, and 0 is returned for it.
        return {quint8(reply[3]), reply.size() > 8 ? quint8(reply[8]) : quint8(0)};
    }

    // Lays out the payload of command 6 by hand: three one-byte fields, eight zero bytes, then the
    // path in UTF-16 with a two-byte terminator. For \Pub that is 3 + 8 + 8 + 2 = 21 bytes.
    static QByteArray createRequest(bool freeName, quint8 type, const QString &path)
    {
        QByteArray payload;
        payload.append(char(freeName ? 1 : 0));
        payload.append(char(1)); // overwrite
        payload.append(char(type));
        payload.append(QByteArray(8, '\0'));
        payload.append(reinterpret_cast<const char *>(path.utf16()), path.size() * 2);
        payload.append(2, '\0');
        return payload;
    }

    QString drive;
    TQServer server;
    QStringList before;
};

TEST_F(DriveTopTest, FreeNameOfTheDriveTopIsRefused)
{
    struct Case { const char *name; QString path; quint8 type; quint8 phase; };
    // Type 2 asks for a folder and type 1 for a file. A backslash and an empty path both mean the
    // top, whose free name would have to be made next to the drive. The free name of \Pub stays
    // inside, so that row must succeed.
    const Case cases[] = {
        {"folder at the top", QStringLiteral("\\"), 2, TQPacket::PhaseError},
        {"file at the top", QString(), 1, TQPacket::PhaseError},
        {"folder in a box", QStringLiteral("\\Pub"), 2, TQPacket::PhaseFinish},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [phase, code] = ask(6, createRequest(true, c.type, c.path));
        EXPECT_EQ(phase, c.phase);
        if (c.phase == TQPacket::PhaseError)
            EXPECT_EQ(code, TQError::NotFound);
    }
    // Pub is taken, so its free name comes out as Pub 2.
    EXPECT_TRUE(QDir(drive + QStringLiteral("/Pub 2")).exists());
}

TEST_F(DriveTopTest, AliasAtTheDriveTopIsRefused)
{
    struct Case { const char *name; QString item; QString link; quint32 mode; quint8 phase; };
    // In mode 1 the alias goes into the folder that holds the link path; in mode 2 it takes the
    // place of what the link path names. With a link at the top, the first would land beside the
    // drive and the second would replace the drive. \Pub\x lies in Pub, so that row succeeds.
    const Case cases[] = {
        {"the drive itself at the top", QStringLiteral("\\"), QStringLiteral("\\"), 1, TQPacket::PhaseError},
        {"a box at the top", QStringLiteral("\\Pub"), QString(), 1, TQPacket::PhaseError},
        {"replacing the top", QStringLiteral("\\Pub"), QString(), 2, TQPacket::PhaseError},
        {"replacing the top, dotted", QStringLiteral("\\Pub"), QStringLiteral("\\."), 2, TQPacket::PhaseError},
        {"a box inside itself", QStringLiteral("\\Pub"), QStringLiteral("\\Pub\\x"), 1, TQPacket::PhaseFinish},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [phase, code] = ask(12, TQCreateLinkRequest{c.item, c.link, c.mode}.encode());
        EXPECT_EQ(phase, c.phase);
        if (c.phase == TQPacket::PhaseError)
            EXPECT_EQ(code, TQError::NotFound);
        // ASSERT ends the test here, as the remaining rows would mean nothing on a drive that a
        // request had replaced.
        ASSERT_TRUE(QDir(drive + QStringLiteral("/Pub")).exists()) << "the drive is still there";
    }
}

// What the walk reaches through a link decides, not how the request spells
// it: a link to the drive itself reaches the folder that holds the drive,
// and one to that folder lies outside the drive altogether.
TEST_F(DriveTopTest, LinksToTheDriveOrBesideItMakeNothingOutside)
{
    // Relative targets count from the link's own folder: from drive/Pub, one step up is the drive
    // and two steps up is the folder around it.
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), drive + QStringLiteral("/Pub/up")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../.."), drive + QStringLiteral("/Pub/beside")));
    struct Case { const char *name; quint8 cmd; QByteArray payload; quint8 code; };
    const Case cases[] = {
        {"free name of the drive through a link", 6, createRequest(true, 2, QStringLiteral("\\Pub\\up")),
         TQError::NotFound},
        {"folder beside the drive", 6, createRequest(false, 2, QStringLiteral("\\Pub\\beside\\made")),
         TQError::NotFound},
        {"file beside the drive", 6, createRequest(false, 1, QStringLiteral("\\Pub\\beside\\made.txt")),
         TQError::NotFound},
        {"alias beside the drive", 12,
         TQCreateLinkRequest{QStringLiteral("\\Pub"), QStringLiteral("\\Pub\\beside\\made"), 1}.encode(),
         TQError::NotFound},
        // The drive itself is guarded first, with the code this computer hears for it.
        {"alias replacing the drive through a link", 12,
         TQCreateLinkRequest{QStringLiteral("\\Pub"), QStringLiteral("\\Pub\\beside\\drive"), 2}.encode(), 4},
        {"folder at the drive's top through a link", 6, createRequest(false, 2, QStringLiteral("\\Pub\\up\\Made")),
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [phase, code] = ask(c.cmd, c.payload);
        EXPECT_EQ(phase, c.code ? TQPacket::PhaseError : TQPacket::PhaseFinish);
        if (c.code)
            EXPECT_EQ(code, c.code);
        ASSERT_TRUE(QDir(drive + QStringLiteral("/Pub")).exists()) << "the drive is still there";
    }
    EXPECT_TRUE(QDir(drive + QStringLiteral("/Made")).exists());
}

} // namespace
