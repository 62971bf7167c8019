/*
 * Runs velmora-cli get against a HostileMember whose folder listing names a file two levels up,
 * and checks that the command fails and the local disk stays unchanged. One of the member's
 * lambdas supplies the false listing, the other the bytes; afterwards the whole local tree is
 * compared.
 */
#include "tests/tools/cli_support.h"

#include "tests/helpers/hostilemember.h"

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
    const QString victim = pathIn(QStringLiteral("local/victim"));
    QDir().mkpath(target);
    writeFile(victim, "precious");
    HostileMember member(
        "127.0.0.62",
        [](const QString &dir) -> std::optional<QList<Entry>> {
            if (dir == u"/Pub")
                return QList<Entry>{{QStringLiteral("evil"), true, 0}};
            // Below target, evil/../../victim leads back through target to local/victim, the file
            // written above; the size 6 matches the length of HACKED.
            return QList<Entry>{{QStringLiteral("ok.txt"), false, 6}, {QStringLiteral("../../victim"), false, 6}};
        },
        [](const QString &, quint64, quint32) { return QByteArray("HACKED"); });
    ASSERT_GT(member.port(), 0);

    const CliResult r = cli(member.port(), {"get", "--replace", member.address() + QStringLiteral(":/Pub/evil"), target});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("/Pub/evil/../../victim"))) << r.err.toStdString();
    EXPECT_EQ(fileBytes(victim), "precious");
    // Just these two entries may exist: even the harmless ok.txt must not have been copied.
    EXPECT_EQ(treeOf(pathIn(QStringLiteral("local"))),
              (QStringList{"target/", "victim=" + QString::number(qHash(QByteArray("precious")))}));
}

} // namespace
