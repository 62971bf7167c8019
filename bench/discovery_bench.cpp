// Discovery of the members on the device's network: 100 members answering
// on 127.0.0.2 to 127.0.0.101, each a real sharing server in a process of
// its own (this program started again with --member) with a store of its
// own, found through the device emulator's DHCP table; then the same table
// with 20 more addresses where nothing answers.
//
// The silent addresses live in a network namespace of this run: as root,
// the whole program moves into a namespace "near" before it starts any
// thread or child, and routes 10.232.1.0/24 through a veth pair into a
// namespace "far" that owns those addresses and drops every SYN. Nothing
// leaves 127.0.0.0/8 or these two namespaces. Without root that half is
// skipped with a message, and the answering half runs on the loopback
// interface as it is.
//
// Targets: the 100 answering members in under 2 s; the silent ones add one
// connect limit (5 s) in all, not one each.

#include "core/config.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/store.h"
#include "core/usersetting.h"
#include "members/membermanager.h"
#include "protocol/server.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace {

constexpr int AnsweringMembers = 100;
constexpr int SilentAddresses = 20;
const QString DevicePassword = QStringLiteral("bench-secret");
const QString DeviceAddress = QStringLiteral("127.0.0.1");

QString memberAddress(int i) { return QStringLiteral("127.0.0.%1").arg(2 + i); }
QString silentAddress(int i) { return QStringLiteral("10.232.1.%1").arg(1 + i); }

// ---- one member ----------------------------------------------------------

// Arguments: --member ADDRESS PORT DATADIR USERID USERNAME. Prints "ready"
// once it accepts connections and serves until standard input closes.
int runMember(int argc, char **argv)
{
    if (argc < 7)
        return 2;
    QCoreApplication app(argc, argv);
    TQLog::setLogFile(QString());
    const QString address = QString::fromLocal8Bit(argv[2]);
    TQConfig::set(TQConfig::DataDir, QString::fromLocal8Bit(argv[4]));
    TQConfig::set(TQConfig::BindAddress, address);
    TQConfig::set(TQConfig::HostAddresses, address);
    TQConfig::set(TQConfig::SharingPort, QString::fromLocal8Bit(argv[3]));
    TQGlobalData *global = TQGlobalData::sharedManager();
    global->setManagedObjectContext(TQStore::managedObjectContext());
    if (!global->managedObjectContext())
        return 3;
    TQUserSetting::setUserId(QString::fromLocal8Bit(argv[5]));
    TQUserSetting::setUserName(QString::fromLocal8Bit(argv[6]));
    global->setListenIp(address);
    global->setSoftType(TQSoftType::Client);
    TQServer server;
    try {
        server.startWithPort(TQConfig::sharingPort());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "member %s: %s\n", argv[2], e.what());
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.stop();
    return 0;
}

// ---- the namespaces --------------------------------------------------------

bool run(const QString &command)
{
    const QByteArray c = (command + QStringLiteral(" >/dev/null 2>&1")).toLocal8Bit();
    return std::system(c.constData()) == 0;
}

