#include "daemon/devicematcher.h"

#include <QStringList>

std::optional<TQUsbId> TQUsbId::parse(const QString &text)
{
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    bool okV = false, okP = false;
    const uint v = parts[0].toUInt(&okV, 16);
    const uint p = parts[1].toUInt(&okP, 16);
    if (!okV || !okP || v > 0xffff || p > 0xffff || parts[0].size() > 4 || parts[1].size() > 4)
        return std::nullopt;
    return TQUsbId{quint16(v), quint16(p)};
}

TQDaemonDeviceList TQDeviceMatcher::match(const QList<TQUsbDisk> &disks, const QList<TQUsbId> &ids,
                                          const QList<TQMountEntry> &mounts)
{
    TQDaemonDeviceList out;
    for (const TQUsbDisk &disk : disks) {
        const TQUsbId id{quint16(disk.vendorId), quint16(disk.productId)};
        if (ids.contains(id) && !disk.disk.devNode.isEmpty())
            out << record(disk, mounts);
    }
    return out;
}

namespace {

// A mount belongs to a node when its device numbers match; the source text
// is only a fallback for the odd mountinfo that has no numbers worth trusting.
bool mountOf(const TQMountEntry &m, const TQBlockNode &node)
{
    if (m.major != 0 || m.minor != 0)
        return m.major == node.major && m.minor == node.minor && (node.major || node.minor);
    return m.source == node.devNode;
}

} // namespace

TQDaemonDevice TQDeviceMatcher::record(const TQUsbDisk &disk, const QList<TQMountEntry> &mounts)
{
    TQDaemonDevice d;
    d.deviceName = disk.product.isEmpty() ? disk.disk.sysName : disk.product;
    d.bsdName = disk.disk.devNode;
    d.vendorId = disk.vendorId;
    d.productId = disk.productId;
    d.releaseId = disk.releaseId;
    for (const TQBlockNode &p : disk.partitions)
        if (p.partition == 1)
            d.firstPartition = p.devNode;

    // The volume is the first partition that is mounted (in partition
    // order), or the whole disk for a disk formatted without a table. Of a
    // node mounted several times, the mount of its whole file system counts.
    QList<TQBlockNode> nodes = disk.partitions;
    nodes << disk.disk;
    for (const TQBlockNode &node : nodes) {
        QString whole, any;
        for (const TQMountEntry &m : mounts) {
            if (!mountOf(m, node))
                continue;
            d.mounts << TQDaemonDevice::Mounted{node.devNode, m.mountPoint};
            if (any.isEmpty())
                any = m.mountPoint;
            if (whole.isEmpty() && m.root == QLatin1String("/"))
                whole = m.mountPoint;
        }
        if (d.volumePath.isEmpty())
            d.volumePath = whole.isEmpty() ? any : whole;
    }
    return d;
}
