// Members on loopback find each other through the device emulator's DHCP
// table and link-up list, then exchange member information and chat
// messages. Every member but the test itself is this program started again
// as a member process (--member-peer) with a store of its own, listening on
// an address of its own at the port all members share.

#include "core/config.h"
#include "core/globaldata.h"
#include "core/misc.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "core/chatmsgmanager.h"
#include "core/memberinfo.h"
#include "members/membermanager.h"
#include "protocol/commands/sendchatmsg.h"
#include "protocol/server.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>

namespace {

const QString devicePassword = QStringLiteral("sim-secret");

// ---- the member process -------------------------------------------------

void say(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

// The same nine fields a message window sends, from this member.
int sendChat(const QString &ip, const QString &toIds, const QString &toId, const QString &text)
{
    TQGlobalData *global = TQGlobalData::sharedManager();
    TQSendChatMsgCommand command;
    command.begin(ip, quint32(TQConfig::sharingPort()), TQUserSetting::userId().value_or(QString()),
                  TQUserSetting::userName(), global->listenIp(), toIds, toIds, toIds,
                  QString::number(TQMisc::toWinFileTime(QDateTime::currentDateTimeUtc())), text, toId);
    command.waitForEnd();
    return command.lastError();
}

// On loopback every member is reachable as it is.
class LoopbackRoutes : public TQMemberRouteService
{
public:
    int deleteRouteItem(const QString &) override { return 0; }
    int addRouteItem(const QString &, const QString &) override { return 0; }
};

// Arguments: address port dataDir userId userName. Reads commands from
// standard input, one a line, and answers on standard output:
//   discover GATEWAY DEVICEPORT  -> "member ID IP" per member, then "end"
//   chat IP TOIDS TOID TEXT       -> "sent CODE"
//   messages CHATKEY              -> "message FROM TEXT" per message, then "end"
int runMemberPeer(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 7)
        return 2;
    const QString address = QString::fromLocal8Bit(argv[2]);
    TQConfig::set(TQConfig::DataDir, QString::fromLocal8Bit(argv[4]));
    TQConfig::set(TQConfig::BindAddress, address);
    TQConfig::set(TQConfig::HostAddresses, address);
    TQConfig::set(TQConfig::SharingPort, QString::fromLocal8Bit(argv[3]));
    TQConfig::set(TQConfig::DevicePassword, devicePassword);
    TQGlobalData *global = TQGlobalData::sharedManager();
    global->setManagedObjectContext(TQStore::managedObjectContext());
    if (!global->managedObjectContext())
        return 3;
    TQUserSetting::setUserId(QString::fromLocal8Bit(argv[5]));
    TQUserSetting::setUserName(QString::fromLocal8Bit(argv[6]));
    global->setListenIp(address);
    global->setSoftType(TQSoftType::Client);
    LoopbackRoutes routes;
    TQMemberManager::setRouteService(&routes);
    TQServer server;
    server.startWithPort(TQConfig::sharingPort());
    say(QStringLiteral("ready"));

    QTextStream in(stdin);
    for (QString line; in.readLineInto(&line);) {
        const QStringList w = line.split(u' ');
        if (w.value(0) == QStringLiteral("discover") && w.size() == 3) {
            global->setGatewayIp(w[1]);
            TQConfig::set(TQConfig::DeviceHttpPort, w[2]);
            TQMemberManager::getAllZuvoMembers();
            for (const auto &m : TQMemberManager::findAll())
                say(QStringLiteral("member %1 %2").arg(m->memberId(), m->memberIp()));
            say(QStringLiteral("end"));
        } else if (w.value(0) == QStringLiteral("chat") && w.size() >= 5) {
            say(QStringLiteral("sent %1").arg(sendChat(w[1], w[2], w[3], w.mid(4).join(u' '))));
        } else if (w.value(0) == QStringLiteral("messages") && w.size() == 2) {
            for (const TQChatMsg &m : TQChatMsgManager::findByDate(QDate::currentDate(), w[1]))
                say(QStringLiteral("message %1 %2").arg(m.fromPersonId, m.text));
            say(QStringLiteral("end"));
        }
    }
    server.stop();
    return 0;
}

// ---- the test side ------------------------------------------------------

// Routes that discovery asked for, in order.
class RecordingRoutes : public TQMemberRouteService
{
public:
    int deleteRouteItem(const QString &ip) override
    {
        std::lock_guard l(lock);
        calls << QStringLiteral("delete %1").arg(ip);
        return 0;
    }
    int addRouteItem(const QString &ip, const QString &gateway) override
    {
        std::lock_guard l(lock);
        calls << QStringLiteral("add %1 %2").arg(ip, gateway);
        return 0;
    }
    std::mutex lock;
    QStringList calls;
};

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

class MemberNetworkTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // Addresses of this test process only, so parallel runs never meet.
        const int pid = int(::getpid());
        m_a = 100 + pid % 50;
        m_b = 1 + (pid / 50) % 250;
        m_port = freePort();
        TQConfig::set(TQConfig::SharingPort, QString::number(m_port));
        TQConfig::set(TQConfig::DevicePassword, devicePassword);
        TQConfig::set(TQConfig::BindAddress, ip(10));
        TQConfig::set(TQConfig::HostAddresses, ip(10));
        global()->setManagedObjectContext(TQStore::managedObjectContext());
        ASSERT_TRUE(global()->managedObjectContext());
        TQUserSetting::setUserId(QStringLiteral("parent"));
        TQUserSetting::setUserName(QStringLiteral("Parent"));
        global()->setListenIp(ip(10));
        global()->setSoftType(TQSoftType::Client);
        TQChatMsgManager::resetForTesting();
        TQMemberManager::removeAll();
        TQMemberManager::setRouteService(&routes);
        server.startWithPort(m_port);
    }
    void TearDown() override
    {
        for (auto &[name, peer] : m_peers)
            stopPeer(*peer);
        if (m_sim) {
            m_sim->terminate();
            stopProcess(m_sim.get());
        }
        server.stop();
        TQMemberManager::setRouteService(nullptr);
        TQMemberManager::removeAll();
        SandboxedTest::TearDown();
    }

    static TQGlobalData *global() { return TQGlobalData::sharedManager(); }
    QString ip(int last) const { return QStringLiteral("127.%1.%2.%3").arg(m_a).arg(m_b).arg(last); }
    // The server computer of the device that has joined the access point.
    QString linkedIp() const { return QStringLiteral("127.%1.%2.100").arg(m_a + 50).arg(m_b); }

    static void stopProcess(QProcess *p)
    {
        if (!p || p->state() == QProcess::NotRunning)
            return;
        p->closeWriteChannel();
        if (!p->waitForFinished(5000))
            p->kill();
        p->waitForFinished(5000);
    }
    void stopPeer(QProcess &p) { stopProcess(&p); }

    bool startEmulator(const QStringList &dhcp)
    {
        const QString mac = QStringLiteral("0012347F%1%2")
                                .arg(m_a + 50, 2, 16, QLatin1Char('0'))
                                .arg(m_b, 2, 16, QLatin1Char('0'))
                                .toUpper();
        const QJsonObject scenario{
            {QStringLiteral("devices"),
             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("ap")},
                                    {QStringLiteral("address"), ip(1)},
                                    {QStringLiteral("dhcp"), QJsonArray::fromStringList(dhcp)},
                                    {QStringLiteral("linkup"), QJsonArray{mac}}}}}};
        const QString file = pathIn(QStringLiteral("scenario.json"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(QJsonDocument(scenario).toJson());
        out.close();
        m_sim = std::make_unique<QProcess>();
        m_sim->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sim->start(QStringLiteral(VELMORA_BINARY_DIR "/tools/device-sim/velmora-device-sim"),
                     {QStringLiteral("--listen"), ip(1), QStringLiteral("--port"), QStringLiteral("0"),
                      QStringLiteral("--scenario"), file, QStringLiteral("--password"), devicePassword,
                      QStringLiteral("--quiet")});
        const QString first = readLine(*m_sim);
        m_devicePort = first.toInt();
        if (m_devicePort == 0)
            return false;
        TQConfig::set(TQConfig::DeviceHttpPort, QString::number(m_devicePort));
        global()->setGatewayIp(ip(1));
        return true;
    }

    static QString readLine(QProcess &p, int limitMs = 30000)
    {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(limitMs))
                return QString();
        return QString::fromUtf8(p.readLine()).trimmed();
    }

    // Starts a member process; false when it did not come up.
    bool startPeer(const QString &name, const QString &address, const QString &userId, const QString &userName)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--member-peer"), address, QString::number(m_port),
                  pathIn(QStringLiteral("peer-") + name), userId, userName});
        const bool ready = readLine(*p) == QStringLiteral("ready");
        m_peers[name] = std::move(p);
        return ready;
    }

    QProcess &peer(const QString &name) { return *m_peers.at(name); }

    // Sends one command line and collects the answer lines up to "end".
    QStringList ask(const QString &name, const QString &line, bool untilEnd = true)
    {
        QProcess &p = peer(name);
        p.write((line + u'\n').toUtf8());
        QStringList lines;
        for (;;) {
            const QString got = readLine(p);
            if (got.isEmpty() || got == QStringLiteral("end"))
                return lines;
            lines << got;
            if (!untilEnd)
                return lines;
        }
    }

    std::map<QString, std::unique_ptr<QProcess>> m_peers;
    std::unique_ptr<QProcess> m_sim;
    RecordingRoutes routes;
    TQServer server;
    int m_a = 0, m_b = 0, m_port = 0, m_devicePort = 0;
};

