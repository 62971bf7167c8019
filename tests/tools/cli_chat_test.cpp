// Chat sending and data multicast against real members on loopback: each
// member is velmora-cli serve in a process of its own with its own store;
// this test program is the sender, with its own store too. What each
// member kept is read back with velmora-cli messages, as a user would.

#include "core/chatmsgmanager.h"
#include "core/config.h"
#include "core/globaldata.h"
#include "core/memberinfo.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "members/chatsender.h"
#include "members/copyjobobserver.h"
#include "members/deliveryledger.h"
#include "members/deliveryretrier.h"
#include "members/membermanager.h"
#include "members/memberfileoperations.h"
#include "members/multicastsender.h"
#include "tests/support/application.h"
#include "tests/tools/cli_support.h"

#include <atomic>

namespace {

// Answers the resend question as scripted; `asked` runs first, while the
// question is open.
class ResendFrontEnd : public TQScriptedFrontEnd
{
public:
    // The names are recorded before the callback runs, so the first question calls asked with 1.
    // The answer is picked only after the callback returns, which lets a test add to answers from
    // inside it.
    TQAlertAnswer chatResendQuestion(const QStringList &names) override
    {
        questions << names;
        if (asked)
            asked(int(questions.size()));
        // With nothing scripted the answer is Alternate. The check is needed because takeFirst
        // must not be called on an empty list.
        return answers.isEmpty() ? TQAlertAnswer::Alternate : answers.takeFirst();
    }
    QList<QStringList> questions;
    QList<TQAlertAnswer> answers;
    std::function<void(int)> asked;
};

// The default Server type is what makes a record eligible for a multicast, since selectable drops
// Client and Mobile records. The receive path matches the _RECVBOX folder that the multicast tests
// look into on each member's side.
std::shared_ptr<TQMemberInfo> record(const QString &id, const QString &name, const QString &ip, TQSoftType softType = TQSoftType::Server)
{
    auto m = std::make_shared<TQMemberInfo>();
    m->setMemberId(id);
    m->setMemberName(name);
    m->setMemberIp(ip);
    m->setSoftType(softType);
    m->setDataRecvPath(QStringLiteral("_RECVBOX"));
    return m;
}

// Three members (bob, carol, dave) on one sharing port; this program is
// alice.
class ChatSendTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        useOwnKeychainService();
        // This comes after the base set-up so that front, and not the inherited frontEnd, is the
        // one in force. Tests must therefore read alerts and questions from front.
        TQFrontEnd::setInstance(&front);
        TQMemberFileOperations::install();
        TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // store to keep its messages in.
        ASSERT_TRUE(TQGlobalData::sharedManager()->managedObjectContext());
        TQUserSetting::setUserId(QStringLiteral("alice"));
        TQUserSetting::setUserName(QStringLiteral("アリス"));
        TQGlobalData::sharedManager()->setListenIp(QStringLiteral("127.0.0.1"));
        TQMemberManager::removeAll();
        TQChatMsgManager::resetForTesting();
        const QStringList ids{QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave")};
        for (int i = 0; i < 3; ++i)
            members.push_back(std::make_unique<CliMember>(QStringLiteral("127.0.0.%1").arg(21 + i),
                                                          pathIn(ids[i]), ids[i]));
        // Bob starts with port 0 and gets a free port, and the other two must then take that same
        // number on their own addresses. If it is in use there, the chain of && stops and the next
        // round begins again with bob, up to five rounds.
        bool up = false;
        for (int attempt = 0; attempt < 5 && !up; ++attempt)
            up = members[0]->start(0) && members[1]->start(members[0]->port()) && members[2]->start(members[0]->port());
        ASSERT_TRUE(up) << "the members did not start";
        port = members[0]->port();
        // The sender has a single port setting for all members, so a member that is stopped and
        // started again in a test has to come back on this port.
        TQConfig::set(TQConfig::SharingPort, QString::number(port));
        // The 60-second wait becomes 3 seconds; a stopped member refuses at once anyway.
        TQConfig::set(TQConfig::ProtocolTimeoutScale, QStringLiteral("0.05"));
    }
    void TearDown() override
    {
        // The members go before the base tear-down because their folders and stores lie inside the
        // test's temporary folder.
        members.clear();
        TQMemberManager::removeAll();
        SandboxedTest::TearDown();
    }

