/*
 * Gives the serving sides of the file commands their common steps: reading the request, judging a
 * path, filling the response, and looking at or listing entries. A handler resolves a wire path
 * through target(), which sets the error reply itself on refusal, then works on the descriptors
 * the walk opened. Data goes out in chunks, either from a buffer already holding all of it
 * (replyNextChunk) or from a file by calling readChunk and then replyChunk for one response; both
 * ways share m_pFileData and m_uPos. The listing helpers come by path or by descriptor, and
 * autonameAt picks free names under freeNameLock().
 */
#include "protocol/commands/filehandler.h"

#include "boxes/fileoperationmanager.h"
#include "core/misc.h"
#include "protocol/commands/copyfile.h"
#include "protocol/errors.h"
#include "protocol/packet.h"
#include "core/log.h"

#include <QFile>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TQFileHandlerBase::TQFileHandlerBase(const QString &fromIP, quint8 commandType)
    : TQCommandHandlerBase(fromIP)
{
    m_uCommandType = commandType;
}

QByteArrayView TQFileHandlerBase::requestPayload() const
{
    // A request without data gives an empty view. Otherwise the view borrows the packet's bytes,
    // so it must not outlive m_RequestPacket.
    if (!m_RequestPacket.pData())
        return {};
    return QByteArrayView(m_RequestPacket.pData(), m_RequestPacket.uDataSize());
}

void TQFileHandlerBase::reply(quint8 phase, const QByteArray &payload)
{
    // Assigning does not copy a raw view: for the chunk replies this member still points into
    // m_pFileData, which must stay unchanged while the response is in use.
    m_pResponseData = payload;
    m_ResponsePacket.setUPhaseType(phase);
    m_ResponsePacket.setPayload(m_pResponseData);
}

TQAccessRules::Context TQFileHandlerBase::accessContext() const
{
    return TQAccessRules::contextFor(isCommandFromSelf());
}

TQAccessRules::Result TQFileHandlerBase::access(const QString &wirePath, TQAccessRules::Operation op) const
{
    return TQAccessRules::resolve(accessContext(), wirePath, op);
}

std::optional<TQAccessRules::Result> TQFileHandlerBase::target(const QString &wirePath, TQAccessRules::Operation op)
{
    TQAccessRules::Result r = access(wirePath, op);
    if (!r.allowed()) {
        // The error reply is set here, so a caller that gets nullopt only has to return.
        replyError(r.error);
        return std::nullopt;
    }
    return r;
}

std::optional<QString> TQFileHandlerBase::allowedPath(const QString &wirePath, TQAccessRules::Operation op)
{
    const TQAccessRules::Result r = access(wirePath, op);
    if (!r.allowed()) {
        replyError(r.error);
        return std::nullopt;
    }
    // Only the path leaves this method; the descriptors in the result end with it, so a later open
    // looks the path up afresh.
    return r.fullPath;
}

bool TQFileHandlerBase::madeInDrive(const QString &position) const
{
    // A command from this computer passes wherever the position lies; for a peer, liesInDrive
    // decides.
    return !isCommandFromSelf() || liesInDrive(position);
}

bool TQFileHandlerBase::allows(const QString &fullPath, TQAccessRules::Operation op) const
{
    return TQAccessRules::check(accessContext(), fullPath, op).allowed();
}

void TQFileHandlerBase::replyNextChunk()
{
    const quint64 total = quint64(m_pFileData.size());
    // A position past the end is clamped, which keeps total - pos from wrapping around.
    const quint64 pos = qMin(m_uPos, total);
    const quint64 n = qMin<quint64>(TQPacket::MaxDataSize, total - pos);
    // With >= a total that is an exact multiple of MaxDataSize ends on its last full chunk, with
    // no empty one after it. Empty data gives a single empty finish.
    const bool last = pos + TQPacket::MaxDataSize >= total;
    reply(last ? TQPacket::PhaseFinish : TQPacket::PhaseContinue,
          QByteArray::fromRawData(m_pFileData.constData() + pos, qsizetype(n)));
    m_uPos = pos + n;
}

