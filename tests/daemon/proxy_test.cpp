// TQServerProxy when velmorad, or its whole bus, goes away and comes back.

#include "core/exception.h"
#include "core/misc.h"
#include "tests/daemon/daemonfixture.h"

namespace {

// Takes the shared proxy through the loss and return of the service and of the bus, and checks
// after each change that it notices without being reset by the test. While the service is away,
// isServerRunning answers false but the operations throw; once it is back, the same proxy pointer
// works again. The daemon is started without a devices file, so an empty device list means the
// call got through.
class ProxyRecovery : public DaemonTest
{
protected:
    void startDaemon() { ASSERT_TRUE(daemon.start(*bus, {QStringLiteral("--backend"), QStringLiteral("simulated")})); }

    // Every operation must raise the same named failure, not answer a value.
    void expectFatalEverywhere()
    {
        auto *proxy = TQServerProxy::sharedManager();
        // isServerRunning is left out because it reports the loss as false instead of throwing.
        const QList<std::function<void()>> calls = {
            [] { TQMisc::listDevices(); },
            [=] { proxy->deleteDefaultRouteItem(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")); },
            [=] { proxy->deleteRouteItem(QStringLiteral("127.0.0.5")); },
            [=] { proxy->addRouteItem(QStringLiteral("127.0.0.5"), QStringLiteral("127.0.0.1")); },
            [=] { proxy->unmountDeviceAtPath(QStringLiteral("/x")); },
            [=] { proxy->mountDevice(QStringLiteral("/dev/sdx"), QStringLiteral("/x")); },
            [=] { proxy->formatDevice(QStringLiteral("/dev/sdx")); },
            [=] { proxy->ejectDevice(QStringLiteral("/dev/sdx")); },
        };
        for (int i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE(i);
            try {
                calls[i]();
                // This failure is not fatal, so the loop still tries the remaining operations, and
                // the trace above names the index of the one that answered.
                ADD_FAILURE() << "no exception";
            } catch (const TQException &e) {
                EXPECT_EQ(e.name(), QStringLiteral("Fatal error"));
                EXPECT_EQ(e.reason(), QStringLiteral("データ共有サービス(Velmorad)に接続できません。"));
            }
        }
    }
};

TEST_F(ProxyRecovery, FatalErrorWhileTheServiceIsGoneAndBackAfterItRestarts)
{
    auto *proxy = TQServerProxy::sharedManager();
    // The bus is up at this point, but nothing owns the service's name on it yet.
    EXPECT_FALSE(proxy->isServerRunning());
    expectFatalEverywhere();

    startDaemon();
    EXPECT_TRUE(proxy->isServerRunning());
    EXPECT_EQ(proxy->addRouteItem(QStringLiteral("127.0.0.5"), QStringLiteral("127.0.0.1")), 0);

    daemon.stop();
    EXPECT_FALSE(proxy->isServerRunning());
    expectFatalEverywhere();

    startDaemon();
    EXPECT_TRUE(proxy->isServerRunning());
    EXPECT_TRUE(TQMisc::listDevices().isEmpty());
}

TEST_F(ProxyRecovery, FindsTheServiceAgainAfterTheBusRestarts)
{
    startDaemon();
    auto *proxy = TQServerProxy::sharedManager();
    ASSERT_TRUE(proxy->isServerRunning());

    daemon.stop();
    bus->stop();
    EXPECT_FALSE(proxy->isServerRunning());
    expectFatalEverywhere();

    bus->start();
    ASSERT_TRUE(bus->running());
    startDaemon();
    // The proxy has to reach a new bus process here, so its recovery is polled for instead of
    // expected at once.
    EXPECT_TRUE(waitFor([&] { return proxy->isServerRunning(); }));
    EXPECT_EQ(proxy->deleteRouteItem(QStringLiteral("127.0.0.5")), 0);
}

TEST_F(ProxyRecovery, NoBusAtAllIsTheSameFatalError)
{
    // Points the proxy at a socket path where nothing listens, so connecting fails before any
    // service could be looked for.
    TQConfig::set(TQConfig::DaemonBus, QStringLiteral("unix:path=") + pathIn(QStringLiteral("nothing-here")));
    EXPECT_FALSE(TQServerProxy::sharedManager()->isServerRunning());
    expectFatalEverywhere();
}

TEST_F(ProxyRecovery, CallsFromSeveralThreadsShareTheOneConnection)
{
    startDaemon();
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const QString dst = QStringLiteral("127.0.%1.%2").arg(t + 1).arg(i + 1);
                if (TQServerProxy::sharedManager()->addRouteItem(dst, QStringLiteral("127.0.0.1")) == 0
                    && TQMisc::listDevices().isEmpty())
                    ++good;
            }
        });
    for (auto &t : threads)
        t.join();
    // Four threads times 20 rounds. The count is read only after the joins, when no thread can
    // still change it.
    EXPECT_EQ(good, 80);
}

} // namespace

namespace {

// A bus that refuses every call to the service, as the system bus refuses
// a user outside the group.
class ProxyRefused : public DaemonTest
{
protected:
    TQPrivateBus::Options busOptions() const override
    {
        policy = std::make_unique<QTemporaryDir>();
        const QString out = policy->path() + QStringLiteral("/deny.conf");
        writeFile(out, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\"><busconfig>"
                       "<policy context=\"mandatory\"><deny send_destination=\"com.velmora.Velmorad\"/></policy>"
                       "</busconfig>");
        return {false, out};
    }
    mutable std::unique_ptr<QTemporaryDir> policy;
};

TEST_F(ProxyRefused, AUserTheBusRefusesIsToldToJoinTheGroupNotThatTheServiceIsDown)
{
    ASSERT_TRUE(daemon.start(*bus, {QStringLiteral("--backend"), QStringLiteral("simulated")})) << qPrintable(daemon.output());
    ASSERT_TRUE(TQServerProxy::sharedManager()->isServerRunning());
    try {
        TQMisc::listDevices();
        ADD_FAILURE() << "no exception";
    } catch (const TQException &e) {
        EXPECT_EQ(e.name(), QStringLiteral("Fatal error"));
        EXPECT_NE(e.reason(), TQServerProxy::unreachableReason());
        EXPECT_TRUE(e.reason().contains(QStringLiteral("usermod -a -G " VELMORA_GROUP " "))) << qPrintable(e.reason());
        EXPECT_TRUE(e.reason().contains(QStringLiteral("グループ " VELMORA_GROUP))) << qPrintable(e.reason());
    }
}

} // namespace
