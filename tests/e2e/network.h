#pragma once

// The pieces of a sharing network as real processes, for the end-to-end
// tests: the device emulator, a private bus and a velmorad for each
// computer, and `velmora --headless` members. Every test takes its own
// block of loopback addresses (127.<block>.x.y) and its own sharing port,
// so tests run side by side.

#include "tests/support/sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/prctl.h>
#include <deque>
#include <map>
#include <memory>

// A child process that ends when the test process does, even when the test
// crashed before it could stop it.
inline std::unique_ptr<QProcess> childProcess()
{
    auto p = std::make_unique<QProcess>();
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    return p;
}

inline QString buildPath(const char *relative)
{
    return QStringLiteral(VELMORA_BINARY_DIR "/") + QLatin1String(relative);
}

inline QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(text);
}

// Every process whose command line names the folder.
inline QStringList processesNaming(const QString &folder)
{
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        pid.toInt(&number);
        if (!number)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.readAll().replace('\0', ' ');
        if (line.contains(folder.toUtf8()))
            found << pid + u' ' + QString::fromUtf8(line);
    }
    return found;
}

// One process of the network, its output kept in files.
struct TQE2EProcess
{
    QString name;
    QString dir;
    std::unique_ptr<QProcess> process;

    QString out() const { return readText(dir + QStringLiteral("/out.txt")); }
    QString err() const { return readText(dir + QStringLiteral("/err.txt")); }
    QString log() const { return readText(dir + QStringLiteral("/velmora.log")); }
    bool running() const { return process && process->state() == QProcess::Running; }
    qint64 pid() const { return process ? process->processId() : 0; }

    void signal(int sig) const
    {
        if (running())
            ::kill(pid_t(pid()), sig);
    }
    // Waits for the end; the exit code, or -1 for a crash or a time-out.
    int waitForExit(int ms = 30000) const
    {
        if (!process)
            return -1;
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(ms))
            return -1;
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
};

class TQE2ENetwork
{
public:
    // block: the second byte of every address this network uses.
    // The sharing port stays below the kernel's ephemeral range (32768 and
    // up), so no outgoing connection of another test can hold it.
    explicit TQE2ENetwork(int block)
        : m_block(block), m_sharingPort(20000 + int(QRandomGenerator::global()->bounded(12000)))
    {
    }

    ~TQE2ENetwork()
    {
        // Members first, in order, then the services they use.
        for (auto it = m_members.rbegin(); it != m_members.rend(); ++it)
            stop(*it);
        for (auto it = m_services.rbegin(); it != m_services.rend(); ++it)
            stop(*it);
        stop(m_sim);
    }

    QString dir() const { return m_dir.path(); }
    QString address(int c, int d) const { return QStringLiteral("127.%1.%2.%3").arg(m_block).arg(c).arg(d); }
    int sharingPort() const { return m_sharingPort; }
    int devicePort() const { return m_devicePort; }

