// velmorad with the simulated backend on a private bus, reached the way the
// application reaches it: through TQServerProxy and TQMisc::listDevices.

#include "core/deviceinfo.h"
#include "core/exception.h"
#include "core/misc.h"
#include "tests/daemon/daemonfixture.h"

#include <QDBusReply>
#include <csignal>

namespace {

// Runs the daemon over a simulated machine whose state the tests can set and inspect. Devices come
// from a JSON file that plugIn rewrites, while routes start from command-line options and are read
// back over the bus or from a text file. Requests go through the proxy where its answer matters,
// and through rawCall where the D-Bus error itself is checked. A test may write the devices file
// before or after startDaemon, since the daemon picks up changes while running.
class SimulatedDaemon : public DaemonTest
{
protected:
    void SetUp() override
    {
        DaemonTest::SetUp();
        QDir().mkpath(pathIn(QStringLiteral("vol1")));
        QDir().mkpath(pathIn(QStringLiteral("vol2")));
        // Only the paths are set here. Neither file is created, so a daemon started before plugIn
        // finds no devices file.
        devicesFile = pathIn(QStringLiteral("devices.json"));
        routesFile = pathIn(QStringLiteral("routes.txt"));
    }

    // The extra options come last, and a repeated option replaces the earlier one: a test can pass
    // its own --default-routes over the pair given here.
    void startDaemon(const QStringList &extra = {})
    {
        ASSERT_TRUE(daemon.start(*bus, QStringList{QStringLiteral("--backend"), QStringLiteral("simulated"),
                                                   QStringLiteral("--devices"), devicesFile,
                                                   QStringLiteral("--networks"), QStringLiteral("10.10.0.2/24"),
                                                   QStringLiteral("--default-routes"), QStringLiteral("10.10.0.1,10.10.0.9"),
                                                   QStringLiteral("--routes-file"), routesFile}
                                           + extra))
            << qPrintable(daemon.output());
    }

    static QByteArray device(const char *bsd, int release, const char *volume)
    {
        // Each arg call fills the lowest-numbered marker left, so the first puts the device name
        // into both places marked %1, the next the release and the last the volume. The ids are
        // decimal because JSON has no hex numbers: 4660 is 0x1234 and 22136 is 0x5678.
        return QStringLiteral(R"({"device_name": "Velmora %1", "bsd_name": "%1", "vendor_id": 4660,
                                  "product_id": 22136, "release_id": %2, "volume": "%3"})")
            .arg(QLatin1String(bsd)).arg(release).arg(QLatin1String(volume)).toUtf8();
    }
    // Replaces the whole file, so the list passed is everything plugged in from then on; an empty
    // list writes "[]" and unplugs all devices.
    void plugIn(const QList<QByteArray> &devices) { writeFile(devicesFile, '[' + devices.join(',') + ']'); }

