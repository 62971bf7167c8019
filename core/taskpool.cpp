#include "core/taskpool.h"

#include "core/log.h"
#include "core/mainthread.h"

#include <exception>

namespace {
std::atomic<TQTaskPool *> currentPool{nullptr};
} // namespace

TQTaskPool::TQTaskPool(int maxThreads) : m_maxThreads(maxThreads < 1 ? 1 : maxThreads) {}

TQTaskPool::~TQTaskPool()
{
    shutDown();
    TQTaskPool *self = this;
    currentPool.compare_exchange_strong(self, nullptr);
}

TQTaskPool *TQTaskPool::current() { return currentPool; }

void TQTaskPool::setCurrent(TQTaskPool *pool) { currentPool = pool; }

bool TQTaskPool::start(std::function<void()> work, Cancel cancel)
{
    std::lock_guard l(m_lock);
    if (m_shutDown)
        return false;
    m_queue.push_back({std::move(work), std::move(cancel)});
    if (m_idle == 0 && int(m_threads.size()) < m_maxThreads)
        m_threads.emplace_back([this] { serve(); });
    else
        m_wake.notify_one();
    return true;
}

bool TQTaskPool::isShutDown() const
{
    std::lock_guard l(m_lock);
    return m_shutDown;
}

void TQTaskPool::serve()
{
    std::unique_lock l(m_lock);
    for (;;) {
        ++m_idle;
        m_wake.wait(l, [this] { return m_shutDown || !m_queue.empty(); });
        --m_idle;
        if (m_shutDown)
            return;
        Task task = std::move(m_queue.front());
        m_queue.pop_front();
        m_running.push_front(task.cancel);
        const auto mine = m_running.begin();
        l.unlock();
        try {
            task.work();
        } catch (const std::exception &e) {
            TQLog::error(QStringLiteral("task failed: %1").arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            TQLog::error(QStringLiteral("task failed"));
        }
        task = {};
        l.lock();
        m_running.erase(mine);
    }
}

void TQTaskPool::shutDown()
{
    std::list<std::thread> threads;
    {
        std::lock_guard l(m_lock);
        if (m_shutDown && m_threads.empty())
            return;
        m_shutDown = true;
        for (const Task &task : m_queue)
            if (task.cancel)
                *task.cancel = true;
        m_queue.clear();
        for (const Cancel &cancel : m_running)
            if (cancel)
                *cancel = true;
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread &thread : threads)
        TQMainThread::join(thread);
}
