#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One network as this computer's own scan sees it. Several access points
// that carry the same SSID are merged into one entry (the strongest one).
struct TQWlanNetwork
{
    QString ssid;
    int signalDbm = -100;
    // What the backend needs to join exactly this network again (an access
    // point object path, for instance); opaque to callers.
    QString handle;
    // Security the network announces, which decides the settings of a join.
    enum Security { Open, Wep, WpaPsk, Sae, Enterprise };
    Security security = Open;
};

// A scan answer: the networks seen, or the reason the scan failed.
struct TQWlanScan
{
    bool ok = false;
    QString error;
    QList<TQWlanNetwork> networks;
};

// The computer's Wi-Fi facility. The application speaks to it only through
// this interface: NetworkManager in production, a simulation in tests and
// the demo. Every call blocks until the facility has answered.
class TQWlanBackend
{
public:
    virtual ~TQWlanBackend() = default;

    // Names of the Wi-Fi interfaces whose radio is on, in the facility's order.
    virtual QStringList poweredInterfaces() = 0;
    // True when the facility itself is not there (NetworkManager not
    // running), rather than there without a usable interface.
    virtual bool facilityMissing() { return false; }
    // A fresh scan on one interface.
    virtual TQWlanScan scan(const QString &interfaceName) = 0;
    // The SSID the interface is associated with, or none.
    virtual std::optional<QString> currentNetwork(const QString &interfaceName) = 0;
    // Joins a network from a scan of the same interface. The pass phrase is
    // a secret: implementations never log it.
    virtual bool join(const QString &interfaceName, const TQWlanNetwork &network,
                      const QString &passphrase, QString &error) = 0;

    // The backend named by the WifiBackend setting: "networkmanager" (the
    // default) or "sim:<file>". Unknown names give a backend without any
    // interface, so the program runs on and says why in its log.
    static std::shared_ptr<TQWlanBackend> fromConfig();
};

// Signal helpers shared by the backends.
namespace TQWlanSignal {
// The scan's network record carries the signal as dBm plus 100.
inline int rssiFromDbm(int dbm) { return dbm + 100; }
// NetworkManager reports a quality percentage computed linearly between
// -100 dBm (0 %) and -40 dBm (100 %); this undoes that mapping.
int dbmFromNmStrength(int percent);
int nmStrengthFromDbm(int dbm);
} // namespace TQWlanSignal
