/*
 * Provides pauses that another thread can cut short. Each sleep fixes a steady-clock deadline from
 * the scaled time and waits on one shared condition, which setFinished() signals after raising the
 * flag. Later sleeps return false at once until reset() clears it.
 */
#include "core/wait.h"

#include "core/config.h"

#include <QMutex>
#include <QWaitCondition>

namespace {
std::atomic<bool> finishedFlag{false};
QMutex wakeLock;
QWaitCondition wake;
} // namespace

std::chrono::milliseconds TQWait::scaled(std::chrono::milliseconds time)
{
    if (time.count() <= 0)
        return std::chrono::milliseconds(0);
    const double scale = TQConfig::deviceWaitScale();
    // A scale of zero or less counts as 1. With a scale of 0.01, 20 ms becomes 0.2, is cut to 0
    // and is then lifted to 1 ms.
    const auto ms = static_cast<long long>(double(time.count()) * (scale > 0 ? scale : 1.0));
    return std::chrono::milliseconds(ms < 1 ? 1 : ms);
}

bool TQWait::sleep(std::chrono::milliseconds time)
{
    const auto deadline = std::chrono::steady_clock::now() + scaled(time);
    QMutexLocker locker(&wakeLock);
    // The check and the wait share the lock that setFinished() takes, so its wake cannot slip in
    // between; the loop recomputes the rest after a spurious wake.
    while (!finishedFlag) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        wake.wait(&wakeLock, QDeadlineTimer(left));
    }
    return false;
}

bool TQWait::sleepUnless(std::chrono::milliseconds time, const std::atomic<bool> &flag)
{
    const auto deadline = std::chrono::steady_clock::now() + scaled(time);
    while (!flag && !finishedFlag) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        QMutexLocker locker(&wakeLock);
        // Nothing ties flag to this condition, so the wait is sliced to poll it; a finish signal
        // missed before the lock also costs at most one slice.
        wake.wait(&wakeLock, QDeadlineTimer(std::min<long long>(left.count(), 10)));
    }
    return false;
}

bool TQWait::finished()
{
    return finishedFlag;
}

void TQWait::setFinished()
{
    QMutexLocker locker(&wakeLock);
    finishedFlag = true;
    wake.wakeAll();
}

void TQWait::reset()
{
    QMutexLocker locker(&wakeLock);
    finishedFlag = false;
}