    QStringList routeTable()
    {
        // The table is offered on an object and interface of the simulator's own, apart from the
        // operations the proxy calls.
        const QDBusReply<QStringList> r = rawCall(QStringLiteral("routeTable"), {}, QStringLiteral("/Simulator"),
                                                  QStringLiteral("com.velmora.Velmorad.Simulator"));
        // A failed call yields a marker line, so it cannot be mistaken for an empty table.
        return r.isValid() ? r.value() : QStringList{QStringLiteral("<no table>")};
    }
    QStringList printedTable()
    {
        QFile f(routesFile);
        // A file that cannot be opened reads as an empty list, which differs from any table
        // expected in these tests.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    }

    QString devicesFile;
    QString routesFile;
};

TEST_F(SimulatedDaemon, DevicesAppearDisappearAndKeepTheServiceOrder)
{
    startDaemon();
    EXPECT_TRUE(TQServerProxy::sharedManager()->isServerRunning());
    EXPECT_TRUE(TQMisc::listDevices().isEmpty()); // no file yet: nothing plugged in

    plugIn({device("/dev/sdx", 256, "vol1")});
    auto one = TQMisc::listDevices();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0]->deviceName(), QStringLiteral("Velmora /dev/sdx"));
    EXPECT_EQ(one[0]->bsdName(), QStringLiteral("/dev/sdx"));
    // The record says only "vol1"; the daemon reports the full path, which is what later has to be
    // passed to unmount and mount.
    EXPECT_EQ(one[0]->mountPath(), pathIn(QStringLiteral("vol1")));
    EXPECT_EQ(one[0]->vendorId, 4660);
    EXPECT_EQ(one[0]->productId, 22136);
    EXPECT_EQ(one[0]->releaseId, 256);

    // The devices are listed against alphabetical order, so a sorted answer would fail: sdy must
    // stay ahead of sdx, as in the file.
    plugIn({device("/dev/sdy", 2, "vol2"), device("/dev/sdx", 1, "vol1")});
    auto two = TQMisc::listDevices();
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0]->bsdName(), QStringLiteral("/dev/sdy"));
    EXPECT_EQ(two[1]->bsdName(), QStringLiteral("/dev/sdx"));
    EXPECT_EQ(two[0]->mountPath(), pathIn(QStringLiteral("vol2")));

    plugIn({});
    EXPECT_TRUE(TQMisc::listDevices().isEmpty());

    // A broken file lists nothing rather than stale or half-read devices.
    writeFile(devicesFile, "[{\"bsd_name\": ");
    EXPECT_TRUE(TQMisc::listDevices().isEmpty());
}

TEST_F(SimulatedDaemon, RoutesAreAddedDeletedAndVisible)
{
    startDaemon();
    auto *proxy = TQServerProxy::sharedManager();
    // Default routes appear in the order of the option's comma-separated list.
    const QStringList initial = {QStringLiteral("default via 10.10.0.1"), QStringLiteral("default via 10.10.0.9")};
    EXPECT_EQ(routeTable(), initial);

    // The start-up's three calls, then a member's route.
    EXPECT_EQ(proxy->deleteDefaultRouteItem(QStringLiteral("10.10.0.1"), QStringLiteral("10.10.0.2")), 0);
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("10.10.0.1")), 0);
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.10.0.1"), QStringLiteral("10.10.0.1")), 0);
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("192.168.7.20"), QStringLiteral("10.10.0.1")), 0);
    const QStringList expected = {QStringLiteral("default via 10.10.0.9"), QStringLiteral("10.10.0.1 via 10.10.0.1"),
                                  QStringLiteral("192.168.7.20 via 10.10.0.1")};
    EXPECT_EQ(routeTable(), expected);
    // The routes file has to show the same table as the bus call, already updated when the request
    // has been answered.
    EXPECT_EQ(printedTable(), expected);

    // Adding again moves the route instead of stacking a second one.
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("192.168.7.20"), QStringLiteral("10.10.0.5")), 0);
    EXPECT_EQ(routeTable().filter(QStringLiteral("192.168.7.20")),
              QStringList{QStringLiteral("192.168.7.20 via 10.10.0.5")});

    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("192.168.7.20")), 0);
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("192.168.7.20")), 0); // already gone is fine
    EXPECT_EQ(routeTable(), (QStringList{QStringLiteral("default via 10.10.0.9"),
                                         QStringLiteral("10.10.0.1 via 10.10.0.1")}));
}

// One request that must be refused. The arguments are plain strings in the method's own order,
// which suffices because the methods called this way take nothing else.
struct BadCall
{
    const char *method;
    QStringList args;
};

