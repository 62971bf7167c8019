/*
 * Walks the block devices known to udev and returns the disks that have a USB device above them,
 * each with that device's ids and its own partitions. One pass over the enumeration collects disks
 * and partitions separately; a second joins them by the disk's sysfs path, so the order in which
 * udev lists them does not matter. Nothing is kept between calls, and a failed enumeration answers
 * an empty list.
 */
#include "daemon/usbdisks.h"

#include "core/log.h"

#include <QHash>
#include <libudev.h>
#include <sys/sysmacros.h>
#include <algorithm>
#include <memory>

namespace {

// One overload for each libudev type lets a single deleter serve all the UdevPtr variants, each
// dropping the one reference it holds.
struct UdevDeleter
{
    void operator()(udev *u) const { udev_unref(u); }
    void operator()(udev_enumerate *e) const { udev_enumerate_unref(e); }
    void operator()(udev_device *d) const { udev_device_unref(d); }
};
template <typename T> using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// libudev answers null for a missing attribute. Here that becomes an empty string, which
// parseHex() and toInt() then read as 0.
QString text(const char *s) { return s ? QString::fromUtf8(s).trimmed() : QString(); }

TQBlockNode nodeOf(udev_device *d)
{
    TQBlockNode n;
    n.sysName = text(udev_device_get_sysname(d));
    n.devNode = text(udev_device_get_devnode(d));
    const dev_t num = udev_device_get_devnum(d);
    n.major = major(num);
    n.minor = minor(num);
    // A whole disk has no such attribute and so gets 0.
    n.partition = text(udev_device_get_sysattr_value(d, "partition")).toInt();
    return n;
}

// The disk's USB device, or nothing for disks on other buses. The parent is
// owned by the child and must not be unreferenced.
bool fillUsbFacts(udev_device *disk, TQUsbDisk &out)
{
    udev_device *usb = udev_device_get_parent_with_subsystem_devtype(disk, "usb", "usb_device");
    if (!usb)
        return false;
    out.vendorId = TQUsbDiskScanner::parseHex(text(udev_device_get_sysattr_value(usb, "idVendor")));
    out.productId = TQUsbDiskScanner::parseHex(text(udev_device_get_sysattr_value(usb, "idProduct")));
    out.releaseId = TQUsbDiskScanner::parseHex(text(udev_device_get_sysattr_value(usb, "bcdDevice")));
    out.manufacturer = text(udev_device_get_sysattr_value(usb, "manufacturer"));
    out.product = text(udev_device_get_sysattr_value(usb, "product"));
    // A USB device with neither id readable counts as no USB disk, and scan() drops it.
    return out.vendorId > 0 || out.productId > 0;
}

} // namespace

qint64 TQUsbDiskScanner::parseHex(const QString &t)
{
    // "0bda" gives 3034; text that is not hexadecimal gives 0 rather than an error.
    bool ok = false;
    const qint64 v = t.trimmed().toLongLong(&ok, 16);
    return ok ? v : 0;
}

QList<TQUsbDisk> TQUsbDiskScanner::scan()
{
    UdevPtr<udev> u(udev_new());
    if (!u) {
        TQLog::error(QStringLiteral("libudev is not available; no device is listed."));
        return {};
    }
    UdevPtr<udev_enumerate> e(udev_enumerate_new(u.get()));
    udev_enumerate_add_match_subsystem(e.get(), "block");
    if (udev_enumerate_scan_devices(e.get()) < 0) {
        TQLog::error(QStringLiteral("Could not enumerate the block devices."));
        return {};
    }
    QList<TQUsbDisk> disks;
    QHash<QString, QList<TQBlockNode>> partitionsBySyspath;
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
        UdevPtr<udev_device> d(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
        if (!d)
            continue;
        const QString type = text(udev_device_get_devtype(d.get()));
        if (type == QLatin1String("partition")) {
            udev_device *parent = udev_device_get_parent_with_subsystem_devtype(d.get(), "block", "disk");
            // The parent belongs to d and goes away with it, so its path is copied into the key
            // now.
            if (parent)
                partitionsBySyspath[text(udev_device_get_syspath(parent))] << nodeOf(d.get());
            continue;
        }
        if (type != QLatin1String("disk"))
            continue;
        TQUsbDisk disk;
        if (!fillUsbFacts(d.get(), disk))
            continue;
        disk.disk = nodeOf(d.get());
        disk.disk.sysName = text(udev_device_get_syspath(d.get())); // key until the partitions are joined
        disks << disk;
    }
    for (TQUsbDisk &disk : disks) {
        // Take the key before the next line shortens it: a path ending in "/block/sdb" leaves
        // "sdb" as the name.
        const QString syspath = disk.disk.sysName;
        disk.disk.sysName = syspath.section(u'/', -1);
        disk.partitions = partitionsBySyspath.value(syspath);
        // By number, since by name sdb10 would come before sdb2.
        std::sort(disk.partitions.begin(), disk.partitions.end(),
                  [](const TQBlockNode &a, const TQBlockNode &b) { return a.partition < b.partition; });
    }
    return disks;
}
