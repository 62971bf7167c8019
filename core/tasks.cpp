#include "core/tasks.h"

namespace {
// Without a run (window tests, the screenshots) the pool goes with the
// application object, drained as it goes.
class TQFallbackPool : public QObject
{
public:
    explicit TQFallbackPool(QObject *parent) : QObject(parent) {}
    ~TQFallbackPool() override { pool.shutDown(); }
    TQTaskPool pool;
};
} // namespace

TQTaskPool &TQTasks::pool()
{
    if (TQTaskPool *pool = TQTaskPool::current())
        return *pool;
    static QPointer<TQFallbackPool> fallback;
    if (!fallback)
        fallback = new TQFallbackPool(QCoreApplication::instance());
    return fallback->pool;
}

void TQTasks::serveEventsUntil(const std::atomic<bool> &ended, const TQTask &task)
{
    // The work's answer is posted right after it sets ended, which wakes
    // the wait below.
    while (!ended && !task.cancelled())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
