/*
 * Scales settleTime and either sleeps for the result or passes it to the sleeper that setSleeper()
 * stored.
 */
#include "device/devicewait.h"

#include "core/config.h"

#include <QMutex>
#include <thread>

namespace {
QMutex lock;
TQDeviceWait::Sleeper current;
} // namespace

void TQDeviceWait::settle()
{
    const auto length = std::chrono::milliseconds(
        qint64(double(settleTime.count()) * TQConfig::deviceWaitScale()));
    Sleeper sleeper;
    {
        // Copied so that the call below runs unlocked; a sleeper may then call setSleeper()
        // without a deadlock.
        QMutexLocker locker(&lock);
        sleeper = current;
    }
    if (sleeper)
        sleeper(length);
    else if (length.count() > 0)
        std::this_thread::sleep_for(length);
}

void TQDeviceWait::setSleeper(Sleeper sleeper)
{
    QMutexLocker locker(&lock);
    current = std::move(sleeper);
}