// Reads the next piece of the range that starts at m_uBegin and is m_uSize long, plus one byte to
// show whether more follows. Were MaxDataSize 1000 and m_uSize 2500, the reads would be 1001, 1001
// and 500 bytes and the chunks sent 1000, 1000 and 500. The extra byte is read again next time,
// because m_uPos advances only by what replyChunk sends.
bool TQFileHandlerBase::readChunk(int fd)
{
    const quint64 left = m_uSize - qMin(m_uPos, m_uSize);
    const auto want = qsizetype(qMin<quint64>(left, quint64(TQPacket::MaxDataSize) + 1));
    // The buffer keeps its room from one chunk to the next.
    m_pFileData.resize(want);
    qsizetype got = 0;
    while (got < want) {
        // The offset is absolute and moves on by what has arrived, so a short read resumes where
        // it stopped and the descriptor's own position plays no part.
        const off_t at = off_t(m_uBegin + m_uPos + quint64(got));
        const ssize_t n = ::pread(fd, m_pFileData.data() + got, size_t(want - got), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_pFileData.clear();
            return false;
        }
        if (n == 0)
            break; // the end of the file, or of one that shrank meanwhile
        got += n;
    }
    // A file that ended early leaves at most one chunk here, so replyChunk finishes the transfer
    // although m_uSize was not reached.
    m_pFileData.resize(got);
    return true;
}

// Call only after readChunk returned true: a failed read leaves the buffer empty, which would go
// out here as a normal finish. The payload is a view without a share in the buffer, so the next
// readChunk may overwrite it in place.
void TQFileHandlerBase::replyChunk()
{
    const qsizetype n = qMin(m_pFileData.size(), TQPacket::MaxDataSize);
    const bool last = m_pFileData.size() <= TQPacket::MaxDataSize;
    reply(last ? TQPacket::PhaseFinish : TQPacket::PhaseContinue, QByteArray::fromRawData(m_pFileData.constData(), n));
    m_uPos += quint64(n);
}

