// Commands 13, 14, 17, 18 and 19 between the real command engine and a real
// sharing server on loopback, plus raw packets where a peer misbehaves.

#include "boxes/fileoperationmanager.h"
#include "core/config.h"
#include "core/connectmonitor2.h"
#include "core/globaldata.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "core/chatmsgmanager.h"
#include "core/memberinfo.h"
#include "core/chatnotifier.h"
#include "members/membermanager.h"
#include "protocol/commands/getdiskcapacity.h"
#include "protocol/commands/getfilesystem.h"
#include "protocol/commands/getmemberinfo.h"
#include "protocol/commands/getzuvomodechangetime.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/sendchatmsg.h"
#include "protocol/errors.h"
#include "protocol/server.h"
#include "tests/protocol/peers.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <QDate>
#include <QDir>

using namespace peers;

namespace {

// Each test gets a fresh server on a port of its own, inside this same process, so a test plays
// both sides: it sets the user settings and global data the server answers from, then asks through
// a command object or hand-built packets. The command helpers wait for the conversation to end
// before they return a result. The chat manager, member list, connect monitor and global data are
// shared by the whole process, which is why SetUp and TearDown reset much of them. Everything the
// server is to answer with must be set before the request is sent.
class MemberCommandsTest : public SandboxedTest
{
protected:
    // The store, the user id and the bind address are in place before the server starts, so the
    // first conversation already finds them. This computer is member "u1" in all tests here, and
    // the chat tests address their messages to that id or deliberately to another one.
    void SetUp() override
    {
        SandboxedTest::SetUp();
        useOwnKeychainService();
        global()->setManagedObjectContext(TQStore::managedObjectContext());
        ASSERT_TRUE(global()->managedObjectContext());
        TQChatMsgManager::resetForTesting();
        TQUserSetting::setUserId(QStringLiteral("u1"));
        TQConfig::set(TQConfig::BindAddress, QStringLiteral("127.0.0.1"));
        // Port 0 lets the system choose a free port, so the number can only be read back once the
        // server has started.
        server.startWithPort(0);
        port = quint32(server.port());
    }
    // The server stops first, so the members, the clock and the schedule are taken away only after
    // it has been told to end. The clock must go back to nullptr because the monitor outlives the
    // test, and a later test would otherwise run on a fixed time.
    void TearDown() override
    {
        server.stop();
        TQMemberManager::removeAll();
        TQConnectMonitor2::sharedManager()->setClockForTesting(nullptr);
        TQConnectMonitor2::sharedManager()->resetForTesting();
        SandboxedTest::TearDown();
    }

    static TQGlobalData *global() { return TQGlobalData::sharedManager(); }

    // Waits for a command that runs in the background: first for isEnd, then in waitForEnd. A
    // failed ASSERT leaves only this helper, so a command that never ends is recorded as a
    // failure, skips waitForEnd and lets the calling test go on. Results such as lastError are
    // read after this call.
    template<class Command>
    static void finish(Command &command)
    {
        ASSERT_TRUE(waitFor([&] { return command.isEnd(); }));
        command.waitForEnd();
    }

    // Runs command 13 through the real client side, so the attributes have been written as XML by
    // the server and parsed again. The checks use EXPECT because ASSERT needs a function that
    // returns void; callers therefore test the returned pointer themselves.
    std::shared_ptr<TQMemberInfo> askMember()
    {
        TQGetMemberInfoCommand command;
        command.begin(QStringLiteral("127.0.0.1"), port);
        finish(command);
        EXPECT_EQ(command.lastError(), 0);
        return command.memberInfo();
    }

    // Sends a chat message to this server; answers lastError.
    int sendChat(const QString &toId, const QString &text, const QString &toIds = QStringLiteral("u1;u3"))
    {
        // The sender is fixed as u2, and toId names the one member this copy is meant for, apart
        // from toIds, the list of all recipients. With toIds "u1;u3" and toId "u3" the server must
        // refuse, although u1 is in the list.
        TQSendChatMsgCommand command;
        command.begin(QStringLiteral("127.0.0.1"), port, QStringLiteral("u2"), QStringLiteral("Hanako"),
                      QStringLiteral("127.0.0.2"), toIds, QStringLiteral("Taro;Jiro"),
                      QStringLiteral("127.0.0.1;127.0.0.3"), QStringLiteral("130000000000000000"), text, toId);
        finish(command);
        EXPECT_EQ(command.toId(), toId);
        return command.lastError();
    }

