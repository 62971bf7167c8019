#include "protocol/commands/createfile.h"

#include "boxes/fileoperationmanager.h"
#include "core/globaldata.h"
#include "core/log.h"
#include "protocol/commands/getfilelist.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

void TQCreateFileCommand::begin(const QString &ip, quint32 port, bool bExistedNewName, bool bOverwrite,
                                quint8 uType, quint64 uSize, const QString &sPath)
{
    m_bExistedNewName = bExistedNewName;
    m_bOverwrite = bOverwrite;
    m_uType = uType;
    m_uSize = uSize;
    m_sPath = sPath;
    m_pData.clear();
    TQCommandBase::begin(ip, port);
}

bool TQCreateFileCommand::doSubJob1(TQPacket &request)
{
    const TQCreateRequest r{m_bExistedNewName, m_bOverwrite, m_uType, m_uSize, TQPayload::toWirePath(m_sPath)};
    setRequest(request, TQPacket::PhaseStart, r.encode());
    return true;
}

bool TQCreateFileCommand::doSubJob3(const TQPacket &response, TQPacket &request)
{
    m_pData = payloadOf(response).toByteArray();
    makeFinishPacket(request);
    return true;
}

TQFileSystemItemPtr TQCreateFileCommand::makeResultItem() const
{
    if (lastError() != 0 || m_pData.isEmpty())
        return nullptr;
    QString folder = QString(m_sPath).replace(u'\\', u'/');
    folder.truncate(qMax<qsizetype>(0, folder.lastIndexOf(u'/')));
    const auto items = TQGetFileListCommand::parseFilelist(TQPayload::readText(m_pData), folder, m_szIP);
    return items.isEmpty() ? nullptr : items.first();
}

// The free bytes that count for a new file in the folder dirfd: the
// drive's when the file lands on it, otherwise that folder's volume.
static quint64 freeSpaceFor(int dirfd, const QString &fullPath)
{
    const QString drive = zuvoDrivePath();
    if (!drive.isEmpty() && (fullPath == drive || fullPath.startsWith(drive + u'/')))
        return TQFileOperationManager::diskFreeSpace(drive);
    struct statvfs vfs{};
    if (::fstatvfs(dirfd, &vfs) != 0)
        return 0;
    return quint64(vfs.f_bavail) * vfs.f_frsize;
}

// Files are made 0666 and folders 0777 less the umask, as any program of
// this computer makes them: a peer's upload is data, not a program.
static constexpr mode_t FileMode = 0666;
static constexpr mode_t FolderMode = 0777;

bool TQCreateFileHandler::createFile(const TQAccessRules::Result &at, quint64 plannedSize, bool overwrite)
{
    if (!at.missing.isEmpty() || !at.dir) {
        replyError(TQError::AccessFailed);
        return false;
    }
    // An existing file is emptied through the descriptor it was checked
    // on, and only when no other name leads to it: a hard link planted
    // under the name must not have an upload write into another file.
    TQFd existing;
    quint64 remembered = 0;
    if (at.exists()) {
        existing.reset(at.open(O_WRONLY));
        struct stat st{};
        if (!existing || ::fstat(existing.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            replyError(TQError::AccessFailed);
            return false;
        }
        if (st.st_nlink != 1) {
            TQLog::error(QStringLiteral("ファイルに別の名前があるため上書きしません。path=%1").arg(at.fullPath));
            replyError(TQError::AccessFailed);
            return false;
        }
        remembered = quint64(st.st_size);
    }
    const quint64 free = freeSpaceFor(at.dir.get(), at.fullPath);
    if (remembered + free < plannedSize) {
        replyError(TQError::DiskFull);
        return false;
    }
    if (existing) {
        if (!overwrite) {
            replyError(TQError::AlreadyExists);
            return false;
        }
        if (::ftruncate(existing.get(), 0) != 0) {
            TQLog::error(QStringLiteral("ファイルの作成に失敗。path=%1").arg(at.fullPath));
            replyError(TQError::AccessFailed);
            return false;
        }
        return true;
    }
    // Made here rather than through makeFile: the server thread must not
    // stop for an alert on this computer when a peer's request fails. A
    // new file is always a new one: whatever took the name meanwhile is
    // left alone.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const TQFd fd(::openat(at.dir.get(), at.name.constData(), flags, FileMode));
    struct stat st{};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool taken = errno == EEXIST;
        TQLog::error(QStringLiteral("ファイルの作成に失敗。path=%1").arg(at.fullPath));
        replyError(taken ? TQError::AlreadyExists : TQError::AccessFailed);
        return false;
    }
    return true;
}

