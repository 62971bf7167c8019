#include "daemon/velmorad.h"

#include "core/log.h"
#include "core/serverproxy.h"
#include "daemon/callerpolicy.h"
#include "daemon/realbackend.h"
#include "daemon/service.h"
#include "daemon/simbackend.h"
#include "daemon/simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>
#ifdef VELMORA_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace {

// The handler writes to end 0 and the notifier watches end 1. They stand outside the class because
// a signal handler is given no object to work on; both are -1 until start() makes the pair.
int signalPipe[2] = {-1, -1};

// A handler may call only async-signal-safe functions. write() is one, logging and Qt calls are
// not, so the signal number leaves as one byte (SIGTERM as 15) and onSignal() does the work.
void onUnixSignal(int signo)
{
    const char c = char(signo);
    [[maybe_unused]] ssize_t n = ::write(signalPipe[0], &c, 1);
}

void notifySystemd(const char *state)
{
#ifdef VELMORA_HAVE_SYSTEMD
    // The 0 keeps the notification socket's variable in the environment, so later calls for
    // reloading and stopping still reach systemd.
    sd_notify(0, state);
#else
    Q_UNUSED(state);
#endif
}

void printErrors(const QStringList &errors)
{
    for (const QString &e : errors)
        TQLog::error(QStringLiteral("configuration: %1").arg(e));
}

} // namespace

TQVelmorad::TQVelmorad() : m_credentials(std::make_shared<TQBusCredentialSource>()) {}

TQVelmorad::~TQVelmorad()
{
    // The members are destroyed after this body, so the objects still exist while they are taken
    // off the bus. m_bus is empty if start() ended before connectBus().
    notifySystemd("STOPPING=1");
    if (m_bus) {
        m_bus->unregisterObject(QStringLiteral("/Simulator"));
        m_bus->unregisterObject(QString::fromLatin1(TQServerProxy::ObjectPath));
        m_bus->unregisterService(QString::fromLatin1(TQServerProxy::ServiceName));
    }
}

