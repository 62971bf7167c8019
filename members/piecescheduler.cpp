/*
 * Runs submitted work on a pool of threads that grows on demand up to a limit, and lets callers
 * wait for one task or for any news. submit() queues a ticket, serve() takes tickets in order and
 * runs them without the lock, and endLocked() publishes the result. One mutex guards the queue,
 * the counters and the end of each task.
 */
#include "members/piecescheduler.h"

#include <algorithm>
#include <system_error>

struct TQPieceScheduler::Task
{
    std::function<int()> work;
    bool ended = false; // guarded by the scheduler's lock
    int result = 0;
};

TQPieceScheduler::TQPieceScheduler(int maxWorkers, ThreadStarter starter)
    : m_maxWorkers(std::max(1, maxWorkers)), m_starter(std::move(starter))
{
    if (!m_starter)
        m_starter = [](std::function<void()> body) { return std::thread(std::move(body)); };
}

TQPieceScheduler::~TQPieceScheduler()
{
    {
        std::lock_guard locker(m_lock);
        m_stop = true;
        // Tasks still queued end as Dropped, which releases whoever waits for them. Running ones
        // finish, as the joins below wait for them.
        for (const Ticket &task : m_queue)
            endLocked(*task, Dropped);
        m_queue.clear();
    }
    m_workWake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

TQPieceScheduler::Ticket TQPieceScheduler::submit(std::function<int()> work)
{
    auto task = std::make_shared<Task>();
    task->work = std::move(work);
    {
        std::lock_guard locker(m_lock);
        m_queue.push_back(task);
        // A thread is added only when queued tasks outnumber idle workers: with one idle and two
        // queued, another starts if the limit allows.
        if (qsizetype(m_queue.size()) > m_idle && int(m_threads.size()) < m_maxWorkers) {
            try {
                m_threads.push_back(m_starter([this] { serve(); }));
            } catch (const std::system_error &) {
                // The lock has been held since the push, so the last entry is this very task. The
                // null ticket tells the caller that nothing will run.
                m_queue.pop_back();
                return nullptr;
            }
        }
    }
    m_workWake.notify_one();
    return task;
}

void TQPieceScheduler::serve()
{
    std::unique_lock locker(m_lock);
    for (;;) {
        ++m_idle;
        m_workWake.wait(locker, [this] { return m_stop || !m_queue.empty(); });
        --m_idle;
        if (m_stop)
            return;
        const Ticket task = std::move(m_queue.front());
        m_queue.pop_front();
        locker.unlock();
        const int result = task->work();
        task->work = nullptr; // what it holds goes before it is told ended
        locker.lock();
        endLocked(*task, result);
    }
}

void TQPieceScheduler::endLocked(Task &task, int result)
{
    task.result = result;
    task.ended = true;
    ++m_news;
    m_newsWake.notify_all();
}

void TQPieceScheduler::progressed()
{
    std::lock_guard locker(m_lock);
    // Further reports add no news until waitNews() clears the flag, so a burst of progress wakes
    // the waiter once.
    if (m_progressTold)
        return;
    m_progressTold = true;
    ++m_news;
    m_newsWake.notify_all();
}

void TQPieceScheduler::wake()
{
    std::lock_guard locker(m_lock);
    ++m_news;
    m_newsWake.notify_all();
}

quint64 TQPieceScheduler::news() const
{
    std::lock_guard locker(m_lock);
    return m_news;
}

quint64 TQPieceScheduler::waitNews(quint64 seen)
{
    std::unique_lock locker(m_lock);
    // Returns at once if the counter has moved since the caller read it, so news that came between
    // two waits is not lost.
    m_newsWake.wait(locker, [&] { return m_news != seen; });
    m_progressTold = false;
    return m_news;
}

bool TQPieceScheduler::ended(const Ticket &task) const
{
    std::lock_guard locker(m_lock);
    return task->ended;
}

int TQPieceScheduler::wait(const Ticket &task)
{
    std::unique_lock locker(m_lock);
    m_newsWake.wait(locker, [&] { return task->ended; });
    return task->result;
}

void TQPieceScheduler::drop(const Ticket &task)
{
    std::unique_lock locker(m_lock);
    // A queued task is taken out and never runs; a running one is waited for. Either way its work
    // is over when this returns.
    if (const auto queued = std::find(m_queue.begin(), m_queue.end(), task); queued != m_queue.end()) {
        m_queue.erase(queued);
        endLocked(*task, Dropped);
        return;
    }
    m_newsWake.wait(locker, [&] { return task->ended; });
}

int TQPieceScheduler::workers() const
{
    std::lock_guard locker(m_lock);
    return int(m_threads.size());
}
