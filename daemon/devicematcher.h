#pragma once

#include "daemon/devicerecord.h"
#include "daemon/mountinfo.h"
#include "daemon/usbdisks.h"

#include <QPair>

// A USB vendor and product pair that marks a Velmora device.
struct TQUsbId
{
    quint16 vendorId = 0;
    quint16 productId = 0;
    bool operator==(const TQUsbId &) const = default;

    // "0bda:8179" (hexadecimal, as lsusb writes it).
    static std::optional<TQUsbId> parse(const QString &text);
};

// Turns the scanned USB disks into device records: keeps the disks whose
// ids are configured and finds where each one's volume is mounted.
class TQDeviceMatcher
{
public:
    static TQDaemonDeviceList match(const QList<TQUsbDisk> &disks, const QList<TQUsbId> &ids,
                                    const QList<TQMountEntry> &mounts);

private:
    static TQDaemonDevice record(const TQUsbDisk &disk, const QList<TQMountEntry> &mounts);
};