bool TQCreateFileHandler::createFolder(const TQAccessRules::Result &at, bool mustBeNew)
{
    if (at.isDir())
        return true;
    if (!at.dir) {
        replyError(TQError::AccessFailed);
        return false;
    }
    // The missing folders on the way, one by one below the folder the walk
    // opened, each entered without following a link.
    TQFd parent(::dup(at.dir.get()));
    QByteArrayList names = at.missing;
    names << at.name;
    for (qsizetype i = 0; parent && i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        const bool existed = ::mkdirat(parent.get(), names[i].constData(), FolderMode) != 0;
        if (existed && errno != EEXIST)
            break;
        if (last && mustBeNew && existed) {
            // A free name taken by another request meanwhile: not this one's.
            replyError(TQError::AlreadyExists);
            return false;
        }
        if (i + 1 == names.size()) {
            struct stat st{};
            if (::fstatat(parent.get(), names[i].constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                return true;
            break;
        }
        parent.reset(::openat(parent.get(), names[i].constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    TQLog::error(QStringLiteral("フォルダの作成に失敗。path=%1 , error=%2").arg(at.fullPath, QString::fromLocal8Bit(strerror(errno))));
    replyError(TQError::AccessFailed);
    return false;
}

void TQCreateFileHandler::execSub2()
{
    const auto request = TQCreateRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    auto at = target(request->path, TQAccessRules::Operation::Create);
    if (!at)
        return;
    std::unique_lock<std::mutex> naming;
    if (request->existedNewName && at->exists()) {
        // A free name in the same folder, so the same box and rules. The
        // top of the drive has no such folder inside the drive: its free
        // name would lie beside it, where nobody may make anything.
        if (!at->dir || at->name.isEmpty())
            return replyError(TQError::NotFound);
        // Chosen and made under one lock: two requests served at once
        // never take the same free name.
        naming = std::unique_lock(freeNameLock());
        at->name = autonameAt(at->dir.get(), at->name, true);
        at->fullPath = at->fullPath.left(at->fullPath.lastIndexOf(u'/') + 1) + QFile::decodeName(at->name);
        at->relative = at->relative.left(at->relative.lastIndexOf(u'/') + 1) + QFile::decodeName(at->name);
        at->entry.reset();
    }
    // What is made lies inside the drive, judged by where the walk really
    // went (a link to the drive itself reaches the folder that holds it).
    if (!madeInDrive(at->relative))
        return replyError(TQError::NotFound);
    if (at->exists() && !request->overwrite)
        return replyError(TQError::AlreadyExists);
    const bool made = request->type == 1 ? createFile(*at, request->size, request->overwrite)
                                         : createFolder(*at, naming.owns_lock());
    if (!made)
        return;
    if (naming)
        naming.unlock();
    // The folder that holds the new item: the walk's, or the last one made.
    TQFd holder(::dup(at->dir.get()));
    for (const QByteArray &name : at->missing)
        holder.reset(holder ? ::openat(holder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1);
    const auto entry = holder ? entryAt(holder.get(), at->name) : std::nullopt;
    if (!entry)
        return replyError(TQError::AccessFailed);
    QString text = TQFileListXml::declaration() + QStringLiteral("<file_list>");
    TQFileListXml::appendItem(text, *entry, TQFileListXml::Form::Created);
    text += QStringLiteral("</file_list>");
    reply(TQPacket::PhaseFinish, TQPayload::text(text));
}
