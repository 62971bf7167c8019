// velmora: the application. The lifecycle (runtime/lifecycle.h) runs the
// start-up, the event loop and the orderly end on SIGINT, SIGTERM or a
// request; this file only picks the front end.
#include "app/headlessfrontend.h"
#include "app/options.h"
#include "core/log.h"
#include "runtime/lifecycle.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmora.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));

    TQAppOptions options;
    QString error;
    int exitCode = 0;
    if (!options.parse(QCoreApplication::arguments(), error, exitCode)) {
        std::fprintf(exitCode == 0 ? stdout : stderr, "%s\n", error.toUtf8().constData());
        return exitCode;
    }
    if (!options.headless) {
        std::fprintf(stderr, "velmora: this build has no desktop windows yet; run it with --headless "
                             "(see --help).\n");
        return 2;
    }

    if (options.verbose)
        TQLog::setVerbose(true);

    TQAppHeadlessFrontEnd frontEnd(options);
    TQLifecycle lifecycle(&frontEnd);
    if (!lifecycle.setUp(&error)) {
        std::fprintf(stderr, "velmora: %s\n", error.toUtf8().constData());
        return 1;
    }
    frontEnd.attach(lifecycle);
    const int status = lifecycle.run();
    frontEnd.detach();
    TQAppHeadlessFrontEnd::print(status == 0 ? QStringLiteral("ended") : QStringLiteral("ended without start-up"));
    return status;
}
