// The NetworkManager backend against a stand-in NetworkManager: a D-Bus
// service of this test, on a bus daemon the test starts, that answers the
// few objects, properties and methods the backend uses the way
// NetworkManager documents them.

#include "core/config.h"
#include "core/log.h"
#include "device/ssidinfo.h"
#include "device/wifi/nmwlanbackend.h"
#include "device/wifi/wlanapi.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

using Settings = QMap<QString, QVariantMap>;

const QString nmPath = QStringLiteral("/org/freedesktop/NetworkManager");

// An aggregate that open(), wpa() and the enterprise test fill by position, so reordering the
// members would silently change what those initialisers mean.
struct FakeAp
{
    QString ssid;
    int dbm = -60;
    QString passphrase; // empty: open
    uint flags = 0, wpaFlags = 0, rsnFlags = 0;
};

// The defaults describe a usable Wi-Fi device that has never scanned. onAir is what the test
// arranges, reported is what D-Bus callers see, and only an accepted RequestScan carries the first
// over to the second.
struct FakeDevice
{
    QString interfaceName;
    uint type = 2;    // Wi-Fi
    uint state = 100; // activated
    QList<FakeAp> onAir;  // what a scan would find
    QList<int> reported;  // indexes into aps: what the last scan found
    // Stays at -1 until the first accepted scan, then grows by 1000 with each further one.
    qlonglong lastScan = -1;
    // D-Bus has no null object path, so "/" stands for no access point.
    QString activeAp = QStringLiteral("/");
};

// All state of the stand-in, guarded by one lock: D-Bus calls arrive on
// Qt's D-Bus thread while the test reads and changes it.
struct FakeState
{
    QMutex lock;
    bool wirelessEnabled = true;
    bool refuseScans = false;
    QList<FakeDevice> devices;
    // Only ever appended to, so an access point path handed out earlier keeps its meaning after
    // later scans. A network seen by two scans has two entries.
    QList<FakeAp> aps; // every access point ever reported, by index
    // Holds the settings of each accepted request, including those whose activation then fails.
    QList<Settings> added;
    QStringList deleted;
    // This list, activeReads, activeTarget and added grow together, one entry per accepted join.
    // Entry n belongs to both ActiveConnection/n and Settings/n.
    QList<QString> activeResult; // per active connection: "", "ok", "bad"
    QList<int> activeReads;
    QList<QPair<int, int>> activeTarget; // device, ap index
    // Counts refused requests as well.
    int scanRequests = 0;
};

QString devPath(int i) { return nmPath + QStringLiteral("/Devices/%1").arg(i); }
QString apPath(int i) { return nmPath + QStringLiteral("/AccessPoint/%1").arg(i); }
QString activePath(int i) { return nmPath + QStringLiteral("/ActiveConnection/%1").arg(i); }
QString settingsPath(int i) { return nmPath + QStringLiteral("/Settings/%1").arg(i); }
// The reverse of the path helpers: with the prefix ending in "/Devices/", a path ending in
// "/Devices/12" gives 12. Another prefix, an empty rest or a rest such as "1/x" gives -1, and
// callers still check the upper bound against their own list.
int indexIn(const QString &path, const QString &prefix)
{
    if (!path.startsWith(prefix))
        return -1;
    bool ok = false;
    const int n = path.mid(prefix.size()).toInt(&ok);
    return ok ? n : -1;
}