bool TQVelmorad::parse(const QStringList &arguments, std::optional<int> &exitCode)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Velmora data-sharing service: lists the attached Velmora devices, "
                                               "edits the host routes to the device network, formats and ejects "
                                               "the device's disk."));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption config({QStringLiteral("c"), QStringLiteral("config")},
                                    QStringLiteral("Configuration file (default %1).").arg(TQDaemonConfig::defaultPath()),
                                    QStringLiteral("file"));
    const QCommandLineOption session(QStringLiteral("session"), QStringLiteral("Serve on the session bus."));
    const QCommandLineOption bus(QStringLiteral("bus"),
                                 QStringLiteral("Serve on the bus at this address (also VELMORA_DAEMON_BUS)."),
                                 QStringLiteral("address"));
    const QCommandLineOption backend(QStringLiteral("backend"), QStringLiteral("real or simulated."), QStringLiteral("name"));
    const QCommandLineOption usbIds(QStringLiteral("usb-id"), QStringLiteral("Vendor:product of a Velmora device, hexadecimal."),
                                    QStringLiteral("vid:pid"));
    const QCommandLineOption mountinfo(QStringLiteral("mountinfo"), QStringLiteral("Mount table to read."), QStringLiteral("file"));
    const QCommandLineOption devices(QStringLiteral("devices"), QStringLiteral("Simulated devices (JSON)."), QStringLiteral("file"));
    const QCommandLineOption networks(QStringLiteral("networks"),
                                      QStringLiteral("Simulated connected networks, address/prefix, comma-separated."),
                                      QStringLiteral("list"));
    const QCommandLineOption defaults(QStringLiteral("default-routes"),
                                      QStringLiteral("Gateways of the simulated default routes."), QStringLiteral("list"));
    const QCommandLineOption routes(QStringLiteral("routes-file"), QStringLiteral("Print the simulated route table here."),
                                    QStringLiteral("file"));
    const QCommandLineOption group(QStringLiteral("group"),
                                   QStringLiteral("Group whose members may call (default " VELMORA_GROUP
                                                  "; the bus policy names " VELMORA_GROUP " only)."),
                                   QStringLiteral("name"));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("Any setting, section/key=value."),
                                 QStringLiteral("setting"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Log nothing to standard error."));
    p.addOptions({config, session, bus, backend, usbIds, mountinfo, devices, networks, defaults, routes, group, set, quiet});
    if (!p.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(p.errorText()));
        exitCode = 2;
        return false;
    }
    if (p.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(p.helpText()));
        exitCode = 0;
        return false;
    }
    if (p.isSet(QStringLiteral("version"))) {
        std::fprintf(stdout, "velmorad %s\n", VELMORA_VERSION);
        exitCode = 0;
        return false;
    }
    // Standard error is the daemon's log (the journal under systemd); it
    // keeps no log file of its own.
    TQLog::setLogFile(QString());
    TQLog::setVerbose(!p.isSet(quiet));
    if (p.isSet(config)) {
        m_configPath = p.value(config);
        m_configGiven = true;
    }
    // The bus: option, then environment, then the file.
    if (qEnvironmentVariableIsSet("VELMORA_DAEMON_BUS"))
        m_overrides << qMakePair(QStringLiteral("bus"), qEnvironmentVariable("VELMORA_DAEMON_BUS"));
    if (p.isSet(session))
        m_overrides << qMakePair(QStringLiteral("bus"), QStringLiteral("session"));
    if (p.isSet(bus))
        m_overrides << qMakePair(QStringLiteral("bus"), p.value(bus));
    const QList<QPair<QCommandLineOption, QString>> simple = {
        {backend, QStringLiteral("backend")},           {mountinfo, QStringLiteral("real/mountinfo")},
        {devices, QStringLiteral("simulated/devices")}, {networks, QStringLiteral("simulated/networks")},
        {defaults, QStringLiteral("simulated/default_routes")}, {routes, QStringLiteral("simulated/routes_file")},
        {group, QStringLiteral("group")}};
    for (const auto &[option, key] : simple)
        if (p.isSet(option))
            m_overrides << qMakePair(key, p.value(option));
    if (p.isSet(usbIds))
        m_overrides << qMakePair(QStringLiteral("real/usb_ids"), p.values(usbIds).join(u','));
    for (const QString &s : p.values(set))
        m_overrides << qMakePair(s.section(u'=', 0, 0), s.section(u'=', 1));
    return true;
}

// Works on the caller's object and leaves m_config alone, so reload() can try a new configuration
// and drop it on failure.
bool TQVelmorad::configure(TQDaemonConfig &config) const
{
    QStringList errors;
    bool ok = true;
    // The default file is optional; one named on the command line is not.
    if (m_configGiven || QFileInfo::exists(m_configPath))
        ok = config.load(m_configPath, errors) && ok;
    // apply() stands to the left of && so that it runs for every override even after a failure,
    // and all errors are printed together.
    for (const auto &[key, value] : m_overrides)
        ok = config.apply(key, value, errors) && ok;
    printErrors(errors);
    return ok;
}

// A value other than "system" or "session" is taken as the address of a bus.
bool TQVelmorad::connectBus()
{
    const QString &b = m_config.bus;
    if (b == QLatin1String("system"))
        m_bus = QDBusConnection::systemBus();
    else if (b == QLatin1String("session"))
        m_bus = QDBusConnection::sessionBus();
    else
        m_bus = QDBusConnection::connectToBus(b, QStringLiteral("velmorad"));
    if (!m_bus->isConnected()) {
        TQLog::error(QStringLiteral("Cannot connect to the %1 bus: %2").arg(b, m_bus->lastError().message()));
        return false;
    }
    return true;
}