    // The device emulator with a scenario; false when it did not come up.
    bool startDevices(const QJsonObject &scenario)
    {
        m_sim.name = QStringLiteral("device-sim");
        m_sim.dir = folder(m_sim.name);
        const QString file = m_sim.dir + QStringLiteral("/scenario.json");
        writeText(file, QJsonDocument(scenario).toJson());
        m_sim.process = childProcess();
        m_sim.process->setStandardOutputFile(m_sim.dir + QStringLiteral("/out.txt"));
        m_sim.process->setStandardErrorFile(m_sim.dir + QStringLiteral("/err.txt"));
        // The emulator's first listener is its first device's address.
        const QString first = scenario[QStringLiteral("devices")].toArray().first().toObject()[QStringLiteral("address")].toString();
        m_sim.process->start(buildPath("tools/device-sim/velmora-device-sim"),
                             {QStringLiteral("--listen"), first.isEmpty() ? address(0, 1) : first,
                              QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--scenario"), file});
        if (!m_sim.process->waitForStarted())
            return false;
        if (!waitFor([&] { return m_sim.out().contains(QStringLiteral("listening")) || !m_sim.running(); },
                     std::chrono::seconds(10)))
            return false;
        m_devicePort = m_sim.out().section(u'\n', 0, 0).trimmed().toInt();
        return m_devicePort > 0;
    }

    // A private bus and a velmorad on it with these attached devices (each
    // {"volume": folder} plus the record's fields); the bus address.
    // withDaemon false: the bus only (the service is not running).
    QString startService(const QString &name, const QJsonArray &devices, bool withDaemon = true)
    {
        TQE2EProcess bus;
        bus.name = name + QStringLiteral("-bus");
        bus.dir = folder(name);
        const QString socket = bus.dir + QStringLiteral("/bus");
        const QString busAddress = QStringLiteral("unix:path=") + socket;
        bus.process = childProcess();
        bus.process->setStandardOutputFile(bus.dir + QStringLiteral("/bus.log"));
        bus.process->setStandardErrorFile(bus.dir + QStringLiteral("/bus.err"));
        bus.process->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                           QStringLiteral("--nopidfile"),
                                                           QStringLiteral("--address=") + busAddress});
        bus.process->waitForStarted();
        EXPECT_TRUE(waitFor([&] { return QFile::exists(socket); }, std::chrono::seconds(10))) << "no bus";
        m_services.push_back(std::move(bus));
        m_devicesFile[name] = folder(name) + QStringLiteral("/attached.json");
        setDevices(name, devices);
        if (!withDaemon)
            return busAddress;
        TQE2EProcess daemon;
        daemon.name = name + QStringLiteral("-velmorad");
        daemon.dir = folder(name);
        daemon.process = childProcess();
        daemon.process->setStandardOutputFile(daemon.dir + QStringLiteral("/velmorad.out"));
        daemon.process->setStandardErrorFile(daemon.dir + QStringLiteral("/velmorad.log"));
        daemon.process->start(buildPath("daemon/velmorad"),
                              {QStringLiteral("--bus"), busAddress, QStringLiteral("--backend"), QStringLiteral("simulated"),
                               QStringLiteral("--devices"), m_devicesFile[name], QStringLiteral("--networks"),
                               QStringLiteral("127.0.0.0/8"), QStringLiteral("--routes-file"),
                               daemon.dir + QStringLiteral("/routes.txt")});
        daemon.process->waitForStarted();
        const QString log = daemon.dir + QStringLiteral("/velmorad.log");
        EXPECT_TRUE(waitFor([&] { return readText(log).contains(QStringLiteral("backend")); }, std::chrono::seconds(10)));
        m_daemons[name] = daemon.process.get();
        m_services.push_back(std::move(daemon));
        // The name is taken right after the backend is logged; give the bus
        // a moment by asking it through the daemon's own log (no sleep).
        EXPECT_TRUE(waitFor([&] { return nameOwned(busAddress); }, std::chrono::seconds(10)));
        return busAddress;
    }

    // Plugs devices in or out of a computer (velmorad reads the file afresh).
    void setDevices(const QString &name, const QJsonArray &devices)
    {
        writeText(m_devicesFile[name], QJsonDocument(devices).toJson());
    }

    // A device record whose volume is a folder of the computer's own.
    QJsonObject device(const QString &name, const QString &bsdName, int releaseId = 256)
    {
        QDir().mkpath(folder(name) + QStringLiteral("/disk"));
        return QJsonObject{{QStringLiteral("device_name"), QStringLiteral("Velmora")},
                           {QStringLiteral("bsd_name"), bsdName},
                           {QStringLiteral("vendor_id"), 1234},
                           {QStringLiteral("product_id"), 5678},
                           {QStringLiteral("release_id"), releaseId},
                           {QStringLiteral("volume"), QStringLiteral("disk")}};
    }

    // A signal to a computer's velmorad: SIGSTOP holds its answers (a
    // service that takes its time), SIGCONT lets them go.
    void signalService(const QString &name, int sig)
    {
        if (QProcess *p = m_daemons[name])
            ::kill(pid_t(p->processId()), sig);
    }

    void killService(const QString &name)
    {
        if (QProcess *p = m_daemons[name]) {
            p->kill();
            p->waitForFinished();
        }
    }

