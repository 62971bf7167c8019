// The real backend's device list: libudev reading a made-up sysfs (mounted
// over /sys in a private mount namespace), matched against the configured
// ids, volumes found in a made-up mountinfo. Needs root for the mount
// namespace; the matching itself is also tested without root in
// listing_test.cpp.

#include "core/deviceinfo.h"
#include "core/misc.h"
#include "tests/daemon/daemonfixture.h"

namespace {

class FakeSysfs
{
public:
    explicit FakeSysfs(const QString &root) : m_root(root)
    {
        QDir().mkpath(root + QStringLiteral("/class/block"));
        QDir().mkpath(root + QStringLiteral("/bus/usb/devices"));
        QDir().mkpath(root + QStringLiteral("/bus/pci/devices"));
    }

    // A USB mass-storage device with one disk; answers the disk's folder.
    QString usbDisk(const QString &port, const QByteArray &vid, const QByteArray &pid, const QByteArray &bcd,
                    const QByteArray &product, const QString &name, int minor)
    {
        const QString usb = QStringLiteral("devices/pci0000:00/0000:00:14.0/usb1/") + port;
        device(usb, QStringLiteral("bus/usb"), "DEVTYPE=usb_device\nDRIVER=usb\n");
        attr(usb, "idVendor", vid);
        attr(usb, "idProduct", pid);
        attr(usb, "bcdDevice", bcd);
        attr(usb, "product", product);
        attr(usb, "manufacturer", "Velmora Inc.");
        const QString scsi = usb + u'/' + port + QStringLiteral(":1.0/host6/target6:0:0/6:0:0:0");
        device(scsi, QStringLiteral("bus/scsi"), "DEVTYPE=scsi_device\n");
        return disk(scsi, name, minor);
    }

    QString ataDisk(const QString &name, int minor)
    {
        const QString scsi = QStringLiteral("devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0");
        device(scsi, QStringLiteral("bus/scsi"), "DEVTYPE=scsi_device\n");
        return disk(scsi, name, minor);
    }

    void partition(const QString &diskDir, const QString &name, int minor, int number)
    {
        const QString dir = diskDir + u'/' + name;
        device(dir, QStringLiteral("class/block"),
               QStringLiteral("MAJOR=8\nMINOR=%1\nDEVNAME=%2\nDEVTYPE=partition\nPARTN=%3\n")
                   .arg(minor).arg(name).arg(number).toUtf8());
        attr(dir, "partition", QByteArray::number(number));
        link(QStringLiteral("class/block/") + name, dir);
    }

private:
    QString disk(const QString &parent, const QString &name, int minor)
    {
        const QString dir = parent + QStringLiteral("/block/") + name;
        device(dir, QStringLiteral("class/block"),
               QStringLiteral("MAJOR=8\nMINOR=%1\nDEVNAME=%2\nDEVTYPE=disk\n").arg(minor).arg(name).toUtf8());
        link(QStringLiteral("class/block/") + name, dir);
        return dir;
    }

    void device(const QString &dir, const QString &subsystem, const QByteArray &uevent)
    {
        QDir().mkpath(m_root + u'/' + dir);
        QDir().mkpath(m_root + u'/' + subsystem);
        attr(dir, "uevent", uevent);
        link(dir + QStringLiteral("/subsystem"), subsystem);
    }
    void attr(const QString &dir, const char *name, const QByteArray &value)
    {
        writeFile(m_root + u'/' + dir + u'/' + QLatin1String(name), value + '\n');
    }
    // Relative links, as the kernel makes them, so they resolve under /sys.
    void link(const QString &at, const QString &target)
    {
        const QString from = m_root + u'/' + at;
        const QString rel = QDir(QFileInfo(from).absolutePath()).relativeFilePath(m_root + u'/' + target);
        QFile::remove(from);
        ASSERT_TRUE(QFile::link(rel, from)) << qPrintable(from);
    }

    QString m_root;
};

class UdevListing : public DaemonTest
{
protected:
    void SetUp() override
    {
        if (!runningAsRoot())
            GTEST_SKIP() << "needs root to mount a made-up sysfs in a private mount namespace";
        DaemonTest::SetUp();
    }
    void TearDown() override
    {
        if (runningAsRoot())
            DaemonTest::TearDown();
    }

