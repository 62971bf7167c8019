#pragma once

#include "core/taskpool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The one way work leaves the window thread, for the windows and for the
// runtime's commands they call: run(guard, work, done). The work runs on the run's task pool (core/taskpool.h) and may
// block on a member, a service or the disk; done gets its result on the
// window thread, and only while the guard object lives and the task has
// not been cancelled. Cancelling sets the flag the work is handed (when it
// takes one), so a member's conversation can stop early, and drops work not
// yet begun. A guard that goes only drops the answer: work that must be
// done whoever waits for it (a message sent) is not called off with its
// window. The pool's end cancels every task.
//
// work: R() or R(const std::atomic<bool> &cancel); done: void(R) (or
// void() for a work without result).
class TQTask
{
public:
    TQTask() = default;
    void cancel()
    {
        if (m_state)
            m_state->cancel->store(true);
    }
    // Neither delivered nor cancelled yet.
    bool pending() const { return m_state && !m_state->ended && !*m_state->cancel; }
    bool cancelled() const { return m_state && *m_state->cancel; }
    // The work has run and its answer's turn on the window thread has come
    // (given, or dropped for a guard gone or a cancel).
    bool ended() const { return m_state && m_state->ended; }

    struct State
    {
        TQTaskPool::Cancel cancel = std::make_shared<std::atomic<bool>>(false);
        std::atomic<bool> ended{false};
    };
    explicit TQTask(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};

namespace TQTasks {

namespace detail {
template <typename Work, bool takesFlag>
struct Result
{
    using type = std::invoke_result_t<Work &, const std::atomic<bool> &>;
};
template <typename Work>
struct Result<Work, false>
{
    using type = std::invoke_result_t<Work &>;
};
} // namespace detail

// The pool of the run; outside one (tests, tools) a pool that goes with
// the application object.
TQTaskPool &pool();

// Hands f to the window thread while guard lives: the figures a work
// reports on its way (guard made on the window thread).
inline void deliver(const QPointer<QObject> &guard, std::function<void()> f)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, f = std::move(f)] {
            if (guard)
                f();
        },
        Qt::QueuedConnection);
}

// For a modal window that shows while its caller's work runs and must not
// return before that work has ended (a busy window): serves the window
// thread's events until ended is set or the task was called off before it
// began. The work sets ended as its last step.
void serveEventsUntil(const std::atomic<bool> &ended, const TQTask &task);

template <typename Work, typename Done>
TQTask run(QObject *guard, Work work, Done done)
{
    constexpr bool takesFlag = std::is_invocable_v<Work &, const std::atomic<bool> &>;
    using R = typename detail::Result<Work, takesFlag>::type;
    auto state = std::make_shared<TQTask::State>();
    QPointer<QObject> watched(guard);
    // Delivered through the application object, which outlives the pool:
    // the guard itself is looked at only here, on the window thread.
    auto deliver = [state, watched, done = std::move(done)](auto &&...result) mutable {
        state->ended = true;
        if (!watched || *state->cancel)
            return;
        done(std::forward<decltype(result)>(result)...);
    };
    auto job = [state, work = std::move(work), deliver = std::move(deliver)]() mutable {
        const std::atomic<bool> &cancel = *state->cancel;
        if (cancel)
            return;
        if constexpr (std::is_void_v<R>) {
            if constexpr (takesFlag)
                work(cancel);
            else
                work();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [deliver = std::move(deliver)]() mutable { deliver(); },
                                      Qt::QueuedConnection);
        } else {
            std::optional<R> result;
            if constexpr (takesFlag)
                result.emplace(work(cancel));
            else
                result.emplace(work());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [deliver = std::move(deliver), result = std::move(*result)]() mutable { deliver(std::move(result)); },
                Qt::QueuedConnection);
        }
    };
    if (!pool().start(std::move(job), state->cancel))
        *state->cancel = true;
    return TQTask(state);
}

} // namespace TQTasks
