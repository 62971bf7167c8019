#pragma once

#include <QList>
#include <QString>

struct TQBlockNode
{
    QString sysName;   // "sdb1"
    QString devNode;   // "/dev/sdb1"
    quint32 major = 0;
    quint32 minor = 0;
    int partition = 0; // 0 for the whole disk
};

// A whole disk that hangs below a USB device, with the identifiers of that
// USB device and the disk's partitions in partition order.
struct TQUsbDisk
{
    TQBlockNode disk;
    qint64 vendorId = 0;
    qint64 productId = 0;
    qint64 releaseId = 0;   // bcdDevice
    QString manufacturer;
    QString product;
    QList<TQBlockNode> partitions;
};

// Enumerates the USB disks through libudev. libudev reads /sys itself, so
// tests that need a made-up machine run the scanner with a fixture mounted
// over /sys in a private mount namespace.
class TQUsbDiskScanner
{
public:
    static QList<TQUsbDisk> scan();
    // sysfs writes hexadecimal ids without a prefix ("0bda").
    static qint64 parseHex(const QString &text);
};
