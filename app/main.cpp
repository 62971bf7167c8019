// velmora: the application. The lifecycle (runtime/lifecycle.h) runs the
// start-up, the event loop and the orderly end on SIGINT, SIGTERM or a
// request; this file only picks the front end: the windows when they are
// built and a display is there, the headless one with --headless, and
// with --report the headless run's state lines beside the windows.
#include "app/headlessfrontend.h"
#include "app/options.h"
#include "app/report.h"
#include "core/log.h"
#include "core/translation.h"
#include "runtime/lifecycle.h"

#ifdef VELMORA_GUI
#include "app/windowfrontend.h"
#include "ui/frontend/windowapplication.h"

#include <QApplication>
#endif
#include <QCoreApplication>
#include <cstdio>

namespace {
void nameApplication()
{
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmora.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
}

int runHeadless(int argc, char **argv, const TQAppOptions &options)
{
    QCoreApplication app(argc, argv);
    nameApplication();
    TQTranslation::install();
    TQAppHeadlessFrontEnd frontEnd(options);
    TQLifecycle lifecycle(&frontEnd);
    QString error;
    if (!lifecycle.setUp(&error)) {
        std::fprintf(stderr, "velmora: %s\n", error.toUtf8().constData());
        return 1;
    }
    frontEnd.attach(lifecycle);
    const int status = lifecycle.run();
    frontEnd.detach();
    TQAppReport::ended(status);
    return status;
}

#ifdef VELMORA_GUI
// Whether windows can be opened: a display server to talk to, or a Qt
// platform named outright (offscreen, for tests and screenshots).
bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int runWindows(int argc, char **argv, const TQAppOptions &options)
{
    QApplication app(argc, argv);
    nameApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmora.Velmora"));
    TQWindowApplication windows(app, [&options](TQMainWindowController *mainWindow, TQSplashWindowController *splash) {
        return std::make_unique<TQAppWindowFrontEnd>(options, mainWindow, splash);
    });
    // --report: the lines of the headless run, so a script follows a
    // member with windows as it follows one without.
    std::unique_ptr<TQAppReport> report;
    if (options.report) {
        report = std::make_unique<TQAppReport>(QStringLiteral("windows"));
        report->attach(windows.lifecycle());
    }
    const int status = windows.exec();
    if (report) {
        report->detach();
        TQAppReport::ended(status);
    }
    return status;
}
#endif
} // namespace

int main(int argc, char **argv)
{
    // The arguments are read before any application object exists: which
    // one to make (with windows or without) depends on them.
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
    if (options.verbose)
        TQLog::setVerbose(true);
    if (options.headless)
        return runHeadless(argc, argv, options);

#ifdef VELMORA_GUI
    if (!haveDisplay()) {
        std::fprintf(stderr, "velmora: no display to open the windows on (neither DISPLAY nor WAYLAND_DISPLAY "
                             "is set).\nRun \"velmora --headless\" to share without windows (see --help).\n");
        return 2;
    }
    return runWindows(argc, argv, options);
#else
    std::fprintf(stderr, "velmora: this build has no desktop windows (built with VELMORA_GUI=OFF); run it "
                         "with --headless (see --help).\n");
    return 2;
#endif
}