void TQVelmorad::install(const TQDaemonConfig &config)
{
    std::shared_ptr<TQDaemonBackend> backend;
    std::shared_ptr<TQSimBackend> sim;
    if (config.backend == TQDaemonConfig::Backend::Simulated) {
        sim = std::make_shared<TQSimBackend>(config);
        backend = sim;
        TQLog::info(QStringLiteral("Simulated backend, devices from %1")
                        .arg(config.devicesFile.isEmpty() ? QStringLiteral("(none)") : config.devicesFile));
    } else {
        backend = std::make_shared<TQRealBackend>(config);
        TQLog::info(QStringLiteral("Real backend, %1 device id(s) configured").arg(config.usbIds.size()));
    }
    // The bus lets only the group of the build call: another group here
    // would be let in by this check and still refused by the bus.
    if (config.group != QLatin1String(VELMORA_GROUP))
        TQLog::error(QStringLiteral("group=%1 is not the group the bus policy lets call (%2): its members stay "
                                    "refused by the bus unless the policy is changed as well")
                         .arg(config.group, QStringLiteral(VELMORA_GROUP)));
    const TQCallerPolicy policy(config.group, quint32(::geteuid()));
    if (!policy.groupId())
        TQLog::info(QStringLiteral("Group %1 does not exist; only root and this daemon's user may call.").arg(config.group));
    if (!m_service) {
        m_service = std::make_unique<TQServerProtocolService>(backend, policy, m_credentials);
        m_bus->registerObject(QString::fromLatin1(TQServerProxy::ObjectPath), m_service.get(),
                              QDBusConnection::ExportScriptableSlots);
    } else {
        m_service->setBackend(backend);
        m_service->setPolicy(policy);
    }
    m_service->setRoutePolicy(TQRoutePolicy(config.routePlan));
    if (sim && !m_simulator) {
        m_simulator = std::make_unique<TQSimulatorService>(sim);
        m_bus->registerObject(QStringLiteral("/Simulator"), m_simulator.get(), QDBusConnection::ExportScriptableSlots);
    } else if (m_simulator) {
        m_simulator->setBackend(sim);
    }
}

std::optional<int> TQVelmorad::start(const QStringList &arguments)
{
    std::optional<int> exitCode;
    if (!parse(arguments, exitCode))
        return exitCode;
    if (!configure(m_config))
        return 1;
    if (!connectBus())
        return 1;
    install(m_config);
    const QString name = QString::fromLatin1(TQServerProxy::ServiceName);
    // The objects are registered before the name is taken, so a client that sees the name finds
    // them in place.
    if (!m_bus->registerService(name)) {
        TQLog::error(QStringLiteral("Cannot own %1 on the %2 bus: %3").arg(name, m_config.bus, m_bus->lastError().message()));
        return 1;
    }
    // A socket pair can be written at either end, whereas end 0 of a pipe is for reading only. The
    // notifier is set up before the handlers, so the first byte already has a reader.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        m_signals = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
        connect(m_signals, &QSocketNotifier::activated, this, &TQVelmorad::onSignal);
        struct sigaction sa {};
        sa.sa_handler = onUnixSignal;
        // System calls interrupted by one of these signals are resumed where possible instead of
        // failing with EINTR.
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        for (int s : {SIGHUP, SIGTERM, SIGINT})
            sigaction(s, &sa, nullptr);
    }
    TQLog::info(QStringLiteral("velmorad serves %1 on the %2 bus").arg(name, m_config.bus));
    notifySystemd("READY=1\nSTATUS=Serving");
    return std::nullopt;
}

void TQVelmorad::reload()
{
    notifySystemd("RELOADING=1");
    // Starts from the defaults and not from m_config, so a setting removed from the file goes back
    // to its default.
    TQDaemonConfig fresh;
    if (!configure(fresh)) {
        TQLog::error(QStringLiteral("Reload failed; the previous configuration stays."));
    } else {
        if (fresh.bus != m_config.bus)
            TQLog::error(QStringLiteral("The bus changes only on restart; still serving on %1.").arg(m_config.bus));
        // Keep the bus really in use, so that later messages name it and the next reload compares
        // with it.
        fresh.bus = m_config.bus;
        m_config = fresh;
        install(m_config);
        TQLog::info(QStringLiteral("Configuration reloaded"));
    }
    // Sent after a failed reload too, since systemd waits for READY once it was told RELOADING.
    notifySystemd("READY=1\nSTATUS=Serving");
}

void TQVelmorad::onSignal()
{
    char c = 0;
    // One byte is one signal. If more are waiting, the notifier fires again.
    if (::read(signalPipe[1], &c, 1) != 1)
        return;
    if (c == SIGHUP) {
        reload();
    } else {
        TQLog::info(QStringLiteral("Stopping"));
        QCoreApplication::quit();
    }
}
