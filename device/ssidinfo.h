#pragma once

#include <QString>
#include <cstdint>

// One Wi-Fi network as the device speaks of it: the device's own SSIDs,
// the networks its site survey finds, the network it is told to join.
class TQSsidInfo
{
public:
    QString ssid;          // the device's own SSIDs carry a two-character prefix ("W_", "L_")
    std::int32_t channel = 0;
    QString auth;          // "NONE", "WEP", "WPA", "WPA2", "WPA_MIXED"
    QString enc;           // "WEP64", "WEP128", "TKIP", "AES", "TKIP + AES"
    QString password;      // pre-shared key or WEP key
    std::int32_t rssi = 0; // 0 unless the record came from a scan
    int format = 0;        // key format; the device is always sent 0

    // The codes the device takes for auth and enc.
    int iAuth() const;
    int iEnc() const;
    // The name the user sees: the SSID without its prefix.
    QString ssidName() const;
    // Name of the signal-strength image, "rssi_0" .. "rssi_5".
    QString rssiImage() const;
};
