// Joining a worker from the main thread keeps the event loop turning; an
// event handled meanwhile (a timer of the front end) may join the same
// worker, and the outer join must then not join it a second time.
#include "core/mainthread.h"
#include "tests/support/application.h"

#include <QList>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(WaitJoin, AJoinFromAnEventWhileWaitingLeavesNothingToJoinTwice)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    std::atomic<bool> release = false;
    std::thread worker([&] {
        while (!release)
            std::this_thread::yield();
    });
    bool innerJoined = false;
    QTimer::singleShot(0, [&] {
        release = true;
        TQMainThread::join(worker);
        innerJoined = !worker.joinable();
    });
    TQMainThread::join(worker); // would end the process if it joined again
    EXPECT_TRUE(innerJoined);
    EXPECT_FALSE(worker.joinable());
}

namespace {
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// The join from the main thread sleeps until the worker ends (or an event
// comes); it is not a loop that keeps asking.
TEST(WaitJoin, TheMainThreadUsesNoCpuWhileItWaits)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    std::thread worker([] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    const double cpu0 = cpuSeconds();
    const double wall0 = wallSeconds();
    TQMainThread::join(worker);
    const double cpu = cpuSeconds() - cpu0;
    const double wall = wallSeconds() - wall0;
    EXPECT_GE(wall, 0.35);
    EXPECT_LT(cpu, 0.1 * wall) << cpu << " s of CPU in " << wall << " s";
}

// Joined from the main thread, a thread that asks the main thread for an
// answer gets none (it takes its default) instead of waiting for a main
// thread that waits for it; what it had asked before the join is dropped too.
TEST(WaitJoin, AQuestionOfTheThreadBeingJoinedIsDroppedNotWaitedFor)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    std::atomic<int> ran = 0;
    std::atomic<int> answered = 0; // bit 0: first question, bit 1: second
    std::atomic<bool> asked = false;
    std::thread worker([&] {
        // Asked before the join begins: waits in the main thread's queue.
        std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            asked = true;
        }).detach();
        const bool first = TQMainThread::run([&] { ++ran; });
        const bool second = TQMainThread::run([&] { ++ran; });
        answered = (first ? 1 : 0) | (second ? 2 : 0);
    });
    // The main thread does not serve events before the join, so the first
    // question is still queued when the join begins.
    while (!asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    TQMainThread::join(worker);
    EXPECT_EQ(answered, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
}

// Other threads keep their answers while the main thread joins: the joined
// thread may be waiting for one of them.
TEST(WaitJoin, QuestionsOfOtherThreadsAreAnsweredDuringAJoin)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    std::atomic<bool> helperAnswered = false;
    bool ranOnMain = false;
    std::thread helper([&] {
        helperAnswered = TQMainThread::run([&] { ranOnMain = TQMainThread::isMainThread(); });
    });
    std::thread worker([&] {
        while (!helperAnswered)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    TQMainThread::join(worker);
    TQMainThread::join(helper);
    EXPECT_TRUE(helperAnswered);
    EXPECT_TRUE(ranOnMain);
}

// A queued call never waits for the main thread; queued and blocking calls
// of one thread run in the order they were made.
TEST(WaitJoin, QueuedCallsDoNotWaitAndKeepTheirOrder)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    QList<int> order;
    std::atomic<bool> posted = false;
    std::thread worker([&] {
        TQMainThread::post([&] { order << 1; });
        TQMainThread::post([&] { order << 2; });
        posted = true; // not one event has been served yet
        TQMainThread::run([&] { order << 3; });
        TQMainThread::post([&] { order << 4; });
    });
    while (!posted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(order.isEmpty());
    // The blocking call is answered by a join (not the thread being joined's
    // own: a third thread), the queue by the events served meanwhile.
    std::thread waiter([&] { TQMainThread::join(worker); });
    TQMainThread::join(waiter);
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (QList<int>{1, 2, 3, 4}));
}