quint64 TQFileHandlerBase::wireTime(const std::optional<QDateTime> &date)
{
    return TQMisc::toWinFileTime(date && date->isValid() ? *date : QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

// TQMisc::toWinFileTime of the same instant, without making a date first
// (listings compute two per entry).
static quint64 wireTimeOf(const struct statx_timestamp &t)
{
    // Cut to whole milliseconds, the precision a QDateTime holds, so that both ways give the same
    // number.
    const double seconds = double(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000) / 1000.0;
    // Counts 100 ns units from 1601 with 32400 seconds added: 1970 itself gives 11644506000 *
    // 10000000 = 116445060000000000.
    const double v = std::floor((seconds + 32400.0 + 11644473600.0) * 10000000.0);
    // Converting a negative double to an unsigned type is undefined, so earlier instants become 0.
    return v <= 0 ? 0 : quint64(v);
}

// One statx for every fact of the entry, looked at itself (not through a
// link), with the values the file operations report: the creation time is
// the birth time where the file system keeps one, else the modification
// time; unreadable facts are all ones (size) and 1970 (times).
namespace {

bool statxEntry(const QString &path, struct statx &stx)
{
    return ::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
                   STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &stx) == 0;
}

TQFileListEntry entryFromStatx(const QString &path, const struct statx &stx)
{
    TQFileListEntry e;
    const qsizetype slash = path.lastIndexOf(u'/');
    // "/a/b.txt" gives "b.txt". The empty name entryAt may pass stays empty, and entryOf fills it
    // in afterwards.
    e.name = slash < 0 ? path : path.mid(slash + 1);
    e.isDir = S_ISDIR(stx.stx_mode);
    e.size = stx.stx_size;
    e.utime = wireTimeOf(stx.stx_mtime);
    e.ctime = (stx.stx_mask & STATX_BTIME) ? wireTimeOf(stx.stx_btime) : e.utime;
    return e;
}

} // namespace

std::optional<TQFileListEntry> TQFileHandlerBase::presentEntryFor(const QString &path)
{
    // One look at the entry: whatever makes it unreadable also makes it
    // count as not existing, as exists() answers.
    struct statx stx{};
    if (!statxEntry(path, stx))
        return std::nullopt;
    return entryFromStatx(path, stx);
}

// Unlike presentEntryFor, this gives a record even when the entry cannot be looked at, and logs
// the reason.
TQFileListEntry TQFileHandlerBase::entryFor(const QString &path)
{
    TQFileListEntry e;
    const qsizetype slash = path.lastIndexOf(u'/');
    e.name = slash < 0 ? path : path.mid(slash + 1);
    struct statx stx{};
    if (!statxEntry(path, stx)) {
        TQLog::error(QStringLiteral("ファイルの属性の取得に失敗。path=%1 , error=%2")
                         .arg(path, QString::fromLocal8Bit(strerror(errno))));
        e.size = ~quint64(0);
        e.ctime = e.utime = wireTime(std::nullopt);
        return e;
    }
    return entryFromStatx(path, stx);
}

QStringList TQFileHandlerBase::entryPaths(const QString &folder)
{
    QStringList out;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        TQLog::error(QStringLiteral("ファイル一覧の取得に失敗。path=%1 , error=%2")
                         .arg(folder, QString::fromLocal8Bit(strerror(errno))));
        // A folder that cannot be opened gives the same empty list as an empty one; only the log
        // tells them apart.
        return out;
    }
    // Keeps the root from yielding "//etc" instead of "/etc".
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    while (const dirent *entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") == 0 || qstrcmp(entry->d_name, "..") == 0)
            continue;
        out << prefix + QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    return out;
}

std::optional<TQFileListEntry> TQFileHandlerBase::entryAt(int dirfd, const QByteArray &name)
{
    struct statx stx{};
    // An empty name means the item dirfd itself stands for; without AT_EMPTY_PATH statx would fail
    // with ENOENT.
    const int flags = AT_SYMLINK_NOFOLLOW | (name.isEmpty() ? AT_EMPTY_PATH : 0);
    if (::statx(dirfd, name.constData(), flags, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &stx) != 0)
        return std::nullopt;
    return entryFromStatx(QFile::decodeName(name), stx);
}

TQFileListEntry TQFileHandlerBase::entryOf(const TQAccessRules::Result &target)
{
    std::optional<TQFileListEntry> e;
    // Asks the descriptor the walk opened rather than the path, so a rename meanwhile cannot swap
    // in another item's facts.
    if (target.exists())
        e = entryAt(target.entry.get(), QByteArray());
    if (!e) {
        TQLog::error(QStringLiteral("ファイルの属性の取得に失敗。path=%1 , error=%2")
                         .arg(target.fullPath, QString::fromLocal8Bit(strerror(errno))));
        e = TQFileListEntry();
        e->size = ~quint64(0);
        e->ctime = e->utime = wireTime(std::nullopt);
    }
    QString full = target.fullPath;
    while (full.size() > 1 && full.endsWith(u'/'))
        full.chop(1);
    // Without a name of its own the target takes the last part of its path: "/srv/box/" loses its
    // slash and gives "box".
    e->name = target.name.isEmpty() ? full.mid(full.lastIndexOf(u'/') + 1) : QFile::decodeName(target.name);
    return *e;
}

// The whole list is gathered before returning, so removeTreeAt can delete the children without
// disturbing a read in progress.
QByteArrayList TQFileHandlerBase::entryNamesAt(int dirfd)
{
    QByteArrayList out;
    // Opening "." anew gives a reading position of its own, starting at the first entry, and also
    // works when dirfd was opened with O_PATH.
    const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        TQLog::error(QStringLiteral("ファイル一覧の取得に失敗。error=%1").arg(QString::fromLocal8Bit(strerror(errno))));
        // Once fdopendir succeeds the stream owns fd and closedir closes it; only after a failure
        // must it be closed here.
        if (fd >= 0)
            ::close(fd);
        return out;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") == 0 || qstrcmp(entry->d_name, "..") == 0)
            continue;
        out << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    return out;
}

TQFolderEntries TQFileHandlerBase::folderEntriesAt(int dirfd)
{
    const TQFd fd(::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        TQLog::error(QStringLiteral("ファイル一覧の取得に失敗。error=%1").arg(QString::fromLocal8Bit(strerror(errno))));
        return {};
    }
    return folderEntriesOf(fd.get());
}

// Reads on from fd's current position, so pass a freshly opened folder. Names are packed into one
// buffer, each with its closing zero, and entries hold offsets because the buffer may move as it
// grows. Names "a" and "bc" get offset 0 size 1 and offset 2 size 2. The type is the kernel's
// d_type, which some file systems leave as DT_UNKNOWN.
TQFolderEntries TQFileHandlerBase::folderEntriesOf(int fd)
{
    TQFolderEntries out;
    out.names.reserve(4096);
    out.entries.reserve(64);
    // The records straight from the kernel, many at a time.
    alignas(struct dirent64) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the end, or a folder that cannot be read further: what was read stands
        for (ssize_t at = 0; at < n;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + at);
            // Records vary in length. Stepping on before the test for "." and ".." keeps the
            // continue below from looping on the same record.
            at += entry->d_reclen;
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            const qsizetype size = qsizetype(std::strlen(name));
            out.entries.push_back({out.names.size(), size, entry->d_type});
            out.names.append(name, size + 1);
        }
    }
    return out;
}