// "near" (where this program runs) and "far" (the silent addresses, every
// SYN dropped), joined by a veth pair. Deleted again at exit.
class Namespaces
{
public:
    // Empty when all went well, else why the silent half cannot run.
    QString enter()
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root to create network namespaces");
        if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty())
            return QStringLiteral("needs ip (iproute2) and nft (nftables)");
        const QString id = QString::number(::getpid());
        m_near = QStringLiteral("vlm-dnear-") + id;
        m_far = QStringLiteral("vlm-dfar-") + id;
        const QString vNear = QStringLiteral("vdn") + id, vFar = QStringLiteral("vdf") + id;
        QStringList steps = {
            QStringLiteral("ip netns add %1").arg(m_near),
            QStringLiteral("ip netns add %1").arg(m_far),
            QStringLiteral("ip -n %1 link set lo up").arg(m_near),
            QStringLiteral("ip link add %1 netns %2 type veth peer name %3 netns %4").arg(vNear, m_near, vFar, m_far),
            QStringLiteral("ip -n %1 addr add 10.232.1.254/24 dev %2").arg(m_near, vNear),
            QStringLiteral("ip -n %1 link set %2 up").arg(m_near, vNear),
            QStringLiteral("ip -n %1 link set %2 up").arg(m_far, vFar),
            QStringLiteral("ip netns exec %1 nft add table inet vlm").arg(m_far),
            QStringLiteral("ip netns exec %1 nft add chain inet vlm in "
                           "'{ type filter hook input priority 0; policy accept; }'")
                .arg(m_far),
            QStringLiteral("ip netns exec %1 nft add rule inet vlm in 'tcp flags & (syn | ack) == syn drop'").arg(m_far),
        };
        // The far side owns the silent addresses, so they resolve and the
        // SYNs arrive there, to vanish.
        for (int i = 0; i < SilentAddresses; ++i)
            steps << QStringLiteral("ip -n %1 addr add %2/24 dev %3").arg(m_far, silentAddress(i), vFar);
        for (const QString &step : steps)
            if (!run(step))
                return QStringLiteral("cannot set up the namespaces: ") + step;
        const QByteArray path = (QStringLiteral("/run/netns/") + m_near).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        const bool entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!entered)
            return QStringLiteral("cannot enter the namespace ") + m_near;
        m_entered = true;
        return QString();
    }
    ~Namespaces()
    {
        if (!m_far.isEmpty())
            run(QStringLiteral("ip netns del %1").arg(m_far)); // takes the veth pair with it
        if (!m_near.isEmpty())
            run(QStringLiteral("ip netns del %1").arg(m_near));
    }
    bool entered() const { return m_entered; }

private:
    QString m_near, m_far;
    bool m_entered = false;
};

// ---- the test bed ------------------------------------------------------------

// On loopback every member is reachable as it is; discovery still asks.
class NoRoutes : public TQMemberRouteService
{
public:
    int deleteRouteItem(const QString &) override { return 0; }
    int addRouteItem(const QString &, const QString &) override { return 0; }
};

int freePort(const QString &address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

QString readLine(QProcess &p, int limitMs = 30000)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(limitMs))
            return QString();
    return QString::fromUtf8(p.readLine()).trimmed();
}

void stopProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.closeWriteChannel();
    if (!p.waitForFinished(5000))
        p.kill();
    p.waitForFinished(5000);
}

// The 100 members, the emulator (one device whose DHCP table is rewritten
// per case) and this process's own settings. Built once, on first use.
class Bed
{
public:
    static Bed &instance()
    {
        if (!s_bed)
            s_bed.reset(new Bed);
        return *s_bed;
    }
    // Before the application object goes: the children are stopped here.
    static void shutdown() { s_bed.reset(); }
    const QString &error() const { return m_error; }

