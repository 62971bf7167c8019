#include "core/connectmonitor2.h"

#include "core/globaldata.h"
#include "core/misc.h"

TQConnectMonitor2 *TQConnectMonitor2::sharedManager()
{
    static TQConnectMonitor2 *instance = new TQConnectMonitor2;
    return instance;
}

qint64 TQConnectMonitor2::currentSeconds()
{
    return qint64(TQMisc::toWinFileTime(QDateTime::currentDateTime()) / 10000000ull);
}

qint64 TQConnectMonitor2::now() const { return m_clock ? m_clock() : currentSeconds(); }

bool TQConnectMonitor2::clientInfoDeal(TQClientInfo *info)
{
    if (TQGlobalData::sharedManager()->softMode() != TQDeviceMode::AccessPoint)
        return false;
    QMutexLocker l(&m_lock);
    const qint64 t = now();
    while (!m_clientList.isEmpty() && m_clientList.first().apTime <= t)
        m_clientList.removeFirst();
    if (!info)
        return true;
    for (const TQClientInfo &entry : m_clientList) {
        if (entry.ip == info->ip) {
            info->apTime = entry.apTime;
            info->clientTime = entry.clientTime;
            return true;
        }
    }
    if (m_clientList.size() >= MaxSlots) {
        info->clientTime = 0;
        return true;
    }
    if (m_clientList.isEmpty()) {
        info->apTime = t + SlotSpacing;
        info->clientTime += SlotSpacing;
    } else {
        info->apTime = m_clientList.last().apTime + SlotSpacing;
        info->clientTime = info->apTime + info->clientTime - t;
    }
    m_clientList.append(*info);
    return true;
}

QList<TQClientInfo> TQConnectMonitor2::clientList() const
{
    QMutexLocker l(&m_lock);
    return m_clientList;
}

void TQConnectMonitor2::setClockForTesting(std::function<qint64()> clock)
{
    QMutexLocker l(&m_lock);
    m_clock = std::move(clock);
}

void TQConnectMonitor2::resetForTesting()
{
    QMutexLocker l(&m_lock);
    m_clientList.clear();
    m_clock = nullptr;
}
