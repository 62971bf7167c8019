#pragma once

#include <QString>

// Hides a file or folder from the device's other users: on a FAT volume
// (the device's disk) the FAT hidden attribute is set; other file systems
// have no such attribute and are left alone (logged at debug level).
// True when the attribute is now set.
bool setHiddenAttribute(const QString &path);
