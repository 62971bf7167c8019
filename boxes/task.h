#pragma once

#include <QString>
#include <QStringList>

// Runs a command-line program to its end.
class TQTask
{
public:
    TQTask() = delete;

    // Both output pipes are read while the program runs, so it can never
    // stall on a full pipe; each non-empty output is logged at debug level.
    // The program's exit status, or -1 when it could not be started or
    // did not exit normally.
    static int executeCommand(const QString &path, const QStringList &args);
};
