#include "protocol/commands/folderentries.h"

#include "core/log.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int OpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr unsigned StatMask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;

DIR *dirOf(void *d) { return static_cast<DIR *>(d); }

// The wire time of a file time, as TQMisc::toWinFileTime computes it from
// the same instant (to the millisecond), without making a date first.
quint64 wireTimeOf(const struct statx_timestamp &t)
{
    const double seconds = double(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000) / 1000.0;
    const double v = std::floor((seconds + 32400.0 + 11644473600.0) * 10000000.0);
    return v <= 0 ? 0 : quint64(v);
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

TQFolderReader::TQFolderReader(int dirfd)
{
    if (dirfd < 0) {
        m_error = EBADF;
        return;
    }
    // "." of the descriptor: a fresh open file description of the same
    // folder, whose reading position is this reader's own.
    openAt(dirfd, QByteArrayLiteral("."));
}

TQFolderReader::TQFolderReader(const TQFolderReader &parent, QByteArrayView name)
{
    if (!parent.isOpen()) {
        m_error = EBADF;
        return;
    }
    openAt(::dirfd(dirOf(parent.m_dir)), name.toByteArray());
}

void TQFolderReader::openAt(int dirfd, const QByteArray &name)
{
    const int fd = ::openat(dirfd, name.constData(), OpenFlags);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    m_dir = ::fdopendir(fd);
    if (!m_dir) {
        m_error = errno;
        ::close(fd);
    }
}

TQFolderReader::~TQFolderReader()
{
    if (m_dir)
        ::closedir(dirOf(m_dir));
}

std::optional<QByteArrayView> TQFolderReader::next()
{
    if (!m_dir)
        return std::nullopt;
    while (const dirent *entry = ::readdir(dirOf(m_dir))) {
        if (!isDotOrDotDot(entry->d_name))
            return QByteArrayView(entry->d_name, qsizetype(std::strlen(entry->d_name)));
    }
    return std::nullopt;
}

bool TQFolderReader::isNameable(QByteArrayView name)
{
    for (const char c : name)
        if (uchar(c) >= 0x80) {
            const QByteArray bytes = QByteArray::fromRawData(name.data(), name.size());
            return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
        }
    return true;
}

bool TQFolderReader::stat(QByteArrayView name, struct statx &out) const
{
    if (!m_dir)
        return false;
    // Names from readdir end in a NUL character already.
    const QByteArray z = name.toByteArray();
    return ::statx(::dirfd(dirOf(m_dir)), z.constData(), AT_SYMLINK_NOFOLLOW, StatMask, &out) == 0;
}

TQFileListEntry fileListEntryOf(const QString &name, const struct statx &stx)
{
    TQFileListEntry e;
    e.name = name;
    e.isDir = S_ISDIR(stx.stx_mode);
    e.size = stx.stx_size;
    e.utime = wireTimeOf(stx.stx_mtime);
    e.ctime = (stx.stx_mask & STATX_BTIME) ? wireTimeOf(stx.stx_btime) : e.utime;
    return e;
}

TQFolderNames TQFolderNames::read(int dirfd, const QString &folder)
{
    TQFolderNames out;
    TQFolderReader reader(dirfd);
    if (!reader.isOpen()) {
        TQLog::error(QStringLiteral("ファイル一覧の取得に失敗。path=%1 , error=%2")
                         .arg(folder, QString::fromLocal8Bit(std::strerror(reader.error()))));
        return out;
    }
    struct statx stx{};
    while (const auto name = reader.next()) {
        if (!TQFolderReader::isNameable(*name) || !reader.stat(*name, stx))
            continue; // gone since the folder was read
        if (quint64(out.m_bytes.size()) + quint64(name->size()) > 0xFFFFFFFFu)
            break; // the offsets are 32-bit; no file system lists this much in one folder
        out.m_bytes.append(name->data(), name->size());
        out.m_ends.push_back(quint32(out.m_bytes.size()));
    }
    out.m_bytes.squeeze();
    out.m_ends.shrink_to_fit();
    return out;
}

QByteArrayView TQFolderNames::at(qsizetype i) const
{
    const quint32 begin = i == 0 ? 0 : m_ends[size_t(i - 1)];
    return QByteArrayView(m_bytes.constData() + begin, qsizetype(m_ends[size_t(i)] - begin));
}

QString TQFolderNames::nameAt(qsizetype i) const
{
    const QByteArrayView n = at(i);
    return QFile::decodeName(QByteArray::fromRawData(n.data(), n.size()));
}

void releaseFreedMemory(quint64 bytesHeld)
{
    // Small answers leave little behind; trimming costs a walk of the heap.
    if (bytesHeld >= 1024 * 1024)
        ::malloc_trim(0);
}
