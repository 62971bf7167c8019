#include "daemon/realbackend.h"

#include "core/log.h"
#include "daemon/devicematcher.h"
#include "daemon/diskops.h"
#include "daemon/mountinfo.h"
#include "daemon/netlinkroutes.h"
#include "daemon/usbdisks.h"

#include <cerrno>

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

int TQRealBackend::addHostRoute(quint32 destination, quint32 gateway)
{
    return TQNetlinkRoutes::addHostRoute(destination, gateway);
}

int TQRealBackend::deleteHostRoutes(quint32 destination) { return TQNetlinkRoutes::deleteHostRoutes(destination); }

int TQRealBackend::deleteDefaultRoutes(quint32 gateway, quint32 localIp)
{
    return TQNetlinkRoutes::deleteDefaultRoutes(gateway, localIp);
}

int TQRealBackend::unmount(const TQDaemonDevice &device, const QString &mountPath)
{
    for (const auto &m : device.mounts)
        if (m.mountPoint == mountPath)
            return TQDiskOps::unmount(m.devNode, m.mountPoint);
    return ENOENT;
}

int TQRealBackend::mount(const TQDaemonDevice &device, const QString &mountPath)
{
    return TQDiskOps::mount(device.firstPartition.isEmpty() ? device.bsdName : device.firstPartition, mountPath);
}

int TQRealBackend::format(const TQDaemonDevice &device)
{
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
    if (const int rc = TQDiskOps::unmountAll(device))
        return rc;
    return TQDiskOps::powerOff(device, m_config.sysfsRoot);
}