QStringList registryIds()
{
    QStringList ids;
    for (const auto &m : TQMemberManager::findAll())
        ids << m->memberId();
    ids.sort();
    return ids;
}

TEST_F(MemberNetworkTest, DiscoveryThroughTheDeviceTablesWithDuplicatesAndOwnId)
{
    ASSERT_TRUE(startPeer(QStringLiteral("alice"), ip(11), QStringLiteral("alice"), QStringLiteral("Alice")));
    ASSERT_TRUE(startPeer(QStringLiteral("bob"), ip(12), QStringLiteral("bob"), QStringLiteral("Bob")));
    ASSERT_TRUE(startPeer(QStringLiteral("alice2"), ip(13), QStringLiteral("alice"), QStringLiteral("Alice2")));
    ASSERT_TRUE(startPeer(QStringLiteral("twin"), ip(14), QStringLiteral("parent"), QStringLiteral("Twin")));
    ASSERT_TRUE(startPeer(QStringLiteral("carol"), linkedIp(), QStringLiteral("carol"), QStringLiteral("Carol")));
    // .15 is in the table but nothing listens there.
    ASSERT_TRUE(startEmulator({ip(10), ip(11), ip(12), ip(13), ip(14), ip(15)}));

    TQMemberManager::getAllZuvoMembers();
    EXPECT_EQ(registryIds(), (QStringList{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")}));
    const auto alice = TQMemberManager::findByMemberId(QStringLiteral("alice"));
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->memberName(), alice->memberIp() == ip(11) ? QStringLiteral("Alice") : QStringLiteral("Alice2"))
        << "one of the two answers, whole";
    EXPECT_EQ(TQMemberManager::findByMemberId(QStringLiteral("carol"))->memberIp(), linkedIp());

    // Every address but this computer's own got its route through the gateway.
    QStringList expected;
    for (const QString &a : {linkedIp(), ip(11), ip(12), ip(13), ip(14), ip(15)})
        expected << QStringLiteral("delete %1").arg(a) << QStringLiteral("add %1 %2").arg(a, ip(1));
    EXPECT_EQ(routes.calls, expected);

    // The own id enters only when that one member is asked for itself.
    const auto twin = TQMemberManager::getZuvoMember(ip(14));
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->memberName(), QStringLiteral("Twin"));
    EXPECT_TRUE(TQMemberManager::findByMemberId(QStringLiteral("parent")));
    EXPECT_FALSE(TQMemberManager::getZuvoMember(ip(15)));

    // The members find each other the same way.
    const QStringList seenByBob = ask(QStringLiteral("bob"), QStringLiteral("discover %1 %2").arg(ip(1)).arg(m_devicePort));
    // This process and the twin both answer as "parent": whichever answer is
    // collected first is kept, the other adds nothing.
    const QStringList parents = seenByBob.filter(QStringLiteral("member parent "));
    ASSERT_EQ(parents.size(), 1);
    EXPECT_THAT(parents.first(), ::testing::AnyOf(QStringLiteral("member parent %1").arg(ip(10)),
                                                  QStringLiteral("member parent %1").arg(ip(14))));
    EXPECT_THAT(seenByBob, ::testing::Contains(QStringLiteral("member carol %1").arg(linkedIp())));
    EXPECT_EQ(seenByBob.filter(QStringLiteral("member alice ")).size(), 1);
    EXPECT_TRUE(seenByBob.filter(QStringLiteral("member bob ")).isEmpty());
}

TEST_F(MemberNetworkTest, EmptyGatewaySendsNothing)
{
    global()->setGatewayIp(QString());
    TQMemberManager::add([] {
        TQMemberInfo m;
        m.setMemberId(QStringLiteral("stale"));
        return m;
    }());
    TQMemberManager::getAllZuvoMembers();
    EXPECT_TRUE(TQMemberManager::findAll().isEmpty());
    EXPECT_TRUE(routes.calls.isEmpty());
}

TEST_F(MemberNetworkTest, MembersExchangeChatMessagesThatSurviveAKill)
{
    ASSERT_TRUE(startPeer(QStringLiteral("alice"), ip(11), QStringLiteral("alice"), QStringLiteral("Alice")));
    ASSERT_TRUE(startPeer(QStringLiteral("bob"), ip(12), QStringLiteral("bob"), QStringLiteral("Bob")));
    ASSERT_TRUE(startEmulator({ip(10), ip(11), ip(12)}));
    TQMemberManager::getAllZuvoMembers();
    ASSERT_EQ(registryIds(), (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));

    // From this member to both others, one copy each, as a message window sends.
    const QString toIds = QStringLiteral("alice;bob");
    for (const auto &m : TQMemberManager::findOnlineMember())
        EXPECT_EQ(sendChat(m->memberIp(), toIds, m->memberId(), QStringLiteral("hello; all")), 0);
    // A copy that names someone else is refused and never stored.
    EXPECT_EQ(sendChat(ip(12), toIds, QStringLiteral("alice"), QStringLiteral("misrouted")), 17);

    // A member stores a message on the finish packet, which the sender does
    // not wait for: ask until it is there.
    const QString key = QStringLiteral("alice;bob;parent");
    const QStringList delivered{QStringLiteral("message parent hello; all")};
    for (const QString name : {QStringLiteral("alice"), QStringLiteral("bob")}) {
        QStringList got;
        waitFor([&] {
            got = ask(name, QStringLiteral("messages ") + key);
            return !got.isEmpty();
        });
        EXPECT_EQ(got, delivered) << qPrintable(name);
    }

    // And back: Bob answers this member.
    EXPECT_EQ(ask(QStringLiteral("bob"), QStringLiteral("chat %1 parent parent hi back").arg(ip(10)), false),
              QStringList{QStringLiteral("sent 0")});
    ASSERT_TRUE(waitFor([] {
        return !TQChatMsgManager::findByDate(QDate::currentDate(), QStringLiteral("bob;parent")).isEmpty();
    }));
    const auto back = TQChatMsgManager::findByDate(QDate::currentDate(), QStringLiteral("bob;parent"));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first().fromPersonName, QStringLiteral("Bob"));
    EXPECT_EQ(back.first().text, QStringLiteral("hi back"));

    // Alice is killed outright; started again on the same store she still has it.
    peer(QStringLiteral("alice")).kill();
    peer(QStringLiteral("alice")).waitForFinished(5000);
    ASSERT_TRUE(startPeer(QStringLiteral("alice"), ip(11), QStringLiteral("alice"), QStringLiteral("Alice")));
    EXPECT_EQ(ask(QStringLiteral("alice"), QStringLiteral("messages ") + key),
              QStringList{QStringLiteral("message parent hello; all")});
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--member-peer") == 0)
        return runMemberPeer(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
