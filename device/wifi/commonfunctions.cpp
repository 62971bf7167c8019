#include "device/wifi/commonfunctions.h"

#include "core/constants.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "device/netapi.h"
#include "device/ssidinfo.h"
#include "device/wifi/wlanapi.h"

#include <algorithm>

namespace {

// The SSID in use: that of the first of the device's networks.
std::optional<QString> ssidInUse()
{
    const auto ssids = TQGlobalData::sharedManager()->ssidVector();
    if (ssids.isEmpty() || !ssids.constFirst())
        return std::nullopt;
    return ssids.constFirst()->ssid;
}

int clientSignal()
{
    const auto inUse = ssidInUse();
    if (!inUse)
        return 0;
    QList<std::shared_ptr<TQSsidInfo>> seen;
    TQWlanApi::getSsidList(seen);
    // A network missing from the scan counts as signal 0.
    const auto match = std::find_if(seen.cbegin(), seen.cend(),
                                    [&](const auto &info) { return info->ssid == *inUse; });
    return TQCommonFunctions::scaleFromRssi(match == seen.cend() ? 0 : (*match)->rssi);
}

// A device in client mode reports the signal of the network it joined.
int deviceSignal()
{
    int rssi = 0;
    TQNetApi netApi;
    if (!netApi.getAPRssi(TQGlobalData::sharedManager()->gatewayIp(), rssi)) {
        TQLog::debug(QStringLiteral("the device did not report its signal"));
        return 0;
    }
    return TQCommonFunctions::scaleFromRssi(rssi);
}

} // namespace

int TQCommonFunctions::scaleFromRssi(int rssi)
{
    // 37 gives 3, 49 gives 4, 50 and above give 5, and -60 gives 0.
    return rssi <= 49 ? std::max(rssi, 0) / 10 : 5;
}

int TQCommonFunctions::getApSignal()
{
    const TQGlobalData *g = TQGlobalData::sharedManager();
    if (g->softType() == TQSoftType::Client)
        return clientSignal();
    return g->softMode() == TQDeviceMode::AccessPoint ? 5 : deviceSignal();
}

TQConnectionMode TQCommonFunctions::getConnectionMode()
{
    const auto inUse = ssidInUse();
    if (!inUse || !inUse->startsWith(QLatin1String("L_")))
        return TQConnectionMode::Offline;
    if (inUse->mid(2) == TQConstants::easyNetworkSsid())
        return TQConnectionMode::EasyConnection;
    const TQGlobalData *g = TQGlobalData::sharedManager();
    if (g->softType() == TQSoftType::Client)
        return TQConnectionMode::OtherNetwork;
    return g->softMode() == TQDeviceMode::Client ? TQConnectionMode::OtherNetwork : TQConnectionMode::OwnNetwork;
}

QString TQCommonFunctions::getConnectionModeText()
{
    switch (getConnectionMode()) {
    case TQConnectionMode::EasyConnection:
        return QT_TRANSLATE_NOOP("core", "かんたん接続");
    case TQConnectionMode::Offline:
        return QT_TRANSLATE_NOOP("core", "オフライン");
    default:
        return ssidInUse().value_or(QString()).mid(2);
    }
}