TQFd TQFileHandlerBase::openFolderAt(int dirfd, const QByteArray &name)
{
    // O_NOFOLLOW makes a link in the last place fail to open, which keeps removeTreeAt inside the
    // tree it was given.
    return TQFd(::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// May hold the calling thread for about half a second (50 tries, 10 ms apart). An empty result
// sets no reply; that is left to the caller.
TQFd TQFileHandlerBase::openWithRetries(const TQAccessRules::Result &target, int flags, bool regular)
{
    for (int attempt = 0; attempt < TQCopyFileCommand::OpenAttempts; ++attempt) {
        TQFd fd(target.open(flags));
        if (fd) {
            struct stat st{};
            // Another kind of item will not turn into a regular file by waiting, so this gives up
            // at once.
            if (regular && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
                return TQFd();
            return fd;
        }
        // Nothing there, a link, another file put in its place: waiting
        // changes none of these.
        if (errno == ENOENT || errno == ELOOP || errno == ESTALE || errno == ENOTDIR || errno == EISDIR
            || errno == ENXIO)
            return TQFd();
        QThread::msleep(TQCopyFileCommand::OpenPauseMs);
    }
    return TQFd();
}

// One lock for all handlers in this process. Hold it from autonameAt until the item is made, since
// autonameAt only looks and reserves nothing.
std::mutex &TQFileHandlerBase::freeNameLock()
{
    static std::mutex lock;
    return lock;
}

QByteArray TQFileHandlerBase::autonameAt(int dirfd, const QByteArray &wanted, bool checkExtension)
{
    const auto taken = [dirfd](const QByteArray &n) {
        struct stat st{};
        // Not following links makes a dangling link count as taken too.
        return ::fstatat(dirfd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    if (!taken(wanted))
        return wanted;
    QString name = QFile::decodeName(wanted);
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    // With checkExtension a taken "a.txt" becomes "a 2.txt" and "a.tar.gz" becomes "a.tar 2.gz";
    // without it the result is "a.txt 2". ".profile" has its dot at 0 and becomes ".profile 2".
    const bool split = checkExtension && dot > 0;
    const QString extension = split ? name.mid(dot + 1) : QString();
    if (split)
        name.truncate(dot);
    QByteArray candidate;
    for (int n = 2; n <= 9999; ++n) {
        QString c = name + u' ' + QString::number(n);
        if (split)
            c += u'.' + extension;
        candidate = QFile::encodeName(c);
        if (!taken(candidate))
            break;
    }
    // If every number up to 9999 is taken, this returns the last candidate although it exists, so
    // the caller must make the item in a way that refuses an existing name, as O_EXCL and
    // symlinkat do.
    return candidate;
}
