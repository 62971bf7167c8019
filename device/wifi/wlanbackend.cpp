/*
 * Chooses the Wi-Fi backend from the settings and converts between signal percentages and dBm.
 * fromConfig() returns an object in every case, so callers need no null check.
 */
#include "device/wifi/wlanbackend.h"

#include "core/config.h"
#include "core/log.h"
#include "device/wifi/nmwlanbackend.h"
#include "device/wifi/simwlanbackend.h"

#include <QtMath>
#include <algorithm>

namespace {

// Stands in when the setting names no backend we know: no interface, so
// every scan and join fails the way a computer without Wi-Fi does.
class TQNoWlanBackend : public TQWlanBackend
{
public:
    QStringList poweredInterfaces() override { return {}; }
    TQWlanScan scan(const QString &) override { return {false, QStringLiteral("no Wi-Fi backend"), {}}; }
    std::optional<QString> currentNetwork(const QString &) override { return std::nullopt; }
    bool join(const QString &, const TQWlanNetwork &, const QString &, QString &error) override
    {
        error = QStringLiteral("no Wi-Fi backend");
        return false;
    }
};

} // namespace

std::shared_ptr<TQWlanBackend> TQWlanBackend::fromConfig()
{
    const QString name = TQConfig::string(TQConfig::WifiBackend, QStringLiteral("networkmanager"));
    if (name == QLatin1String("networkmanager"))
        return std::make_shared<TQNmWlanBackend>(TQConfig::string(TQConfig::WifiBus, QStringLiteral("system")));
    // The size check demands a path after the prefix: "sim:/tmp/w.json" gives "/tmp/w.json", while
    // a bare "sim:" is treated as unknown.
    if (name.startsWith(QLatin1String("sim:")) && name.size() > 4)
        return std::make_shared<TQSimWlanBackend>(name.mid(4));
    TQLog::error(QStringLiteral("unknown Wi-Fi backend \"%1\"; Wi-Fi is off").arg(name));
    return std::make_shared<TQNoWlanBackend>();
}

int TQWlanSignal::dbmFromNmStrength(int percent)
{
    // Clamping keeps the result between -100 and -40; 50 percent gives -70.
    percent = std::clamp(percent, 0, 100);
    return qRound(-100.0 + 60.0 * percent / 100.0);
}

int TQWlanSignal::nmStrengthFromDbm(int dbm)
{
    dbm = std::clamp(dbm, -100, -40);
    // The cast drops the fraction of the loss before subtracting: -45 dBm gives 100 - 8 = 92,
    // which dbmFromNmStrength() turns back into -45.
    return 100 - int(100.0 * (-40 - dbm) / 60.0);
}
