#pragma once

#include "core/clientinfo.h"

#include <QList>
#include <QMutex>
#include <functional>

// The access point's schedule of mode-change slots: every registering
// server computer in client mode gets a moment, 120 seconds after the one
// before, after which it may take over the easy-connection network; at most
// five are pending at a time.
class TQConnectMonitor2
{
public:
    static constexpr qint64 SlotSpacing = 120;
    static constexpr int MaxSlots = 5;

    static TQConnectMonitor2 *sharedManager();

    // Applies the schedule to info (or, with nullptr, only drops the slots
    // that have passed). False, with nothing changed, when the device is not
    // in access-point mode.
    bool clientInfoDeal(TQClientInfo *info);

    QList<TQClientInfo> clientList() const;

    // Now in seconds of Windows file time.
    static qint64 currentSeconds();

    // Tests: a clock of their own (nullptr: the real one) and an empty list.
    void setClockForTesting(std::function<qint64()> clock);
    void resetForTesting();

private:
    TQConnectMonitor2() = default;
    qint64 now() const;

    mutable QMutex m_lock;
    QList<TQClientInfo> m_clientList; // oldest slot first
    std::function<qint64()> m_clock;
};
