// Who may call velmorad: the daemon's own check of the caller's credentials
// (with made-up credentials in process, and with a real second user when
// the tests run as root), and the system-bus policy shipped with it.

#include "core/exception.h"
#include "daemon/service.h"
#include "daemon/simbackend.h"
#include "tests/daemon/daemonfixture.h"

#include <QThread>
#include <grp.h>

namespace {

// Stands in for the lookup of a caller's credentials. The test thread sets the answer while the
// service reads it on its own thread, hence the mutex.
class FakeCredentials : public TQCredentialSource
{
public:
    // Connection and caller name are ignored: whoever calls gets the answer set last, and until
    // the first set() that is "unknown".
    std::optional<TQCallerCredentials> credentials(const QDBusConnection &, const QString &) override
    {
        QMutexLocker locker(&lock);
        return answer;
    }
    void set(std::optional<TQCallerCredentials> c)
    {
        QMutexLocker locker(&lock);
        answer = std::move(c);
    }

private:
    QMutex lock;
    std::optional<TQCallerCredentials> answer;
};

// The service in this process, on a thread of its own so the test can make
// blocking calls to it over the bus.
class CallerCheck : public DaemonTest
{
protected:
    void SetUp() override
    {
        DaemonTest::SetUp();
        TQDaemonConfig config;
        config.backend = TQDaemonConfig::Backend::Simulated;
        credentials = std::make_shared<FakeCredentials>();
        // Group 4242 and user 1000 are the made-up identities the table of callers below is built
        // around. The service gets no parent, since a QObject with a parent cannot be moved to
        // another thread.
        service = new TQServerProtocolService(std::make_shared<TQSimBackend>(config),
                                              TQCallerPolicy(std::optional<quint32>(4242), 1000), credentials);
        service->moveToThread(&thread);
        // The service is deleted through its own thread's finished signal, so nothing else may
        // delete it, and the pointer is stale once the thread has ended.
        QObject::connect(&thread, &QThread::finished, service, &QObject::deleteLater);
        thread.start();
        QDBusConnection c = bus->connect(QStringLiteral("service"));
        // The object is registered before the name, so a client that sees the name on the bus
        // already finds something at the path "/".
        ASSERT_TRUE(c.registerObject(QStringLiteral("/"), service, QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(c.registerService(QString::fromLatin1(TQServerProxy::ServiceName)));
    }
    void TearDown() override
    {
        // Calls are cut off first, then the thread is stopped and waited for, since a QThread must
        // not be destroyed while running. The base class takes the bus down last.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        thread.quit();
        thread.wait();
        DaemonTest::TearDown();
    }

    QThread thread;
    TQServerProtocolService *service = nullptr;
    // Shared with the service, so a test can change the caller's identity between calls without
    // building the service anew.
    std::shared_ptr<FakeCredentials> credentials;
};

struct CallerCase
{
    const char *who;
    std::optional<TQCallerCredentials> creds;
    bool allowed;
};

TEST_F(CallerCheck, OnlyRootItsOwnUserAndTheGroupGetThrough)
{
    // The third and fourth callers have the same uid and differ only in their groups: 4242 lets
    // the one through, 100 does not help the other.
    const CallerCase cases[] = {
        {"root", TQCallerCredentials{0, {}}, true},
        {"the daemon's own user", TQCallerCredentials{1000, {1000}}, true},
        {"a member of the group", TQCallerCredentials{65534, {65534, 4242}}, true},
        {"another user", TQCallerCredentials{65534, {65534, 100}}, false},
        {"unknown credentials", std::nullopt, false},
    };
    for (const CallerCase &c : cases) {
        SCOPED_TRACE(c.who);
        credentials->set(c.creds);
        // Reading and changing methods are both tried, so each of the five callers makes four
        // calls.
        for (const auto &[method, args] : QList<QPair<QString, QVariantList>>{
                 {QStringLiteral("listDevices"), {}},
                 {QStringLiteral("addRouteItem"), {QStringLiteral("127.0.0.5"), QStringLiteral("127.0.0.1")}},
                 {QStringLiteral("deleteRouteItem"), {QStringLiteral("127.0.0.5")}},
                 {QStringLiteral("formatDevice"), {QStringLiteral("/dev/sdx")}}}) {
            const QDBusMessage reply = rawCall(method, args);
            // Only the error AccessDenied counts as a refusal. An allowed call may still fail for
            // another reason, such as a device that does not exist, and is then counted as let
            // through.
            const bool denied = reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
            EXPECT_EQ(!denied, c.allowed) << qPrintable(method) << ' ' << qPrintable(reply.errorMessage());
        }
    }
    // The proxy turns a refusal into the service being out of reach.
    credentials->set(std::nullopt);
    EXPECT_THROW(TQServerProxy::sharedManager()->listDevices(), TQException);
}

// A real second user needs root: the callers run as nobody through setpriv.
class OtherUsers : public DaemonTest
{
protected:
    void SetUp() override
    {
        // Both skips return before the base class has set anything up, and nogroup is then still
        // 0.
        if (!runningAsRoot())
            GTEST_SKIP() << "needs root to call velmorad as another user";
        group *g = getgrnam("nogroup");
        if (!g)
            GTEST_SKIP() << "no group \"nogroup\" on this machine";
        nogroup = g->gr_gid;
        DaemonTest::SetUp();
    }
    void TearDown() override
    {
        // TearDown runs even after a skipped SetUp, so the base class is torn down only when
        // nogroup shows that its SetUp was reached.
        if (runningAsRoot() && nogroup)
            DaemonTest::TearDown();
    }

    // listDevices as uid 65534 with only the given group; answers the error text or "ok".
    QString callAsNobody(quint32 gid)
    {
        QString out;
        // Clearing the supplementary groups leaves gid as the caller's only group. On an error
        // reply dbus-send exits with a non-zero code, and its message is in the merged output.
        const int rc = runProgram(QStringLiteral("setpriv"),
                                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=%1").arg(gid),
                                   QStringLiteral("--clear-groups"), QStringLiteral("dbus-send"),
                                   QStringLiteral("--bus=") + bus->address(), QStringLiteral("--print-reply"),
                                   QStringLiteral("--dest=com.velmora.Velmorad"), QStringLiteral("/"),
                                   QStringLiteral("com.velmora.Velmorad.ServerProtocol.listDevices")},
                                  &out);
        return rc == 0 ? QStringLiteral("ok") : out.trimmed();
    }
    bool startDaemon(const QStringList &prefix = {})
    {
        return daemon.start(*bus, {QStringLiteral("--backend"), QStringLiteral("simulated"), QStringLiteral("--group"),
                                   QStringLiteral("nogroup")},
                            prefix);
    }

    quint32 nogroup = 0;
};

class OtherUsersOpenBus : public OtherUsers
{
protected:
    // Any uid may connect and no policy file is added, so a refusal in this fixture comes from the
    // daemon itself. DaemonTest::SetUp asks for these options when it creates the bus.
    TQPrivateBus::Options busOptions() const override { return {true, {}}; }
};

TEST_F(OtherUsersOpenBus, TheDaemonItselfRefusesUsersOutsideTheGroup)
{
    ASSERT_TRUE(startDaemon()) << qPrintable(daemon.output());
    EXPECT_EQ(callAsNobody(nogroup), QStringLiteral("ok"));
    // Gid 1 stands for a group other than the one given to the daemon with --group.
    const QString refused = callAsNobody(1);
    EXPECT_TRUE(refused.contains(QStringLiteral("AccessDenied"))) << qPrintable(refused);
    EXPECT_TRUE(refused.contains(QStringLiteral("Only root and members"))) << qPrintable(refused);
    // The daemon's log must name the uid it turned away, besides the error sent to the caller.
    EXPECT_TRUE(daemon.output().contains(QStringLiteral("(uid 65534)")));
}

class OtherUsersWithPolicy : public OtherUsers
{
protected:
    TQPrivateBus::Options busOptions() const override
    {
        // The shipped policy, for the group the test can hand a user.
        QFile in(QStringLiteral(VELMORA_SOURCE_DIR "/resources/velmorad/com.velmora.Velmorad.conf.in"));
        // The folder is a member so that the policy file outlives this call: the bus reads it only
        // when it starts, after the options are returned. It is mutable because the overridden
        // method is const.
        policy = std::make_unique<QTemporaryDir>();
        const QString out = policy->path() + QStringLiteral("/velmorad-policy.conf");
        if (in.open(QIODevice::ReadOnly))
            writeFile(out, in.readAll().replace("@VELMORA_GROUP@", "nogroup"));
        // QTemporaryDir creates its folder for the owner alone; read and search rights for others
        // are added to the bits already there.
        QFile::setPermissions(policy->path(), QFile::permissions(policy->path()) | QFile::ExeOther | QFile::ReadOther);
        return {true, out};
    }
    mutable std::unique_ptr<QTemporaryDir> policy;
};

TEST_F(OtherUsersWithPolicy, TheBusLetsOnlyRootOwnAndOnlyTheGroupCall)
{
    // Not root: the bus does not let it take the name.
    TQVelmoradProcess impostor;
    // This runs before the real daemon starts, while the name is still free, so only the policy
    // can be what stops the process from owning it. start() then answers false because the process
    // ends without the name ever appearing.
    EXPECT_FALSE(impostor.start(*bus, {QStringLiteral("--backend"), QStringLiteral("simulated")},
                                {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups")}));
    EXPECT_TRUE(impostor.output().contains(QStringLiteral("Cannot own com.velmora.Velmorad"))) << qPrintable(impostor.output());

    ASSERT_TRUE(startDaemon()) << qPrintable(daemon.output());
    EXPECT_EQ(callAsNobody(nogroup), QStringLiteral("ok"));
    // Bus and daemon both answer AccessDenied, so the daemon's own wording, absent here, is what
    // tells the two refusals apart.
    const QString refused = callAsNobody(1);
    EXPECT_TRUE(refused.contains(QStringLiteral("AccessDenied"))) << qPrintable(refused);
    EXPECT_FALSE(refused.contains(QStringLiteral("Only root and members"))) << "the bus, not the daemon, refuses";
    EXPECT_TRUE(TQServerProxy::sharedManager()->isServerRunning()); // root may call
    EXPECT_TRUE(TQServerProxy::sharedManager()->listDevices().isEmpty());
}

} // namespace
