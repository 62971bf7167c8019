#include "members/copyjoblocal.h"

#include "members/copyjobpart.h"
#include "boxes/fileoperationmanager.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }
QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Refuses to replace what appeared at the target after the caller looked;
// file systems without that flag get a link-and-unlink instead, which
// refuses as well.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (::link(from.constData(), to.constData()) != 0)
        return -1;
    ::unlink(from.constData());
    return 0;
}

bool isRealFolder(const QByteArray &path)
{
    struct stat st{};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool copyRange(int in, int out, quint64 offset, quint32 length)
{
    loff_t inOff = loff_t(offset);
    loff_t outOff = loff_t(offset);
    size_t left = length;
    // In the kernel where the file system allows it; by hand otherwise.
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, &inOff, out, &outOff, left, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENODATA; // the source shrank under us
            return false;
        }
        left -= size_t(n);
    }
    QByteArray buffer(qsizetype(qMin<size_t>(left, 1 << 20)), Qt::Uninitialized);
    while (left > 0) {
        const ssize_t r = ::pread(in, buffer.data(), qMin<size_t>(left, size_t(buffer.size())), inOff);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (r == 0)
                errno = ENODATA;
            return false;
        }
        ssize_t written = 0;
        while (written < r) {
            const ssize_t w = ::pwrite(out, buffer.constData() + written, size_t(r - written), outOff + written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            written += w;
        }
        inOff += r;
        outOff += r;
        left -= size_t(r);
    }
    return true;
}

bool readWhole(int fd, quint64 offset, quint32 length, QByteArray &bytes)
{
    bytes.resize(qsizetype(length));
    qsizetype got = 0;
    while (fd >= 0 && got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(offset) + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return fd >= 0;
}

} // namespace

bool TQCopyLocal::list(const TQFileSystemItemPtr &folder, TQFileSystemItemList &entries, QString &error)
{
    DIR *dir = ::opendir(native(folder->fullPath()).constData());
    if (!dir) {
        error = errnoText();
        return false;
    }
    QStringList names;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    const bool readFailed = errno != 0;
    if (readFailed)
        error = errnoText();
    ::closedir(dir);
    if (readFailed)
        return false;
    for (const QString &name : names) {
        const QString child = TQFileOperationManager::joinPath(folder->fullPath(), name);
        if (TQFileOperationManager::exists(child))
            entries << TQFileSystemItem::create(child, folder);
    }
    return true;
}

bool TQCopyLocal::removeEmptyFolder(const QString &path)
{
    return ::rmdir(native(path).constData()) == 0 || errno == ENOENT;
}

bool TQCopyLocal::readLink(const QString &path, QByteArray &content, QString &error)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(native(path).constData(), buffer.data(), size_t(buffer.size()));
    if (n < 0 || n >= buffer.size()) {
        error = n < 0 ? errnoText() : QStringLiteral("link too long");
        return false;
    }
    content = buffer.left(n);
    return true;
}

TQCopyPartFile::TQCopyPartFile(const QString &target) : m_target(target) {}

TQCopyPartFile::~TQCopyPartFile() { discard(); }

bool TQCopyPartFile::create(QString &error)
{
    const QFileInfo info(m_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_path = TQFileOperationManager::joinPath(info.path(), TQCopyPart::partName(info.fileName(), TQCopyPart::randomTag()));
        m_fd = ::open(native(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777);
        if (m_fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    error = errnoText();
    m_path.clear();
    return false;
}

bool TQCopyPartFile::openResumable(const QString &tag, QString &error)
{
    const QFileInfo info(m_target);
    const QString path = TQFileOperationManager::joinPath(info.path(), TQCopyPart::partName(info.fileName(), tag));
    // Never through a link someone put there in the part's name.
    const int fd = ::open(native(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0)
            ::close(fd);
        return create(error);
    }
    m_fd = fd;
    m_path = path;
    m_resumable = true;
    return true;
}

quint64 TQCopyPartFile::size() const
{
    struct stat st{};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? quint64(st.st_size) : 0;
}

bool TQCopyPartFile::readAt(quint64 offset, quint32 length, QByteArray &bytes) const
{
    return readWhole(m_fd, offset, length, bytes);
}

bool TQCopyPartFile::truncate(quint64 size) { return m_fd >= 0 && ::ftruncate(m_fd, off_t(size)) == 0; }

void TQCopyPartFile::keep()
{
    if (!m_resumable)
        return;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_path.clear();
}

bool TQCopyPartFile::createLink(const QByteArray &linkContent, QString &error)
{
    const QFileInfo info(m_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_path = TQFileOperationManager::joinPath(info.path(), TQCopyPart::partName(info.fileName(), TQCopyPart::randomTag()));
        if (::symlink(linkContent.constData(), native(m_path).constData()) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    error = errnoText();
    m_path.clear();
    return false;
}

bool TQCopyPartFile::copyPiece(int sourceFd, quint64 offset, quint32 length, QString &error)
{
    if (m_fd < 0 || !copyRange(sourceFd, m_fd, offset, length)) {
        error = errnoText();
        return false;
    }
    return true;
}

bool TQCopyPartFile::commit(bool replace, QString &finalPath, QString &error)
{
    if (m_fd >= 0) {
        // The old file goes only once the new one is on the disk for good.
        const bool synced = !replace || ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!synced || !closed) {
            error = errnoText();
            return false;
        }
    }
    const QByteArray from = native(m_path);
    finalPath = m_target;
    if (replace) {
        if (isRealFolder(native(m_target))
            && TQFileOperationManager::removeFiles(QStringList{m_target}, {}).isEmpty()) {
            error = QStringLiteral("cannot remove the folder in the way");
            return false;
        }
        if (::rename(from.constData(), native(m_target).constData()) != 0) {
            error = errnoText();
            return false;
        }
        m_committed = true;
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (renameNoReplace(from, native(finalPath)) == 0) {
            m_committed = true;
            return true;
        }
        if (errno != EEXIST)
            break;
        finalPath = TQFileOperationManager::autoname(m_target, true);
    }
    error = errnoText();
    return false;
}

void TQCopyPartFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_committed && !m_path.isEmpty()) {
        ::unlink(native(m_path).constData());
        m_path.clear();
    }
}

TQCopySourceFile::~TQCopySourceFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TQCopySourceFile::open(const QString &path, QString &error)
{
    m_fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        error = errnoText();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = QString::fromLocal8Bit(std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
        return false;
    }
    m_size = quint64(st.st_size);
    m_modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool TQCopySourceFile::readAt(quint64 offset, quint32 length, QByteArray &bytes) const
{
    return readWhole(m_fd, offset, length, bytes);
}
