#pragma once

#include "device/wifi/wlanbackend.h"

#include <QDBusConnection>
#include <QVariant>

// Wi-Fi through NetworkManager's D-Bus interface (org.freedesktop.NetworkManager).
// Only the few objects the application needs are used: the manager's device
// list and radio switch, each Wi-Fi device's scan and access points, and
// AddAndActivateConnection for a join.
class TQNmWlanBackend : public TQWlanBackend
{
public:
    // bus: "system" (production), "session" (tests against a stand-in
    // service) or a D-Bus address.
    explicit TQNmWlanBackend(QString bus);

    QStringList poweredInterfaces() override;
    bool facilityMissing() override;
    TQWlanScan scan(const QString &interfaceName) override;
    std::optional<QString> currentNetwork(const QString &interfaceName) override;
    bool join(const QString &interfaceName, const TQWlanNetwork &network,
              const QString &passphrase, QString &error) override;

    // The settings of the connection a join adds (exposed for tests).
    static QMap<QString, QVariantMap> connectionSettings(const TQWlanNetwork &network,
                                                         const QString &passphrase);
    static TQWlanNetwork::Security securityOf(uint flags, uint wpaFlags, uint rsnFlags);

private:
    struct Device
    {
        QString path;
        QString interfaceName;
    };

    QDBusConnection bus() const;
    QList<Device> poweredDevices(QString &error);
    std::optional<QString> devicePath(const QString &interfaceName, QString &error);
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &args, QString &error) const;
    QVariant property(const QString &path, const QString &interface, const QString &name,
                      QString &error) const;
    bool waitForScan(const QString &devicePath, qlonglong before, bool requested, QString &error);
    bool waitForActivation(const QString &activePath, QString &error);
    void deleteConnection(const QString &settingsPath);

    QString m_bus;
};