    bool startOnFixture(const QStringList &args)
    {
        const QString script = QStringLiteral("mount --bind \"$0\" /sys && exec env SYSTEMD_DEVICE_VERIFY_SYSFS=0 \"$@\"");
        return daemon.start(*bus, QStringList{QStringLiteral("--backend"), QStringLiteral("real")} + args,
                            {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                             QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                             pathIn(QStringLiteral("sys"))});
    }
};

TEST_F(UdevListing, ListsTheConfiguredUsbDisksWithTheirVolumes)
{
    FakeSysfs sys(pathIn(QStringLiteral("sys")));
    const QString sdb = sys.usbDisk(QStringLiteral("1-1"), "1234", "abcd", "0102", "Velmora QTM400", QStringLiteral("sdb"), 16);
    sys.partition(sdb, QStringLiteral("sdb2"), 18, 2);
    sys.partition(sdb, QStringLiteral("sdb1"), 17, 1);
    const QString sdc = sys.usbDisk(QStringLiteral("1-2"), "0781", "5581", "0100", "Other stick", QStringLiteral("sdc"), 32);
    sys.partition(sdc, QStringLiteral("sdc1"), 33, 1);
    const QString sdd = sys.usbDisk(QStringLiteral("1-3"), "1234", "abcd", "0200", "Velmora QTM400", QStringLiteral("sdd"), 48);
    sys.ataDisk(QStringLiteral("sda"), 0);

    writeFile(pathIn(QStringLiteral("mountinfo")),
              "22 28 0:21 / /proc rw,relatime shared:12 - proc proc rw\n"
              "40 28 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
              "90 28 8:17 /sub /mnt/bind rw,relatime shared:40 - vfat /dev/sdb1 rw\n"
              "91 28 8:17 / /media/user/NO\\040NAME rw,nosuid shared:41 - vfat /dev/sdb1 rw,uid=1000\n"
              "92 28 8:33 / /media/user/STICK rw shared:42 - vfat /dev/sdc1 rw\n"
              "93 28 8:48 / /media/user/WHOLE rw shared:43 - vfat /dev/sdd rw\n");

    ASSERT_TRUE(startOnFixture({QStringLiteral("--usb-id"), QStringLiteral("1234:ABCD"), QStringLiteral("--mountinfo"),
                                pathIn(QStringLiteral("mountinfo"))}))
        << qPrintable(daemon.output());

    auto devices = TQMisc::listDevices();
    ASSERT_EQ(devices.size(), 2) << qPrintable(daemon.output());
    std::sort(devices.begin(), devices.end(), [](auto &a, auto &b) { return a->bsdName() < b->bsdName(); });
    EXPECT_EQ(devices[0]->bsdName(), QStringLiteral("/dev/sdb"));
    EXPECT_EQ(devices[0]->deviceName(), QStringLiteral("Velmora QTM400"));
    EXPECT_EQ(devices[0]->vendorId, 0x1234);
    EXPECT_EQ(devices[0]->productId, 0xabcd);
    EXPECT_EQ(devices[0]->releaseId, 0x0102);
    EXPECT_EQ(devices[0]->mountPath(), QStringLiteral("/media/user/NO NAME"));
    // A disk formatted without a partition table is its own volume.
    EXPECT_EQ(devices[1]->bsdName(), QStringLiteral("/dev/sdd"));
    EXPECT_EQ(devices[1]->mountPath(), QStringLiteral("/media/user/WHOLE"));

    // Only a listed device's mount path may be unmounted; the stick's is refused.
    EXPECT_EQ(TQServerProxy::sharedManager()->unmountDeviceAtPath(QStringLiteral("/media/user/STICK")), -1);
    EXPECT_EQ(TQServerProxy::sharedManager()->formatDevice(QStringLiteral("/dev/sdc")), -1);
}

TEST_F(UdevListing, NothingWhenNoIdIsConfigured)
{
    FakeSysfs sys(pathIn(QStringLiteral("sys")));
    sys.usbDisk(QStringLiteral("1-1"), "1234", "abcd", "0102", "Velmora QTM400", QStringLiteral("sdb"), 16);
    ASSERT_TRUE(startOnFixture({})) << qPrintable(daemon.output());
    EXPECT_TRUE(TQMisc::listDevices().isEmpty());
    EXPECT_TRUE(daemon.output().contains(QStringLiteral("no device will be listed")));
}

} // namespace
