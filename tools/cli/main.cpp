/*
 * Passes the arguments, without the program name, to TQCli::run and returns its result as the exit
 * code.
 */
#include "tools/cli/cli.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    return TQCli::run(args);
}
