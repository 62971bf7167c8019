/*
 * Writes the contents to a freshly made file in the target's folder, flushes that file to disk,
 * and puts it in the target's place with one rename. Each step runs only if the ones before it
 * succeeded, and the first failure is the text returned.
 */
#include "boxes/atomicwrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads errno, so it must be called straight after the failing call, before another call can
// change it.
QString lastError(const char *step)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

int createTemporary(const QString &path, QByteArray &tmpName)
{
    const QFileInfo info(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3")
                                 .arg(info.path(), info.fileName(),
                                      QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                               QLatin1Char('0')));
        tmpName = QFile::encodeName(name);
        const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another random one; any other error, such as a
        // missing folder, goes back at once with errno set.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray &contents)
{
    const char *p = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        // A signal that interrupts the write before any byte is taken is no failure; a short write
        // just moves p on.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// The rename itself is made durable by syncing the folder; file systems
// that cannot sync a folder are left as they are.
void syncFolder(const QString &path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).path()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

QString writeFileAtomically(const QString &path, const QByteArray &contents)
{
    QByteArray tmpName;
    const int fd = createTemporary(path, tmpName);
    if (fd < 0)
        return lastError("open");
    QString error;
    if (!writeAll(fd, contents))
        error = lastError("write");
    else if (::fsync(fd) != 0)
        error = lastError("fsync");
    // The descriptor is closed on failure too, but a close error never replaces an earlier one.
    if (::close(fd) != 0 && error.isEmpty())
        error = lastError("close");
    if (error.isEmpty() && ::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0)
        error = lastError("rename");
    if (!error.isEmpty()) {
        ::unlink(tmpName.constData());
        return error;
    }
    // By now the new contents are in place, so nothing from this step is reported.
    syncFolder(path);
    return {};
}
