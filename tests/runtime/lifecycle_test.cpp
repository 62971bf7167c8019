// One run of the application ends in order on SIGTERM, SIGINT or a request
// from any thread, also in the middle of the start-up, and leaves nothing
// installed behind it.
#include "core/frontend.h"
#include "core/globaldata.h"
#include "core/wait.h"
#include "runtime/lifecycle.h"
#include "tests/support/application.h"
#include "tests/support/sandbox.h"

#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <thread>

namespace {

class LifecycleTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        TQWait::reset();
        useOwnKeychainService();
    }
    void TearDown() override
    {
        TQWait::reset();
        SandboxedTest::TearDown();
    }
};

struct EndCase
{
    const char *what;
    std::function<void(TQLifecycle &)> ask;
};

// The start-up begins with a pause of a second for the device: the end is
// asked for within it and must not wait for the rest of the sequence.
TEST_F(LifecycleTest, TheEndAskedForDuringTheStartUpEndsTheRunInOrder)
{
    const EndCase cases[] = {
        {"SIGTERM", [](TQLifecycle &) { ::raise(SIGTERM); }},
        {"SIGINT", [](TQLifecycle &) { ::raise(SIGINT); }},
        {"a request from another thread", [](TQLifecycle &l) { std::thread([&l] { l.requestFinish(); }).join(); }},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.what);
        TQWait::reset();
        TQScriptedFrontEnd windows;
        TQLifecycle lifecycle(&windows);
        ASSERT_TRUE(lifecycle.setUp());
        EXPECT_EQ(TQFrontEnd::instance(), &windows);
        EXPECT_TRUE(TQGlobalData::sharedManager()->managedObjectContext());
        int finishing = 0;
        bool started = false;
        QObject::connect(&lifecycle, &TQLifecycle::finishing, [&] { ++finishing; });
        QObject::connect(&lifecycle, &TQLifecycle::started, [&] { started = true; });
        QTimer::singleShot(50, &lifecycle, [&] { c.ask(lifecycle); });
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(lifecycle.run(), 1);
        EXPECT_LT(clock.elapsed(), 900) << "the start-up's pause was waited out";
        EXPECT_EQ(finishing, 1);
        EXPECT_FALSE(started);
        EXPECT_TRUE(lifecycle.finishRequested());
        EXPECT_TRUE(TQWait::finished());
        EXPECT_NE(TQFrontEnd::instance(), &windows);
        EXPECT_FALSE(TQGlobalData::sharedManager()->managedObjectContext());
    }
}

// Without the data-sharing service the start-up fails: the run says so and
// ends by itself, with the failure shown.
TEST_F(LifecycleTest, AFailedStartUpEndsTheRunWithStatusOne)
{
    TQConfig::set(TQConfig::DeviceWaitScale, QStringLiteral("0.001"));
    TQConfig::set(TQConfig::DaemonBus, QStringLiteral("unix:path=/nonexistent/velmora-test-bus"));
    TQScriptedFrontEnd windows;
    TQLifecycle lifecycle(&windows);
    ASSERT_TRUE(lifecycle.setUp());
    QList<bool> started;
    QObject::connect(&lifecycle, &TQLifecycle::started, [&](bool ok) { started << ok; });
    QTimer::singleShot(20000, &lifecycle, [&] { lifecycle.requestFinish(); }); // not needed unless broken
    EXPECT_EQ(lifecycle.run(), 1);
    EXPECT_EQ(started, QList<bool>{false});
    EXPECT_FALSE(windows.alerts().isEmpty());
}

} // namespace
