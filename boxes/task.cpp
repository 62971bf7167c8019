/*
 * Starts a program without a shell, blocks the calling thread until it ends, then logs its output
 * and answers its exit status. There is no time limit, so a program that never ends holds the
 * caller.
 */
#include "boxes/task.h"

#include "core/log.h"

#include <QProcess>
#include <QThread>

int TQTask::executeCommand(const QString &path, const QStringList &args)
{
    QProcess process;
    process.setProgram(path);
    process.setArguments(args);
    // A program that reads its input gets end of file at once instead of waiting for it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // waitForFinished keeps reading both channels into the process's
    // buffers while it waits.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1)) {
        TQLog::error(QStringLiteral("command failed. path=%1 , error=%2").arg(path, process.errorString()));
        return -1;
    }
    QThread::msleep(100);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    if (!out.isEmpty())
        TQLog::debug(out);
    if (!err.isEmpty())
        TQLog::debug(err);
    // After a crash exitCode() means nothing, so it is not passed on.
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}