// Every call enters through handleMessage(), which holds the state lock while answer() picks the
// reply by path and member. Property reads go on to properties() and joins to addAndActivate().
// These helpers rely on the lock being held and don't take it themselves.
class FakeNetworkManager : public QDBusVirtualObject
{
public:
    explicit FakeNetworkManager(FakeState &state) : m_state(state) {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &m, const QDBusConnection &connection) override
    {
        QDBusConnection c(connection);
        QMutexLocker locker(&m_state.lock);
        const QDBusMessage reply = answer(m);
        // The reply is complete by now, so the lock need not be held while it is sent.
        locker.unlock();
        c.send(reply);
        // True tells Qt that the message has been dealt with. That holds for error replies too, or
        // Qt would answer a second time.
        return true;
    }

private:
    QDBusMessage answer(const QDBusMessage &m)
    {
        const QString member = m.member();
        // Checked before the paths, because each kind of object answers this interface. Missing
        // arguments become empty strings, which match no interface and end in an error reply.
        if (m.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            const QString iface = m.arguments().value(0).toString();
            if (member == QLatin1String("GetAll")) {
                const auto all = properties(m.path(), iface);
                if (!all)
                    return unknown(m);
                return m.createReply(QVariant::fromValue(*all));
            }
            // Anything but GetAll is treated as Get. The whole map is built even for one property,
            // so a Get on an active connection also counts as a read of its state.
            const auto all = properties(m.path(), iface);
            const QString name = m.arguments().value(1).toString();
            if (!all || !all->contains(name))
                return unknown(m);
            // Get returns a variant on the wire, hence the QDBusVariant wrapper. GetAll above
            // sends the bare map.
            return m.createReply(QVariant::fromValue(QDBusVariant(all->value(name))));
        }
        if (m.path() == nmPath && member == QLatin1String("GetDevices")) {
            QList<QDBusObjectPath> paths;
            for (int i = 0; i < m_state.devices.size(); ++i)
                paths << QDBusObjectPath(devPath(i));
            return m.createReply(QVariant::fromValue(paths));
        }
        if (m.path() == nmPath && member == QLatin1String("AddAndActivateConnection"))
            return addAndActivate(m);
        const int dev = indexIn(m.path(), nmPath + QStringLiteral("/Devices/"));
        // A path that is no device gives -1 and falls through to the checks below, as does a
        // member this block doesn't know.
        if (dev >= 0 && dev < m_state.devices.size()) {
            FakeDevice &d = m_state.devices[dev];
            if (member == QLatin1String("RequestScan")) {
                ++m_state.scanRequests;
                // A refusal leaves reported and lastScan alone, so the result of the previous scan
                // can still be read.
                if (m_state.refuseScans)
                    return m.createErrorReply(QStringLiteral("org.freedesktop.NetworkManager.Device.NotAllowed"),
                                              QStringLiteral("Scanning not allowed immediately following previous scan"));
                // A scan replaces the device's list but appends to aps. With four networks on air
                // and then one, reported goes from 0, 1, 2, 3 to just 4.
                d.reported.clear();
                for (const FakeAp &ap : d.onAir) {
                    m_state.aps << ap;
                    d.reported << m_state.aps.size() - 1;
                }
                // The time runs 1000, 2000, 3000 without regard to a real clock. Each accepted
                // scan therefore changes the value, which lets a caller tell a new result from the
                // previous one.
                d.lastScan = d.lastScan < 0 ? 1000 : d.lastScan + 1000;
                return m.createReply();
            }
            if (member == QLatin1String("GetAllAccessPoints")) {
                QList<QDBusObjectPath> paths;
                for (int i : d.reported)
                    paths << QDBusObjectPath(apPath(i));
                return m.createReply(QVariant::fromValue(paths));
            }
        }
        const int set = indexIn(m.path(), nmPath + QStringLiteral("/Settings/"));
        // Deleting only records the path. The entry in added stays, so a test can look at what was
        // asked for and at what was removed.
        if (set >= 0 && member == QLatin1String("Delete")) {
            m_state.deleted << m.path();
            return m.createReply();
        }
        return unknown(m);
    }