    // Each call builds a new record, so changing one, as the multicast test does with dave's type,
    // leaves later ones alone. The name is the id with a dash added, which shows whether a result
    // carries names or ids: "dave-" is a name and "dave" an id.
    std::shared_ptr<TQMemberInfo> member(int i) const
    {
        static const char *ids[] = {"bob", "carol", "dave"};
        const QString id = QString::fromLatin1(ids[i]);
        return record(id, id + u'-', members[i]->address());
    }
    // Alice is added to the others because a conversation's key covers the sender too. The same
    // key finds the conversation in her store and in each member's.
    QString key(const QStringList &others) const
    {
        return TQChatMsgManager::makeChatKey(QStringList{QStringLiteral("alice")} + others);
    }
    CliResult cliRun(const QStringList &args)
    {
        return runCli(QStringList{QStringLiteral("--port"), QString::number(port)} + args);
    }
    // The texts a member keeps in one conversation, as velmora-cli messages prints them.
    QStringList keptBy(int i, const QString &chatKey)
    {
        // The member's store is the folder named after its id with "-data" added, for example
        // bob-data, next to its shared folder. Reading it takes a new velmora-cli process on each
        // call, so the member itself is not involved.
        const CliResult r = cliRun({"messages", "--data", pathIn(QStringLiteral("%1-data").arg(QStringList{"bob", "carol", "dave"}[i])), chatKey});
        QStringList texts;
        // Day headings start with "== " and are skipped. A message line has a leading field, the
        // sender's id, the sender's name and then the text, separated by tabs. Taking everything
        // from the fourth field on keeps a text whole even if it holds a tab itself.
        for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts))
            if (!line.startsWith(QStringLiteral("== ")))
                texts << line.section(u'\t', 3);
        return texts;
    }
    // These texts come straight from alice's store, so a line break is a real one here, while
    // keptBy returns the printed form with a backslash and an n.
    QStringList keptHere(const QString &chatKey)
    {
        QStringList texts;
        for (const TQChatMsg &m : TQChatMsgManager::findConversation(chatKey, std::nullopt, QDateTime::currentDateTime()))
            texts << m.text;
        return texts;
    }

    ResendFrontEnd front;
    std::vector<std::unique_ptr<CliMember>> members;
    int port = 0;
};

} // namespace

