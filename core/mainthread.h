#pragma once

#include <functional>
#include <thread>

// Hands work to the application's main thread, where the windows live.
// Background threads never touch a window themselves.
//
// Two kinds of hand-over (the contract is spelled out in core/frontend.h):
// - post(): queued. The work is copied, runs later on the main thread in
//   the order it was posted, and the caller goes on at once. Work that is
//   still queued when the process ends never runs, so it captures values,
//   never pointers to the caller's objects.
// - run(): blocking. The caller waits until the main thread has run the
//   work, unless the main thread is joining the caller (join() below): the
//   work is then not run at all and run() answers false, so the caller
//   takes its default answer. A thread the main thread waits for can
//   therefore never wait for the main thread in turn.
//
// Called on the main thread (or before any QCoreApplication exists) both
// run the work directly.
class TQMainThread
{
public:
    static bool isMainThread();

    // True when the work ran; false when it was dropped because the main
    // thread is joining the calling thread.
    static bool run(const std::function<void()> &work);
    static void post(std::function<void()> work);

    // Waits until thread has ended and joins it, without using the CPU
    // while waiting. On the main thread the events keep being served
    // meanwhile (other threads' blocking calls, queued calls, timers), and
    // the blocking calls of the thread being joined are dropped (see run()).
    // A second join of the same thread object, from an event served meanwhile
    // or from another thread, waits for the same end and joins nothing twice.
    // Not for a thread joining itself (returns at once), nor for a join made
    // inside a blocking call of the very thread being joined (that call
    // cannot end before the join does).
    static void join(std::thread &thread);
};
