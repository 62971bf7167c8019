/*
 * Starts the daemon, which either yields an exit code at once or runs in the event loop.
 */
#include "daemon/velmorad.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmorad"));
    TQVelmorad daemon;
    if (const auto exitCode = daemon.start(QCoreApplication::arguments()))
        return *exitCode;
    return QCoreApplication::exec();
}
