#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <memory>

// A receiver living on a thread of its own, with an event loop: what it
// is told is written down as lines, each marked when it did not arrive
// on that thread. Connect with context() so the calls are queued onto it.
class TQThreadReceiver
{
public:
    TQThreadReceiver()
    {
        m_context = std::make_unique<QObject>();
        m_thread.start();
        m_context->moveToThread(&m_thread);
    }
    ~TQThreadReceiver()
    {
        m_thread.quit();
        m_thread.wait();
    }

    QObject *context() const { return m_context.get(); }
    QThread *thread() { return &m_thread; }

    // Called from the receiver's slots.
    void note(const QString &line)
    {
        QMutexLocker l(&m_lock);
        m_lines << (QThread::currentThread() == &m_thread ? line : QStringLiteral("WRONG THREAD ") + line);
    }
    QStringList lines() const
    {
        QMutexLocker l(&m_lock);
        return m_lines;
    }
    int count() const
    {
        QMutexLocker l(&m_lock);
        return int(m_lines.size());
    }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_context;
    mutable QMutex m_lock;
    QStringList m_lines;
};
