#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>

// Work a pane hands off the window's thread (a member's search, the
// registry's look-up of a member), answered back on the pane's thread.
// Destroying the worker gives every answer still under way up: the work
// itself runs to its end, but nothing is delivered to a pane that is gone.
class TQPaneWork : public QObject
{
public:
    explicit TQPaneWork(QObject *parent = nullptr) : QObject(parent), m_link(std::make_shared<Link>())
    {
        m_link->owner = this;
    }
    ~TQPaneWork() override
    {
        QMutexLocker locker(&m_link->lock);
        m_link->owner = nullptr;
    }

    template <typename R>
    void run(std::function<R()> work, std::function<void(const R &)> done)
    {
        std::shared_ptr<Link> link = m_link;
        QThreadPool::globalInstance()->start([link, work = std::move(work), done = std::move(done)] {
            R result = work();
            QMutexLocker locker(&link->lock);
            if (!link->owner)
                return;
            QMetaObject::invokeMethod(
                link->owner, [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
        });
    }

private:
    struct Link
    {
        QMutex lock;
        TQPaneWork *owner = nullptr;
    };
    std::shared_ptr<Link> m_link;
};
