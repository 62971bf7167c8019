/*
 * Runs velmora-cli against members whose answers are scripted, to see that lies, endless replies
 * and refusals do no harm and are reported properly. Each test starts a HostileMember on a
 * loopback address with callbacks for listings and file content, and in two tests one that can
 * take over a whole command. The client runs as a child process against that member's port.
 * Afterwards the test checks the exit status, the messages, and either the files on disk or the
 * requests the member saw.
 */
#include "tests/tools/cli_support.h"

#include "tests/helpers/hostilemember.h"

#include <mutex>
#include <unistd.h>

namespace {

// velmora-cli against a member that lies about what its folders hold.
class CliHostileTest : public SandboxedTest
{
protected:
    CliResult cli(int port, const QStringList &args)
    {
        return runCli(QStringList{QStringLiteral("--port"), QString::number(port)} + args);
    }
};

TEST_F(CliHostileTest, GetWithReplaceNeverOverwritesAFileOutsideTheTargetFolder)
{
    using Entry = HostileMember::Entry;
    const QString target = pathIn(QStringLiteral("local/target"));
    // Placed so that the false name hits it: target/evil/../../victim is local/victim, one level
    // above the target.
    const QString victim = pathIn(QStringLiteral("local/victim"));
    QDir().mkpath(target);
    writeFile(victim, "precious");
    HostileMember member(
        "127.0.0.62",
        [](const QString &dir) -> std::optional<QList<Entry>> {
            if (dir == u"/Pub")
                return QList<Entry>{{QStringLiteral("evil"), true, 0}};
            // Any folder but /Pub gets this answer. The size 6 agrees with the length of "HACKED",
            // so a wrong length cannot be what stops the copy.
            return QList<Entry>{{QStringLiteral("ok.txt"), false, 6}, {QStringLiteral("../../victim"), false, 6}};
        },
        [](const QString &, quint64, quint32) { return QByteArray("HACKED"); });
    ASSERT_GT(member.port(), 0);

    // With --replace an existing file is no obstacle, so the clash rule cannot be what saves the
    // victim.
    const CliResult r = cli(member.port(), {"get", "--replace", member.address() + QStringLiteral(":/Pub/evil"), target});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("/Pub/evil/../../victim"))) << r.err.toStdString();
    EXPECT_EQ(fileBytes(victim), "precious");
    // Not even evil/ or the harmless ok.txt was created.
    EXPECT_EQ(treeOf(pathIn(QStringLiteral("local"))),
              (QStringList{"target/", "victim=" + QString::number(qHash(QByteArray("precious")))}));
}

// A member that trickles an endless listing, each packet well within the
// receive time-out: ls, find and the count behind them end with an error
// that names the member, at the total limit (1.5 s here).
TEST_F(CliHostileTest, AListingOrSearchThatNeverEndsEndsWithAnErrorNamingTheMember)
{
    HostileMember member(
        "127.0.0.64", [](const QString &) { return std::optional<QList<HostileMember::Entry>>(QList<HostileMember::Entry>{}); },
        [](const QString &, quint64, quint32) { return std::nullopt; },
        [](int fd, quint8 cmd, const QByteArray &) {
            // False leaves the command to the member's usual handling, so the listings take the
            // trickling path.
            if (cmd != 11)
                return false;
            // A search answered as endlessly as the listings.
            QByteArray total(8, '\0');
            // Announces 1 << 27 = 134217728 as the total, while each reply below carries the text
            // of one space, so the end stays far off.
            qToLittleEndian<quint64>(quint64(1) << 27, total.data());
            HostileMember::reply(fd, cmd, 2, total);
            for (;;) {
                quint8 c = 0, phase = 0;
                QByteArray payload;
                // The only way out of the loop: reading fails once the client has given up and
                // closed the connection.
                if (!HostileMember::readPacket(fd, c, phase, payload))
                    return true;
                ::usleep(20000);
                HostileMember::reply(fd, cmd, 2, HostileMember::wireText(QStringLiteral(" ")));
            }
        });
    ASSERT_GT(member.port(), 0);
    member.trickle(20);
    // The child inherits the environment, so this must be set before the runs. It is removed at
    // the end so that later tests in this process keep the normal limit; the loop uses EXPECT,
    // which does not return early and skip that. 1500 ms is the "1.5" in the message.
    qputenv("VELMORA_REPLY_TIME_LIMIT_MS", "1500");
    const struct
    {
        const char *what;
        QStringList args;
    } cases[] = {
        {"ls of the member", {"ls", member.address()}},
        {"ls of a folder", {"ls", member.address() + QStringLiteral(":/Pub")}},
        {"find", {"find", member.address() + QStringLiteral(":/Pub"), "x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = cli(member.port(), c.args);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("メンバーの応答が制限時間内に終わりませんでした。")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("127.0.0.64 は 1.5 秒以内に終わりませんでした"))) << r.err.toStdString();
        // A listing cut short must not be printed as if it were the whole one.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    qunsetenv("VELMORA_REPLY_TIME_LIMIT_MS");
}

// A member that confines other members to its published boxes answers the
// capacity of the drive for any of them, and refuses the drive's top.
TEST_F(CliHostileTest, DfAsksForThePublishedBoxOfAMemberThatRefusesTheDrivesTop)
{
    using Entry = HostileMember::Entry;
    // The member's callback fills asked while the test goes on, so both sides take the lock.
    std::mutex lock;
    QStringList asked;
    HostileMember member(
        "127.0.0.63",
        [](const QString &dir) -> std::optional<QList<Entry>> {
            // Only the list of boxes is given; listing any folder is refused.
            if (dir.isEmpty())
                return QList<Entry>{{QStringLiteral("Shared"), true, 0}, {QStringLiteral("Pub"), true, 0}};
            return std::nullopt;
        },
        [](const QString &, quint64, quint32) { return std::nullopt; },
        [&](int fd, quint8 cmd, const QByteArray &payload) {
            if (cmd != 19)
                return false;
            const QString path = HostileMember::pathText(payload);
            {
                std::lock_guard l(lock);
                asked << path;
            }
            if (path != u"/Shared" && path != u"/Pub")
                return HostileMember::reply(fd, cmd, 9, QByteArray(1, char(3)));
            QByteArray sizes(16, '\0');
            // Two little-endian 64-bit numbers, capacity and then free space. The client works out
            // the used part: 5000000000 - 1250000000 = 3750000000.
            qToLittleEndian<quint64>(5000000000ull, sizes.data());
            qToLittleEndian<quint64>(1250000000ull, sizes.data() + 8);
            HostileMember::reply(fd, cmd, 3, sizes);
            quint8 c = 0, phase = 0;
            QByteArray finish;
            // Takes the client's next packet before the handler returns. Its content does not
            // matter, as the answer has already been sent.
            HostileMember::readPacket(fd, c, phase, finish);
            return true;
        });
    ASSERT_GT(member.port(), 0);

    const CliResult r = cli(member.port(), {"df", member.address()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("容量 5000000000\t使用 3750000000\t空き 1250000000\n"));
    std::lock_guard l(lock);
    // Shared comes first in the member's list and answers, so Pub need not be asked.
    EXPECT_EQ(asked, QStringList{QStringLiteral("/Shared")}) << "one box asked, never the top";
}

} // namespace
