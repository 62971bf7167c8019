#include "tools/cli/cli.h"

#include <QCoreApplication>
#include <csignal>

int main(int argc, char **argv)
{
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        QStringList args = app.arguments();
        args.removeFirst();
        status = TQCli::run(args);
    }
    // Stopped by Ctrl-C, and cleaned up: it dies of the signal, as curl and
    // scp do, so that a calling shell stops its loop too (it sees 130).
    if (status == TQCli::Interrupted) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
    return status;
}