    // Gives the properties of one interface on one object, or nullopt when the path or the
    // interface doesn't exist. It isn't const because reading an active connection moves its state
    // on.
    std::optional<QVariantMap> properties(const QString &path, const QString &iface)
    {
        if (path == nmPath && iface == QLatin1String("org.freedesktop.NetworkManager"))
            return QVariantMap{{QStringLiteral("WirelessEnabled"), m_state.wirelessEnabled}};
        const int dev = indexIn(path, nmPath + QStringLiteral("/Devices/"));
        if (dev >= 0 && dev < m_state.devices.size()) {
            const FakeDevice &d = m_state.devices[dev];
            if (iface == QLatin1String("org.freedesktop.NetworkManager.Device"))
                return QVariantMap{{QStringLiteral("DeviceType"), d.type},
                                   {QStringLiteral("State"), d.state},
                                   {QStringLiteral("Interface"), d.interfaceName}};
            // Only Wi-Fi devices have the wireless interface; for a wired one the caller gets an
            // error reply.
            if (iface == QLatin1String("org.freedesktop.NetworkManager.Device.Wireless") && d.type == 2)
                return QVariantMap{{QStringLiteral("LastScan"), d.lastScan},
                                   {QStringLiteral("ActiveAccessPoint"), QVariant::fromValue(QDBusObjectPath(d.activeAp))}};
            return std::nullopt;
        }
        const int ap = indexIn(path, nmPath + QStringLiteral("/AccessPoint/"));
        if (ap >= 0 && ap < m_state.aps.size() && iface == QLatin1String("org.freedesktop.NetworkManager.AccessPoint")) {
            const FakeAp &a = m_state.aps[ap];
            // The SSID travels as raw bytes and the strength as a single byte, so the types here
            // matter as much as the values. The scan test puts -45 dBm in and expects -45 back,
            // which relies on this conversion being reversible for the levels used.
            return QVariantMap{{QStringLiteral("Ssid"), a.ssid.toUtf8()},
                               {QStringLiteral("Strength"), QVariant::fromValue(uchar(TQWlanSignal::nmStrengthFromDbm(a.dbm)))},
                               {QStringLiteral("Flags"), a.flags},
                               {QStringLiteral("WpaFlags"), a.wpaFlags},
                               {QStringLiteral("RsnFlags"), a.rsnFlags}};
        }
        const int act = indexIn(path, nmPath + QStringLiteral("/ActiveConnection/"));
        if (act >= 0 && act < m_state.activeResult.size()
            && iface == QLatin1String("org.freedesktop.NetworkManager.Connection.Active")) {
            // Activating on the first read, the outcome from then on.
            uint state = 1;
            // The post-increment makes the first read see 0 and report 1, activating. The second
            // read sees 1 and reports 2, activated, or 4, deactivated. A caller that reads the
            // state only once never learns the outcome.
            if (m_state.activeReads[act]++ > 0)
                state = m_state.activeResult[act] == QLatin1String("ok") ? 2 : 4;
            // The device gets its active access point only when the success is reported, not when
            // the join is requested. A failed join never gets here and leaves the previous value
            // in place.
            if (state == 2) {
                auto [d, a] = m_state.activeTarget[act];
                m_state.devices[d].activeAp = apPath(a);
            }
            return QVariantMap{{QStringLiteral("State"), state}};
        }
        return std::nullopt;
    }

    QDBusMessage addAndActivate(const QDBusMessage &m)
    {
        // The exact signature is required: nested settings, then the device path, then the access
        // point path. The error text carries the signature that did arrive, which shows a
        // marshalling mistake directly.
        if (m.signature() != QLatin1String("a{sa{sv}}oo"))
            return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), m.signature());
        Settings s;
        // Qt hands over a nested map as an undecoded QDBusArgument, so it has to be streamed into
        // Settings here.
        qvariant_cast<QDBusArgument>(m.arguments().at(0)) >> s;
        const int dev = indexIn(qvariant_cast<QDBusObjectPath>(m.arguments().at(1)).path(), nmPath + QStringLiteral("/Devices/"));
        const int ap = indexIn(qvariant_cast<QDBusObjectPath>(m.arguments().at(2)).path(), nmPath + QStringLiteral("/AccessPoint/"));
        // An access point gets an index only through RequestScan, so a join without an earlier
        // scan ends here and records nothing.
        if (dev < 0 || dev >= m_state.devices.size() || ap < 0 || ap >= m_state.aps.size())
            return m.createErrorReply(QStringLiteral("org.freedesktop.NetworkManager.UnknownDevice"), QStringLiteral("no such object"));
        m_state.added << s;
        const FakeAp &a = m_state.aps[ap];
        // Missing sections and keys read as an empty string, so an open network without a security
        // section needs no special case.
        const QString psk = s.value(QStringLiteral("802-11-wireless-security")).value(QStringLiteral("psk")).toString();
        // Looks at what is on air now, not at what was reported. A network that vanished after the
        // scan is accepted as a request and then fails to activate.
        const bool inRange = std::any_of(m_state.devices[dev].onAir.cbegin(), m_state.devices[dev].onAir.cend(),
                                         [&](const FakeAp &x) { return x.ssid == a.ssid; });
        const bool ok = inRange && (a.passphrase.isEmpty() || a.passphrase == psk);
        m_state.activeResult << (ok ? QStringLiteral("ok") : QStringLiteral("bad"));
        m_state.activeReads << 0;
        m_state.activeTarget << qMakePair(dev, ap);
        // Taken after the append, so the first join is number 0 and its settings path ends in
        // "/Settings/0".
        const int n = m_state.activeResult.size() - 1;
        // The order is fixed: the stored connection first, then the active one.
        return m.createReply(QVariantList{QVariant::fromValue(QDBusObjectPath(settingsPath(n))),
                                          QVariant::fromValue(QDBusObjectPath(activePath(n)))});
    }

    QDBusMessage unknown(const QDBusMessage &m)
    {
        return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                  QStringLiteral("no %1 at %2").arg(m.member(), m.path()));
    }

    // Belongs to the fixture, which has to keep it alive for as long as calls can arrive.
    FakeState &m_state;
};