TEST_F(SimulatedDaemon, RefusesBadArgumentsAndChangesNothing)
{
    // A real, empty folder for the mount cases, so that their refusal cannot come from a missing
    // target.
    QDir().mkpath(pathIn(QStringLiteral("empty")));
    plugIn({device("/dev/sdx", 1, "vol1")});
    startDaemon();
    const QStringList before = routeTable();
    const QString vol = pathIn(QStringLiteral("vol1"));
    // The rows cover malformed addresses, well-formed ones that are no host (unspecified,
    // multicast, broadcast), unusable gateways, and paths or devices that are not exactly as
    // listed. Paths are compared as text: "vol1/../vol1" style detours and a trailing slash lead
    // to the mounted folder, yet both are refused. The same goes for "/dev/../dev/sdx", and a
    // partition name such as /dev/sdx1 does not stand for its disk.
    const QList<BadCall> calls = {
        {"addRouteItem", {QStringLiteral("10.0.0"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("10.0.0.1.5"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("256.1.1.1"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("010.1.1.1"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral(" 10.1.1.1"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("10.1.1.1/24"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("0.0.0.0"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("224.0.0.5"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("255.255.255.255"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("10.1.1.1"), QString()}},
        {"addRouteItem", {QStringLiteral("10.1.1.1"), QStringLiteral("10.11.0.1")}}, // not a connected network
        {"addRouteItem", {QStringLiteral("10.1.1.1"), QStringLiteral("10.10.0.1; reboot")}},
        {"deleteRouteItem", {QStringLiteral("default")}},
        {"deleteRouteItem", {QString()}},
        {"deleteDefaultRouteItem", {QStringLiteral("10.10.0.1"), QStringLiteral("me")}},
        {"deleteDefaultRouteItem", {QStringLiteral("gateway"), QStringLiteral("10.10.0.2")}},
        {"unmountDeviceAtPath", {QStringLiteral("/")}},
        {"unmountDeviceAtPath", {vol + QStringLiteral("/../vol1")}},
        {"unmountDeviceAtPath", {vol + u'/'}},
        {"unmountDeviceAtPath", {QString()}},
        {"mountDevice", {QStringLiteral("/dev/sda"), pathIn(QStringLiteral("empty"))}},
        {"mountDevice", {QStringLiteral("/dev/sdx"), pathIn(QStringLiteral("empty"))}}, // already mounted
        {"formatDevice", {QStringLiteral("/dev/sda")}},
        {"formatDevice", {QStringLiteral("/dev/sdx1")}},
        {"ejectDevice", {QStringLiteral("/dev/../dev/sdx")}},
    };
    // A file on the volume acts as a witness: had any of the format requests been carried out, it
    // would be gone at the end.
    writeFile(vol + QStringLiteral("/keep.txt"), "data");
    for (const BadCall &c : calls) {
        SCOPED_TRACE(QStringLiteral("%1(%2)").arg(QLatin1String(c.method), c.args.join(u',')).toStdString());
        QVariantList args;
        for (const QString &a : c.args)
            args << a;
        // The raw reply is needed because the proxy reduces a refusal to -1, which would hide the
        // error's name.
        const QDBusMessage reply = rawCall(QString::fromLatin1(c.method), args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QStringLiteral("com.velmora.Velmorad.Error.InvalidArgument"));
    }
    // The proxy answers a refusal as -1 and goes on working.
    EXPECT_EQ(TQServerProxy::sharedManager()->addRouteItem(QStringLiteral("1.2.3"), QStringLiteral("10.10.0.1")), -1);
    // The proxy drops the reason from its return value but logs it, with the method and the
    // rejected text.
    EXPECT_TRUE(log.contains(QStringLiteral("velmorad refused addRouteItem: destination \"1.2.3\" is not a dotted IPv4 host address")));
    EXPECT_EQ(routeTable(), before);
    // The device is still listed, so no eject got through either.
    EXPECT_EQ(TQMisc::listDevices().size(), 1);
    EXPECT_TRUE(QFile::exists(vol + QStringLiteral("/keep.txt")));
}

TEST_F(SimulatedDaemon, RouteRequestsOutsideTheDeviceNetworkAreRefused)
{
    // The device's link 10.10.0.2/24, the home network 192.168.1.50/24 with
    // the machine's own way out, and a host route the administrator made.
    startDaemon({QStringLiteral("--default-routes"), QStringLiteral("192.168.1.1,10.10.0.1"), QStringLiteral("--set"),
                 QStringLiteral("simulated/other_networks=192.168.1.50/24"), QStringLiteral("--set"),
                 QStringLiteral("simulated/host_routes=10.20.0.7 via 10.10.0.9")});
    const QStringList before = {QStringLiteral("default via 192.168.1.1"), QStringLiteral("default via 10.10.0.1"),
                                QStringLiteral("10.20.0.7 via 10.10.0.9")};
    // Stops the test if the options did not take effect; refusals checked against a different
    // starting table would prove little.
    ASSERT_EQ(routeTable(), before);
    // Every address here is well formed, so each row is refused for what it would do. In order: a
    // public destination, a loopback one, the computer's own address, a gateway on the home link,
    // replacing the administrator's route, deleting that route, deleting the home default route,
    // and a gateway on the device's link that is not the device.
    const QList<BadCall> calls = {
        {"addRouteItem", {QStringLiteral("8.8.8.8"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("127.0.0.53"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("10.10.0.2"), QStringLiteral("10.10.0.1")}},
        {"addRouteItem", {QStringLiteral("10.20.0.5"), QStringLiteral("192.168.1.1")}},
        {"addRouteItem", {QStringLiteral("10.20.0.7"), QStringLiteral("10.10.0.1")}},
        {"deleteRouteItem", {QStringLiteral("10.20.0.7")}},
        {"deleteDefaultRouteItem", {QStringLiteral("192.168.1.1"), QStringLiteral("192.168.1.50")}},
        {"deleteDefaultRouteItem", {QStringLiteral("10.10.0.9"), QStringLiteral("10.10.0.2")}},
    };
    for (const BadCall &c : calls) {
        SCOPED_TRACE(QStringLiteral("%1(%2)").arg(QLatin1String(c.method), c.args.join(u',')).toStdString());
        QVariantList args;
        for (const QString &a : c.args)
            args << a;
        const QDBusMessage reply = rawCall(QString::fromLatin1(c.method), args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QStringLiteral("com.velmora.Velmorad.Error.InvalidArgument"));
    }
    EXPECT_EQ(routeTable(), before);
    // The daemon's own output gives the reason, which shows that these two were turned down by
    // different rules and not by one general check.
    EXPECT_TRUE(daemon.output().contains(QStringLiteral("destination 8.8.8.8 is outside the device network")));
    EXPECT_TRUE(daemon.output().contains(QStringLiteral("destination 127.0.0.53 is a loopback address")));

    // What the start-up asks still works, and leaves the home route.
    auto *proxy = TQServerProxy::sharedManager();
    EXPECT_EQ(proxy->deleteDefaultRouteItem(QStringLiteral("10.10.0.1"), QStringLiteral("10.10.0.2")), 0);
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("10.10.0.1"), QStringLiteral("10.10.0.1")), 0);
    // The device's default route is gone, while the home default and the administrator's route are
    // untouched; the new host route comes last.
    EXPECT_EQ(routeTable(), (QStringList{QStringLiteral("default via 192.168.1.1"), QStringLiteral("10.20.0.7 via 10.10.0.9"),
                                         QStringLiteral("10.10.0.1 via 10.10.0.1")}));
}

TEST_F(SimulatedDaemon, UnmountMountFormatAndEject)
{
    const QString vol = pathIn(QStringLiteral("vol1"));
    // One file sits in a subfolder with a space in its name and the other is hidden, so a format
    // that clears only plain top-level files would leave something behind.
    QDir().mkpath(vol + QStringLiteral("/Velmora System"));
    writeFile(vol + QStringLiteral("/Velmora System/Box.xml"), "<boxes/>");
    writeFile(vol + QStringLiteral("/.hidden"), "x");
    plugIn({device("/dev/sdx", 1, "vol1")});
    startDaemon();
    auto *proxy = TQServerProxy::sharedManager();

    EXPECT_EQ(proxy->unmountDeviceAtPath(vol), 0);
    // Unmounting keeps the device in the list and only empties its mount path, which is why it can
    // be mounted again by name.
    EXPECT_TRUE(TQMisc::listDevices().at(0)->mountPath().isEmpty());
    EXPECT_EQ(proxy->mountDevice(QStringLiteral("/dev/sdx"), pathIn(QStringLiteral("vol2"))), -1); // not its folder
    EXPECT_EQ(proxy->mountDevice(QStringLiteral("/dev/sdx"), vol), 0);
    EXPECT_EQ(TQMisc::listDevices().at(0)->mountPath(), vol);

    // The volume is mounted again at this point, and the format is accepted all the same.
    EXPECT_EQ(proxy->formatDevice(QStringLiteral("/dev/sdx")), 0);
    // Formatting empties the folder that stands for the volume but must not remove the folder
    // itself.
    EXPECT_TRUE(QDir(vol).exists());
    // Hidden entries have to be asked for, or a surviving .hidden would go unnoticed; "." and ".."
    // are left out because they exist in every folder.
    EXPECT_TRUE(QDir(vol).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

    EXPECT_EQ(proxy->ejectDevice(QStringLiteral("/dev/sdx")), 0);
    // The device disappears although the test has not called plugIn again.
    EXPECT_TRUE(TQMisc::listDevices().isEmpty());
}

TEST_F(SimulatedDaemon, ReloadsItsConfigurationOnHangup)
{
    const QString config = pathIn(QStringLiteral("velmorad.conf"));
    const QString other = pathIn(QStringLiteral("other.json"));
    writeFile(other, '[' + device("/dev/sdz", 7, "vol2") + ']');
    writeFile(config, "backend=simulated\n[simulated]\ndevices=" + devicesFile.toUtf8() + "\n");
    // Started with a configuration file alone, not through startDaemon, so that the devices path
    // comes from the file being reloaded and no option overrides it.
    ASSERT_TRUE(daemon.start(*bus, {QStringLiteral("--config"), config})) << qPrintable(daemon.output());
    // The configured devices file was never written, which gives an empty list to compare with
    // after the reload.
    EXPECT_TRUE(TQMisc::listDevices().isEmpty());

    writeFile(config, "backend=simulated\n[simulated]\ndevices=" + other.toUtf8() + "\n");
    daemon.signal(SIGHUP);
    // The signal is handled some time after it is sent, so the new list is polled for.
    EXPECT_TRUE(waitFor([] { return TQMisc::listDevices().size() == 1; }));
    // Release 7 appears only in other.json, so the device really comes from the newly configured
    // file.
    EXPECT_EQ(TQMisc::listDevices().at(0)->releaseId, 7);

    // A broken file on reload keeps what was serving.
    writeFile(config, "backend=sideways\n");
    daemon.signal(SIGHUP);
    // The message has to be awaited first: the list also holds one device before the signal is
    // handled, so checking the size straight away would pass without any reload.
    EXPECT_TRUE(waitFor([&] { return daemon.output().contains(QStringLiteral("Reload failed")); }));
    EXPECT_EQ(TQMisc::listDevices().size(), 1);
    EXPECT_TRUE(daemon.process().state() == QProcess::Running);
}

TEST_F(SimulatedDaemon, RefusesToStartOnBadOptionsOrATakenName)
{
    // A process object of its own leaves the fixture's daemon free for the second half of the
    // test.
    TQVelmoradProcess bad;
    EXPECT_FALSE(bad.start(*bus, {QStringLiteral("--backend"), QStringLiteral("simulated"),
                                  QStringLiteral("--networks"), QStringLiteral("10.0.0.1")}));
    // The exit code is only meaningful once the process has ended, and start may return before
    // that.
    bad.process().waitForFinished();
    EXPECT_EQ(bad.process().exitCode(), 1);
    EXPECT_TRUE(bad.output().contains(QStringLiteral("not address/prefix")));

    // This daemon takes the service name on the bus, which the second one then asks for in vain.
    startDaemon();
    QProcess second;
    // Merging the channels lets the message be found whether it is written to standard output or
    // standard error.
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(velmoradPath(), {QStringLiteral("--bus"), bus->address(), QStringLiteral("--backend"),
                                  QStringLiteral("simulated")});
    // An instance that failed to notice the taken name would keep running; after ten seconds the
    // wait gives up and the test fails instead of hanging.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(second.readAll()).contains(QStringLiteral("Cannot own com.velmora.Velmorad")));
}

} // namespace
