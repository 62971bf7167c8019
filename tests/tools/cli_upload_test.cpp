#include "tests/tools/cli_support.h"
#include "tests/helpers/relay.h"

#include "members/copyjob.h"

#include <QSet>

#include <QtEndian>

// velmora-cli put against a member in a process of its own, through a relay
// that can hold the conversation at a chosen moment: either side is killed
// there, Ctrl-C is pressed there, or the relay answers for the member as a
// full disk or older software would.

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 Piece = 4 * MiB;

class CliUploadTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        writeFile(local("f.bin"), fresh);
    }

    std::unique_ptr<QProcess> startCli(const TestRelay &relay, const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProgram(kCli);
        p->setArguments(QStringList{QStringLiteral("--port"), QString::number(relay.port())} + args);
        p->start();
        p->closeWriteChannel();
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }
    static CliResult finish(QProcess &p) { return finishCli(p); }
    CliResult put(const TestRelay &relay, const QStringList &extra = {})
    {
        auto p = startCli(relay, QStringList{"put", "--replace"} + extra + QStringList{local("f.bin"), target(relay)});
        return finish(*p);
    }
    static QString target(const TestRelay &relay) { return relay.address() + QStringLiteral(":/Pub"); }
    std::unique_ptr<TestRelay> relay()
    {
        auto r = std::make_unique<TestRelay>(a->address(), a->port());
        EXPECT_TRUE(r->listen());
        return r;
    }
    void resetPub(bool withOld)
    {
        QDir(a->path("Pub")).removeRecursively();
        QDir().mkpath(a->path("Pub"));
        if (withOld)
            writeFile(a->path("Pub/f.bin"), old);
    }
    QStringList pub() const
    {
        return QDir(a->path("Pub")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The hidden names in Pub that end so.
    QStringList hidden(const QString &suffix) const
    {
        QStringList names;
        for (const QString &n : pub())
            if (n.startsWith(QStringLiteral(".f.bin.")) && n.endsWith(suffix))
                names << n;
        return names;
    }

    // The whole pieces from the start that this computer's journal of a
    // part on the member vouches for (records: index, length, digest).
    static qint64 vouchedFor(const TestRelay &relay, const QString &part)
    {
        const QByteArray j = fileBytes(TQCopyJob::uploadJournalPath(relay.address(), QStringLiteral("/Pub/") + part));
        if (j.size() < 12 || !j.startsWith("VMJ1"))
            return 0;
        const qsizetype records = 12 + qFromLittleEndian<quint32>(j.constData() + 8);
        QSet<quint32> pieces;
        for (qsizetype at = records; at + 40 <= j.size(); at += 40)
            pieces.insert(qFromLittleEndian<quint32>(j.constData() + at));
        qint64 n = 0;
        while (pieces.contains(quint32(n)))
            ++n;
        return n * Piece;
    }

    // 24 MiB + 123 is six whole pieces and a tail of 123 bytes; old is shorter than one piece and
    // made from another seed, so no mix of both passes for either.
    const QByteArray fresh = noise(24 * MiB + 123, 1);
    const QByteArray old = noise(3 * MiB + 17, 2);
};

TEST_F(CliUploadTest, KillNineOfEitherSideMidUploadLosesNothingAndTheNextPutGoesOn)
{
    const struct
    {
        const char *what;
        bool killMember;
        bool replacing;
    } cases[] = {
        {"client killed, new file", false, false},
        {"client killed, replacement", false, true},
        {"member killed, new file", true, false},
        {"member killed, replacement", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        resetPub(c.replacing);
        auto r0 = relay();
        {
            auto &r = r0;
            r->holdAfterClientBytes(10 * MiB);
            auto client = startCli(*r, {"put", "--replace", local("f.bin"), target(*r)});
            ASSERT_TRUE(r->waitHeld());
            if (c.killMember) {
                a->killNow();
            } else {
                ::kill(pid_t(client->processId()), SIGKILL);
                client->waitForFinished(10000);
            }
            r->release();
            EXPECT_NE(finish(*client).exitCode, 0);
        }
        if (c.replacing)
            EXPECT_EQ(fileBytes(a->path("Pub/f.bin")), old) << "the old file stays whole under its name";
        else
            EXPECT_FALSE(QFileInfo::exists(a->path("Pub/f.bin"))) << "no half file under the real name";
        // Besides, only the hidden part with the whole pieces that arrived.
        // They travel several at once, so one may have arrived while one
        // before it had not: that one is a gap of zeros.
        const QStringList parts = hidden(".part");
        ASSERT_EQ(parts.size(), 1) << pub().join(u',').toStdString();
        EXPECT_EQ(pub().size(), c.replacing ? 2 : 1) << pub().join(u',').toStdString();
        const QByteArray part = fileBytes(a->path("Pub/" + parts.first()));
        EXPECT_EQ(part.size() % Piece, 0);
        qint64 kept = 0; // the whole pieces before the first gap
        int whole = 0;
        for (qint64 at = 0; at < part.size(); at += Piece) {
            const QByteArray piece = part.mid(at, Piece);
            const bool same = piece == fresh.mid(at, Piece);
            EXPECT_TRUE(same || piece.count('\0') == piece.size()) << "piece at " << at << " is whole or a gap";
            whole += same ? 1 : 0;
            if (same && kept == at)
                kept = at + Piece;
        }
        EXPECT_GE(whole, 1);
        // What the next put goes on from is what this computer wrote down as
        // the member took it whole: never more than the member holds, and
        // less where the member took a piece whose answer never came back.
        const qint64 vouched = vouchedFor(*r0, parts.first());
        EXPECT_LE(vouched, kept);
        r0.reset();

        if (c.killMember)
            ASSERT_TRUE(a->start(a->port()));
        auto again = relay();
        const CliResult r = put(*again);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(fileBytes(a->path("Pub/f.bin")), fresh);
        EXPECT_EQ(pub(), QStringList{"f.bin"}) << "neither part nor old file is left";
        EXPECT_LT(again->clientBytes(), fresh.size() - vouched + MiB) << "the pieces vouched for were not sent again";
    }
}

TEST_F(CliUploadTest, ReplacementCutOffBetweenItsRenamesKeepsTheOldFileWholeAndTheNextPutFinishesIt)
{
    resetPub(true);
    {
        auto r = relay();
        // Renames: whether the member allows them there, the old file
        // aside, the new one in. Held before the last reaches the member.
        r->holdAtConversation(9, 3);
        auto client = startCli(*r, {"put", "--replace", local("f.bin"), target(*r)});
        ASSERT_TRUE(r->waitHeld());
        ::kill(pid_t(client->processId()), SIGKILL);
        client->waitForFinished(10000);
        r->release();
        finish(*client);
    }
    // At the third rename the part was complete and the old file already moved, so at this moment
    // nothing has the real name: the data is in two hidden files.
    EXPECT_FALSE(QFileInfo::exists(a->path("Pub/f.bin")));
    const QStringList aside = hidden(".old");
    const QStringList parts = hidden(".part");
    ASSERT_EQ(aside.size(), 1) << pub().join(u',').toStdString();
    ASSERT_EQ(parts.size(), 1) << pub().join(u',').toStdString();
    EXPECT_EQ(fileBytes(a->path("Pub/" + aside.first())), old) << "the old file is whole, only hidden";
    EXPECT_EQ(fileBytes(a->path("Pub/" + parts.first())), fresh);

    auto again = relay();
    const CliResult r = put(*again);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(fileBytes(a->path("Pub/f.bin")), fresh);
    EXPECT_EQ(pub(), QStringList{"f.bin"});
    // The whole file is in the part already, so little more than commands may travel; sending even
    // one piece of 4 MiB would break the limit.
    EXPECT_LT(again->clientBytes(), MiB) << "nothing of the file was sent again";
}

TEST_F(CliUploadTest, CtrlCLeavesNoFileUnderTheNameAndNoPart)
{
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacement" : "new file");
        resetPub(replacing);
        auto r = relay();
        r->holdAfterClientBytes(6 * MiB);
        auto client = startCli(*r, {"put", "--replace", local("f.bin"), target(*r)});
        ASSERT_TRUE(r->waitHeld());
        ::kill(pid_t(client->processId()), SIGINT);
        r->release();
        const CliResult result = finish(*client);
        // Cleaned up, then dead of the signal (a shell sees 130).
        EXPECT_EQ(client->exitStatus(), QProcess::CrashExit) << "Ctrl-C" << result.err.toStdString();
        EXPECT_EQ(client->exitCode(), SIGINT) << "Ctrl-C" << result.err.toStdString();
        EXPECT_EQ(pub(), replacing ? QStringList{"f.bin"} : QStringList{});
        if (replacing)
            EXPECT_EQ(fileBytes(a->path("Pub/f.bin")), old);
    }
}

// Builds the answer to command 19: total in bytes 0 to 7 and free in bytes 8 to 15, lowest byte
// first. For 64 GiB and 1 MiB, which are 2^36 and 2^20, the value 16 lands in byte 4 and in byte
// 10 and the others stay 0.
QByteArray capacityReply(quint64 total, quint64 free)
{
    QByteArray sizes(16, '\0');
    qToLittleEndian<quint64>(total, sizes.data());
    qToLittleEndian<quint64>(free, sizes.data() + 8);
    return relayReply(19, 3, sizes);
}

TEST_F(CliUploadTest, ReplacementThatDoesNotFitLeavesTheOldFileAndTouchesNothing)
{
    const struct
    {
        const char *what;
        std::optional<QByteArray> capacity; // none: the member's own answer
        bool createRefused;
    } cases[] = {
        {"the disk says too little is free", capacityReply(64 * 1024 * MiB, MiB), false},
        {"the disk says enough, the create says no", std::nullopt, true},
        {"a member without a disk of its own", capacityReply(0, 0), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        resetPub(true);
        auto r = relay();
        // Returning std::nullopt hands the command to the real member. The script captures c by
        // reference, which holds because the relay ends with the loop round.
        r->setScript([&](quint8 type, const QByteArray &) -> std::optional<QByteArray> {
            if (type == 19)
                return c.capacity;
            if (type == 6 && c.createRefused)
                return relayReply(6, 9, QByteArray(1, char(20)));
            return std::nullopt;
        });
        const CliResult result = put(*r);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(QStringLiteral("空き容量が足りません"))) << result.err.toStdString();
        EXPECT_EQ(fileBytes(a->path("Pub/f.bin")), old);
        EXPECT_EQ(pub(), QStringList{"f.bin"});
        const QList<quint8> seen = r->conversations();
        // 9 is the rename, so even the question whether renames are allowed may come only after
        // the space has been settled.
        for (const quint8 changing : {2, 8, 9})
            EXPECT_FALSE(seen.contains(changing)) << "command " << int(changing) << " was sent";
    }
}

TEST_F(CliUploadTest, MulticastFromAnotherComputerReachesCurrentAndEarlierMembers)
{
    writeFile(local("m1.txt"), "m1");
    writeFile(local("m2.bin"), noise(int(Piece + 5000), 3));
    const struct
    {
        const char *what;
        bool refusesRenames; // earlier software lets no one rename in its receive-only box
        qsizetype renames;
    } cases[] = {
        {"current member", false, 3},  // may a part be renamed there, then each file's part
        {"earlier member", true, 1},   // asked once for the folder, then written in place
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(a->path("_RECVBOX")).removeRecursively();
        QDir().mkpath(a->path("_RECVBOX"));
        auto r = relay();
        r->setScript([&](quint8 type, const QByteArray &payload) -> std::optional<QByteArray> {
            // The payload is read as UTF-16 from its first byte, two bytes a unit, to find the box
            // name in it; only renames that mention _RECVBOX are refused.
            const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(payload.constData()),
                                                    payload.size() / 2);
            if (c.refusesRenames && type == 9 && text.contains(QStringLiteral("_RECVBOX")))
                return relayReply(9, 9, QByteArray(1, char(3)));
            return std::nullopt;
        });
        auto p = startCli(*r, {"multicast", r->address(), local("m1.txt"), local("m2.bin")});
        const CliResult result = finish(*p);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(fileBytes(a->path("_RECVBOX/m1.txt")), "m1");
        EXPECT_EQ(fileBytes(a->path("_RECVBOX/m2.bin")), fileBytes(local("m2.bin")));
        EXPECT_EQ(QDir(a->path("_RECVBOX")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"m1.txt", "m2.bin"}));
        // For the earlier member a count of 1 shows that the first refusal was remembered: asking
        // again for the second file would make it 2.
        EXPECT_EQ(r->conversations().count(9), c.renames);
    }
}

} // namespace