// Each test gets a bus daemon of its own, so tests running side by side
// never meet each other's stand-in.
class NetworkManagerTest : public SandboxedTest
{
protected:
    // The steps build on each other: the daemon prints its address, the service connects to it,
    // the objects are registered, and only then is the name claimed. The backend settings come
    // last because they need the address.
    void SetUp() override
    {
        SandboxedTest::SetUp();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // Skipping leaves SetUp but TearDown still runs, which is why it checks what was actually
        // created.
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed; the NetworkManager backend is not exercised";
        // Without forking the daemon stays the child process that TearDown can terminate. The
        // address goes to descriptor 1, its standard output, where it is read below.
        m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_bus.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return m_bus.canReadLine() || m_bus.waitForReadyRead(100); }));
        // The line ends in a newline that must not become part of the address.
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());

        // connectToBus() hands back an existing connection when the name is already in use, so the
        // name includes the address of this test's own bus.
        m_service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("fake-nm-") + m_address));
        ASSERT_TRUE(m_service->isConnected());
        // Served on a thread of its own: the backend's calls block the
        // test's thread until they are answered.
        m_fake = std::make_unique<FakeNetworkManager>(m_state);
        // SubPath sends calls for every path below the root to the one object, so devices and
        // access points need no registration of their own.
        ASSERT_TRUE(m_service->registerVirtualObject(nmPath, m_fake.get(), QDBusConnection::SubPath));
        m_serviceThread.start();
        m_fake->moveToThread(&m_serviceThread);
        // Claimed after the tree is in place, so a caller that finds the name also finds the
        // objects.
        ASSERT_TRUE(m_service->registerService(QStringLiteral("org.freedesktop.NetworkManager")));

        TQConfig::set(TQConfig::WifiBackend, QStringLiteral("networkmanager"));
        // Points the backend at the private bus, so a NetworkManager running on the machine plays
        // no part.
        TQConfig::set(TQConfig::WifiBus, m_address);
        TQConfig::set(TQConfig::WifiScanTimeout, QStringLiteral("5000"));
        TQConfig::set(TQConfig::WifiJoinTimeout, QStringLiteral("5000"));
    }

    void TearDown() override
    {
        if (m_service) {
            m_service->unregisterObject(nmPath, QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(m_service->name());
        }
        m_service.reset();
        // Harmless when SetUp skipped before starting the thread: quit() does nothing and wait()
        // returns at once.
        m_serviceThread.quit();
        m_serviceThread.wait();
        m_fake.reset();
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished();
        }
        SandboxedTest::TearDown();
    }

    // The returned reference points into the device list. Adding another device may move it, and
    // the lock is already released when the caller gets it.
    FakeDevice &addWifi(const QString &name, QList<FakeAp> onAir = {})
    {
        QMutexLocker locker(&m_state.lock);
        FakeDevice d;
        d.interfaceName = name;
        d.onAir = std::move(onAir);
        m_state.devices << d;
        return m_state.devices.last();
    }

    // Changes only what the next scan will find; the list already reported stays as it is.
    void setOnAir(int device, QList<FakeAp> onAir)
    {
        QMutexLocker locker(&m_state.lock);
        m_state.devices[device].onAir = std::move(onAir);
    }

    TQNmWlanBackend backend() const { return TQNmWlanBackend(m_address); }

    static FakeAp open(const QString &ssid, int dbm) { return FakeAp{ssid, dbm, QString(), 0, 0, 0}; }
    static FakeAp wpa(const QString &ssid, int dbm, const QString &passphrase)
    {
        // 0x188 is 0x100 for the pre-shared key plus 0x80 and 0x8 for CCMP as group and pairwise
        // cipher.
        return FakeAp{ssid, dbm, passphrase, 0x1, 0, 0x188}; // privacy, RSN PSK + CCMP
    }

    QProcess m_bus;
    QString m_address;
    FakeState m_state;
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<FakeNetworkManager> m_fake;
    // Must have finished before the fixture is destroyed, as Qt aborts when a running QThread is
    // deleted.
    QThread m_serviceThread;
};

