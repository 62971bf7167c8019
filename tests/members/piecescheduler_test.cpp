#include "members/piecearrivals.h"
#include "members/piecescheduler.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

// The bookkeeping of pieces arriving in any order, and the workers that
// carry them.

namespace {

TEST(PieceArrivals, ThePrefixGrowsOnlyOverPiecesWithoutAGap)
{
    // Pieces of 4 units; a prefix and a finished count after each arrival.
    const struct
    {
        const char *what;
        quint64 from;
        QList<QPair<quint64, quint64>> pieces; // offset, length
        QList<quint64> prefixes;
        QList<quint64> finished;
    } cases[] = {
        {"in order", 0, {{0, 4}, {4, 4}, {8, 2}}, {4, 8, 10}, {4, 8, 10}},
        {"the first last: nothing before it, then all at once", 0, {{4, 4}, {8, 4}, {0, 4}}, {0, 0, 12}, {4, 8, 12}},
        {"a gap holds the prefix back until it fills", 0, {{0, 4}, {8, 4}, {12, 4}, {4, 4}}, {4, 4, 4, 16},
         {4, 8, 12, 16}},
        {"gone on from an earlier copy", 8, {{12, 4}, {8, 4}}, {8, 16}, {4, 8}},
        {"told twice, or below the prefix, counts once", 0, {{0, 4}, {0, 4}, {8, 4}, {8, 4}, {4, 4}},
         {4, 4, 4, 4, 12}, {4, 4, 8, 8, 12}},
        {"a piece of nothing moves nothing", 4, {{4, 0}, {4, 4}}, {4, 8}, {0, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TQPieceArrivals arrivals(c.from);
        EXPECT_EQ(arrivals.prefix(), c.from);
        for (qsizetype i = 0; i < c.pieces.size(); ++i) {
            arrivals.arrived(c.pieces[i].first, c.pieces[i].second);
            EXPECT_EQ(arrivals.prefix(), c.prefixes[i]) << "after piece " << i;
            EXPECT_EQ(arrivals.finished(), c.finished[i]) << "after piece " << i;
        }
    }
}

// A gate the tasks wait at until the test opens it.
struct Gate
{
    std::mutex lock;
    std::condition_variable wake;
    bool open = false;
    int waiting = 0;
    int most = 0;
    int pass()
    {
        std::unique_lock l(lock);
        most = std::max(most, ++waiting);
        wake.notify_all();
        wake.wait(l, [&] { return open; });
        --waiting;
        return 0;
    }
    void waitFor(int n)
    {
        std::unique_lock l(lock);
        wake.wait(l, [&] { return waiting >= n; });
    }
    void release()
    {
        {
            std::lock_guard l(lock);
            open = true;
        }
        wake.notify_all();
    }
};

TEST(PieceScheduler, RunsTasksAtOnceOnNoMoreWorkersThanItsBound)
{
    Gate gate;
    TQPieceScheduler scheduler(3);
    QList<TQPieceScheduler::Ticket> tasks;
    for (int i = 0; i < 7; ++i)
        tasks << scheduler.submit([&gate, i] { return gate.pass() + i; });
    gate.waitFor(3); // three at once: each waiting task got a worker of its own
    EXPECT_EQ(scheduler.workers(), 3);
    gate.release();
    for (int i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(scheduler.wait(tasks[i]), i);
    EXPECT_EQ(gate.most, 3);
    // The workers stay: more tasks start no thread.
    EXPECT_EQ(scheduler.wait(scheduler.submit([] { return 9; })), 9);
    EXPECT_EQ(scheduler.workers(), 3);
}

TEST(PieceScheduler, EndsAndProgressWakeTheWaiterAndProgressIsToldOnceUntilSeen)
{
    TQPieceScheduler scheduler(2);
    Gate gate;
    std::atomic<int> told{0};
    quint64 seen = scheduler.news();
    const auto task = scheduler.submit([&] {
        for (int i = 0; i < 100; ++i)
            scheduler.progressed();
        told = 100;
        return gate.pass();
    });
    gate.waitFor(1);
    EXPECT_EQ(told, 100);
    seen = scheduler.waitNews(seen); // woken by the progress, no timeout involved
    EXPECT_FALSE(scheduler.ended(task));
    // A hundred reports before the look are one piece of news.
    EXPECT_EQ(scheduler.news(), seen);
    gate.release();
    seen = scheduler.waitNews(seen);
    EXPECT_TRUE(scheduler.ended(task));
    scheduler.wake();
    EXPECT_NE(scheduler.waitNews(seen), seen);
}

TEST(PieceScheduler, ATaskDroppedBeforeItsTurnNeverRuns)
{
    TQPieceScheduler scheduler(1);
    Gate gate;
    std::atomic<bool> ran{false};
    const auto first = scheduler.submit([&] { return gate.pass(); });
    const auto second = scheduler.submit([&] {
        ran = true;
        return 0;
    });
    gate.waitFor(1);
    scheduler.drop(second);
    EXPECT_TRUE(scheduler.ended(second));
    EXPECT_EQ(scheduler.wait(second), TQPieceScheduler::Dropped);
    gate.release();
    scheduler.drop(first); // under way: waited for
    EXPECT_TRUE(scheduler.ended(first));
    EXPECT_EQ(scheduler.wait(first), 0);
    EXPECT_FALSE(ran);
}

// The system giving no thread is the caller's to report: the task that
// needed one is refused and never runs, the ones before it go on.
TEST(PieceScheduler, AThreadThatCannotBeStartedRefusesTheTaskInsteadOfEndingTheProcess)
{
    int starts = 0;
    const auto starter = [&starts](std::function<void()> body) {
        if (++starts > 1)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
    Gate gate;
    TQPieceScheduler scheduler(4, starter);
    std::atomic<bool> ran{false};
    const auto first = scheduler.submit([&] { return gate.pass(); });
    ASSERT_TRUE(first);
    gate.waitFor(1);
    EXPECT_FALSE(scheduler.submit([&] {
        ran = true;
        return 0;
    }));
    gate.release();
    EXPECT_EQ(scheduler.wait(first), 0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(scheduler.workers(), 1);
}

} // namespace
