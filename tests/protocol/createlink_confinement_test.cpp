// An alias asked for at the top of the drive would land in the folder that
// holds the drive: refused for this computer and for other members alike.

#include "protocol/commands/requests.h"
#include "protocol/errors.h"
#include "protocol/server.h"
#include "core/config.h"
#include "tests/helpers/testmember.h"
#include "tests/protocol/peers.h"
#include "tests/support/sandbox.h"

#include <QDir>

using namespace peers;

namespace {

class CreateLinkConfinementTest : public SandboxedTest {};

// Sends real create-link requests to a server on loopback and compares the folder around the drive
// before and after.
TEST_F(CreateLinkConfinementTest, AliasAtTheDriveTopIsRefusedAndNothingLandsBesideTheDrive)
{
    const QString drive = pathIn(QStringLiteral("drive"));
    writeTestDrive(drive, {{QStringLiteral("Pub"), true}});
    becomeServerMember(drive);
    TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
    TQServer server;
    // Port 0 lets the system pick a free one; server.port() tells the client which.
    server.startWithPort(0);
    // Taken after the start, so files made by start-up do not count. QDir::System matters because
    // a broken link would otherwise not be listed.
    const QStringList before = QDir(pathIn(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    struct Case { const char *name; QString item; QString link; quint8 phase; };
    // The last row is the counterpart: the same box is accepted once the link has a place inside
    // it.
    const Case cases[] = {
        {"the drive itself at the top", QStringLiteral("\\"), QStringLiteral("\\"), TQPacket::PhaseError},
        {"a box at the top", QStringLiteral("\\Pub"), QString(), TQPacket::PhaseError},
        {"a box inside itself", QStringLiteral("\\Pub"), QStringLiteral("\\Pub\\x"), TQPacket::PhaseFinish},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw{server.port()};
        ASSERT_TRUE(raw.send(packet(12, TQPacket::PhaseStart, TQCreateLinkRequest{c.item, c.link, 1}.encode())));
        QByteArray reply;
        ASSERT_TRUE(raw.readPacket(reply));
        // Byte 3 of the reply is the phase; byte 8 is read as the error code only in error
        // replies.
        EXPECT_EQ(quint8(reply[3]), c.phase);
        if (c.phase == TQPacket::PhaseError)
            EXPECT_EQ(quint8(reply[8]), TQError::NotFound);
        raw.send(packet(12, TQPacket::PhaseFinish));
        EXPECT_TRUE(raw.waitClosed());
    }
    // The accepted alias lies in Pub, so even that row must leave this listing unchanged.
    EXPECT_EQ(QDir(pathIn(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
    server.stop();
}

} // namespace