// No fixture is used, since the check works on the text alone. A null string counts as blank, and
// so does any mix of spaces, tabs and U+3000, while a single visible character between blanks
// makes the text worth sending.
TEST(ChatBlank, BlanksAndIdeographicBlanksOnlyAreNothingToSend)
{
    const struct { QString text; bool blank; } cases[] = {
        {QString(), true},
        {QStringLiteral("   "), true},
        {QStringLiteral("\u3000\u3000"), true},
        {QStringLiteral(" \u3000 \t"), true},
        {QStringLiteral("a"), false},
        {QStringLiteral("\u3000あ\u3000"), false},
        {QStringLiteral(" . "), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQChatSender::isBlank(c.text), c.blank) << qPrintable(c.text);
}

TEST_F(ChatSendTest, EveryMemberGetsItAtTheRegistrysAddressAndItIsKeptOnce)
{
    // The window knows bob at an address where nobody listens; the
    // registry knows better.
    auto stale = record(QStringLiteral("bob"), QStringLiteral("bob-"), QStringLiteral("127.0.0.29"));
    // Only bob is put in the registry. Carol is not, so the address in the record handed to send
    // has to serve for her.
    TQMemberManager::add(*member(0));
    const auto outcome = TQChatSender::send({stale, member(1)}, QStringLiteral("こんにちは\n二行目"));
    ASSERT_EQ(outcome.result, TQChatSender::Result::Sent) << outcome.failedNames.join(u',').toStdString();
    EXPECT_EQ(outcome.members[0]->memberIp(), members[0]->address());
    EXPECT_TRUE(front.questions.isEmpty());
    EXPECT_EQ(outcome.message.toPersonIds, QStringLiteral("bob;carol"));
    EXPECT_EQ(outcome.message.toPersonIps, QStringLiteral("127.0.0.21;127.0.0.22"));
    EXPECT_EQ(outcome.message.fromPersonIp, QStringLiteral("127.0.0.1"));

    const QString k = key({QStringLiteral("bob"), QStringLiteral("carol")});
    EXPECT_EQ(keptHere(k), QStringList{QStringLiteral("こんにちは\n二行目")});
    // The expected text has a backslash followed by n, as velmora-cli prints a line break, so that
    // one message stays on one output line. waitFor polls for up to ten seconds, its default
    // limit.
    for (int i : {0, 1})
        EXPECT_TRUE(waitFor([&] { return keptBy(i, k) == QStringList{QStringLiteral("こんにちは\\n二行目")}; }))
            << keptBy(i, k).join(u'|').toStdString();
    EXPECT_TRUE(keptBy(2, k).isEmpty());
}

TEST_F(ChatSendTest, AStoppedMemberWaitsAndGetsItOnceWhenBack)
{
    // Dave is stopped before the send, so his delivery fails at once while the other two succeed.
    // That gives one message with both delivered and waiting entries.
    members[2]->stop();
    const QString k = key({QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave")});
    const auto outcome = TQChatSender::send({member(0), member(1), member(2)}, QStringLiteral("全員へ"));
    ASSERT_EQ(outcome.result, TQChatSender::Result::Queued);
    EXPECT_EQ(outcome.failedNames, QStringList{QStringLiteral("dave-")});
    EXPECT_TRUE(front.questions.isEmpty()) << "the ledger waits; nobody is asked to resend";
    // Kept and shown here at once, whoever is away.
    EXPECT_EQ(keptHere(k), QStringList{QStringLiteral("全員へ")});
    // The ledger is asked by this record id from here on, so a zero id would make the checks below
    // meaningless.
    ASSERT_NE(outcome.message.recordId, 0);

    // The ledger is read afresh on each call, so the same lambda shows the states before and after
    // every retry.
    const auto states = [&] {
        QStringList out;
        for (const TQDeliveryObject &d : TQDeliveryLedger::deliveriesOfChatMsg(outcome.message.recordId))
            out << d.memberId + u'=' + d.state;
        return out;
    };
    EXPECT_EQ(states(), (QStringList{"bob=delivered", "carol=delivered", "dave=waiting"}));
    EXPECT_EQ(TQDeliveryLedger::summary(TQDeliveryLedger::deliveriesOfChatMsg(outcome.message.recordId)),
              QStringLiteral("2 / 3 人に配信済み；dave- を待っています"));
    // Tried while dave is still away: still waiting, nobody else sent it again.
    EXPECT_EQ(TQDeliveryLedger::retryWaiting(), 0);
    EXPECT_EQ(states(), (QStringList{"bob=delivered", "carol=delivered", "dave=waiting"}));

    ASSERT_TRUE(members[2]->start(port));
    // The return value counts the deliveries that got through: 0 while dave was away, 1 now that
    // he is back, and 0 in the later call, when nothing waits any more.
    EXPECT_EQ(TQDeliveryLedger::retryWaiting(QStringLiteral("dave")), 1);
    EXPECT_EQ(states(), (QStringList{"bob=delivered", "carol=delivered", "dave=delivered"}));
    // The summary is text about what is still open or given up, so it is empty once all three have
    // the message.
    EXPECT_TRUE(TQDeliveryLedger::summary(TQDeliveryLedger::deliveriesOfChatMsg(outcome.message.recordId)).isEmpty());
    EXPECT_EQ(TQDeliveryLedger::retryWaiting(), 0) << "nothing is left to send";
    EXPECT_TRUE(TQDeliveryLedger::pending().isEmpty());

    // A copy sent again after its confirmation was lost is kept once.
    EXPECT_TRUE(TQChatSender::deliver(outcome.message, {member(0)}).isEmpty());
    // Bob has been sent the message twice by now and must still hold one copy, just like carol and
    // dave.
    for (int i : {0, 1, 2})
        EXPECT_TRUE(waitFor([&] { return keptBy(i, k) == QStringList{QStringLiteral("全員へ")}; }))
            << i << ": " << keptBy(i, k).join(u'|').toStdString();
    EXPECT_EQ(keptHere(k), QStringList{QStringLiteral("全員へ")});
}

TEST_F(ChatSendTest, TheRetrierDeliversWhenTheRegistrySeesTheMemberAgain)
{
    members[1]->stop();
    // The value is one hour in milliseconds, far longer than the test runs.
    TQConfig::set(TQConfig::DeliveryRetryMs, QStringLiteral("3600000")); // no backoff pass in this test
    const auto outcome = TQChatSender::send({member(0), member(1)}, QStringLiteral("待ってね"));
    ASSERT_EQ(outcome.result, TQChatSender::Result::Queued);
    TQDeliveryRetrier retrier;
    retrier.start();
    // The first pass must be over while carol is still stopped. If she were started earlier, that
    // pass could deliver the message, and the test would no longer show that the registry's news
    // triggers the delivery.
    ASSERT_TRUE(waitFor([&] { return retrier.passes() >= 1; })) << "the first pass takes what waits";
    ASSERT_TRUE(members[1]->start(port));
    // Carol already listens when she is added, so the attempt that this sets off finds her there.
    TQMemberManager::add(*member(1));
    const QString k = key({QStringLiteral("bob"), QStringLiteral("carol")});
    EXPECT_TRUE(waitFor([&] { return keptBy(1, k) == QStringList{QStringLiteral("待ってね")}; }))
        << keptBy(1, k).join(u'|').toStdString();
    // This is a wait of its own because carol's store and alice's ledger are separate: the text
    // can be in hers before the entry here is marked as delivered.
    EXPECT_TRUE(waitFor([&] { return TQDeliveryLedger::pending().isEmpty(); }));
    retrier.stop();
    EXPECT_EQ(keptBy(0, k), QStringList{QStringLiteral("待ってね")});
}

TEST_F(ChatSendTest, AWaitingDeliveryIsGivenUpAfterTheSettingAndTheMessageStaysHere)
{
    members[1]->stop();
    const auto outcome = TQChatSender::send({member(0), member(1), member(2)}, QStringLiteral("届かない"));
    EXPECT_EQ(outcome.result, TQChatSender::Result::Queued);
    EXPECT_EQ(outcome.failedNames, QStringList{QStringLiteral("carol-")});
    EXPECT_TRUE(TQDeliveryLedger::giveUpExpired().isEmpty()) << "seven days have not passed";
    // A limit of zero days makes carol's delivery overdue at once, so the next call gives it up
    // without the test having to wait.
    TQConfig::set(TQConfig::DeliveryWaitDays, QStringLiteral("0"));
    QStringList told;
    // The listener is the connection's context object. It is declared after the list that the
    // lambda fills and so is destroyed first, which ends the connection before the list is gone.
    QObject listener;
    QObject::connect(TQDeliveryLedger::notifier(), &TQDeliveryNotifier::givenUp, &listener,
                     [&](const QStringList &lines) { told = lines; });
    EXPECT_EQ(TQDeliveryLedger::giveUpExpired(), QStringList{QStringLiteral("carol-: メッセージ")});
    EXPECT_EQ(told, QStringList{QStringLiteral("carol-: メッセージ")});
    EXPECT_EQ(TQDeliveryLedger::summary(TQDeliveryLedger::deliveriesOfChatMsg(outcome.message.recordId)),
              QStringLiteral("2 / 3 人に配信済み；carol- への配信を中止しました"));
    EXPECT_EQ(keptHere(key({QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave")})),
              QStringList{QStringLiteral("届かない")});
    // Carol is reachable again before the retry, so the 0 below can only come from the delivery
    // having been given up, not from her absence.
    ASSERT_TRUE(members[1]->start(port));
    EXPECT_EQ(TQDeliveryLedger::retryWaiting(), 0) << "given up is not tried again";
    EXPECT_EQ(TQFrontEnd::chatResendText({QStringLiteral("carol-"), QStringLiteral("x")}),
              QStringLiteral("メッセージの送信に失敗しました。\n再送信しますか？\n\ncarol-\nx\n"));
}

TEST_F(ChatSendTest, NothingIsSentForBlanksOrAMemberWithoutAddress)
{
    auto outcome = TQChatSender::send({member(0)}, QStringLiteral(" \u3000 "));
    EXPECT_EQ(outcome.result, TQChatSender::Result::Blank);
    // Zed has no address in the record and is not in the registry either, so there is nowhere to
    // look him up.
    auto nowhere = record(QStringLiteral("zed"), QStringLiteral("zed-"), QString());
    outcome = TQChatSender::send({member(0), nowhere}, QStringLiteral("hello"));
    EXPECT_EQ(outcome.result, TQChatSender::Result::Unknown);
    // The count covers both sends: the blank text was turned down without an alert, and the
    // missing address raised exactly one.
    ASSERT_EQ(front.alerts().size(), 1);
    EXPECT_EQ(front.alerts()[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(front.alerts()[0].message,
              QStringLiteral("通信エラーが発生しました。\nメンバーと応答が取れなくなっている可能性があります。"));
    // One member without an address stops the whole send before anything is stored. Bob is
    // reachable and still gets nothing, neither in a conversation with alice alone nor in one that
    // includes zed.
    EXPECT_TRUE(TQChatMsgManager::fetchAll().isEmpty());
    EXPECT_TRUE(keptBy(0, key({QStringLiteral("bob")})).isEmpty());
    EXPECT_TRUE(keptBy(0, key({QStringLiteral("bob"), QStringLiteral("zed")})).isEmpty());
}

TEST_F(ChatSendTest, MulticastReachesTheServerMembersOnlyWithTheNoticeKeptOnBothSides)
{
    writeFile(pathIn(QStringLiteral("out/a.txt")), "first file");
    writeFile(pathIn(QStringLiteral("out/b.bin")), noise(300000, 7));
    QDir().mkpath(pathIn(QStringLiteral("out/folder")));
    // The first drop holds a folder and a file, and only the file is taken. The second repeats
    // a.txt and names a path that does not exist, so it adds b.bin alone and the list ends with
    // two files in the order they were dropped.
    QStringList files = TQMulticastSender::addDropped({}, {pathIn(QStringLiteral("out/folder")), pathIn(QStringLiteral("out/a.txt"))});
    files = TQMulticastSender::addDropped(files, {pathIn(QStringLiteral("out/a.txt")), pathIn(QStringLiteral("out/b.bin")),
                                                  pathIn(QStringLiteral("out/missing"))});
    EXPECT_EQ(files, (QStringList{pathIn(QStringLiteral("out/a.txt")), pathIn(QStringLiteral("out/b.bin"))}));
    EXPECT_FALSE(TQMulticastSender::acceptsDrop({pathIn(QStringLiteral("out/folder"))}));

    // dave answers as client software: the selection never offers him.
    auto client = member(2);
    client->setSoftType(TQSoftType::Client);
    const auto offered = TQMulticastSender::selectable({member(0), client, member(1), record("m", "mobile", "127.0.0.28", TQSoftType::Mobile)});
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0]->memberId(), QStringLiteral("bob"));
    EXPECT_EQ(offered[1]->memberId(), QStringLiteral("carol"));

    // True means that the multicast was refused and an alert shown. The first call has no
    // recipients and the second no files, which gives the two alerts in this order.
    EXPECT_TRUE(TQMulticastSender::alertIfRefused({}, files));
    EXPECT_TRUE(TQMulticastSender::alertIfRefused(offered, {}));
    ASSERT_EQ(front.alerts().size(), 2);
    EXPECT_EQ(front.alerts()[0].title, QStringLiteral("一斉送信"));
    EXPECT_EQ(front.alerts()[0].message, QStringLiteral("宛先を選択してください。"));
    EXPECT_EQ(front.alerts()[1].message, QStringLiteral("一斉送信したいデータを指定エリアにドラッグしてください。"));

    // Even handed one, the sender copies nothing to a client member.
    std::atomic<int> observers{0};
    // The factory makes a view for a member's copy job. It counts its calls, and 2 for three
    // members shows that none was made for the refused client.
    TQMulticastSender sender(files, TQMulticastSender::MemberList{offered[0], offered[1], client},
                             [&](const TQMemberInfo &) {
                                 ++observers;
                                 return std::make_unique<TQCopyJobObserver>();
                             });
    std::atomic<bool> done{false};
    sender.start([&] { done = true; });
    sender.wait();
    EXPECT_TRUE(done);
    using R = TQMulticastSender::MemberResult;
    // The alert texts are collected only to explain a failure of the check below.
    QStringList shown;
    for (const auto &a : front.alerts())
        shown << a.message.source();
    EXPECT_EQ(sender.results(), (QList<R>{R::Delivered, R::Delivered, R::Refused}))
        << shown.join(u'|').toStdString() << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(observers, 2);
    for (const auto &m : {offered[0], offered[1], client})
        EXPECT_FALSE(m->checked());
    // Index i serves for both offered and members in these loops, because selectable kept the
    // order: 0 is bob and 1 is carol.
    for (int i : {0, 1}) {
        EXPECT_EQ(fileBytes(members[i]->path(QStringLiteral("_RECVBOX/a.txt"))), "first file");
        EXPECT_EQ(fileBytes(members[i]->path(QStringLiteral("_RECVBOX/b.bin"))), fileBytes(pathIn(QStringLiteral("out/b.bin"))));
    }
    EXPECT_TRUE(QDir(members[2]->path(QStringLiteral("_RECVBOX"))).isEmpty());

    const QString notice = QStringLiteral("アリス からデータの一斉送信が行われました。受信専用ボックスを確認してください。");
    for (int i : {0, 1}) {
        // The notice goes to each recipient as a conversation with alice alone, not as one group
        // message, so the key names a single member.
        const QString k = key({offered[i]->memberId()});
        EXPECT_EQ(keptHere(k), QStringList{notice});
        EXPECT_TRUE(waitFor([&] { return keptBy(i, k) == QStringList{notice}; })) << keptBy(i, k).join(u'|').toStdString();
    }
    EXPECT_TRUE(keptBy(2, key({QStringLiteral("dave")})).isEmpty());
}

TEST_F(ChatSendTest, CommandLineChatMulticastAndMessages)
{
    // Alice on the command line is the user of a store of her own.
    const QString aliceData = pathIn(QStringLiteral("alice-cli"));
    const CliResult none = cliRun({"messages", "--data", aliceData});
    EXPECT_EQ(none.exitCode, 1) << "no store there: " << none.err.toStdString();
    // Asking for messages must not create a store as a side effect.
    EXPECT_FALSE(QFileInfo::exists(aliceData + QStringLiteral("/Velmora.storedata")));

    members[2]->stop();
    CliResult r = cliRun({"chat", "--data", aliceData, "--from-id", "alice", "--from-name", "アリス", "--retry", "1",
                          members[0]->address(), members[2]->address(), "hi \x1b[2J"});
    // Who dave is cannot be asked: nothing goes to anybody.
    EXPECT_EQ(r.exitCode, 1) << "dave is not there";
    EXPECT_TRUE(r.err.contains(members[2]->address())) << r.err.toStdString();
    ASSERT_TRUE(members[2]->start(port));
    r = cliRun({"chat", "--data", aliceData, "--from-id", "alice", "--from-name", "アリス", members[0]->address(),
                members[2]->address(), "hi \x1b[2J"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // The file sent is this test program's own store, used simply because it is a file that
    // already exists.
    r = cliRun({"multicast", "--data", aliceData, "--from-id", "alice", "--from-name", "アリス", members[0]->address(),
                members[1]->address(), pathIn(QStringLiteral("data/Velmora.storedata"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(members[1]->path(QStringLiteral("_RECVBOX/Velmora.storedata"))));

    // Conversations, latest first: the notices, then the chat.
    r = cliRun({"messages", "--data", aliceData});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // Three conversations are expected: the chat with bob and dave, and one notice each for bob
    // and carol.
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    QStringList keys;
    for (const QString &l : lines)
        keys << l.section(u'\t', 0, 0);
    // The two notices may come in either order, so the keys are only looked for. The chat was sent
    // before them and must be last.
    EXPECT_TRUE(keys.contains(QStringLiteral("alice;bob;dave")));
    EXPECT_TRUE(keys.contains(QStringLiteral("alice;bob")));
    EXPECT_TRUE(keys.contains(QStringLiteral("alice;carol")));
    EXPECT_EQ(lines.last().section(u'\t', 0, 0), QStringLiteral("alice;bob;dave"));
    // The command was given addresses only, so these names had to be learned from the members
    // themselves.
    EXPECT_EQ(lines.last().section(u'\t', 2), QStringLiteral("bob-;dave-"));

    // One conversation by day, the terminal's escape shown, not obeyed;
    // the failed first try was kept nowhere.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The whole conversation, the same one limited to today, and dave's own copy must all print
    // the same two lines, a day heading and one message. A second message line would mean that the
    // failed try had been stored.
    for (const QStringList &args : {QStringList{"messages", "--data", aliceData, "alice;bob;dave"},
                                    QStringList{"messages", "--data", aliceData, "alice;bob;dave", "--day", today},
                                    QStringList{"messages", "--data", pathIn(QStringLiteral("dave-data")), "alice;bob;dave"}}) {
        r = cliRun(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList day = r.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(day.size(), 2) << r.out.toStdString();
        EXPECT_EQ(day[0], QStringLiteral("== ") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
        EXPECT_EQ(day[1].section(u'\t', 1), QStringLiteral("alice\tアリス\thi \\x1b[2J"));
    }
    EXPECT_TRUE(waitFor([&] { return keptBy(0, QStringLiteral("alice;bob;dave")).size() == 1; }))
        << "bob got only the second try";
    // Exit code 2 stands for arguments that cannot be used, here a day not written as yyyyMMdd and
    // a text of blanks only. A run that fails later, such as one with an absent member, ends with
    // 1.
    EXPECT_EQ(cliRun({"messages", "--data", aliceData, "alice;bob;dave", "--day", "2014-12-31"}).exitCode, 2);
    EXPECT_EQ(cliRun({"chat", members[0]->address(), "\u3000 "}).exitCode, 2);
}

TEST_F(ChatSendTest, AMulticastToAMemberAwayReachesItWithTheNoticeWhenItIsBack)
{
    writeFile(pathIn(QStringLiteral("out/a.txt")), "first file");
    writeFile(pathIn(QStringLiteral("out/b.bin")), noise(100000, 3));
    const QStringList files{pathIn(QStringLiteral("out/a.txt")), pathIn(QStringLiteral("out/b.bin"))};
    members[1]->stop();
    {
        // No view: the alert of the failed copy goes to the scripted front end.
        TQMulticastSender sender(files, TQMulticastSender::MemberList{member(0), member(1)});
        sender.start();
        sender.wait();
        using R = TQMulticastSender::MemberResult;
        EXPECT_EQ(sender.results(), (QList<R>{R::Delivered, R::CopyFailed}));
        ASSERT_NE(sender.outboxId(), 0);
        // Each member has three entries: one for each file and one with an empty item for the
        // notice. The latter has no file name, which is why "bob:=delivered" shows nothing between
        // the colon and the equals sign.
        QStringList states;
        for (const TQDeliveryObject &d : TQDeliveryLedger::deliveries(sender.outboxId()))
            states << d.memberId + u':' + QFileInfo(d.item).fileName() + u'=' + d.state;
        EXPECT_EQ(states, (QStringList{"bob:a.txt=delivered", "bob:b.bin=delivered", "bob:=delivered",
                                       "carol:a.txt=waiting", "carol:b.bin=waiting", "carol:=waiting"}));
    }
    EXPECT_EQ(TQDeliveryLedger::pending().size(), 3);
    // What waits, as the command line tells it of this store.
    const CliResult pendingNow = cliRun({"messages", "--pending", "--data", pathIn(QStringLiteral("data"))});
    ASSERT_EQ(pendingNow.exitCode, 0) << pendingNow.err.toStdString();
    QStringList waits;
    // Fields 1 and 2 are the member's id and name, 3 is the item and 4 the state. The item is cut
    // down to its file name because the temporary folder differs from run to run.
    for (const QString &line : pendingNow.out.split(u'\n', Qt::SkipEmptyParts))
        waits << line.section(u'\t', 1, 2) + u'|' + QFileInfo(line.section(u'\t', 3, 3)).fileName() + u'|'
                     + line.section(u'\t', 4, 4);
    EXPECT_EQ(waits, (QStringList{"carol\tcarol-|a.txt|waiting", "carol\tcarol-|b.bin|waiting",
                                  "carol\tcarol-|notice|waiting"}));

    ASSERT_TRUE(members[1]->start(port));
    TQMemberManager::add(*member(1));
    // The sender object is gone by now and no retrier runs, so this call works from the ledger
    // alone. The 3 are the two files and the notice.
    EXPECT_EQ(TQDeliveryLedger::retryWaiting(QStringLiteral("carol")), 3);
    EXPECT_TRUE(TQDeliveryLedger::pending().isEmpty());
    EXPECT_EQ(fileBytes(members[1]->path(QStringLiteral("_RECVBOX/a.txt"))), "first file");
    EXPECT_EQ(fileBytes(members[1]->path(QStringLiteral("_RECVBOX/b.bin"))), fileBytes(files[1]));
    const QString notice = QStringLiteral("アリス からデータの一斉送信が行われました。受信専用ボックスを確認してください。");
    EXPECT_TRUE(waitFor([&] { return keptBy(1, key({QStringLiteral("carol")})) == QStringList{notice}; }));
    EXPECT_EQ(keptHere(key({QStringLiteral("carol")})), QStringList{notice});
    // bob had everything already: nothing went to him twice.
    EXPECT_EQ(QDir(members[0]->path(QStringLiteral("_RECVBOX"))).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(keptBy(0, key({QStringLiteral("bob")})), QStringList{notice});
}

TEST_F(ChatSendTest, AFailedDeliveryWaitsForTheUsersRetry)
{
    // A member that answers and refuses (the message is for somebody else
    // there) is failed, not waiting: the backoff leaves it alone.
    auto wrong = record(QStringLiteral("erin"), QStringLiteral("erin-"), members[0]->address());
    // Erin's record points at bob's address, so the connection succeeds but the member there is
    // not erin.
    const auto outcome = TQChatSender::send({wrong}, QStringLiteral("人違い"));
    ASSERT_EQ(outcome.result, TQChatSender::Result::Queued);
    ASSERT_EQ(outcome.deliveries.size(), 1);
    EXPECT_EQ(outcome.deliveries[0].state, TQDeliveryLedger::Failed);
    EXPECT_FALSE(outcome.deliveries[0].error.isEmpty());
    // Only waiting deliveries are taken here, so the failed one is not even tried. retryFailed
    // does try it and is refused again, which is why it returns 0 as well.
    EXPECT_EQ(TQDeliveryLedger::retryWaiting(), 0);
    EXPECT_EQ(TQDeliveryLedger::retryFailed(), 0);
    // The two tries are the first send and the one by retryFailed. A count of 3 would mean that
    // retryWaiting had touched the failed delivery too.
    EXPECT_EQ(TQDeliveryLedger::deliveries(outcome.deliveries[0].outboxId)[0].tries, 2);
}
