/*
 * Carries out the device, mount and route requests on the running machine, mostly by handing each
 * to a helper that returns 0 or a positive error number. A device listing joins three sources: the
 * USB disk scan, the configured ids and the current mounts. The object keeps nothing but its
 * configuration, so each listing is read afresh. The one judgement made here is what kind of link
 * an address sits on, which is worked out from sysfs.
 */
#include "daemon/realbackend.h"

#include "core/log.h"
#include "daemon/devicematcher.h"
#include "daemon/diskops.h"
#include "daemon/mountinfo.h"
#include "daemon/netlinkroutes.h"
#include "daemon/usbdisks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace {

// sysfs attributes end in a newline, hence the trim. A file that can't be opened gives the same
// empty text as an empty one.
QString readLine(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).trimmed() : QString();
}

} // namespace

TQRealBackend::TQRealBackend(const TQDaemonConfig &config) : m_config(config)
{
    if (m_config.usbIds.isEmpty())
        TQLog::error(QStringLiteral("No USB vendor and product ids are configured (real/usb_ids); "
                                    "no device will be listed."));
}

TQDaemonDeviceList TQRealBackend::listDevices()
{
    if (m_config.usbIds.isEmpty())
        return {};
    return TQDeviceMatcher::match(TQUsbDiskScanner::scan(), m_config.usbIds,
                                  TQMountInfo::read(m_config.mountInfoPath));
}

QList<TQIpv4Network> TQRealBackend::connectedNetworks() { return TQNetlinkRoutes::connectedNetworks(); }

bool TQRealBackend::isDeviceInterface(const QString &name) const
{
    // The interface's device in sysfs hangs below a USB interface, which
    // hangs below the USB device whose ids say whether it is a Velmora one.
    const QString root = QFileInfo(m_config.sysfsRoot).canonicalFilePath();
    // Both paths are made canonical because the loop compares them as text, and the entries under
    // class/net are links into the device tree. An interface with no device behind it, such as
    // loopback, gives an empty path, so the loop is skipped and the answer is false.
    QString dir = QFileInfo(m_config.sysfsRoot + QStringLiteral("/class/net/") + name + QStringLiteral("/device"))
                      .canonicalFilePath();
    // The added slash keeps a sibling such as /sys2 from passing as /sys, and ends the climb once
    // dir is the root itself.
    while (!root.isEmpty() && dir.startsWith(root + u'/')) {
        if (QFileInfo::exists(dir + QStringLiteral("/idVendor")) && QFileInfo::exists(dir + QStringLiteral("/idProduct"))) {
            const qint64 vendor = TQUsbDiskScanner::parseHex(readLine(dir + QStringLiteral("/idVendor")));
            const qint64 product = TQUsbDiskScanner::parseHex(readLine(dir + QStringLiteral("/idProduct")));
            for (const TQUsbId &id : m_config.usbIds)
                if (id.vendorId == vendor && id.productId == product)
                    return true;
            return false; // the nearest USB device decides
        }
        dir = QFileInfo(dir).path();
    }
    return false;
}

// The device test comes before the wireless one, so an attached device's own interface counts as
// Device even when it is a wireless one.
TQLinkKind TQRealBackend::linkKind(quint32 localAddress)
{
    const QString name = TQNetlinkRoutes::interfaceOf(localAddress);
    // The name becomes one component of a sysfs path, so a slash or a leading dot could lead out
    // of class/net.
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return TQLinkKind::Other;
    if (isDeviceInterface(name))
        return TQLinkKind::Device;
    const QString net = m_config.sysfsRoot + QStringLiteral("/class/net/");
    const bool wireless = QFileInfo::exists(net + name + QStringLiteral("/wireless"))
                          || QFileInfo::exists(net + name + QStringLiteral("/phy80211"));
    if (!wireless)
        return TQLinkKind::Other;
    // With a device attached this computer is the server and reaches the
    // device over the device's own interface; its Wi-Fi is then some other
    // network.
    for (const QString &other : QDir(net).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (isDeviceInterface(other))
            return TQLinkKind::Other;
    return TQLinkKind::Wireless;
}

QList<TQRouteEntry> TQRealBackend::routes() { return TQNetlinkRoutes::routes(); }

int TQRealBackend::addHostRoute(quint32 destination, quint32 gateway)
{
    return TQNetlinkRoutes::addHostRoute(destination, gateway);
}

int TQRealBackend::deleteOwnHostRoutes(quint32 destination) { return TQNetlinkRoutes::deleteOwnHostRoutes(destination); }

int TQRealBackend::deleteDefaultRoutes(quint32 gateway) { return TQNetlinkRoutes::deleteDefaultRoutes(gateway); }

// The node to unmount comes from the device record, not from the caller. The path must equal a
// listed mount point exactly, otherwise the answer is ENOENT.
int TQRealBackend::unmount(const TQDaemonDevice &device, const QString &mountPath)
{
    for (const auto &m : device.mounts)
        if (m.mountPoint == mountPath)
            return TQDiskOps::unmount(m.devNode, m.mountPoint);
    return ENOENT;
}

int TQRealBackend::mount(const TQDaemonDevice &device, const QString &mountPath)
{
    // A disk without a partition is mounted as a whole, by its own name.
    return TQDiskOps::mount(device.firstPartition.isEmpty() ? device.bsdName : device.firstPartition, mountPath);
}

int TQRealBackend::format(const TQDaemonDevice &device)
{
    // This is tested before unmounting, so a device that can't be formatted keeps its mounts.
    if (device.firstPartition.isEmpty()) {
        TQLog::error(QStringLiteral("%1 has no first partition to format").arg(device.bsdName));
        return ENODEV;
    }
    if (const int rc = TQDiskOps::unmountAll(device))
        return rc;
    return TQDiskOps::formatPartition(device.firstPartition, m_config.mkfsProgram);
}

int TQRealBackend::eject(const TQDaemonDevice &device)
{
    // Power is cut only after every unmount has succeeded; otherwise the first step's error is the
    // answer.
    if (const int rc = TQDiskOps::unmountAll(device))
        return rc;
    return TQDiskOps::powerOff(device, m_config.sysfsRoot);
}
