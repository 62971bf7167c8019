#pragma once

#include "daemon/devicematcher.h"
#include "daemon/ipv4.h"
#include "daemon/routepolicy.h"

#include <QString>
#include <QPair>
#include <QStringList>

// What velmorad is told by its configuration file and its options. Options
// win over the file; a reload (SIGHUP) reads the file again and applies the
// same options on top.
struct TQDaemonConfig
{
    enum class Backend { Real, Simulated };

    Backend backend = Backend::Real;
    QString bus = QStringLiteral("system");        // "system", "session" or a bus address
    QString group = QStringLiteral(VELMORA_GROUP);     // members may call besides root
    // Real backend.
    QList<TQUsbId> usbIds;
    QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
    QString sysfsRoot = QStringLiteral("/sys");
    QString mkfsProgram = QStringLiteral("mkfs.vfat");
    // Simulated backend.
    QString devicesFile;
    QList<TQIpv4Network> networks;                 // directly connected networks: the device's links
    QList<TQIpv4Network> otherNetworks;            // connected too, but not the device's (a home network)
    QList<quint32> defaultGateways;                // default routes the table starts with
    QList<QPair<quint32, quint32>> hostRoutes;     // the machine's own host routes (destination, gateway)
    QString routesFile;                            // the table is printed here after each change
    // Both backends: where the device network's addresses lie (routes/plan).
    QList<TQIpv4Network> routePlan = TQRoutePolicy::defaultPlan();

    static QString defaultPath() { return QStringLiteral(VELMORA_DAEMON_CONFIG); }

    // Reads the file over the current values. Unknown or malformed values
    // are reported in errors and leave the field as it was.
    bool load(const QString &path, QStringList &errors);
    // One option "key=value" (the same keys as the file's, section first:
    // "real/usb_ids=0bda:8179").
    bool apply(const QString &key, const QString &value, QStringList &errors);
};
