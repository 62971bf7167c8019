// A chat message reaching a running `velmora --headless`: its state output
// tells the arrival with the text, and what it kept is read back from its
// store with velmora-cli messages.
#include "core/chatmsgmanager.h"
#include "core/store.h"
#include "tests/e2e/network.h"
#include "tests/tools/cli_support.h"
#include "tests/support/application.h"

namespace {

// Exercises chat between real processes, in both directions. One test sends to a running member
// with the command-line tool and reads the message from the member's output and then from its
// store; the other fills a store before the member starts and watches the waiting deliveries reach
// two receivers. cli() runs the tool to its end on the network's sharing port and returns stdout
// followed by stderr, so an error text shows up in whatever the caller checks. Devices are started
// first, then the service, then the member, because startMember passes on the device port and the
// bus address.
QString cli(const TQE2ENetwork &net, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(buildPath("tools/cli/velmora-cli"),
            QStringList{QStringLiteral("--port"), QString::number(net.sharingPort())} + args);
    // Closes the tool's stdin, so that it meets end of input should it read from there.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// The device of the user's own network "home", handing out .100.
bool startHomeDevice(TQE2ENetwork &net)
{
    // The single dhcp entry, address(0, 100), has to match the host address both tests give to
    // member A.
    QJsonObject device{{QStringLiteral("name"), QStringLiteral("ap")},
                       {QStringLiteral("address"), net.address(0, 1)},
                       {QStringLiteral("mode"), 0},
                       {QStringLiteral("ssids"), networkSsids(QStringLiteral("home"), QStringLiteral("homepass1"))},
                       {QStringLiteral("dhcp"), QJsonArray{net.address(0, 100)}}};
    return net.startDevices(QJsonObject{{QStringLiteral("devices"), QJsonArray{device}}});
}

} // namespace

TEST(HeadlessChat, ArrivingMessagesArePrintedWithTheirTextAndKept)
{
    // The block becomes the second byte of the addresses, 127.93.x.y here and 127.95.x.y in the
    // other test, so the two can run side by side.
    TQE2ENetwork net(93);
    ASSERT_TRUE(startHomeDevice(net));
    const QString bus = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
    auto &member = net.startMember(QStringLiteral("A"), net.address(0, 100), bus,
                                   {QStringLiteral("--mynet-ssid"), QStringLiteral("home")});
    ASSERT_TRUE(TQE2ENetwork::waitReady(member)) << qPrintable(member.err());

    const QString info = cli(net, {QStringLiteral("info"), net.address(0, 100)});
    // Takes what stands between the label and the line end: "識別子\tabc\n" gives "abc". Without the
    // label the result is empty, which the next assertion catches.
    const QString id = info.section(QStringLiteral("識別子\t"), 1).section(u'\n', 0, 0);
    ASSERT_FALSE(id.isEmpty()) << qPrintable(info);

    int code = -1;
    const QString sent = cli(net, {QStringLiteral("chat"), QStringLiteral("--from-id"), QStringLiteral("peer-1"),
                                   QStringLiteral("--from-name"), QStringLiteral("ピア"), net.address(0, 100),
                                   QStringLiteral("一行目\n二行目 \x1b[31m")},
                             &code);
    ASSERT_EQ(code, 0) << qPrintable(sent);
    // The key is built from the ids of both sides, so the receiver's own id had to be asked for
    // first.
    const QString key = TQChatMsgManager::makeChatKey({QStringLiteral("peer-1"), id});
    // Two separate searches, because the sent time between them is not known. The line break and
    // the escape byte must come out as the visible characters \n and \x1b, which keeps a message
    // on one line and its control codes away from the terminal.
    EXPECT_TRUE(waitFor([&] {
        return member.out().contains(QStringLiteral("chat arrived key=%1 from=peer-1 name=ピア sent=").arg(key))
               && member.out().contains(QStringLiteral(" text=一行目\\n二行目 \\x1b[31m\n"));
    })) << qPrintable(member.out());

    const QString kept = cli(net, {QStringLiteral("messages"), QStringLiteral("--data"), member.dir + QStringLiteral("/data")});
    // Without a key the tool lists conversations: the key comes first on the line and the sender's
    // name last.
    EXPECT_TRUE(kept.startsWith(key + u'\t')) << qPrintable(kept);
    EXPECT_TRUE(kept.trimmed().endsWith(QStringLiteral("\tピア"))) << qPrintable(kept);
    // With a key it lists that conversation's messages, escaped in the same way as the live
    // output.
    const QString day = cli(net, {QStringLiteral("messages"), QStringLiteral("--data"), member.dir + QStringLiteral("/data"), key});
    EXPECT_TRUE(day.contains(QStringLiteral("\tpeer-1\tピア\t一行目\\n二行目 \\x1b[31m\n"))) << qPrintable(day);

    member.signal(SIGTERM);
    EXPECT_EQ(member.waitForExit(), 0);
}

// What an earlier run of the sender left waiting goes out once the
// headless run is up: at once to a member that answers, and through the
// backoff to one that comes later; each gets it once.
TEST(HeadlessChat, MessagesLeftWaitingAreDeliveredByTheRunOncePerMember)
{
    TQE2ENetwork net(95);
    ASSERT_TRUE(startHomeDevice(net));
    CliMember peer(net.address(0, 120), net.dir() + QStringLiteral("/peer"), QStringLiteral("peer-1"));
    // Only constructed here and started further down, so the first delivery attempts to peer-2
    // find nobody.
    CliMember late(net.address(0, 121), net.dir() + QStringLiteral("/late"), QStringLiteral("peer-2"));
    ASSERT_TRUE(peer.start(net.sharingPort()));

    // The sender's store as an earlier run left it: one message, both
    // deliveries waiting.
    const QString data = net.dir() + QStringLiteral("/A/data");
    // Must be the data folder startMember will give to A, which does not exist yet at this point.
    QDir().mkpath(data);
    {
        TQStoreError error;
        // Opened in an inner block so that this handle is gone before the member opens the same
        // store.
        auto store = TQStore::open(data + QStringLiteral("/Velmora.storedata"), error);
        ASSERT_TRUE(store) << qPrintable(error.description);
        TQChatMsgObject msg{0, QStringLiteral("20240101-alice;peer-1;peer-2"), QStringLiteral("alice"),
                            QStringLiteral("アリス"), QStringLiteral("peer-1;peer-2"), QStringLiteral("peer-1-;peer-2-"),
                            QStringLiteral("前回の続き"), QStringLiteral("133485408000000000")};
        ASSERT_TRUE(store->insertChatMsg(msg));
        TQOutboxObject entry;
        entry.kind = QStringLiteral("chat");
        // Read after insertChatMsg, since the message was built with id 0.
        entry.chatMsgId = msg.id;
        entry.toPersonIps = net.address(0, 120) + u';' + net.address(0, 121);
        entry.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        QList<TQDeliveryObject> rows;
        for (const QString &id : {QStringLiteral("peer-1"), QStringLiteral("peer-2")}) {
            TQDeliveryObject d;
            d.memberId = id;
            d.memberName = id + u'-';
            // Has to agree with the addresses the two CliMembers were given: .120 for peer-1 and
            // .121 for peer-2.
            d.memberIp = id == QLatin1String("peer-1") ? net.address(0, 120) : net.address(0, 121);
            d.state = QStringLiteral("waiting");
            rows << d;
        }
        ASSERT_TRUE(store->insertOutbox(entry, rows));
    }

    const QString bus = net.startService(QStringLiteral("A"), {net.device(QStringLiteral("A"), QStringLiteral("/dev/sdx"))});
    // The short retry interval lets peer-2 be tried again soon after it comes up.
    auto &member = net.startMember(QStringLiteral("A"), net.address(0, 100), bus,
                                   {QStringLiteral("--mynet-ssid"), QStringLiteral("home"),
                                    QStringLiteral("--delivery-retry-ms"), QStringLiteral("200")});
    ASSERT_TRUE(TQE2ENetwork::waitReady(member)) << qPrintable(member.err());

    // The stored chat id without its leading day: "20240101-alice;peer-1;peer-2" becomes
    // "alice;peer-1;peer-2".
    const QString key = QStringLiteral("alice;peer-1;peer-2");
    const auto keptBy = [&](const QString &folder) {
        return cli(net, {QStringLiteral("messages"), QStringLiteral("--data"), folder, key});
    };
    EXPECT_TRUE(waitFor([&] { return keptBy(net.dir() + QStringLiteral("/peer-data")).contains(QStringLiteral("前回の続き")); }))
        << qPrintable(member.log());
    // One look is enough, as peer-2 has not been started and its delivery cannot have left the
    // waiting state by succeeding.
    const QString pending = cli(net, {QStringLiteral("messages"), QStringLiteral("--pending"), QStringLiteral("--data"), data});
    EXPECT_TRUE(pending.contains(QStringLiteral("peer-2\tpeer-2-\t前回の続き\twaiting"))) << qPrintable(pending);

    ASSERT_TRUE(late.start(net.sharingPort()));
    EXPECT_TRUE(waitFor([&] { return keptBy(net.dir() + QStringLiteral("/late-data")).contains(QStringLiteral("前回の続き")); }))
        << qPrintable(member.log());
    // Polled, because the receiver may have kept the message before the sender's store marks the
    // delivery as done. Error text from the tool would also keep this from being empty.
    EXPECT_TRUE(waitFor([&] {
        return cli(net, {QStringLiteral("messages"), QStringLiteral("--pending"), QStringLiteral("--data"), data}).trimmed().isEmpty();
    }));
    // The member is stopped before the copies are counted, so no later retry can add one after the
    // count.
    member.signal(SIGTERM);
    EXPECT_EQ(member.waitForExit(), 0);
    // Once each, whatever the passes in between did.
    EXPECT_EQ(keptBy(net.dir() + QStringLiteral("/peer-data")).count(QStringLiteral("前回の続き")), 1);
    EXPECT_EQ(keptBy(net.dir() + QStringLiteral("/late-data")).count(QStringLiteral("前回の続き")), 1);
}
