#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Runs the transfers of one copy job, pieces of large files and small files
// whole, fetched or sent, on a fixed set of worker threads: a worker is
// started when a task waits and no worker is free, up to maxWorkers, and
// stays for the scheduler's life. How many tasks are in flight is the
// caller's to say (its windows); the bound only keeps the threads few.
//
// One thread hands tasks in and learns of them through news: a task that
// ended, progress a task told (any number of reports between two looks
// are one piece of news), or wake(). Tasks never wait for each other.
class TQPieceScheduler
{
public:
    // Starts a thread that runs body; throws std::system_error when the
    // system gives none (as std::thread does).
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
    // A task handed in; its result once it has ended.
    struct Task;
    using Ticket = std::shared_ptr<Task>;
    // The result of a task dropped before a worker took it up.
    static constexpr int Dropped = -100;

    explicit TQPieceScheduler(int maxWorkers, ThreadStarter starter = {});
    // Tasks still waiting are dropped; the ones under way are waited for.
    ~TQPieceScheduler();
    TQPieceScheduler(const TQPieceScheduler &) = delete;
    TQPieceScheduler &operator=(const TQPieceScheduler &) = delete;

    // work runs on a worker and answers the task's result. Null when it
    // needed a worker of its own and none could be started: it never runs.
    Ticket submit(std::function<int()> work);

    // From a task: progress to look at. Cheap when told often.
    void progressed();
    // From any thread: news without a task behind it (a cancel).
    void wake();
    // The news so far; waitNews(seen) blocks until there is more than seen
    // and answers the news then.
    quint64 news() const;
    quint64 waitNews(quint64 seen);

    bool ended(const Ticket &task) const;
    // Blocks until the task has ended; its result.
    int wait(const Ticket &task);
    // A task not taken up yet never runs (its result Dropped); one under
    // way is waited for.
    void drop(const Ticket &task);

    int workers() const;

private:
    void serve();
    void endLocked(Task &task, int result);

    const int m_maxWorkers;
    ThreadStarter m_starter;
    mutable std::mutex m_lock;
    std::condition_variable m_workWake; // workers: a task waits, or the end
    std::condition_variable m_newsWake; // the waiter: news
    std::deque<Ticket> m_queue;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    quint64 m_news = 0;
    bool m_progressTold = false; // news of progress not yet seen
    bool m_stop = false;
};
