#pragma once

#include "core/text.h"

#include <QDBusConnection>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <optional>

// The one shared connection to the data-sharing service velmorad, reached
// over D-Bus by its well-known name. The bus is TQConfig::DaemonBus:
// "system" (the default), "session", or a bus address.
//
// Every operation first runs setupConnection(); when the service cannot be
// reached it raises TQException "Fatal error" with the reason
// "データ共有サービス(Velmorad)に接続できません。". A service that restarts is
// found again by the next operation. The service answering a call with an
// error (an argument it refused) is logged and answered as -1.
class TQServerProxy
{
public:
    static constexpr const char *ServiceName = "com.velmora.Velmorad";
    static constexpr const char *ObjectPath = "/";
    static constexpr const char *InterfaceName = "com.velmora.Velmorad.ServerProtocol";
    static QString unreachableReason();
    // The reason when the bus or the service refuses this user: not in the
    // group, with the command that lets the user in (in the user's language).
    static TQText accessDeniedReason();

    static TQServerProxy *sharedManager();

    void setupConnection();
    bool isServerRunning();

    QList<QVariantMap> listDevices();
    int deleteDefaultRouteItem(const QString &gatewayIp, const QString &localIp);
    int deleteRouteItem(const QString &ipAddress);
    int addRouteItem(const QString &ipAddress, const QString &gateway);
    int unmountDeviceAtPath(const QString &path);
    int mountDevice(const QString &device, const QString &mountPath);
    // Erases the device's first partition as a FAT volume "NO NAME";
    // answers the exit status of the file-system maker (0 formatted).
    int formatDevice(const QString &bsdName);
    // Unmounts the device's volumes and powers it off.
    int ejectDevice(const QString &bsdName);

    // Drops the connection, so the next call looks the bus and the service
    // up again (a changed DaemonBus setting, tests).
    void reset();

private:
    TQServerProxy() = default;

    // A connection to the bus on which the service's name has an owner,
    // or nothing; taken under m_lock, used outside it.
    std::optional<QDBusConnection> connection();
    QDBusMessage call(const QString &method, const QVariantList &args, int timeoutMs = -1);
    int callInt(const QString &method, const QVariantList &args, int timeoutMs = -1);
    void dropBus(); // caller holds m_lock

    QMutex m_lock;
    std::optional<QDBusConnection> m_bus;
    QString m_busName;      // the Qt connection name, to disconnect it
    QString m_busSetting;   // the DaemonBus value it was made for
    bool m_serviceFound = false;
};