    // A member: velmora --headless on its own data folder and address.
    TQE2EProcess &startMember(const QString &name, const QString &hostAddress, const QString &bus,
                              const QStringList &extra = {})
    {
        TQE2EProcess m;
        m.name = name;
        m.dir = folder(name);
        QDir().mkpath(m.dir + QStringLiteral("/tmp"));
        m.process = childProcess();
        m.process->setStandardOutputFile(m.dir + QStringLiteral("/out.txt"));
        m.process->setStandardErrorFile(m.dir + QStringLiteral("/err.txt"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_LOG_FILE"), m.dir + QStringLiteral("/velmora.log"));
        // The members speak the Japanese source texts the tests look for.
        env.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
        for (const char *key : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(key));
        // Settings of the test process never leak into the members.
        for (const QString &key : env.keys())
            if (key.startsWith(QLatin1String("VELMORA_")) && key != QLatin1String("VELMORA_LOG_FILE"))
                env.remove(key);
        m.process->setProcessEnvironment(env);
        QStringList args{QStringLiteral("--headless"),
                         QStringLiteral("--data-dir"), m.dir + QStringLiteral("/data"),
                         QStringLiteral("--scratch-dir"), m.dir + QStringLiteral("/tmp"),
                         QStringLiteral("--host-addresses"), hostAddress,
                         QStringLiteral("--bind-address"), hostAddress,
                         QStringLiteral("--sharing-port"), QString::number(m_sharingPort),
                         QStringLiteral("--device-http-port"), QString::number(m_devicePort > 0 ? m_devicePort : 9),
                         QStringLiteral("--update-host"), QStringLiteral("%1:%2").arg(address(0, 1)).arg(m_devicePort),
                         QStringLiteral("--daemon-bus"), bus,
                         QStringLiteral("--device-wait-scale"), QStringLiteral("0.01"),
                         QStringLiteral("--monitor-tick-ms"), QStringLiteral("50"),
                         QStringLiteral("--credential-service"),
                         QStringLiteral("com.velmora.e2e.%1.%2.%3").arg(m_block).arg(QCoreApplication::applicationPid()).arg(name),
                         QStringLiteral("--user-name"), name};
        args += extra;
        m.process->start(buildPath("app/velmora"), args);
        m.process->waitForStarted();
        m_members.push_back(std::move(m));
        return m_members.back();
    }

    // Waits for the member's start-up to end; true when it is running.
    static bool waitReady(const TQE2EProcess &m, int seconds = 30)
    {
        waitFor([&] {
            const QString out = m.out();
            return out.contains(QStringLiteral("ready ")) || out.contains(QStringLiteral("start-up failed")) || !m.running();
        }, std::chrono::seconds(seconds));
        return m.out().contains(QStringLiteral("ready "));
    }

    // A simulated Wi-Fi of this computer, on a network or on none.
    QString wifi(const QString &name, const QString &current, const QJsonArray &networks, bool withInterface = true)
    {
        QJsonArray interfaces;
        if (withInterface)
            interfaces.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("wlan0")},
                                          {QStringLiteral("power"), true},
                                          {QStringLiteral("current"), current}});
        const QString file = folder(name) + QStringLiteral("/wifi.json");
        writeText(file, QJsonDocument(QJsonObject{{QStringLiteral("interfaces"), interfaces},
                                                  {QStringLiteral("networks"), networks}})
                            .toJson());
        return QStringLiteral("sim:") + file;
    }

    // The emulator's control interface (loopback HTTP, JSON).
    QJsonObject sim(const QString &method, const QString &deviceAddress, const QString &path,
                    const QJsonObject &body = {}) const
    {
        QTcpSocket socket;
        socket.connectToHost(deviceAddress, quint16(m_devicePort));
        if (!socket.waitForConnected(5000))
            return {};
        const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        QByteArray request = method.toLatin1() + ' ' + path.toLatin1() + " HTTP/1.1\r\nHost: " + deviceAddress.toLatin1()
                             + "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: "
                             + QByteArray::number(payload.size()) + "\r\n\r\n" + payload;
        socket.write(request);
        socket.waitForBytesWritten(5000);
        QByteArray reply;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        reply += socket.readAll();
        const qsizetype start = reply.indexOf("\r\n\r\n");
        return start < 0 ? QJsonObject() : QJsonDocument::fromJson(reply.mid(start + 4)).object();
    }

private:
    QString folder(const QString &name) const
    {
        const QString path = m_dir.path() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }

    static bool nameOwned(const QString &busAddress)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                 QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                 QStringLiteral("string:com.velmora.Velmorad")});
        p.waitForFinished(5000);
        return p.readAllStandardOutput().contains("boolean true");
    }

    static void stop(TQE2EProcess &p)
    {
        if (!p.running())
            return;
        p.process->terminate();
        if (!p.process->waitForFinished(20000)) {
            p.process->kill();
            p.process->waitForFinished();
        }
    }

    QTemporaryDir m_dir;
    int m_block;
    int m_sharingPort;
    int m_devicePort = 0;
    TQE2EProcess m_sim;
    std::deque<TQE2EProcess> m_services;
    std::deque<TQE2EProcess> m_members; // references stay valid as members are added
    std::map<QString, QString> m_devicesFile;
    std::map<QString, QProcess *> m_daemons;
};

// Scenario pieces.
inline QJsonObject ssid(const QString &name, const QString &password)
{
    return QJsonObject{{QStringLiteral("ssid"), name}, {QStringLiteral("auth"), QStringLiteral("WPA2")},
                       {QStringLiteral("enc"), QStringLiteral("AES")}, {QStringLiteral("password"), password},
                       {QStringLiteral("channel"), 0}};
}

// A device's three SSIDs of a network in their slots: 1 WAN, 2 LAN (the one
// computers join), 3 the phone app's.
inline QJsonArray networkSsids(const QString &name, const QString &password)
{
    return QJsonArray{ssid(QStringLiteral("W_") + name, password), ssid(QStringLiteral("L_") + name, password),
                      ssid(QStringLiteral("V.App_") + name, password)};
}
