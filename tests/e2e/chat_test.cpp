// A chat message reaching a running `velmora --headless`: its state output
// tells the arrival with the text, and what it kept is read back from its
// store with velmora-cli messages.
#include "core/chatmsgmanager.h"
#include "tests/e2e/network.h"
#include "tests/support/application.h"

namespace {

// Sends one chat message to a running member with velmora-cli and follows it to two places, the
// member's output and the store in its data directory. The helper runs the tool once against the
// network's sharing port and returns both output streams, standard output first, so that a failed
// command's error text shows up in the assertion messages. The order of the test matters: the
// member must be ready before it can be asked for its id, and the id is needed to work out the
// chat key that the later checks look for.
QString cli(const TQE2ENetwork &net, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(buildPath("tools/cli/velmora-cli"),
            QStringList{QStringLiteral("--port"), QString::number(net.sharingPort())} + args);
    // Closes standard input, so that a tool reading it would meet the end at once instead of
    // waiting.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

} // namespace

TEST(HeadlessChat, ArrivingMessagesArePrintedWithTheirTextAndKept)
{
    TQE2ENetwork net(93);
    QJsonObject device{{QStringLiteral("name"), QStringLiteral("ap")},
                       {QStringLiteral("address"), net.address(0, 1)},
                       {QStringLiteral("mode"), 0},
                       {QStringLiteral("ssids"), networkSsids(QStringLiteral("home"), QStringLiteral("homepass1"))},
                       {QStringLiteral("dhcp"), QJsonArray{net.address(0, 100)}}};
    ASSERT_TRUE(net.startDevices(QJsonObject{{QStringLiteral("devices"), QJsonArray{device}}}));
    const QString bus = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
    auto &member = net.startMember(QStringLiteral("A"), net.address(0, 100), bus,
                                   {QStringLiteral("--mynet-ssid"), QStringLiteral("home")});
    ASSERT_TRUE(TQE2ENetwork::waitReady(member)) << qPrintable(member.err());

    const QString info = cli(net, {QStringLiteral("info"), net.address(0, 100)});
    // Takes what follows the first "id\t" up to the end of that line. Without such a field
    // section() gives an empty string, which the next check catches.
    const QString id = info.section(QStringLiteral("id\t"), 1).section(u'\n', 0, 0);
    ASSERT_FALSE(id.isEmpty()) << qPrintable(info);

    int code = -1;
    const QString sent = cli(net, {QStringLiteral("chat"), QStringLiteral("--from-id"), QStringLiteral("peer-1"),
                                   QStringLiteral("--from-name"), QStringLiteral("ピア"), net.address(0, 100),
                                   QStringLiteral("一行目\n二行目 \x1b[31m")},
                             &code);
    ASSERT_EQ(code, 0) << qPrintable(sent);
    const QString key = TQChatMsgManager::makeChatKey({QStringLiteral("peer-1"), id});
    // The line break and the escape character sent above must come out as the characters \n and
    // \x1b, so that one message stays on one output line.
    EXPECT_TRUE(waitFor([&] {
        return member.out().contains(QStringLiteral("chat arrived key=%1 from=peer-1 name=ピア sent=").arg(key))
               && member.out().contains(QStringLiteral(" text=一行目\\n二行目 \\x1b[31m\n"));
    })) << qPrintable(member.out());

    const QString kept = cli(net, {QStringLiteral("messages"), QStringLiteral("--data"), member.dir + QStringLiteral("/data")});
    EXPECT_TRUE(kept.startsWith(key + u'\t')) << qPrintable(kept);
    EXPECT_TRUE(kept.trimmed().endsWith(QStringLiteral("\tピア"))) << qPrintable(kept);
    // With the chat key as a further argument the command lists the messages of that chat, with
    // the same escaping as the member's output.
    const QString day = cli(net, {QStringLiteral("messages"), QStringLiteral("--data"), member.dir + QStringLiteral("/data"), key});
    EXPECT_TRUE(day.contains(QStringLiteral("\tpeer-1\tピア\t一行目\\n二行目 \\x1b[31m\n"))) << qPrintable(day);

    member.signal(SIGTERM);
    EXPECT_EQ(member.waitForExit(), 0);
}
