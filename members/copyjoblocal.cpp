#include "members/copyjoblocal.h"

#include "members/copyjob.h"
#include "members/copyjobjournal.h"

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
int renameNoReplace(int dirFd, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(dirFd, from.constData(), dirFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (::linkat(dirFd, from.constData(), dirFd, to.constData(), 0) != 0)
        return -1;
    ::unlinkat(dirFd, from.constData(), 0);
    return 0;
}

// A folder deeper than this inside one that is being replaced is left
// alone (and the replacement fails): deeper than any path could reach.
constexpr int RemoveDepth = 2048;

// Removes name in dirFd with all it holds, each folder opened from the one
// above it and no link followed: a link is removed, never what it points to.
bool removeTreeAt(int dirFd, const QByteArray &name, int depthLeft)
{
    if (::unlinkat(dirFd, name.constData(), 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    if (depthLeft <= 0) {
        errno = ELOOP;
        return false;
    }
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray n(entry->d_name);
        if (n != "." && n != "..")
            names << n;
    }
    bool removed = true;
    for (const QByteArray &n : names) {
        if (!removeTreeAt(::dirfd(dir), n, depthLeft - 1)) {
            removed = false;
            break;
        }
    }
    const int saved = errno;
    ::closedir(dir);
    errno = saved;
    return removed && ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) == 0;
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

bool TQCopyLocal::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

std::optional<qint64> TQCopyLocal::nanoseconds(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid() || time->toMSecsSinceEpoch() < 0)
        return std::nullopt;
    return time->toMSecsSinceEpoch() * 1000000;
}

int TQCopyLocal::reopenForWriting(int fd)
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    // The descriptor's own entry: the file it is open on, whatever name it
    // has now. A link there is what the descriptor is open on, not a path.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::open(self.constData(), O_WRONLY | O_CLOEXEC);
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

TQCopyTargetFolder::~TQCopyTargetFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TQCopyTargetFolder::open(const QString &path, QString &error)
{
    m_path = path;
    m_fd = ::open(native(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        error = errnoText();
        return false;
    }
    return true;
}

bool TQCopyTargetFolder::componentsOf(const QString &target, QStringList &components) const
{
    components.clear();
    const QString root = m_path.endsWith(u'/') ? m_path : m_path + u'/';
    if (target == m_path || target == root)
        return true;
    if (!target.startsWith(root))
        return false;
    components = target.mid(root.size()).split(u'/');
    // A local name may hold a backslash; none may lead anywhere but down.
    for (const QString &c : components)
        if (c.isEmpty() || c == QLatin1String(".") || c == QLatin1String("..") || c.contains(QChar(0)))
            return false;
    return true;
}

int TQCopyTargetFolder::openParent(const QString &target, QString &name) const
{
    QStringList components;
    if (m_fd < 0 || !componentsOf(target, components) || components.isEmpty()) {
        errno = m_fd < 0 ? EBADF : EINVAL;
        return -1;
    }
    name = components.takeLast();
    int fd = ::openat(m_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QString &c : std::as_const(components)) {
        if (fd < 0)
            break;
        const int next = ::openat(fd, native(c).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        ::close(fd);
        errno = saved;
        fd = next;
    }
    return fd;
}

TQCopyTargetFolder::Kind TQCopyTargetFolder::kindOf(const QString &target) const
{
    QStringList components;
    if (componentsOf(target, components) && components.isEmpty())
        return m_fd >= 0 ? Folder : Unreachable;
    QString name;
    const int dir = openParent(target, name);
    if (dir < 0)
        return errno == ENOENT ? Nothing : Unreachable;
    struct stat st{};
    const bool found = ::fstatat(dir, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const int saved = errno;
    ::close(dir);
    if (!found)
        return saved == ENOENT ? Nothing : Unreachable;
    return S_ISDIR(st.st_mode) ? Folder : Other;
}

QString TQCopyTargetFolder::freeName(const QString &target) const
{
    if (kindOf(target) == Nothing)
        return target;
    const QFileInfo info(target);
    QString name = info.fileName();
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    if (dot > 0)
        name.truncate(dot);
    QString candidate;
    for (int n = 2; n <= 9999; ++n) {
        candidate = QStringLiteral("%1/%2 %3%4").arg(info.path(), name, QString::number(n), extension);
        if (kindOf(candidate) == Nothing)
            break;
    }
    return candidate;
}

bool TQCopyTargetFolder::makeFolder(const QString &target, bool autoname, QString &made, QString &error) const
{
    QString name;
    const int dir = openParent(target, name);
    if (dir < 0) {
        error = errnoText();
        return false;
    }
    made = target;
    const QString folder = QFileInfo(target).path();
    for (int n = 2;; ++n) {
        // 0777 less the umask, as any program makes its folders.
        if (::mkdirat(dir, native(name).constData(), 0777) == 0) {
            ::close(dir);
            return true;
        }
        if (errno != EEXIST || !autoname || n > 9999)
            break;
        // Without an extension: a folder's name is kept whole.
        name = QFileInfo(target).fileName() + u' ' + QString::number(n);
        made = folder + u'/' + name;
    }
    error = errnoText();
    ::close(dir);
    return false;
}

TQCopyPartFile::TQCopyPartFile(const TQCopyTargetFolder &folder, const QString &target)
    : m_folder(folder), m_target(target)
{
}

TQCopyPartFile::~TQCopyPartFile()
{
    discard();
    if (m_dirFd >= 0)
        ::close(m_dirFd);
}

bool TQCopyPartFile::reachFolder(QString &error)
{
    if (m_dirFd < 0)
        m_dirFd = m_folder.openParent(m_target, m_name);
    if (m_dirFd < 0) {
        error = errnoText();
        return false;
    }
    return true;
}

bool TQCopyPartFile::create(QString &error)
{
    if (!reachFolder(error))
        return false;
    const QString folder = QFileInfo(m_target).path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString part = TQCopyPart::partName(m_name, TQCopyPart::randomTag());
        m_part = native(part);
        // 0666 less the umask: a copied file is no program.
        m_fd = ::openat(m_dirFd, m_part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_path = folder + u'/' + part;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    error = errnoText();
    m_part.clear();
    return false;
}

bool TQCopyPartFile::openResumable(const QByteArray &identity, QString &error)
{
    if (!reachFolder(error))
        return false;
    const QString tag = TQCopyPart::tagOf(identity);
    const QString part = TQCopyPart::partName(m_name, tag);
    const QByteArray name = native(part);
    // In the folder's descriptor and never through a link someone put there
    // in the part's name; without waiting on anything that is no file.
    const int fd = ::openat(m_dirFd, name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat st{};
    struct stat named{};
    // Locked first, then looked at again by name: a part another copy gave
    // its target's name (with the lock still held) while this one opened it
    // is that copy's file now, no part any more.
    const bool usable = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0
                        && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()
                        && ::fstatat(m_dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
                        && named.st_dev == st.st_dev && named.st_ino == st.st_ino
                        && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    if (!usable) {
        if (fd >= 0)
            ::close(fd);
        return create(error);
    }
    m_fd = fd;
    m_part = name;
    m_path = QFileInfo(m_target).path() + u'/' + part;
    m_resumable = true;
    openJournal(TQCopyPart::journalName(m_name, tag), identity);
    return true;
}

namespace {

// A journal opened at dirfd's name: held to the same rules as a part, no
// link, no second name, ours. -1 otherwise.
int openJournalAt(int dirfd, const QByteArray &name)
{
    const int fd = ::openat(dirfd, name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::shared_ptr<TQCopyJournal> TQCopyLocal::openJournal(const QString &path, const QByteArray &identity,
                                                        quint64 pieceSize)
{
    const int fd = openJournalAt(AT_FDCWD, native(path));
    if (fd < 0)
        return nullptr;
    auto journal = std::make_shared<TQCopyJournal>();
    journal->attach(fd, identity, pieceSize);
    return journal;
}

void TQCopyPartFile::openJournal(const QString &name, const QByteArray &identity)
{
    // Without one the part is simply never gone on from.
    const QByteArray journalName = native(name);
    const int fd = openJournalAt(m_dirFd, journalName);
    if (fd < 0)
        return;
    m_journal = std::make_unique<TQCopyJournal>();
    m_journal->attach(fd, identity, TQCopyJob::PieceSize);
    m_journalName = journalName;
}

void TQCopyPartFile::removeJournal()
{
    if (m_journal)
        m_journal->close();
    m_journal.reset();
    if (!m_journalName.isEmpty() && m_dirFd >= 0)
        ::unlinkat(m_dirFd, m_journalName.constData(), 0);
    m_journalName.clear();
}

quint64 TQCopyPartFile::wholePieces(quint64 pieceSize, quint64 fileSize, quint64 limit)
{
    if (!m_journal || m_fd < 0)
        return 0;
    QList<TQCopyJournal::Record> used;
    const quint64 whole = TQCopyJournal::wholeBytes(
        m_journal->records(), pieceSize, fileSize, limit,
        [this](quint64 at, quint32 length, QByteArray &bytes) { return readAt(at, length, bytes); }, &used);
    if (!m_journal->restart(whole > 0 ? used : QList<TQCopyJournal::Record>{}))
        return 0;
    return whole;
}

bool TQCopyPartFile::notePiece(quint64 offset, quint32 length)
{
    if (!m_journal)
        return false;
    QByteArray bytes;
    // The piece's bytes on the disk before its record: synced first.
    return readAt(offset, length, bytes) && ::fdatasync(m_fd) == 0 && m_journal->note(offset, length, bytes);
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

void TQCopyPartFile::keep(quint64 bytes)
{
    if (!m_resumable || m_committed || m_fd < 0)
        return;
    // What a piece cut off halfway wrote behind them is no use to anyone.
    if (!truncate(bytes))
        return; // and discard() removes it
    ::close(m_fd);
    m_fd = -1;
    m_part.clear();
    m_path.clear();
    // Its journal stays beside it, for the next copy.
    if (m_journal)
        m_journal->close();
    m_journal.reset();
    m_journalName.clear();
}

bool TQCopyPartFile::createLink(const QByteArray &linkContent, QString &error)
{
    if (!reachFolder(error))
        return false;
    const QString folder = QFileInfo(m_target).path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString part = TQCopyPart::partName(m_name, TQCopyPart::randomTag());
        m_part = native(part);
        if (::symlinkat(linkContent.constData(), m_dirFd, m_part.constData()) == 0) {
            m_path = folder + u'/' + part;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    error = errnoText();
    m_part.clear();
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
    // A part another copy may look for stays locked until it has its
    // target's name (or is gone): the lock lives on in a second descriptor.
    const int lock = m_resumable && m_fd >= 0 ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    const auto unlocked = [&](bool result) {
        if (lock >= 0) {
            if (!result && !m_part.isEmpty() && m_dirFd >= 0) {
                // Gone while still locked, so that no other copy goes on from it.
                ::unlinkat(m_dirFd, m_part.constData(), 0);
                m_part.clear();
                m_path.clear();
            }
            ::close(lock);
        }
        if (result || m_part.isEmpty())
            removeJournal();
        return result;
    };
    if (m_fd >= 0) {
        bool timed = true;
        if (m_modified && *m_modified >= 0) {
            const qint64 ns = *m_modified;
            const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
            timed = ::futimens(m_fd, times) == 0;
        }
        // The old file goes only once the new one is on the disk for good.
        const bool synced = !replace || ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!timed || !synced || !closed) {
            error = errnoText();
            return unlocked(false);
        }
    }
    if (m_part.isEmpty() || m_dirFd < 0) {
        error = QStringLiteral("nothing was written");
        return unlocked(false);
    }
    finalPath = m_target;
    if (replace) {
        struct stat st{};
        if (::fstatat(m_dirFd, native(m_name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
            && !removeTreeAt(m_dirFd, native(m_name), RemoveDepth)) {
            error = QStringLiteral("cannot remove the folder in the way: ") + errnoText();
            return unlocked(false);
        }
        if (::renameat(m_dirFd, m_part.constData(), m_dirFd, native(m_name).constData()) != 0) {
            error = errnoText();
            return unlocked(false);
        }
        m_committed = true;
        return unlocked(true);
    }
    QString name = m_name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (renameNoReplace(m_dirFd, m_part, native(name)) == 0) {
            m_committed = true;
            return unlocked(true);
        }
        if (errno != EEXIST)
            break;
        finalPath = m_folder.freeName(m_target);
        name = QFileInfo(finalPath).fileName();
    }
    error = errnoText();
    return unlocked(false);
}

void TQCopyPartFile::discard()
{
    // Removed before it is closed: a part of its source's name is locked
    // until then, so no other copy takes it up on the way out.
    if (!m_committed && !m_part.isEmpty() && m_dirFd >= 0) {
        removeJournal();
        ::unlinkat(m_dirFd, m_part.constData(), 0);
        m_part.clear();
        m_path.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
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