    // Restarts the emulator with a table of the answering members plus
    // the silent addresses; false (and error()) when it did not come up.
    bool useTable(bool withSilent)
    {
        if (m_sim && m_withSilent == withSilent)
            return true;
        stopEmulator();
        m_withSilent = withSilent;
        QStringList dhcp;
        for (int i = 0; i < AnsweringMembers; ++i)
            dhcp << memberAddress(i);
        if (withSilent)
            for (int i = 0; i < SilentAddresses; ++i)
                dhcp << silentAddress(i);
        const QJsonObject scenario{{QStringLiteral("address"), DeviceAddress},
                                   {QStringLiteral("dhcp"), QJsonArray::fromStringList(dhcp)}};
        const QString file = m_dir.filePath(QStringLiteral("scenario.json"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("cannot write ") + file);
        out.write(QJsonDocument(scenario).toJson());
        out.close();
        m_sim = std::make_unique<QProcess>();
        m_sim->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sim->start(QStringLiteral(VELMORA_BINARY_DIR "/tools/device-sim/velmora-device-sim"),
                     {QStringLiteral("--listen"), DeviceAddress, QStringLiteral("--port"), QStringLiteral("0"),
                      QStringLiteral("--scenario"), file, QStringLiteral("--password"), DevicePassword,
                      QStringLiteral("--quiet")});
        const int port = readLine(*m_sim).toInt();
        if (port == 0)
            return fail(QStringLiteral("the device emulator did not start"));
        TQConfig::set(TQConfig::DeviceHttpPort, QString::number(port));
        return true;
    }

    ~Bed()
    {
        stopEmulator();
        for (auto &p : m_members)
            p->closeWriteChannel();
        for (auto &p : m_members)
            stopProcess(*p);
        TQMemberManager::setRouteService(nullptr);
    }

private:
    Bed()
    {
        if (!m_dir.isValid()) {
            fail(QStringLiteral("no temporary folder"));
            return;
        }
        TQLog::setLogFile(QString());
        TQConfig::set(TQConfig::DataDir, m_dir.filePath(QStringLiteral("self")));
        TQConfig::set(TQConfig::DevicePassword, DevicePassword);
        TQGlobalData *global = TQGlobalData::sharedManager();
        global->setManagedObjectContext(TQStore::managedObjectContext());
        if (!global->managedObjectContext()) {
            fail(QStringLiteral("cannot open this process's store"));
            return;
        }
        TQUserSetting::setUserId(QStringLiteral("bench-self"));
        TQUserSetting::setUserName(QStringLiteral("Bench"));
        global->setListenIp(DeviceAddress); // never in the table: this process serves nothing
        global->setSoftType(TQSoftType::Client);
        global->setGatewayIp(DeviceAddress);
        TQMemberManager::setRouteService(&m_routes);
        startMembers();
    }

    // The emulator serves until it is told to end.
    void stopEmulator()
    {
        if (!m_sim)
            return;
        m_sim->terminate();
        stopProcess(*m_sim);
        m_sim.reset();
    }

    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    // All members share one port; a port another program holds on one of
    // the addresses makes that member fail, and the whole set tries again.
    void startMembers()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int port = freePort(memberAddress(0));
            if (port == 0)
                continue;
            TQConfig::set(TQConfig::SharingPort, QString::number(port));
            if (startMembersOn(port))
                return;
        }
        fail(QStringLiteral("the members did not start"));
    }

    bool startMembersOn(int port)
    {
        for (auto &p : m_members)
            stopProcess(*p);
        m_members.clear();
        for (int i = 0; i < AnsweringMembers; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QString id = QStringLiteral("member-%1").arg(i, 3, 10, QLatin1Char('0'));
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--member"), memberAddress(i), QString::number(port), m_dir.filePath(id), id,
                      QStringLiteral("Member %1").arg(i)});
            m_members.push_back(std::move(p));
        }
        bool all = true;
        for (auto &p : m_members)
            all = readLine(*p) == QStringLiteral("ready") && all;
        return all;
    }

    static inline std::unique_ptr<Bed> s_bed;
    QTemporaryDir m_dir;
    QString m_error;
    NoRoutes m_routes;
    std::vector<std::unique_ptr<QProcess>> m_members;
    std::unique_ptr<QProcess> m_sim;
    bool m_withSilent = false;
};

Namespaces &namespaces()
{
    static Namespaces ns;
    return ns;
}
QString namespaceProblem;

void discover(benchmark::State &state, bool withSilent)
{
    if (withSilent && !namespaceProblem.isEmpty()) {
        state.SkipWithError(QString(QStringLiteral("silent addresses skipped: ") + namespaceProblem).toStdString().c_str());
        return;
    }
    Bed &bed = Bed::instance();
    if (!bed.error().isEmpty() || !bed.useTable(withSilent)) {
        state.SkipWithError(bed.error().toStdString().c_str());
        return;
    }
    qsizetype found = 0;
    for (auto _ : state) {
        TQMemberManager::getAllZuvoMembers();
        found = TQMemberManager::findAll().size();
    }
    state.counters["members"] = double(found);
    if (found != AnsweringMembers)
        state.SkipWithError(QStringLiteral("found %1 members of %2").arg(found).arg(AnsweringMembers).toStdString().c_str());
}

void BM_Discover100Answering(benchmark::State &state) { discover(state, false); }
void BM_Discover100AndSilent20(benchmark::State &state) { discover(state, true); }

BENCHMARK(BM_Discover100Answering)
    ->Iterations(3)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Discover100AndSilent20)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--member") == 0)
        return runMember(argc, argv);
    // Before any thread or child exists, so that all of them live there too.
    namespaceProblem = namespaces().enter();
    if (!namespaceProblem.isEmpty())
        std::cerr << "discovery: silent addresses skipped: " << namespaceProblem.toStdString() << std::endl;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Bed::shutdown();
    return 0;
}
