#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// The threads that take the windows' waits on members, services and disks
// (core/tasks.h hands work to them). One pool per run, owned by the
// lifecycle; shutDown() ends it before the application object goes: work
// not yet started is dropped, the cancel flag of every task still known is
// set, and the threads are joined. On the main thread the join serves
// events meanwhile and drops the threads' blocking calls to it
// (TQMainThread::join), so a task that waits for an alert cannot hold the
// end.
class TQTaskPool
{
public:
    using Cancel = std::shared_ptr<std::atomic<bool>>;

    explicit TQTaskPool(int maxThreads = 8);
    ~TQTaskPool();
    TQTaskPool(const TQTaskPool &) = delete;
    TQTaskPool &operator=(const TQTaskPool &) = delete;

    // Queues work; cancel is set when the pool shuts down. False (the work
    // dropped) once the pool is shutting down.
    bool start(std::function<void()> work, Cancel cancel);
    void shutDown();
    bool isShutDown() const;

    // The pool the windows hand their work to; none outside a run.
    static TQTaskPool *current();
    static void setCurrent(TQTaskPool *pool);

private:
    struct Task
    {
        std::function<void()> work;
        Cancel cancel;
    };
    void serve();

    const int m_maxThreads;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    std::list<Cancel> m_running;
    std::list<std::thread> m_threads;
    int m_idle = 0;
    bool m_shutDown = false;
};
