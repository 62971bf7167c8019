#pragma once

#include "daemon/devicerecord.h"

#include <QString>

// Unmounting, mounting, erasing and powering off a real disk. Where udisks2
// runs on the system bus it does the unmount and the power-off, so that the
// desktop learns of it the usual way; otherwise the system calls do.
class TQDiskOps
{
public:
    static int unmount(const QString &devNode, const QString &mountPoint);
    static int unmountAll(const TQDaemonDevice &device);
    static int mount(const QString &devNode, const QString &mountPoint);
    static int powerOff(const TQDaemonDevice &device, const QString &sysfsRoot);

    // Zeroes the partition (a block device or, for tests, a plain file) from
    // start to end, then makes a FAT file system named "NO NAME" on it with
    // mkfs. Answers mkfs's exit status, or an error number when it could
    // not get that far.
    static int formatPartition(const QString &partition, const QString &mkfsProgram);
    static int zeroFill(const QString &path);

private:
    static bool udisksRunning();
};
