#include "device/wifi/wlanapi.h"

#include "core/config.h"
#include "core/log.h"
#include "device/ssidinfo.h"

#include <QMutex>

namespace {
QMutex backendLock;
std::shared_ptr<TQWlanBackend> installed;
std::shared_ptr<TQWlanBackend> configured;
QString configuredFor;
} // namespace

std::shared_ptr<TQWlanBackend> TQWlanApi::backend()
{
    QMutexLocker locker(&backendLock);
    // Returning a shared pointer keeps the backend alive for a caller still scanning while another
    // thread replaces it.
    if (installed)
        return installed;
    // The line break keeps the two settings apart, so moving characters from one to the other
    // still changes the key.
    const QString key = TQConfig::string(TQConfig::WifiBackend) + u'\n' + TQConfig::string(TQConfig::WifiBus);
    if (!configured || key != configuredFor) {
        configured = TQWlanBackend::fromConfig();
        configuredFor = key;
    }
    return configured;
}

void TQWlanApi::setBackend(std::shared_ptr<TQWlanBackend> backend)
{
    QMutexLocker locker(&backendLock);
    installed = std::move(backend);
}

QStringList TQWlanApi::supportedInterfaces() { return backend()->poweredInterfaces(); }

bool TQWlanApi::isWlanSupported() { return !supportedInterfaces().isEmpty(); }

bool TQWlanApi::isFacilityMissing() { return backend()->facilityMissing(); }

std::optional<QString> TQWlanApi::firstInterface()
{
    const QStringList names = supportedInterfaces();
    if (names.isEmpty())
        return std::nullopt;
    return names.constFirst();
}

bool TQWlanApi::getSsidList(QList<std::shared_ptr<TQSsidInfo>> &ssidList)
{
    const auto name = firstInterface();
    if (!name)
        return false;
    const TQWlanScan scan = backend()->scan(*name);
    if (!scan.ok) {
        TQLog::debug(QStringLiteral("wlan scan error. %1").arg(scan.error));
        return false;
    }
    for (const TQWlanNetwork &n : scan.networks) {
        auto info = std::make_shared<TQSsidInfo>();
        info->ssid = n.ssid;
        // For example, -45 dBm becomes 55.
        info->rssi = TQWlanSignal::rssiFromDbm(n.signalDbm);
        ssidList << info;
    }
    return true;
}

std::optional<TQWlanNetwork> TQWlanApi::findNetwork(const QString &ssid)
{
    const auto name = firstInterface();
    if (!name)
        return std::nullopt;
    const TQWlanScan scan = backend()->scan(*name);
    if (!scan.ok) {
        TQLog::debug(QStringLiteral("wlan scan error. %1").arg(scan.error));
        return std::nullopt;
    }
    for (const TQWlanNetwork &n : scan.networks)
        if (n.ssid == ssid)
            return n;
    return std::nullopt;
}

bool TQWlanApi::connectToAp(const TQSsidInfo &ssidInfo, bool &needPassword)
{
    // Done before the scan and the join, ahead of anything they may log.
    TQLog::addSecret(ssidInfo.password);
    const auto network = findNetwork(ssidInfo.ssid);
    if (!network)
        return false;
    QString error;
    // The interface is looked up again after the scan. If it has gone by now, this ends like a
    // refused join, with needPassword set.
    const auto name = firstInterface();
    if (!name)
        error = QStringLiteral("no powered Wi-Fi interface");
    else if (backend()->join(*name, *network, ssidInfo.password, error))
        return true;
    TQLog::error(QStringLiteral("wlan connect to ap error. %1").arg(error));
    needPassword = true;
    return false;
}
