#pragma once

// Shared by the velmorad tests: a private dbus-daemon, a velmorad process
// on it, and small helpers. Header-only, as only *_test.cpp files build.

#include "core/config.h"
#include "core/serverproxy.h"
#include "tests/support/sandbox.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

inline void ensureCoreApplication()
{
    static int argc = 1;
    static char name[] = "velmora-daemon-tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

inline QString velmoradPath() { return QStringLiteral(VELMORA_BINARY_DIR "/daemon/velmorad"); }

inline bool runningAsRoot() { return ::geteuid() == 0; }

inline void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(f.write(data), data.size());
}

// Runs a program to its end; answers its exit code (-1 when it crashed or
// did not start) and hands back what it printed.
inline int runProgram(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A dbus-daemon of our own, listening on a socket path in its own folder
// (a path, not an abstract socket, so processes in other network
// namespaces reach it too).
struct TQPrivateBusOptions
{
    bool anyUser = false;  // let other uids connect (tests that run a caller as nobody)
    QString include;       // a policy file to add, as the system bus would
};

class TQPrivateBus
{
public:
    using Options = TQPrivateBusOptions;

    explicit TQPrivateBus(Options options = Options()) : m_options(std::move(options))
    {
        m_dir.setAutoRemove(true);
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                | QFile::ExeOther);
        m_socket = m_dir.path() + QStringLiteral("/bus");
        start();
    }
    ~TQPrivateBus() { stop(); }

    void start()
    {
        QString policy = QStringLiteral("<policy context=\"default\">%1<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>")
                             .arg(m_options.anyUser ? QStringLiteral("<allow user=\"*\"/>") : QString());
        if (!m_options.include.isEmpty())
            policy += QStringLiteral("<include>%1</include>").arg(m_options.include);
        const QString config = QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                                              "<busconfig><type>session</type><listen>unix:path=%1</listen>"
                                              "<auth>EXTERNAL</auth>%2</busconfig>")
                                   .arg(m_socket, policy);
        writeFile(m_dir.path() + QStringLiteral("/bus.conf"), config.toUtf8());
        m_process.setStandardErrorFile(QProcess::nullDevice()); // its notices about fd limits
        m_process.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--config-file=") + m_dir.path() + QStringLiteral("/bus.conf"),
                         QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (!m_process.waitForStarted())
            return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        m_address = QString::fromLatin1(m_process.readLine().trimmed());
        QFile::setPermissions(m_socket, QFile::permissions(m_socket) | QFile::WriteOther | QFile::ReadOther);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(10000);
        QFile::remove(m_socket);
    }

    // The same socket path, so clients find it at the address they knew.
    QString address() const { return QStringLiteral("unix:path=") + m_socket; }
    bool running() const { return !m_address.isEmpty() && m_process.state() == QProcess::Running; }
    QString folder() const { return m_dir.path(); }

    // A fresh client connection of the test itself.
    QDBusConnection connect(const QString &name)
    {
        QDBusConnection::disconnectFromBus(name);
        return QDBusConnection::connectToBus(address(), name);
    }

private:
    Options m_options;
    QTemporaryDir m_dir;
    QString m_socket;
    QString m_address;
    QProcess m_process;
};

// velmorad as its own process. prefix runs it through another program
// first ("ip netns exec NAME", "unshare ...").
class TQVelmoradProcess
{
public:
    ~TQVelmoradProcess() { stop(); }

    bool start(TQPrivateBus &bus, const QStringList &args, const QStringList &prefix = {})
    {
        QStringList all = prefix;
        all << velmoradPath() << QStringLiteral("--bus") << bus.address() << args;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(all.takeFirst(), all);
        if (!m_process.waitForStarted())
            return false;
        QDBusConnection c = bus.connect(QStringLiteral("velmorad-watch"));
        // waitForFinished doubles as the poll interval and lets QProcess
        // notice an early exit.
        const bool up = waitFor([&] {
            return m_process.waitForFinished(20)
                   || c.interface()->isServiceRegistered(QString::fromLatin1(TQServerProxy::ServiceName));
        }) && m_process.state() == QProcess::Running;
        QDBusConnection::disconnectFromBus(QStringLiteral("velmorad-watch"));
        return up;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    void signal(int signo) { ::kill(pid_t(m_process.processId()), signo); }
    // Everything it printed so far (its log goes to standard error).
    QString output()
    {
        m_process.waitForReadyRead(20);
        m_output += QString::fromLocal8Bit(m_process.readAll());
        return m_output;
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_output;
};

// A sandbox with a Qt application object, a private bus and the proxy
// pointed at it.
class DaemonTest : public SandboxedTest
{
protected:
    void SetUp() override
    {
        ensureCoreApplication();
        SandboxedTest::SetUp();
        bus = std::make_unique<TQPrivateBus>(busOptions());
        ASSERT_TRUE(bus->running());
        TQConfig::set(TQConfig::DaemonBus, bus->address());
        TQServerProxy::sharedManager()->reset();
    }
    void TearDown() override
    {
        daemon.stop();
        TQServerProxy::sharedManager()->reset();
        bus.reset();
        SandboxedTest::TearDown();
    }
    virtual TQPrivateBus::Options busOptions() const { return {}; }

    // A raw call, to see the service's own error names.
    QDBusMessage rawCall(const QString &method, const QVariantList &args, const QString &path = QStringLiteral("/"),
                         const QString &interface = QString::fromLatin1(TQServerProxy::InterfaceName))
    {
        QDBusConnection c = bus->connect(QStringLiteral("raw"));
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(TQServerProxy::ServiceName), path,
                                                        interface, method);
        m.setArguments(args);
        return c.call(m);
    }

    std::unique_ptr<TQPrivateBus> bus;
    TQVelmoradProcess daemon;
};