TEST_F(NetworkManagerTest, PoweredInterfacesAreTheUsableWifiDevicesInOrder)
{
    addWifi(QStringLiteral("wlan0"));
    {
        // Scoped so that the lock is free again before the next addWifi(), which takes it itself.
        QMutexLocker locker(&m_state.lock);
        FakeDevice wired;
        wired.interfaceName = QStringLiteral("eth0");
        wired.type = 1;
        m_state.devices << wired;
        FakeDevice off;
        off.interfaceName = QStringLiteral("wlan1");
        off.state = 20; // unavailable: radio switched off
        m_state.devices << off;
    }
    addWifi(QStringLiteral("wlp3s0"));

    // Of wlan0, eth0, wlan1 and wlp3s0, the wired one fails on its type and wlan1 on its state.
    EXPECT_EQ(backend().poweredInterfaces(), (QStringList{QStringLiteral("wlan0"), QStringLiteral("wlp3s0")}));

    {
        QMutexLocker locker(&m_state.lock);
        // The devices keep state 100, so only the global switch can explain the empty list.
        m_state.wirelessEnabled = false;
    }
    EXPECT_TRUE(backend().poweredInterfaces().isEmpty());
}

TEST_F(NetworkManagerTest, NoNetworkManagerMeansNoInterface)
{
    // The bus keeps running and only the name disappears, so the backend meets error replies and
    // not a lost connection.
    m_service->unregisterService(QStringLiteral("org.freedesktop.NetworkManager"));
    TQNmWlanBackend nm(m_address);
    EXPECT_TRUE(nm.poweredInterfaces().isEmpty());
    EXPECT_FALSE(nm.scan(QStringLiteral("wlan0")).ok);
}

TEST_F(NetworkManagerTest, ScanRequestsAFreshResultAndMergesAccessPointsOfOneNetwork)
{
    // Four access points for two usable names: L_office appears twice, with the weaker one first,
    // so simply keeping the first would give -70.
    addWifi(QStringLiteral("wlan0"),
            {wpa(QStringLiteral("L_office"), -70, QStringLiteral("k")), open(QStringLiteral("cafe"), -80),
             wpa(QStringLiteral("L_office"), -45, QStringLiteral("k")), open(QString(), -30)});
    TQNmWlanBackend nm = backend();

    TQWlanScan scan = nm.scan(QStringLiteral("wlan0"));
    ASSERT_TRUE(scan.ok) << qPrintable(scan.error);
    ASSERT_EQ(scan.networks.size(), 2); // the hidden one has no name to join by
    EXPECT_EQ(scan.networks[0].ssid, QStringLiteral("L_office"));
    EXPECT_EQ(scan.networks[0].signalDbm, -45); // the stronger access point
    EXPECT_EQ(scan.networks[0].security, TQWlanNetwork::WpaPsk);
    EXPECT_EQ(scan.networks[1].ssid, QStringLiteral("cafe"));
    EXPECT_EQ(scan.networks[1].security, TQWlanNetwork::Open);

    // The second scan must show only what is on air now, with nothing carried over from the first.
    setOnAir(0, {open(QStringLiteral("cafe"), -80)});
    scan = nm.scan(QStringLiteral("wlan0"));
    ASSERT_TRUE(scan.ok);
    ASSERT_EQ(scan.networks.size(), 1);
    EXPECT_EQ(scan.networks[0].ssid, QStringLiteral("cafe"));
    QMutexLocker locker(&m_state.lock);
    EXPECT_EQ(m_state.scanRequests, 2);
}

