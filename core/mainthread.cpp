#include "core/mainthread.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <exception>
#include <memory>

namespace {

// A blocking call on its way to the main thread. The work belongs to the
// caller, who waits while it is Waiting or Running; a call that is Dropped
// is never started, so the work is not touched after its caller has gone on.
struct Call
{
    enum State { Waiting, Running, Done, Dropped };
    const std::function<void()> *work = nullptr;
    std::thread::id from;
    State state = Waiting;
    std::exception_ptr error;
};

// One thread being waited for, shared by every join of the same thread
// object.
struct Join
{
    std::thread::id id;
    std::atomic<bool> ended{false};
};

QMutex lock;
QWaitCondition changed;
QList<std::shared_ptr<Call>> pending;              // blocking calls not yet started
QHash<const std::thread *, std::shared_ptr<Join>> joins; // joins in progress
QList<std::thread::id> joinedByMain;               // threads the main thread is joining

bool hasEventLoop()
{
    return QCoreApplication::instance() != nullptr;
}

void serve(const std::shared_ptr<Call> &call)
{
    {
        QMutexLocker l(&lock);
        if (call->state != Call::Waiting)
            return;
        pending.removeOne(call);
        call->state = Call::Running;
    }
    std::exception_ptr error;
    try {
        (*call->work)();
    } catch (...) {
        error = std::current_exception();
    }
    QMutexLocker l(&lock);
    call->error = error;
    call->state = Call::Done;
    changed.wakeAll();
}

// Serves events until join has ended: every event wakes the wait, and the
// end of the joined thread is posted as one.
void serveEventsUntil(const Join &join)
{
    while (!join.ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

bool TQMainThread::isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool TQMainThread::run(const std::function<void()> &work)
{
    if (isMainThread()) {
        work();
        return true;
    }
    auto call = std::make_shared<Call>();
    call->work = &work;
    call->from = std::this_thread::get_id();
    {
        QMutexLocker l(&lock);
        if (joinedByMain.contains(call->from))
            return false;
        pending.append(call);
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [call] { serve(call); }, Qt::QueuedConnection);
    QMutexLocker l(&lock);
    while (call->state == Call::Waiting || call->state == Call::Running)
        changed.wait(&lock);
    if (call->error) {
        const std::exception_ptr error = call->error;
        l.unlock();
        std::rethrow_exception(error);
    }
    return call->state == Call::Done;
}

void TQMainThread::post(std::function<void()> work)
{
    if (isMainThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [work = std::move(work)] {
        try {
            work();
        } catch (const std::exception &e) {
            TQLog::error(QStringLiteral("queued call failed: %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            TQLog::error(QStringLiteral("queued call failed"));
        }
    }, Qt::QueuedConnection);
}

void TQMainThread::join(std::thread &thread)
{
    const bool onMain = hasEventLoop() && isMainThread();
    std::shared_ptr<Join> join;
    bool owner = false;
    {
        QMutexLocker l(&lock);
        // The thread object is looked at only when nobody is joining it:
        // a join running elsewhere changes it.
        join = joins.value(&thread);
        if (!join) {
            if (!thread.joinable() || thread.get_id() == std::this_thread::get_id())
                return;
            join = std::make_shared<Join>();
            join->id = thread.get_id();
            joins.insert(&thread, join);
            owner = true;
        }
        if (onMain) {
            joinedByMain.append(join->id);
            // Its questions still waiting are answered with the default:
            // the main thread no longer shows them.
            for (qsizetype i = pending.size() - 1; i >= 0; --i) {
                if (pending[i]->from == join->id) {
                    pending[i]->state = Call::Dropped;
                    pending.removeAt(i);
                }
            }
            changed.wakeAll();
        }
    }

    if (owner && onMain) {
        // The main thread cannot sleep in join() and serve events at once:
        // a helper joins, then wakes the event wait with an event of its own.
        std::thread helper([&thread, join] {
            thread.join();
            {
                QMutexLocker l(&lock);
                join->ended = true;
                changed.wakeAll();
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        });
        serveEventsUntil(*join);
        helper.join(); // it has nothing left to do but return
    } else if (owner) {
        thread.join();
        QMutexLocker l(&lock);
        join->ended = true;
        changed.wakeAll();
    } else if (onMain) {
        serveEventsUntil(*join);
    } else {
        QMutexLocker l(&lock);
        while (!join->ended)
            changed.wait(&lock);
    }

    QMutexLocker l(&lock);
    if (onMain)
        joinedByMain.removeOne(join->id);
    if (owner)
        joins.remove(&thread);
}
