#include "boxes/scratchfolder.h"

#include "core/config.h"
#include "core/log.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool isPrivateFolder(const QByteArray &path)
{
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A folder of our own that is open to others is closed rather than refused: 0755 & 077 is 055,
    // so chmod sets it to 0700.
    return (st.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

QString makeFolder(const QString &base)
{
    const QString wanted = QStringLiteral("%1/velmora-%2").arg(base, QString::number(::geteuid()));
    const QByteArray native = QFile::encodeName(wanted);
    if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) {
        if (isPrivateFolder(native))
            return wanted;
        TQLog::error(QStringLiteral("scratch folder not private, not used. path=%1").arg(wanted));
    }
    QByteArray pattern = native + "-XXXXXX";
    if (::mkdtemp(pattern.data()))
        return QFile::decodeName(pattern);
    TQLog::error(QStringLiteral("scratch folder not made. path=%1 , error=%2").arg(wanted, errnoText()));
    return {};
}

} // namespace

QString TQScratchFolder::path()
{
    static QMutex lock;
    static QHash<QString, QString> folders; // scratch directory -> our folder in it
    const QString base = TQConfig::scratchDir();
    // Held over both the check and the making, so two threads cannot each make a folder and
    // overwrite the other's entry.
    QMutexLocker locker(&lock);
    QString &folder = folders[base];
    // The remembered folder may have been removed or changed since the last call; it is then made
    // anew.
    if (folder.isEmpty() || !isPrivateFolder(QFile::encodeName(folder)))
        folder = makeFolder(base);
    return folder;
}

QString TQScratchFolder::reserveFile(const QString &extension, QDateTime now)
{
    const QString folder = path();
    if (folder.isEmpty())
        return {};
    // At most 1000 names are tried, which moves the time stamp on by less than one second.
    for (int attempt = 0; attempt < 1000; ++attempt, now = now.addMSecs(1)) {
        const QString file = QStringLiteral("%1/%2.%3")
                                 .arg(folder, now.toString(QStringLiteral("yyyyMMddHHmmsszzz")), extension);
        // O_EXCL makes the test for a free name and its creation one step, also between processes.
        // The umask narrows the mode: 022 leaves 0755.
        const int fd = ::open(QFile::encodeName(file).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0777);
        if (fd >= 0) {
            ::close(fd);
            return file;
        }
        // Only a taken name is worth another try; a full disk or a missing folder would fail for
        // the next name too.
        if (errno != EEXIST) {
            TQLog::error(QStringLiteral("scratch file not made. path=%1 , error=%2").arg(file, errnoText()));
            return {};
        }
    }
    return {};
}
