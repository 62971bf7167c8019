// Joining a worker from the main thread keeps the event loop turning; an
// event handled meanwhile (a timer of the front end) may join the same
// worker, and the outer join must then not join it a second time.
#include "core/wait.h"
#include "tests/support/application.h"

#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(WaitJoin, AJoinFromAnEventWhileWaitingLeavesNothingToJoinTwice)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    std::atomic<bool> release = false;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        while (!release)
            std::this_thread::yield();
        done = true;
    });
    bool innerJoined = false;
    QTimer::singleShot(0, [&] {
        release = true;
        TQWait::join(worker, done);
        innerJoined = !worker.joinable();
    });
    TQWait::join(worker, done); // would end the process if it joined again
    EXPECT_TRUE(innerJoined);
    EXPECT_FALSE(worker.joinable());
}
