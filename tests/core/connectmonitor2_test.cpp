/*
 * Tests a schedule that gives registering computers slots 120 seconds apart and reports each slot
 * in both the local clock and the client's own. Requests go through clientInfoDeal, which drops
 * passed slots, then finds or adds the caller's entry and writes the answer back into the same
 * structure. The schedule is one shared object, so the fixture resets it around a test and
 * replaces its clock with the member now, which tests move forward by hand.
 */
#include "core/connectmonitor2.h"
#include "core/globaldata.h"
#include "core/misc.h"
#include "tests/support/sandbox.h"

#include <thread>

namespace {

class SlotScheduleTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        schedule->resetForTesting();
        // The function captures this, so the schedule must not keep it beyond the fixture's life;
        // TearDown resets the schedule for that reason.
        schedule->setClockForTesting([this] { return now; });
        TQGlobalData::sharedManager()->setSoftMode(TQDeviceMode::AccessPoint);
    }
    void TearDown() override
    {
        schedule->resetForTesting();
        SandboxedTest::TearDown();
    }

    // clientTime goes in as the client's present time and comes out as the slot's time on that
    // same clock.
    TQClientInfo ask(const QString &ip, qint64 clientNow)
    {
        TQClientInfo info{ip, 0, clientNow};
        EXPECT_TRUE(schedule->clientInfoDeal(&info));
        return info;
    }

    TQConnectMonitor2 *schedule = TQConnectMonitor2::sharedManager();
    qint64 now = 13000000000;
};

TEST_F(SlotScheduleTest, SlotsFollowEachOtherOnBothClocks)
{
    const qint64 N = now;
    // Registering computers whose clocks run ahead of and behind ours.
    const struct { const char *ip; qint64 clientNow; qint64 apTime; qint64 clientTime; } rows[] = {
        {"192.168.100.2", N + 50, N + 120, N + 50 + 120},
        {"192.168.100.3", N - 30, N + 240, N - 30 + 240},
        {"192.168.100.4", N, N + 360, N + 360},
        {"192.168.100.5", N + 7, N + 480, N + 7 + 480},
        {"192.168.100.6", N, N + 600, N + 600},
        {"192.168.100.7", N + 1, 0, 0}, // five pending: no slot, not added
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.ip);
        const TQClientInfo info = ask(QString::fromLatin1(r.ip), r.clientNow);
        EXPECT_EQ(info.clientTime, r.clientTime);
        // A refusal is recognised by a clientTime of 0, and apTime is then not compared.
        if (r.clientTime != 0)
            EXPECT_EQ(info.apTime, r.apTime);
    }
    EXPECT_EQ(schedule->clientList().size(), 5);

    // Asking again before the slot has passed gives the same slot.
    const TQClientInfo again = ask(QStringLiteral("192.168.100.3"), N + 999);
    EXPECT_EQ(again.apTime, N + 240);
    EXPECT_EQ(again.clientTime, N - 30 + 240);
}

TEST_F(SlotScheduleTest, PassedSlotsAreDroppedIncludingOneDueNow)
{
    ask(QStringLiteral("10.0.0.1"), now);
    ask(QStringLiteral("10.0.0.2"), now);
    now += 120; // the first slot's time is now
    // With a null pointer the call registers nobody and just drops passed slots. A slot exactly
    // equal to now counts as passed.
    EXPECT_TRUE(schedule->clientInfoDeal(nullptr));
    ASSERT_EQ(schedule->clientList().size(), 1);
    EXPECT_EQ(schedule->clientList().first().ip, QStringLiteral("10.0.0.2"));

    // The first computer asks anew and queues behind the remaining one.
    const TQClientInfo info = ask(QStringLiteral("10.0.0.1"), now);
    // The remaining slot is at start + 240 and now is start + 120, so the next one is start + 360,
    // or now + 240.
    EXPECT_EQ(info.apTime, now + 240);
    now += 1000;
    const TQClientInfo fresh = ask(QStringLiteral("10.0.0.3"), 5);
    // Both earlier slots have passed, so counting starts afresh from now: 120 ahead here, and 5 +
    // 120 = 125 on the client's clock.
    EXPECT_EQ(fresh.apTime, now + 120);
    EXPECT_EQ(fresh.clientTime, 125);
    EXPECT_EQ(schedule->clientList().size(), 1);
}

TEST_F(SlotScheduleTest, ClientModeRefusesAndLeavesTheListAlone)
{
    ask(QStringLiteral("10.0.0.1"), now);
    now += 500;
    TQGlobalData::sharedManager()->setSoftMode(TQDeviceMode::Client);
    TQClientInfo info{QStringLiteral("10.0.0.2"), 0, 77};
    EXPECT_FALSE(schedule->clientInfoDeal(&info));
    EXPECT_FALSE(schedule->clientInfoDeal(nullptr));
    EXPECT_EQ(info.clientTime, 77);
    EXPECT_EQ(schedule->clientList().size(), 1); // not even the passed slot dropped
}

TEST_F(SlotScheduleTest, ConcurrentRegistrationsGetDistinctSlots)
{
    std::vector<std::thread> threads;
    // Sized beforehand, so each thread writes to its own element and nothing is reallocated
    // meanwhile.
    std::vector<TQClientInfo> answers(5);
    for (int i = 0; i < 5; ++i)
        threads.emplace_back([&, i] {
            answers[i] = {QStringLiteral("10.0.1.%1").arg(i), 0, now};
            schedule->clientInfoDeal(&answers[i]);
        });
    for (auto &t : threads)
        t.join();
    QList<qint64> times;
    for (const auto &a : answers)
        times << a.apTime;
    // The threads may register in whatever order they run, so sorted times are compared: now + 120
    // up to now + 600, without a gap or a duplicate.
    std::sort(times.begin(), times.end());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(times[i], now + 120 * (i + 1));
}

TEST(SlotScheduleClock, SecondsAreWindowsFileTimeDividedDown)
{
    const qint64 before = TQConnectMonitor2::currentSeconds();
    // File time counts units of 100 ns, 10,000,000 to the second. This clock is read second, so it
    // may already be one second ahead.
    const qint64 expected = qint64(TQMisc::toWinFileTime(QDateTime::currentDateTime()) / 10000000ull);
    EXPECT_LE(before, expected);
    EXPECT_LE(expected - before, 1);
}

} // namespace
