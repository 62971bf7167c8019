// The facts TQFileOperationManager answers about local paths. Every one
// looks at a symbolic link itself (lstat), never at what it points to.

#include "boxes/fileoperationmanager.h"

#include "boxes/filetypes.h"
#include "core/log.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool lstatPath(const QString &path, struct stat &st)
{
    // errno is set by hand because no system call runs here, and the callers' log lines read it.
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Reads errno, so call it right after the failed lookup, before another call can overwrite it.
void logAttributeError(const QString &path)
{
    TQLog::error(QStringLiteral("ファイルの属性の取得に失敗。path=%1 , error=%2").arg(path, errnoText()));
}

QDateTime fromTimestamp(qint64 seconds, qint64 nanoseconds)
{
    // Anything below a millisecond is cut off: 2 s and 1,999,999 ns give 2001 ms.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000);
}

// The mask is only a request. The stx_mask in the answer tells which fields the file system really
// filled, so test it before using an optional one.
std::optional<struct statx> statxPath(const QString &path, unsigned mask)
{
    struct statx stx{};
    if (path.isEmpty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, mask, &stx) != 0)
        return std::nullopt;
    return stx;
}

std::optional<struct statvfs> volumeOf(const QString &path)
{
    struct statvfs vfs{};
    if (::statvfs(QFile::encodeName(path).constData(), &vfs) == 0)
        return vfs;
    TQLog::error(QStringLiteral("ファイルシステムの属性の取得に失敗。path=%1 , error=%2").arg(path, errnoText()));
    return std::nullopt;
}

} // namespace

bool TQFileOperationManager::exists(const QString &path)
{
    struct stat st{};
    // A link whose target is gone still exists here. False also covers lookups that failed for
    // another reason, such as a parent folder that may not be searched.
    return lstatPath(path, st);
}

bool TQFileOperationManager::isDirectory(const QString &path)
{
    struct stat st{};
    // A link to a folder answers false, so a recursive walk relying on this does not descend
    // through links.
    return lstatPath(path, st) && S_ISDIR(st.st_mode);
}

bool TQFileOperationManager::isAlias(const QString &path)
{
    struct stat st{};
    return lstatPath(path, st) && S_ISLNK(st.st_mode);
}

std::optional<QString> TQFileOperationManager::destinationPath(const QString &path)
{
    if (!isAlias(path))
        return std::nullopt;
    // The link's own text, relative or not, as it was written.
    QByteArray buffer(PATH_MAX, '\0');
    // readlink writes no terminating zero; the returned count alone tells where the text ends,
    // hence the left(n) below.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
    if (n < 0)
        return std::nullopt;
    return QFile::decodeName(buffer.left(n));
}

std::optional<QDateTime> TQFileOperationManager::creationDate(const QString &path)
{
    // Both times are requested at once, so the fallback needs no second lookup.
    const auto stx = statxPath(path, STATX_BTIME | STATX_MTIME);
    if (!stx) {
        logAttributeError(path);
        return std::nullopt;
    }
    // File systems that keep no birth time (FAT keeps one, tmpfs not on
    // every kernel) answer the modification time instead.
    if (stx->stx_mask & STATX_BTIME)
        return fromTimestamp(stx->stx_btime.tv_sec, stx->stx_btime.tv_nsec);
    return fromTimestamp(stx->stx_mtime.tv_sec, stx->stx_mtime.tv_nsec);
}

std::optional<QDateTime> TQFileOperationManager::modificationDate(const QString &path)
{
    struct stat st{};
    if (!lstatPath(path, st)) {
        logAttributeError(path);
        return std::nullopt;
    }
    return fromTimestamp(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

quint64 TQFileOperationManager::fileSize(const QString &path)
{
    struct stat st{};
    if (!lstatPath(path, st)) {
        logAttributeError(path);
        // All bits set marks a failure, since 0 is the size of an empty file. Callers must test
        // for it before adding sizes up.
        return ~quint64(0);
    }
    // For a symbolic link this is the length of the target text, not the size of the target.
    return quint64(st.st_size);
}

TQFileOperationManager::PathFacts TQFileOperationManager::pathFacts(const QString &path)
{
    // One lstat fills every field, so the facts belong to the same moment, unlike separate calls
    // to exists(), isDirectory() and fileSize(). When it fails, the facts go back as constructed.
    PathFacts facts;
    struct stat st{};
    if (!lstatPath(path, st)) {
        logAttributeError(path);
        return facts;
    }
    facts.exists = true;
    facts.isDirectory = S_ISDIR(st.st_mode);
    facts.isAlias = S_ISLNK(st.st_mode);
    facts.size = quint64(st.st_size);
    facts.modified = fromTimestamp(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return facts;
}

quint64 TQFileOperationManager::diskTotalSpace(const QString &path)
{
    const auto vfs = volumeOf(path);
    // Block counts are in units of f_frsize: 1000 blocks of 4096 give 4,096,000 bytes. The count
    // is widened first so the product is made in 64 bits. 0 means the volume could not be read.
    return vfs ? quint64(vfs->f_blocks) * vfs->f_frsize : 0;
}

quint64 TQFileOperationManager::diskFreeSpace(const QString &path)
{
    const auto vfs = volumeOf(path);
    // f_bavail leaves out the blocks reserved for root, so this is what an ordinary user can still
    // write and may be less than the total minus the used space.
    return vfs ? quint64(vfs->f_bavail) * vfs->f_frsize : 0;
}

QString TQFileOperationManager::UTIfromFilename(const QString &fileName)
{
    // The folder part is cut off first, so only the last component decides the type.
    return TQFileTypes::typeOfFilename(QFileInfo(fileName).fileName());
}

QString TQFileOperationManager::UTIfromFilenameExtension(const QString &extension)
{
    return TQFileTypes::typeOfExtension(extension);
}