TEST_F(NetworkManagerTest, ScanRefusedRightAfterAnotherUsesThatResultOnlyWhenItIsRecent)
{
    addWifi(QStringLiteral("wlan0"), {open(QStringLiteral("cafe"), -80)});
    TQNmWlanBackend nm = backend();
    ASSERT_TRUE(nm.scan(QStringLiteral("wlan0")).ok);

    // The stand-in's clock is far in the past of the real boot clock, so the
    // earlier scan counts as old: the backend waits for a new one, which
    // never comes.
    TQConfig::set(TQConfig::WifiScanTimeout, QStringLiteral("300"));
    {
        QMutexLocker locker(&m_state.lock);
        m_state.refuseScans = true;
    }
    const TQWlanScan stale = nm.scan(QStringLiteral("wlan0"));
    EXPECT_FALSE(stale.ok);
    EXPECT_FALSE(stale.error.isEmpty());

    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    {
        QMutexLocker locker(&m_state.lock);
        // LastScan counts milliseconds of the boot clock. With 5000 whole seconds since boot this
        // gives 4998000, a scan between two and three seconds ago.
        m_state.devices[0].lastScan = qlonglong(ts.tv_sec) * 1000 - 2000;
    }
    const TQWlanScan recent = nm.scan(QStringLiteral("wlan0"));
    ASSERT_TRUE(recent.ok) << qPrintable(recent.error);
    // The refused request left reported alone, so this is the network found by the first scan.
    EXPECT_EQ(recent.networks.size(), 1);
}

TEST_F(NetworkManagerTest, ScanOnAnUnknownInterfaceFails)
{
    addWifi(QStringLiteral("wlan0"));
    const TQWlanScan scan = backend().scan(QStringLiteral("wlan9"));
    EXPECT_FALSE(scan.ok);
    EXPECT_FALSE(scan.error.isEmpty());
}

TEST_F(NetworkManagerTest, JoinAddsAndActivatesAPskConnectionOnTheScannedAccessPoint)
{
    addWifi(QStringLiteral("wlan0"), {wpa(QStringLiteral("L_office"), -50, QStringLiteral("s3cret-pass"))});
    TQNmWlanBackend nm = backend();
    EXPECT_EQ(nm.currentNetwork(QStringLiteral("wlan0")), std::nullopt);
    const TQWlanScan scan = nm.scan(QStringLiteral("wlan0"));
    ASSERT_EQ(scan.networks.size(), 1);

    QString error;
    // Needs at least two reads of the active connection, since the first one always says
    // activating.
    ASSERT_TRUE(nm.join(QStringLiteral("wlan0"), scan.networks[0], QStringLiteral("s3cret-pass"), error))
        << qPrintable(error);
    EXPECT_EQ(nm.currentNetwork(QStringLiteral("wlan0")), QStringLiteral("L_office"));

    QMutexLocker locker(&m_state.lock);
    ASSERT_EQ(m_state.added.size(), 1);
    const Settings &s = m_state.added[0];
    EXPECT_EQ(s.value(QStringLiteral("802-11-wireless")).value(QStringLiteral("ssid")).toByteArray(), QByteArray("L_office"));
    EXPECT_EQ(s.value(QStringLiteral("802-11-wireless-security")).value(QStringLiteral("key-mgmt")).toString(),
              QStringLiteral("wpa-psk"));
    EXPECT_EQ(s.value(QStringLiteral("802-11-wireless-security")).value(QStringLiteral("psk")).toString(),
              QStringLiteral("s3cret-pass"));
    // A successful join keeps its stored connection; only a failed one is removed.
    EXPECT_TRUE(m_state.deleted.isEmpty());
}

