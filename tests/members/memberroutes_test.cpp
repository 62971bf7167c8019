// Discovery with the registry's own route service: every address the
// device's tables list is routed through the gateway by velmorad (the
// simulated backend on a private bus), and velmorad's route table shows it.
// Nothing listens at the members' addresses, so each probe is refused at
// once; the routes are asked for before any probe.

#include "core/exception.h"
#include "core/globaldata.h"
#include "core/serverproxy.h"
#include "core/memberinfo.h"
#include "members/membermanager.h"
#include "tests/daemon/daemonfixture.h"

#include <QDBusReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString devicePassword = QStringLiteral("sim-secret");

class MemberRoutesTest : public DaemonTest
{
protected:
    void SetUp() override
    {
        DaemonTest::SetUp();
        if (HasFatalFailure())
            return;
        // Addresses of this test process only, so parallel runs never meet.
        const int pid = int(::getpid());
        m_a = 200 + pid % 25;
        m_b = 1 + (pid / 25) % 250;
        TQConfig::set(TQConfig::DevicePassword, devicePassword);
        global()->setListenIp(ip(10));
        global()->setSoftType(TQSoftType::Client);
        TQMemberManager::setRouteService(nullptr); // the data-sharing service
        TQMemberManager::removeAll();
    }
    void TearDown() override
    {
        if (m_sim) {
            m_sim->terminate();
            m_sim->waitForFinished(5000);
        }
        TQMemberManager::removeAll();
        DaemonTest::TearDown();
    }

    static TQGlobalData *global() { return TQGlobalData::sharedManager(); }
    QString ip(int last) const { return QStringLiteral("127.%1.%2.%3").arg(m_a).arg(m_b).arg(last); }
    // The server computer of a device joined to the access point.
    QString linkedIp() const { return QStringLiteral("127.%1.%2.100").arg(m_a + 25).arg(m_b); }

    void startDaemon(const QString &network)
    {
        ASSERT_TRUE(daemon.start(*bus, {QStringLiteral("--backend"), QStringLiteral("simulated"),
                                        QStringLiteral("--devices"), pathIn(QStringLiteral("devices.json")),
                                        QStringLiteral("--networks"), network,
                                        QStringLiteral("--default-routes"), ip(1),
                                        QStringLiteral("--routes-file"), pathIn(QStringLiteral("routes.txt"))}))
            << qPrintable(daemon.output());
    }

    void startEmulator(const QStringList &dhcp)
    {
        const QString mac = QStringLiteral("0012347F%1%2")
                                .arg(m_a + 25, 2, 16, QLatin1Char('0'))
                                .arg(m_b, 2, 16, QLatin1Char('0'))
                                .toUpper();
        const QJsonObject scenario{{QStringLiteral("address"), ip(1)},
                                   {QStringLiteral("dhcp"), QJsonArray::fromStringList(dhcp)},
                                   {QStringLiteral("linkup"), QJsonArray{mac}}};
        const QString file = pathIn(QStringLiteral("scenario.json"));
        writeFile(file, QJsonDocument(scenario).toJson());
        m_sim = std::make_unique<QProcess>();
        m_sim->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sim->start(QStringLiteral(VELMORA_BINARY_DIR "/tools/device-sim/velmora-device-sim"),
                     {QStringLiteral("--listen"), ip(1), QStringLiteral("--port"), QStringLiteral("0"),
                      QStringLiteral("--scenario"), file, QStringLiteral("--password"), devicePassword,
                      QStringLiteral("--quiet")});
        while (!m_sim->canReadLine() && m_sim->waitForReadyRead(30000)) {
        }
        const int port = QString::fromUtf8(m_sim->readLine()).trimmed().toInt();
        ASSERT_NE(port, 0) << "the device emulator did not start";
        TQConfig::set(TQConfig::DeviceHttpPort, QString::number(port));
        global()->setGatewayIp(ip(1));
    }

    QStringList routeTable()
    {
        const QDBusReply<QStringList> r = rawCall(QStringLiteral("routeTable"), {}, QStringLiteral("/Simulator"),
                                                  QStringLiteral("com.velmora.Velmorad.Simulator"));
        return r.isValid() ? r.value() : QStringList{QStringLiteral("<no table>")};
    }
    QString via(const QString &destination, const QString &gateway) const
    {
        return QStringLiteral("%1 via %2").arg(destination, gateway);
    }

    int m_a = 0, m_b = 0;
    std::unique_ptr<QProcess> m_sim;
};

TEST_F(MemberRoutesTest, DiscoveryRoutesEveryListedAddressThroughTheGateway)
{
    startDaemon(ip(10) + QStringLiteral("/24"));
    startEmulator({ip(10), ip(11), ip(12), ip(13)});
    // A route left from before through another gateway is moved, not doubled.
    ASSERT_EQ(TQServerProxy::sharedManager()->addRouteItem(ip(12), ip(5)), 0);

    TQMemberManager::getAllZuvoMembers();

    // The linked device's server first, then the DHCP clients; this
    // computer's own address gets none; the default route is left alone.
    EXPECT_EQ(routeTable(), (QStringList{QStringLiteral("default via ") + ip(1), via(linkedIp(), ip(1)),
                                         via(ip(11), ip(1)), via(ip(12), ip(1)), via(ip(13), ip(1))}));
    EXPECT_TRUE(TQMemberManager::findAll().isEmpty()) << "nobody answered";

    // A second discovery asks for the same routes again and stacks nothing.
    TQMemberManager::getAllZuvoMembers();
    EXPECT_EQ(routeTable().size(), 5);
}

TEST_F(MemberRoutesTest, RefusedRoutesLeaveTheTableAloneAndDiscoveryGoesOn)
{
    // The gateway is outside every network velmorad is attached to.
    startDaemon(QStringLiteral("127.254.254.2/24"));
    startEmulator({ip(10), ip(11)});

    EXPECT_NO_THROW(TQMemberManager::getAllZuvoMembers());
    EXPECT_EQ(routeTable(), QStringList{QStringLiteral("default via ") + ip(1)});
    EXPECT_TRUE(TQMemberManager::findAll().isEmpty());
}

TEST_F(MemberRoutesTest, AServiceThatIsGoneStopsDiscoveryWithItsError)
{
    startDaemon(ip(10) + QStringLiteral("/24"));
    startEmulator({ip(10), ip(11)});
    TQMemberManager::getAllZuvoMembers();
    daemon.stop();
    TQMemberInfo stale;
    stale.setMemberId(QStringLiteral("stale"));
    TQMemberManager::add(stale);

    try {
        TQMemberManager::getAllZuvoMembers();
        ADD_FAILURE() << "discovery went on without the service";
    } catch (const TQException &e) {
        EXPECT_EQ(e.name(), QStringLiteral("Fatal error"));
        EXPECT_EQ(e.reason(), TQServerProxy::unreachableReason());
    }
    EXPECT_TRUE(TQMemberManager::findAll().isEmpty()) << "the registry is rebuilt from nothing";
}

} // namespace