    // The key names everyone in the conversation, here the sender u2 with the recipients u1 and
    // u3, so a message sent to u1 alone is not found by it. The day is this computer's current
    // date, not the sendDate field, which the tests fill with fixed values.
    static QList<TQChatMsg> todaysMessages()
    {
        return TQChatMsgManager::findByDate(QDate::currentDate(), QStringLiteral("u1;u2;u3"));
    }

    TQServer server;
    quint32 port = 0;
};

// Reads the answer twice: as raw bytes, which pins the exact text and the attribute order, and
// then through the command, which shows that the parser gets the same values back. Byte 2 of a
// packet is the command, byte 3 the phase, and the payload starts at byte 8.
TEST_F(MemberCommandsTest, ClientMemberAnswersItsAttributesInOrder)
{
    TQUserSetting::setUserName(QStringLiteral("Taro"));
    TQUserSetting::setColorIndex(2);
    global()->setListenIp(QStringLiteral("192.168.100.3"));
    global()->setSoftType(TQSoftType::Client);
    global()->setApRssi(4);
    // Only the last component may leave this computer: "/var/tmp/_RECVBOX" is expected as
    // "_RECVBOX" in the answer.
    global()->setRecvBoxPath(QStringLiteral("/var/tmp/_RECVBOX"));

    RawClient raw{int(port)};
    ASSERT_TRUE(raw.send(packet(13, TQPacket::PhaseStart)));
    QByteArray reply;
    ASSERT_TRUE(raw.readPacket(reply));
    EXPECT_EQ(quint8(reply[2]), 13);
    EXPECT_EQ(quint8(reply[3]), TQPacket::PhaseFinish);
    const QByteArray body = reply.mid(8);
    EXPECT_EQ(TQPayload::readText(body),
              QStringLiteral("<?xml version=\"1.0\" ?><member id=\"u1\" ip=\"192.168.100.3\" name=\"Taro\" "
                             "online=\"1\" soft_type=\"1\" disk_total_size=\"0\" disk_free_size=\"0\" "
                             "signal_scale=\"4\" tab_color=\"2\" data_recv_path=\"_RECVBOX\" "
                             "zuvo_drive_path=\"\" />"));
    // Checked on the raw bytes, since the comparison of decoded text above need not show a
    // trailing NUL. A character takes two bytes, so a terminator would appear as two zero bytes
    // after the closing bracket.
    EXPECT_FALSE(body.endsWith(QByteArray(2, '\0'))) << "no terminating NUL";
    ASSERT_TRUE(raw.send(packet(13, TQPacket::PhaseFinish)));
    EXPECT_TRUE(raw.waitClosed());

    const auto member = askMember();
    ASSERT_TRUE(member);
    EXPECT_EQ(member->memberId(), QStringLiteral("u1"));
    EXPECT_EQ(member->memberIp(), QStringLiteral("192.168.100.3"));
    EXPECT_TRUE(member->online());
    EXPECT_EQ(member->softType(), TQSoftType::Client);
    EXPECT_EQ(member->signalScale(), 4);
    EXPECT_EQ(member->tabColor(), 2);
    EXPECT_EQ(member->dataRecvPath(), QStringLiteral("_RECVBOX"));
    EXPECT_EQ(member->zuvoDrivePath(), QString());
}

// Each name is a different trap for the XML round trip. A literal tab or line feed in an attribute
// is turned into a space by an XML parser unless it is written as a character reference, "&amp;
// literally" must be neither left escaped nor decoded twice, and the emoji needs two UTF-16 units.
TEST_F(MemberCommandsTest, NamesThatNeedEscapingComeBackUnchanged)
{
    const QStringList names{
        QStringLiteral("Tom & Jerry"), QStringLiteral("say \"hi\""), QStringLiteral("<b>bold</b>"),
        QStringLiteral("a > b ' c"), QStringLiteral("&amp; literally"), QStringLiteral("tab\there\nline"),
        QStringLiteral("山田 太郎"), QStringLiteral("emoji \U0001F600"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        TQUserSetting::setUserName(name);
        global()->setRecvBoxPath(QStringLiteral("/var/tmp/R&D \"box\""));
        const auto member = askMember();
        ASSERT_TRUE(member);
        EXPECT_EQ(member->memberName(), name);
        EXPECT_EQ(member->dataRecvPath(), QStringLiteral("R&D \"box\""));
    }
}

// For server software the drive path is answered in full, unlike the receive box, which is cut to
// its last component. Only the total size is compared with a second reading, because free space
// can change between the two.
TEST_F(MemberCommandsTest, ServerMemberReportsTheDriveVolume)
{
    global()->setSoftType(TQSoftType::Server);
    setZuvoDrivePath(sandboxPath());
    const auto member = askMember();
    ASSERT_TRUE(member);
    EXPECT_EQ(member->softType(), TQSoftType::Server);
    EXPECT_EQ(member->zuvoDrivePath(), sandboxPath());
    EXPECT_EQ(member->diskTotalSize(), TQFileOperationManager::diskTotalSpace(sandboxPath()));
    EXPECT_GT(member->diskTotalSize(), 0u);
}

TEST_F(MemberCommandsTest, UnreadableMemberXmlGivesEmptyAttributes)
{
    // The reader hands back an object for text it cannot use, so callers get empty attributes and
    // an offline member and not a null pointer. The last two inputs do carry an id: it must be
    // ignored under another root element, and also when the member element is cut off before its
    // end.
    for (const QString &xml : {QString(), QStringLiteral("garbage"), QStringLiteral("<other id=\"x\"/>"),
                               QStringLiteral("<member id=\"x\"")}) {
        const auto member = TQMemberXml::read(xml);
        ASSERT_TRUE(member);
        EXPECT_TRUE(member->memberId().isEmpty()) << xml.toStdString();
        EXPECT_FALSE(member->online());
    }
}

TEST_F(MemberCommandsTest, AcceptedChatMessageArrivesUnchanged)
{
    // The semicolons matter because the id, name and address lists use the same character as their
    // separator; the text must not be split at them. The line feed and the non-ASCII characters
    // must survive as well.
    const QString text = QStringLiteral("1;2;3 「こんにちは」\nnext line");
    EXPECT_EQ(sendChat(QStringLiteral("u1"), text), 0);
    ASSERT_TRUE(waitFor([] { return todaysMessages().size() == 1; }));
    const TQChatMsg got = todaysMessages().first();
    EXPECT_EQ(got.fromPersonId, QStringLiteral("u2"));
    EXPECT_EQ(got.fromPersonName, QStringLiteral("Hanako"));
    EXPECT_EQ(got.toPersonIds, QStringLiteral("u1;u3"));
    EXPECT_EQ(got.toPersonNames, QStringLiteral("Taro;Jiro"));
    EXPECT_EQ(got.sendDate, QStringLiteral("130000000000000000"));
    EXPECT_EQ(got.text, text);
}

TEST_F(MemberCommandsTest, ChatMessageForAnotherMemberIsRefusedWith17)
{
    EXPECT_EQ(sendChat(QStringLiteral("u3"), QStringLiteral("not yours")), TQError::OtherMember);
    // The finish packet has been handled once the next connection is served.
    EXPECT_EQ(sendChat(QStringLiteral("u1"), QStringLiteral("yours")), 0);
    ASSERT_TRUE(waitFor([] { return !todaysMessages().isEmpty(); }));
    // Exactly one message means that the refused one was not stored, even though its recipient
    // list includes this member.
    ASSERT_EQ(todaysMessages().size(), 1);
    EXPECT_EQ(todaysMessages().first().text, QStringLiteral("yours"));
}

TEST_F(MemberCommandsTest, ChatMessagesWithMissingFieldsAreRefusedWith1)
{
    // The wire order is sender id, name and address, then the recipients' ids, names and
    // addresses, then the send date, the text and the id of the member addressed. The position
    // alone gives a field its meaning, so dropping one from the end takes away the addressee.
    QStringList nine{QStringLiteral("u2"), QStringLiteral("Hanako"), QStringLiteral("127.0.0.2"),
                     QStringLiteral("u1"), QStringLiteral("Taro"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("1"), QStringLiteral("hello"), QStringLiteral("u1")};
    struct Case
    {
        const char *name;
        QByteArray payload;
        quint8 phase;
    };
    // The encoder ends every field with a two-byte NUL, so removing two bytes leaves the ninth
    // field, "u1", complete but unterminated. It still counts as a field, and the message is
    // accepted.
    QByteArray noTrailingNul = TQSendChatMsgCommand::encode(nine);
    noTrailingNul.chop(2);
    // What decides is whether nine fields are there, not whether they hold anything: eight or none
    // are refused, while nine with an empty text pass.
    const QList<Case> cases{
        {"eight fields", TQSendChatMsgCommand::encode(nine.mid(0, 8)), TQPacket::PhaseError},
        {"nothing", QByteArray(), TQPacket::PhaseError},
        {"nine without the last NUL", noTrailingNul, TQPacket::PhaseContinue},
        {"nine with an empty text", TQSendChatMsgCommand::encode(QStringList(nine).replaceInStrings(
                                        QStringLiteral("hello"), QString())),
         TQPacket::PhaseContinue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw{int(port)};
        ASSERT_TRUE(raw.send(packet(14, TQPacket::PhaseStart, c.payload)));
        QByteArray reply;
        ASSERT_TRUE(raw.readPacket(reply));
        EXPECT_EQ(quint8(reply[3]), c.phase);
        if (c.phase == TQPacket::PhaseError) {
            // An error packet is the 8-byte header followed by one byte with the error code, 9
            // bytes in all.
            ASSERT_EQ(reply.size(), 9);
            EXPECT_EQ(quint8(reply[8]), TQError::Failed);
        }
        ASSERT_TRUE(raw.send(packet(14, TQPacket::PhaseFinish)));
        EXPECT_TRUE(raw.waitClosed());
    }
    // Two of the four cases are accepted, and both are stored. The key is "u1;u2" here because
    // these messages name u1 as their only recipient.
    EXPECT_EQ(TQChatMsgManager::findByDate(QDate::currentDate(), QStringLiteral("u1;u2")).size(), 2);
}

// The acceptance is the sender's only answer: once it has arrived, the
// message is in the store, whether or not the finish packet follows.
TEST_F(MemberCommandsTest, AcceptedMessageIsStoredBeforeTheAcceptance)
{
    {
        // The inner block ends this connection without a finish packet, as a peer that vanishes
        // would. The next send then shows that the server still serves others and that the first
        // message stays.
        RawClient raw{int(port)};
        ASSERT_TRUE(raw.send(packet(14, TQPacket::PhaseStart,
                                    TQSendChatMsgCommand::encode(
                                        {QStringLiteral("u2"), QStringLiteral("Hanako"), QStringLiteral("127.0.0.2"),
                                         QStringLiteral("u1;u3"), QStringLiteral("Taro"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("1"), QStringLiteral("no finish"), QStringLiteral("u1")}))));
        QByteArray reply;
        ASSERT_TRUE(raw.readPacket(reply));
        EXPECT_EQ(quint8(reply[3]), TQPacket::PhaseContinue);
        // There is deliberately no waitFor here: waiting would hide a server that answers first
        // and stores afterwards.
        ASSERT_EQ(todaysMessages().size(), 1) << "stored before the acceptance was sent";
        EXPECT_EQ(todaysMessages().first().text, QStringLiteral("no finish"));
    }
    EXPECT_EQ(sendChat(QStringLiteral("u1"), QStringLiteral("kept")), 0);
    // No waiting: the sender's call has returned, so the message is stored.
    ASSERT_EQ(todaysMessages().size(), 2);
    EXPECT_EQ(todaysMessages().last().text, QStringLiteral("kept"));
}

TEST_F(MemberCommandsTest, MessageTheStoreCannotKeepIsRefusedWith1)
{
    // The switch acts on the context the server stores through, so it must be off again before the
    // next message. A failed check inside sendChat does not leave this test, so the line that
    // turns it off is still reached.
    global()->managedObjectContext()->failWritesForTesting(true);
    EXPECT_EQ(sendChat(QStringLiteral("u1"), QStringLiteral("lost")), TQError::Failed);
    global()->managedObjectContext()->failWritesForTesting(false);
    EXPECT_TRUE(todaysMessages().isEmpty());

    EXPECT_EQ(sendChat(QStringLiteral("u1"), QStringLiteral("kept")), 0);
    // A count of one also shows that the lost message was not left pending and written along with
    // the next successful one.
    ASSERT_EQ(todaysMessages().size(), 1);
    EXPECT_EQ(todaysMessages().first().text, QStringLiteral("kept"));
}

// The sender of a message is the member at the other end of the connection:
// real connections from one loopback address that write another's.
TEST_F(MemberCommandsTest, AChatMessageIsFromTheMemberItsConnectionComesFrom)
{
    const auto member = [](const char *id, const char *name, const char *ip) {
        TQMemberInfo m;
        m.setMemberId(QString::fromLatin1(id));
        m.setMemberName(QString::fromLatin1(name));
        m.setMemberIp(QString::fromLatin1(ip));
        return m;
    };
    TQMemberManager::add(member("u2", "Hanako", "127.0.0.2"));
    TQMemberManager::add(member("u3", "Jiro", "127.0.0.3"));
    QMutex lock;
    QList<TQChatMsg> arrived;
    QObject context;
    // With a direct connection the slot runs in the thread that emits the signal, without needing
    // an event loop in the test, so the list is guarded by the mutex. The context object is
    // declared after the mutex and the list and is therefore destroyed before them, which
    // disconnects the slot while both still exist.
    QObject::connect(TQChatMsgManager::notifier(), &TQChatNotifier::messageArrived, &context,
                     [&](const QString &, const TQChatMsg &msg) {
                         QMutexLocker l(&lock);
                         arrived << msg;
                     }, Qt::DirectConnection);
    const QString forged = QStringLiteral("chat message with a sender other than its connection's member: written "
                                          "id=u2 name=Hanako ip=127.0.0.2 , connection 127.0.0.3; stored as from id=u3 name=Jiro");
    const struct
    {
        const char *what;
        const char *source;                     // the address the connection comes from
        const char *id, *name, *ip;             // the sender as written
        const char *storedId, *storedName;      // nullptr: refused with error 1
        QString logged;                         // a line the log must hold, if any
    } cases[] = {
        {"a member writing itself", "127.0.0.2", "u2", "Hanako", "127.0.0.2", "u2", "Hanako", {}},
        {"another member's id and address", "127.0.0.3", "u2", "Hanako", "127.0.0.2", "u3", "Jiro", forged},
        {"another member's id with its own address", "127.0.0.3", "u2", "Hanako", "127.0.0.3", "u3", "Jiro", {}},
        {"its own id with another's address", "127.0.0.2", "u2", "Hanako", "127.0.0.3", "u2", "Hanako",
         QStringLiteral("chat message: sender id=u2 wrote the address 127.0.0.3; it connected from 127.0.0.2")},
        {"a known member's id from an address nobody known uses", "127.0.0.4", "u2", "Hanako", "127.0.0.2", nullptr,
         nullptr, QStringLiteral("chat message refused: written id=u2 name=Hanako ip=127.0.0.2 is a member known at "
                                 "another address, connection 127.0.0.4 is nobody known")},
        {"a member not discovered yet, writing another address", "127.0.0.5", "u5", "Goro", "127.0.0.9", "u5", "Goro",
         QStringLiteral("chat message with a sender address other than its connection's: written id=u5 name=Goro "
                        "ip=127.0.0.9 , connection 127.0.0.5; nobody known there, stored with the connection's address")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Messages of earlier cases stay in the store, so each case has its own text by which it
        // is found again.
        const QString text = QStringLiteral("message %1").arg(++n);
        {
            // The lock is held only for the clearing. Kept any longer, it would block the slot,
            // and with it the thread that delivers the message this case is about to send.
            QMutexLocker l(&lock);
            arrived.clear();
        }
        // The third argument is the address the client connects from. It is what the server sees
        // as the peer, independent of the address written in the message.
        RawClient raw{int(port), "127.0.0.1", c.source};
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.send(packet(14, TQPacket::PhaseStart,
                                    TQSendChatMsgCommand::encode(
                                        {QString::fromLatin1(c.id), QString::fromLatin1(c.name), QString::fromLatin1(c.ip),
                                         QStringLiteral("u1"), QStringLiteral("Taro"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("130000000000000000"), text, QStringLiteral("u1")}))));
        QByteArray reply;
        ASSERT_TRUE(raw.readPacket(reply));
        if (!c.storedId) {
            EXPECT_EQ(quint8(reply[3]), TQPacket::PhaseError);
            ASSERT_EQ(reply.size(), 9);
            EXPECT_EQ(quint8(reply[8]), TQError::Failed);
        } else {
            EXPECT_EQ(quint8(reply[3]), TQPacket::PhaseContinue);
        }
        // The log, the store and the arrivals are looked at only after the server has closed the
        // connection, when the conversation is over.
        ASSERT_TRUE(raw.send(packet(14, TQPacket::PhaseFinish)));
        EXPECT_TRUE(raw.waitClosed());
        if (!c.logged.isEmpty())
            EXPECT_TRUE(log.contains(c.logged)) << qPrintable(log.lines().join(u'\n'));

        // The conversation it is stored in is the one with the connection's member.
        for (const char *id : {"u2", "u3", "u5"}) {
            // All three possible conversations are searched, so a message filed under the wrong
            // member is caught as well as a missing one. In the second case u3 must give 1 while
            // u2 and u5 give 0; for a refused message all three give 0.
            const QString key = TQChatMsgManager::makeChatKey({QStringLiteral("u1"), QString::fromLatin1(id)});
            int found = 0;
            for (const TQChatMsg &m : TQChatMsgManager::findByDate(QDate::currentDate(), key))
                if (m.text == text) {
                    ++found;
                    EXPECT_EQ(m.fromPersonName, QString::fromLatin1(c.storedName));
                }
            EXPECT_EQ(found, c.storedId && qstrcmp(id, c.storedId) == 0 ? 1 : 0) << id;
        }
        // This lock lasts to the end of the loop body and is released before the next case clears
        // the list, which matters because the mutex is not recursive.
        QMutexLocker l(&lock);
        if (c.storedId) {
            ASSERT_EQ(arrived.size(), 1);
            EXPECT_EQ(arrived.first().fromPersonId, QString::fromLatin1(c.storedId));
            EXPECT_EQ(arrived.first().fromPersonIp, QString::fromLatin1(c.source)) << "replies go to the connection's member";
        } else {
            EXPECT_TRUE(arrived.isEmpty());
        }
    }
}

TEST_F(MemberCommandsTest, ModeChangeTimeHandsOutSlotsFromTheSharedSchedule)
{
    const qint64 now = 13000000000;
    // The schedule belongs to the whole process, and a client left over in it would move the slots
    // expected below.
    TQConnectMonitor2::sharedManager()->resetForTesting();
    TQConnectMonitor2::sharedManager()->setClockForTesting([now] { return now; });
    global()->setSoftMode(TQDeviceMode::AccessPoint);

    // The last number is the client's own clock. The server answers with a slot on its clock and
    // the same moment on the client's: the first slot is 120 after now, so 500 becomes 620.
    TQClientInfo first{QStringLiteral("192.168.100.101"), 0, 500};
    TQGetZuvoModeChangeTimeCommand command;
    command.begin(QStringLiteral("127.0.0.1"), port, &first);
    EXPECT_TRUE(command.isEnd()) << "synchronous";
    EXPECT_EQ(command.lastError(), 0);
    EXPECT_EQ(first.apTime, now + 120);
    EXPECT_EQ(first.clientTime, 620);
    EXPECT_EQ(first.ip, QStringLiteral("192.168.100.101"));

    TQClientInfo second{QStringLiteral("192.168.100.102"), 0, 900};
    // A temporary command is enough because begin is synchronous and has filled in the record by
    // the time it returns. The second client gets the next slot, 240 after now, so its 900 becomes
    // 1140.
    TQGetZuvoModeChangeTimeCommand().begin(QStringLiteral("127.0.0.1"), port, &second);
    EXPECT_EQ(second.apTime, now + 240);
    EXPECT_EQ(second.clientTime, 1140);
    ASSERT_EQ(TQConnectMonitor2::sharedManager()->clientList().size(), 2);
    EXPECT_EQ(TQConnectMonitor2::sharedManager()->clientList()[1].ip, QStringLiteral("192.168.100.102"));

    // Slots are handed out in access point mode only. After a refusal the caller's record must be
    // untouched, which the odd values 7 and 8 make visible.
    global()->setSoftMode(TQDeviceMode::Client);
    TQClientInfo refused{QStringLiteral("192.168.100.103"), 7, 8};
    TQGetZuvoModeChangeTimeCommand late;
    late.begin(QStringLiteral("127.0.0.1"), port, &refused);
    EXPECT_EQ(late.lastError(), TQError::Failed);
    EXPECT_EQ(refused.apTime, 7);
    EXPECT_EQ(refused.clientTime, 8);
}

TEST_F(MemberCommandsTest, ModeChangeRecordLayout)
{
    // The record is 32 bytes of address, 8 of apTime and 8 of clientTime. The address field holds
    // 16 two-byte units, the last one kept for the NUL, so this overlong text is cut after 15
    // characters, the length of the longest dotted IPv4 address.
    const TQClientInfo info{QStringLiteral("255.255.255.255-and-more"), -2, 0x0102030405060708};
    const QByteArray record = TQModeChangeRecord::encode(info);
    ASSERT_EQ(record.size(), 48);
    EXPECT_EQ(TQPayload::readText(record.first(32)), QStringLiteral("255.255.255.255"));
    EXPECT_EQ(record.mid(30, 2), QByteArray(2, '\0')) << "room for the NUL";
    // Both times are signed 64-bit numbers with the lowest byte first: -2 is fe followed by seven
    // ff bytes, and 0x0102030405060708 starts with 08.
    EXPECT_EQ(record.mid(32, 8), QByteArray::fromHex("feffffffffffffff"));
    EXPECT_EQ(record.mid(40, 8), QByteArray::fromHex("0807060504030201"));
    const auto back = TQModeChangeRecord::decode(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->apTime, -2);
    EXPECT_FALSE(TQModeChangeRecord::decode(record.left(47)));

    RawClient raw{int(port)};
    ASSERT_TRUE(raw.send(packet(17, TQPacket::PhaseStart, record.left(40))));
    QByteArray reply;
    ASSERT_TRUE(raw.readPacket(reply));
    EXPECT_EQ(quint8(reply[3]), TQPacket::PhaseError) << "a short record is malformed";
}

TEST_F(MemberCommandsTest, FileSystemAndCapacityOfPaths)
{
    global()->setSoftType(TQSoftType::Server);
    ASSERT_TRUE(QDir().mkpath(pathIn(QStringLiteral("drive/Box1"))));
    setZuvoDrivePath(pathIn(QStringLiteral("drive")));
    struct Case
    {
        const char *path;
        int error;
    };
    // Paths are taken relative to the drive, with or without a leading separator, and "/" is the
    // drive itself. The last path would lead back to the existing Box1, yet it gives the same
    // error as a missing folder, because stepping above the drive is refused wherever the path
    // ends.
    const QList<Case> cases{{"Box1", 0}, {"\\Box1", 0}, {"/", 0}, {"Missing", 3}, {"\\..\\drive\\Box1", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        TQGetFileSystemCommand fs;
        fs.begin(QStringLiteral("127.0.0.1"), port, QString::fromLatin1(c.path));
        finish(fs);
        EXPECT_EQ(fs.lastError(), c.error);
        // After an error the name stays empty, so a caller must look at lastError before using it.
        EXPECT_EQ(fs.fileSystemName(), c.error ? QString() : QStringLiteral("NO NAME"));

        TQGetDiskCapacityCommand disk;
        disk.begin(QStringLiteral("127.0.0.1"), port, QString::fromLatin1(c.path));
        finish(disk);
        EXPECT_EQ(disk.lastError(), c.error);
        if (!c.error) {
            // The expected size is that of the drive, although the path may name a folder in it.
            // Free space is only bounded by the total, since other programs may change it at any
            // time.
            EXPECT_EQ(disk.totalSize(), TQFileOperationManager::diskTotalSpace(pathIn(QStringLiteral("drive"))));
            EXPECT_GT(disk.totalSize(), 0u);
            EXPECT_LE(disk.freeSize(), disk.totalSize());
        }
    }
}

TEST_F(MemberCommandsTest, CapacityReportsTheDriveVolumeNotTheNamedFolder)
{
    // /proc is its own volume; a link to it from the drive is refused, so the
    // named folder can only ever be the drive's. The sizes must not follow
    // a folder whose file system differs from the drive's own either.
    global()->setSoftType(TQSoftType::Client);
    setZuvoDrivePath(QString());
    global()->setRecvBoxPath(QStringLiteral("/proc"));
    TQGetDiskCapacityCommand disk;
    disk.begin(QStringLiteral("127.0.0.1"), port, QStringLiteral("\\proc"));
    finish(disk);
    // Success and zero sizes belong together here: the path was found, but there is no drive to
    // measure. Callers can't take a total of 0 as the sign of a failed request.
    EXPECT_EQ(disk.lastError(), 0) << "this computer asking itself reaches any existing path";
    EXPECT_EQ(disk.totalSize(), 0u) << "client software has no drive";
    EXPECT_EQ(disk.freeSize(), 0u);
}

} // namespace
