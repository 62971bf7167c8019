#include "daemon/diskops.h"

#include "core/log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUdisks = QStringLiteral("org.freedesktop.UDisks2");

QString blockObject(const QString &devNode)
{
    // udisks names its block objects after the kernel name; the names of
    // USB disks and partitions ("sdb1") need no escaping.
    return QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + devNode.section(u'/', -1);
}

int udisksCall(const QString &path, const QString &interface, const QString &method)
{
    // Takes methods whose one argument is an options map; the empty map passed here asks for the
    // defaults.
    QDBusMessage m = QDBusMessage::createMethodCall(kUdisks, path, interface, method);
    m << QVariantMap();
    // Waits up to two minutes, because an unmount first writes out cached data and can outlast the
    // usual D-Bus timeout.
    const QDBusMessage reply = QDBusConnection::systemBus().call(m, QDBus::Block, 120000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        TQLog::error(QStringLiteral("udisks2 %1 on %2: %3").arg(method, path, reply.errorMessage()));
        // A D-Bus error carries a name and a text but no errno, so every failure becomes EIO.
        return EIO;
    }
    return 0;
}

int errnoFail(const QString &what)
{
    // Copied before anything else, since the string and log work below may overwrite errno.
    const int e = errno;
    TQLog::error(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(strerror(e))));
    // A failure that left errno at 0 still has to be nonzero, or callers would take it for
    // success.
    return e ? e : EIO;
}

} // namespace

bool TQDiskOps::udisksRunning()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // The connection is tested first because the bus interface is of use only when connected. A
    // udisks2 that is installed but not running counts as absent.
    return bus.isConnected() && bus.interface()->isServiceRegistered(kUdisks);
}

int TQDiskOps::unmount(const QString &devNode, const QString &mountPoint)
{
    // udisks2 finds the mount from the block device alone; the mount point matters only to the
    // system call below.
    if (udisksRunning())
        return udisksCall(blockObject(devNode), QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                          QStringLiteral("Unmount"));
    // UMOUNT_NOFOLLOW keeps a symbolic link at the mount point from redirecting the unmount
    // elsewhere.
    if (::umount2(mountPoint.toLocal8Bit().constData(), UMOUNT_NOFOLLOW) != 0)
        return errnoFail(QStringLiteral("unmount %1").arg(mountPoint));
    TQLog::info(QStringLiteral("unmounted %1").arg(mountPoint));
    return 0;
}

// Stops at the first failure and leaves the remaining mounts in place; a device without mounts
// gives 0.
int TQDiskOps::unmountAll(const TQDaemonDevice &device)
{
    // Latest mounts first, so that a mount stacked on another goes first.
    for (qsizetype i = device.mounts.size() - 1; i >= 0; --i)
        if (const int rc = unmount(device.mounts[i].devNode, device.mounts[i].mountPoint))
            return rc;
    return 0;
}

int TQDiskOps::mount(const QString &devNode, const QString &mountPoint)
{
    // Set-user-ID bits and device nodes on the disk are given no effect, and file names are
    // exchanged as UTF-8.
    if (::mount(devNode.toLocal8Bit().constData(), mountPoint.toLocal8Bit().constData(), "vfat",
                MS_NOSUID | MS_NODEV, "utf8") != 0)
        return errnoFail(QStringLiteral("mount %1 on %2").arg(devNode, mountPoint));
    return 0;
}

int TQDiskOps::powerOff(const TQDaemonDevice &device, const QString &sysfsRoot)
{
    if (udisksRunning()) {
        QDBusMessage get = QDBusMessage::createMethodCall(kUdisks, blockObject(device.bsdName),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        // PowerOff belongs to the drive object, not to the block device, so the drive's path is
        // looked up first.
        get << QStringLiteral("org.freedesktop.UDisks2.Block") << QStringLiteral("Drive");
        const QDBusReply<QDBusVariant> drive = QDBusConnection::systemBus().call(get);
        const QString path = drive.isValid() ? drive.value().variant().value<QDBusObjectPath>().path() : QString();
        // udisks2 answers "/" for a block device that has no drive.
        if (path.isEmpty() || path == QLatin1String("/")) {
            TQLog::error(QStringLiteral("udisks2 knows no drive for %1").arg(device.bsdName));
            return ENODEV;
        }
        return udisksCall(path, QStringLiteral("org.freedesktop.UDisks2.Drive"), QStringLiteral("PowerOff"));
    }
    // Without udisks2: let the kernel drop the disk, which is what a safe
    // removal needs; the USB port stays powered.
    const QString del = sysfsRoot + QStringLiteral("/block/") + device.bsdName.section(u'/', -1)
                        + QStringLiteral("/device/delete");
    // With "/sys" and "/dev/sdb" this opens /sys/block/sdb/device/delete.
    const int fd = ::open(del.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errnoFail(QStringLiteral("open %1").arg(del));
    const bool ok = ::write(fd, "1", 1) == 1;
    // The error is taken before close(), which could change errno.
    const int rc = ok ? 0 : errnoFail(QStringLiteral("write %1").arg(del));
    ::close(fd);
    return rc;
}

int TQDiskOps::zeroFill(const QString &path)
{
    // O_EXCL on a block device fails while anything has it mounted.
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_EXCL | O_CLOEXEC);
    if (fd < 0)
        return errnoFail(QStringLiteral("open %1").arg(path));
    struct stat st {};
    quint64 size = 0;
    // A block device reports st_size as 0, so its length has to come from the driver.
    if (::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode))
        ::ioctl(fd, BLKGETSIZE64, &size);
    else
        size = quint64(st.st_size);
    static const QByteArray zeros(4 << 20, '\0');
    int rc = 0;
    for (quint64 done = 0; done < size && rc == 0;) {
        // The last write is cut to what is left: 10 MiB goes out as 4, 4 and 2 MiB. A short write
        // only moves done forward by less.
        const size_t n = size_t(qMin<quint64>(quint64(zeros.size()), size - done));
        const ssize_t w = ::write(fd, zeros.constData(), n);
        if (w <= 0)
            rc = errnoFail(QStringLiteral("zero %1").arg(path));
        else
            done += quint64(w);
    }
    // Write errors may surface only when cached data reaches the disk, so success is not reported
    // before fsync.
    if (rc == 0 && ::fsync(fd) != 0)
        rc = errnoFail(QStringLiteral("sync %1").arg(path));
    ::close(fd);
    return rc;
}

int TQDiskOps::formatPartition(const QString &partition, const QString &mkfsProgram)
{
    if (const int rc = zeroFill(partition))
        return rc;
    QProcess mkfs;
    mkfs.setProcessChannelMode(QProcess::MergedChannels);
    mkfs.start(mkfsProgram, {QStringLiteral("-n"), QStringLiteral("NO NAME"), partition});
    if (!mkfs.waitForStarted()) {
        TQLog::error(QStringLiteral("cannot run %1").arg(mkfsProgram));
        return ENOENT;
    }
    mkfs.waitForFinished(-1);
    const QByteArray output = mkfs.readAll().trimmed();
    if (mkfs.exitStatus() != QProcess::NormalExit) {
        TQLog::error(QStringLiteral("%1 crashed: %2").arg(mkfsProgram, QString::fromLocal8Bit(output)));
        return EIO;
    }
    TQLog::info(QStringLiteral("%1 %2 exited with %3: %4")
                    .arg(mkfsProgram, partition, QString::number(mkfs.exitCode()), QString::fromLocal8Bit(output)));
    return mkfs.exitCode();
}
