#pragma once

#include "device/wifi/wlanbackend.h"

#include <QJsonObject>
#include <QMutex>

// A Wi-Fi facility in a file, for tests and the demo. The file is read
// again before every call, so a test or the demo can move networks in and
// out of range while the program runs; a successful join writes the new
// current network back. Without a file the state lives in memory only.
//
// File (JSON):
//   { "interfaces": [ { "name": "wlan0", "power": true, "current": "L_office" } ],
//     "networks":   [ { "ssid": "L_office", "signal": -45, "passphrase": "secret" } ],
//     "scanFails": false, "joinFails": false }
// "signal" is in dBm; a network without a pass phrase is open.
class TQSimWlanBackend : public TQWlanBackend
{
public:
    struct Interface
    {
        QString name;
        bool power = true;
        QString current;
    };
    struct Network
    {
        QString ssid;
        int signalDbm = -60;
        QString passphrase;
    };

    TQSimWlanBackend() = default;
    explicit TQSimWlanBackend(QString filePath);

    QStringList poweredInterfaces() override;
    TQWlanScan scan(const QString &interfaceName) override;
    std::optional<QString> currentNetwork(const QString &interfaceName) override;
    bool join(const QString &interfaceName, const TQWlanNetwork &network,
              const QString &passphrase, QString &error) override;

    // State set by a test (written to the file when there is one).
    void setInterfaces(QList<Interface> interfaces);
    void setNetworks(QList<Network> networks);
    void setScanFails(bool fails);
    void setJoinFails(bool fails);
    // Join requests that reached the simulated radio.
    int joinRequests() const;

private:
    bool load(QString &error);
    void save();
    static QJsonObject toJson(const QList<Interface> &, const QList<Network> &, bool, bool);

    mutable QMutex m_lock;
    QString m_filePath;
    QList<Interface> m_interfaces;
    QList<Network> m_networks;
    bool m_scanFails = false;
    bool m_joinFails = false;
    int m_joinRequests = 0;
};
