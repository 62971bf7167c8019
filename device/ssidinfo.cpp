/*
 * Turns the text fields of a network record into the numbers the device takes and the names the
 * user sees. iEnc() depends on auth, as 1 stands for WEP64 under WEP but for TKIP under WPA.
 */
#include "device/ssidinfo.h"

#include <algorithm>

int TQSsidInfo::iAuth() const
{
    if (auth == QLatin1String("WEP"))
        return 1;
    if (auth == QLatin1String("WPA"))
        return 2;
    if (auth == QLatin1String("WPA2"))
        return 4;
    if (auth == QLatin1String("WPA_MIXED"))
        return 6;
    return 0; // "NONE" and anything the device does not know
}

int TQSsidInfo::iEnc() const
{
    if (auth == QLatin1String("WEP")) {
        if (enc == QLatin1String("WEP64"))
            return 1;
        if (enc == QLatin1String("WEP128"))
            return 2;
        return 0;
    }
    const bool wpa = auth == QLatin1String("WPA") || auth == QLatin1String("WPA2")
                     || auth == QLatin1String("WPA_MIXED");
    if (!wpa)
        return 0;
    if (enc == QLatin1String("TKIP"))
        return 1;
    if (enc == QLatin1String("AES"))
        return 2;
    if (enc == QLatin1String("TKIP + AES"))
        return 3;
    return 0;
}

QString TQSsidInfo::ssidName() const
{
    // "W_Home" gives "Home"; an SSID too short to hold a prefix gives an empty name.
    return ssid.size() >= 2 ? ssid.mid(2) : QString();
}

QString TQSsidInfo::rssiImage() const
{
    // There is no image below rssi_0; a negative reading shows as no signal.
    return QStringLiteral("rssi_%1").arg(std::clamp(rssi / 10, 0, 5));
}
