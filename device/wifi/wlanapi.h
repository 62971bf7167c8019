#pragma once

#include "device/wifi/wlanbackend.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TQSsidInfo;

// This computer's own Wi-Fi, as the client software needs it: is there a
// usable interface, which networks does it see, join one with a pass
// phrase. Every call blocks for as long as the Wi-Fi facility takes.
class TQWlanApi
{
public:
    static QStringList supportedInterfaces();
    static bool isWlanSupported();
    // The Wi-Fi facility itself is not running (NetworkManager).
    static bool isFacilityMissing();
    // Appends one record per network seen (ssid, rssi = dBm + 100), in the
    // order of the scan. True when the scan succeeded, even with no network.
    static bool getSsidList(QList<std::shared_ptr<TQSsidInfo>> &ssidList);
    // A fresh scan's first network with exactly this SSID.
    static std::optional<TQWlanNetwork> findNetwork(const QString &ssid);
    // Joins the record's network with its pass phrase. needPassword becomes
    // true when the join failed (the pass phrase may be wrong); it stays as
    // it was when the network is not in range.
    static bool connectToAp(const TQSsidInfo &ssidInfo, bool &needPassword);

    // The facility in use: the one installed by setBackend, else the one the
    // settings name (made again when the WifiBackend or WifiBus setting
    // changes).
    static std::shared_ptr<TQWlanBackend> backend();
    // Installs a backend (tests); nullptr goes back to the settings.
    static void setBackend(std::shared_ptr<TQWlanBackend> backend);

private:
    static std::optional<QString> firstInterface();
};
