#include "core/misc.h"

#include "core/deviceinfo.h"
#include "core/serverproxy.h"

#include <cmath>

namespace {
constexpr double kZoneOffset = 32400.0;         // nine hours
constexpr double kEpochOffset = 11644473600.0;  // 1601-01-01 to 1970-01-01
constexpr qint64 kBothOffsets = 11644506000;
}

quint64 TQMisc::toWinFileTime(const QDateTime &date)
{
    const double seconds = double(date.toMSecsSinceEpoch()) / 1000.0;
    const double v = std::floor((seconds + kZoneOffset + kEpochOffset) * 10000000.0);
    return v <= 0 ? 0 : quint64(v);
}

QDateTime TQMisc::fromWinFileTime(quint64 value)
{
    // Values before 1970 in this reckoning come out as dates before 1970;
    // they are computed the same way rather than clamped.
    const qint64 seconds = qint64(value / 10000000ULL) - kBothOffsets;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

QList<std::shared_ptr<TQDeviceInfo>> TQMisc::listDevices()
{
    QList<std::shared_ptr<TQDeviceInfo>> out;
    for (const QVariantMap &record : TQServerProxy::sharedManager()->listDevices()) {
        auto info = std::make_shared<TQDeviceInfo>();
        info->setDeviceName(record.value(QStringLiteral("device_name")).toString());
        info->setBsdName(record.value(QStringLiteral("bsd_name")).toString());
        info->setMountPath(record.value(QStringLiteral("volumn_path")).toString());
        // 32-bit parsing of texts or numbers alike; anything else reads as 0.
        info->vendorId = record.value(QStringLiteral("vendor_id")).toInt();
        info->productId = record.value(QStringLiteral("product_id")).toInt();
        info->releaseId = record.value(QStringLiteral("release_id")).toInt();
        out << info;
    }
    return out;
}
