// velmora: the application. The start-up runs on its own thread while the
// main thread runs the event loop; SIGINT and SIGTERM end the run in order
// (sharing server stopped, fetched copies removed, store closed).
#include "app/headlessfrontend.h"
#include "app/options.h"
#include "boxes/boxmanager.h"
#include "runtime/app.h"
#include "core/credentials.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "core/store.h"
#include "device/wifi/commonfunctions.h"
#include "core/memberinfo.h"
#include "members/membermanager.h"
#include "network/maintoolcontroller.h"

#ifdef VELMORA_GUI
#include "ui/frontend/windowapplication.h"

#include <QApplication>
#endif
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

bool installSignalHandlers()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

const char *roleName(int softType)
{
    return softType == 0 ? "server" : "client";
}

// What the main window would show once started, as lines for scripts.
void printRunning(const TQApp &core)
{
    TQGlobalData *g = TQGlobalData::sharedManager();
    TQAppHeadlessFrontEnd::print(QStringLiteral("ready role=%1 gateway=%2 self=%3 port=%4 connection=%5")
                                     .arg(QLatin1String(roleName(g->softType())), g->gatewayIp(), g->listenIp())
                                     .arg(core.serverPort())
                                     .arg(TQCommonFunctions::getConnectionMode()));
    for (const auto &m : TQMemberManager::findAll())
        TQAppHeadlessFrontEnd::print(QStringLiteral("member ip=%1 name=%2 role=%3 id=%4")
                                         .arg(m->memberIp(), m->memberName(),
                                              QLatin1String(roleName(m->softType())), m->memberId()));
    if (g->softType() == 0)
        for (const auto &box : TQBoxManager::sharedManager()->list())
            TQAppHeadlessFrontEnd::print(QStringLiteral("box name=%1 published=%2").arg(box.name()).arg(box.open() ? 1 : 0));
}

// The remote panes a user would have open: one per member found.
void openMemberPanes(std::vector<std::unique_ptr<TQHeadlessPane>> &panes)
{
    auto &array = TQGlobalData::sharedManager()->explorerViewArray();
    for (const auto &m : TQMemberManager::findAll()) {
        if (m->memberIp().isEmpty())
            continue;
        panes.push_back(std::make_unique<TQHeadlessPane>(m->memberIp()));
        array.append(panes.back().get());
    }
}
// Whether windows can be opened: a display server to talk to, or a Qt
// platform named outright (offscreen, for tests and screenshots).
bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void readSignals(QObject *context, const std::function<void()> &quit)
{
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [quit] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1)
            TQLog::info(QStringLiteral("signal %1: finishing").arg(int(byte)));
        quit();
    });
}

#ifdef VELMORA_GUI
int runWindows(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmora.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmora.Velmora"));
    TQWindowApplication windows(app);
    readSignals(&app, [&windows] { windows.quit(); });
    return windows.exec();
}
#endif
} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    TQAppOptions options;
    QString error;
    int exitCode = 0;
    if (!options.parse(arguments, error, exitCode)) {
        std::fprintf(exitCode == 0 ? stdout : stderr, "%s\n", error.toUtf8().constData());
        return exitCode;
    }
    if (!options.headless) {
#ifdef VELMORA_GUI
        if (!haveDisplay()) {
            std::fprintf(stderr, "velmora: no display to open the windows on (neither DISPLAY nor WAYLAND_DISPLAY "
                                 "is set).\nRun \"velmora --headless\" to share without windows (see --help).\n");
            return 2;
        }
#else
        std::fprintf(stderr, "velmora: this build has no desktop windows (built with VELMORA_GUI=OFF); run it "
                             "with --headless (see --help).\n");
        return 2;
#endif
    }
    if (options.verbose)
        TQLog::setVerbose(true);
    if (!installSignalHandlers()) {
        std::fprintf(stderr, "velmora: cannot install the signal handlers\n");
        return 1;
    }
#ifdef VELMORA_GUI
    if (!options.headless)
        return runWindows(argc, argv);
#endif

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmora.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));

    TQAppHeadlessFrontEnd frontEnd(options);
    TQFrontEnd::setInstance(&frontEnd);
    TQGlobalData::sharedManager()->setManagedObjectContext(TQStore::managedObjectContext());

    std::atomic<bool> startupOk{false};
    bool startupDone = false;
    bool quitting = false;
    std::vector<std::unique_ptr<TQHeadlessPane>> panes;
    auto core = std::make_unique<TQApp>();

    const auto quit = [&] {
        if (quitting)
            return;
        quitting = true;
        core->finish();
        if (startupDone)
            app.quit();
        // Otherwise the start-up thread ends at its next pause and reports.
    };
    frontEnd.setTerminateHandler(quit);

    readSignals(&app, quit);

    // Watches a change of network asked for with --connect and reports its end.
    QTimer connectWatch;
    bool connectStarted = false;
    QObject::connect(&connectWatch, &QTimer::timeout, &app, [&] {
        TQGlobalData *g = TQGlobalData::sharedManager();
        if (g->connecting()) {
            connectStarted = true;
            return;
        }
        if (!connectStarted)
            return;
        connectWatch.stop();
        core->toolController()->waitForConnectProc();
        TQAppHeadlessFrontEnd::print(QStringLiteral("connected mode=%1 connection=%2 gateway=%3 apLan=%4 deviceMode=%5")
                                         .arg(core->toolController()->connectionMode())
                                         .arg(TQCommonFunctions::getConnectionMode())
                                         .arg(g->gatewayIp(), g->apLanIp())
                                         .arg(g->softMode()));
    });

    std::thread startup([&] {
        const bool ok = core->initialize();
        startupOk = ok;
        QMetaObject::invokeMethod(&app, [&, ok] {
            startupDone = true;
            if (!ok || quitting) {
                if (!ok)
                    TQAppHeadlessFrontEnd::print(QStringLiteral("start-up failed"));
                app.quit();
                return;
            }
            printRunning(*core);
            openMemberPanes(panes);
            if (options.exitAfterStart) {
                quit();
                return;
            }
            if (options.connectMode) {
                // The headless dialog answers at once: the change has begun
                // (and may already have ended) when this returns.
                core->toolController()->networkSetting();
                connectStarted = true;
                connectWatch.start(50);
            }
        }, Qt::QueuedConnection);
    });

    app.exec();
    startup.join();
    core->finish();
    TQGlobalData::sharedManager()->explorerViewArray().clear();
    panes.clear();
    core.reset();
    if (auto store = TQGlobalData::sharedManager()->managedObjectContext())
        store->save();
    TQGlobalData::sharedManager()->setManagedObjectContext(nullptr);
    TQCredentials::shutdown();
    TQFrontEnd::setInstance(nullptr);
    TQAppHeadlessFrontEnd::print(startupOk ? QStringLiteral("ended") : QStringLiteral("ended without start-up"));
    return startupOk ? 0 : 1;
}
