#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// One attached device as velmorad lists it. The mounted partitions are
// kept beside the record so unmount, format and eject can act on them; only
// the six keys of toRecord() cross the bus.
struct TQDaemonDevice
{
    QString deviceName;
    QString bsdName;      // whole-disk node, "/dev/sdb"
    qint64 vendorId = 0;
    qint64 productId = 0;
    qint64 releaseId = 0;
    QString volumePath;   // where its volume is mounted; empty when it is not

    struct Mounted
    {
        QString devNode;
        QString mountPoint;
    };
    QList<Mounted> mounts;      // every mount of the disk or its partitions
    QString firstPartition;     // "/dev/sdb1"; empty when the disk has none
    QString mountFolder;        // the one place it may be mounted; empty: any empty folder

    QVariantMap toRecord() const
    {
        return {
            {QStringLiteral("device_name"), deviceName},
            {QStringLiteral("bsd_name"), bsdName},
            {QStringLiteral("vendor_id"), QString::number(vendorId)},
            {QStringLiteral("product_id"), QString::number(productId)},
            {QStringLiteral("release_id"), QString::number(releaseId)},
            {QStringLiteral("volumn_path"), volumePath},
        };
    }
};

using TQDaemonDeviceList = QList<TQDaemonDevice>;
