#include "ui/controls/tasks.h"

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