TEST_F(NetworkManagerTest, FailedJoinRemovesTheConnectionItAddedAndNeverLogsThePassPhrase)
{
    addWifi(QStringLiteral("wlan0"), {wpa(QStringLiteral("L_office"), -50, QStringLiteral("right-one"))});
    TQNmWlanBackend nm = backend();
    const TQWlanScan scan = nm.scan(QStringLiteral("wlan0"));
    ASSERT_EQ(scan.networks.size(), 1);

    QString error;
    EXPECT_FALSE(nm.join(QStringLiteral("wlan0"), scan.networks[0], QStringLiteral("wrong-one"), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(nm.currentNetwork(QStringLiteral("wlan0")), std::nullopt);
    {
        QMutexLocker locker(&m_state.lock);
        // The first join has number 0, so the deleted path must be exactly the one returned for
        // it.
        EXPECT_EQ(m_state.deleted, QStringList{settingsPath(0)});
    }
    // This message contains the phrase itself, so the loop below passes only if the log keeps it
    // out, not merely because the backend never wrote it.
    TQLog::error(QStringLiteral("probe wrong-one"));
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("wrong-one"))) << qPrintable(line);
}

TEST_F(NetworkManagerTest, EnterpriseNetworksAreRefusedWithoutARequest)
{
    // Differs from wpa() in the RSN flags, and that alone has to turn the network into an
    // enterprise one.
    addWifi(QStringLiteral("wlan0"), {FakeAp{QStringLiteral("corp"), -50, QString(), 0x1, 0, 0x208}});
    TQNmWlanBackend nm = backend();
    const TQWlanScan scan = nm.scan(QStringLiteral("wlan0"));
    ASSERT_EQ(scan.networks.size(), 1);
    EXPECT_EQ(scan.networks[0].security, TQWlanNetwork::Enterprise);
    QString error;
    EXPECT_FALSE(nm.join(QStringLiteral("wlan0"), scan.networks[0], QStringLiteral("x"), error));
    QMutexLocker locker(&m_state.lock);
    // The refusal comes before AddAndActivateConnection, so there is no stored connection to clean
    // up.
    EXPECT_TRUE(m_state.added.isEmpty());
}

// The application's own calls, through the setting that picks the backend.
TEST_F(NetworkManagerTest, WlanApiJoinsThroughNetworkManager)
{
    addWifi(QStringLiteral("wlan0"), {wpa(QStringLiteral("L_office"), -45, QStringLiteral("pass-1")),
                                      open(QStringLiteral("cafe"), -95)});
    TQWlanApi::setBackend(nullptr);
    EXPECT_TRUE(TQWlanApi::isWlanSupported());

    QList<std::shared_ptr<TQSsidInfo>> seen;
    ASSERT_TRUE(TQWlanApi::getSsidList(seen));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0]->ssid, QStringLiteral("L_office"));
    // The record holds dBm plus 100: -45 becomes 55 and -95 becomes 5.
    EXPECT_EQ(seen[0]->rssi, 55);
    EXPECT_EQ(seen[1]->rssi, 5);

    TQSsidInfo record;
    record.ssid = QStringLiteral("L_office");
    record.password = QStringLiteral("pass-1");
    bool needPassword = false;
    EXPECT_TRUE(TQWlanApi::connectToAp(record, needPassword));
    EXPECT_FALSE(needPassword);

    record.password = QStringLiteral("pass-2");
    EXPECT_FALSE(TQWlanApi::connectToAp(record, needPassword));
    // The network is on air and only the phrase is wrong, so asking for another one makes sense.
    // The next case differs in exactly that.
    EXPECT_TRUE(needPassword);

    setOnAir(0, {});
    // Reset because the call before left it true; otherwise the check below would prove nothing.
    needPassword = false;
    record.password = QStringLiteral("pass-1");
    EXPECT_FALSE(TQWlanApi::connectToAp(record, needPassword));
    EXPECT_FALSE(needPassword);
    QMutexLocker locker(&m_state.lock);
    // One request each for pass-1 and pass-2. The attempt with nothing on air ended before a
    // connection was added.
    EXPECT_EQ(m_state.added.size(), 2);
}

} // namespace
