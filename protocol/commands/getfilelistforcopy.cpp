/*
 * Walks a folder tree on the serving side and rebuilds its paths on the calling side, one entry
 * per request. The server keeps a stack of open folders, reports the entry at the top and then
 * moves the stack on to the next one, so the stack holds the walk's place between requests.
 * Entries travel as bare names with a depth, and the caller turns them into full paths afterwards
 * from their order and depth. The totals in each record are running sums.
 */
#include "protocol/commands/getfilelistforcopy.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include "core/log.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

QByteArray TQCopyListEntry::encode() const
{
    // Layout: total size at 0, folder count at 8, file count at 12, depth at 16, type at 17, name
    // length at 18, name from 22. decode reads by these offsets and the caller cuts records at 16,
    // so a change here must be made there too.
    QByteArray out;
    TQPayload::append<quint64>(out, totalSize);
    TQPayload::append<quint32>(out, foldCount);
    TQPayload::append<quint32>(out, fileCount);
    out.append(char(depth));
    out.append(char(type));
    const QByteArray n = TQPayload::text(name);
    TQPayload::append<quint32>(out, quint32(n.size()));
    return out + n;
}

std::optional<TQCopyListEntry> TQCopyListEntry::decode(QByteArrayView bytes)
{
    // With 22 bytes present, every fixed field can be read, which is why the reads below need no
    // check of their own.
    if (bytes.size() < fixedSize)
        return std::nullopt;
    const quint32 length = *TQPayload::read<quint32>(bytes, 18);
    // Compared as 64 bits, so a length near the 32-bit limit cannot turn negative and pass.
    if (length > quint64(bytes.size() - fixedSize))
        return std::nullopt;
    TQCopyListEntry e;
    e.totalSize = *TQPayload::read<quint64>(bytes, 0);
    e.foldCount = *TQPayload::read<quint32>(bytes, 8);
    e.fileCount = *TQPayload::read<quint32>(bytes, 12);
    e.depth = quint8(bytes[16]);
    e.type = quint8(bytes[17]);
    e.name = TQPayload::readTextToNul(bytes.sliced(fixedSize, length));
    return e;
}

void TQGetFileListForCopyCommand::begin(const QString &ip, quint32 port, const QString &sRemotePath)
{
    m_sPath = sRemotePath;
    m_pFileListData.clear();
    m_uBufSize = 1048576;
    m_uFileSize = 0;
    m_uFoldCount = m_uFileCount = 0;
    TQCommandBase::begin(ip, port);
}

bool TQGetFileListForCopyCommand::doSubJob1(TQPacket &request)
{
    setRequest(request, TQPacket::PhaseStart, TQPathRequest{m_sPath}.encode());
    return true;
}

bool TQGetFileListForCopyCommand::doSubJob2(const TQPacket &response, TQPacket &request)
{
    const QByteArrayView p = payloadOf(response);
    setRequest(request, TQPacket::PhaseContinue);
    // The server's first reply confirms the folder and carries no entry; the walk just goes on.
    if (p.isEmpty())
        return true;
    const auto entry = TQCopyListEntry::decode(p);
    if (!entry)
        return false;
    // Drops the three totals and keeps depth, type, name length and name, the form getFileList
    // reads.
    const QByteArrayView rest = p.sliced(16);
    if (m_pFileListData.size() + rest.size() > MaxCollected) {
        TQLog::error(QStringLiteral("file list for copy too large. ip=%1").arg(m_szIP));
        setLastError(TQError::Failed);
        return false;
    }
    // Grows in steps of 1 MiB: with 1048000 bytes held, 576 are left, so a record of 1000 raises
    // the size to 2097152.
    while (m_uBufSize - m_pFileListData.size() < rest.size())
        m_uBufSize += 1048576;
    m_pFileListData.reserve(m_uBufSize);
    m_pFileListData.append(rest);
    // Replaced, not added up, since each record already includes all entries before it.
    m_uFileSize = entry->totalSize;
    m_uFoldCount = entry->foldCount;
    m_uFileCount = entry->fileCount;
    return true;
}

bool TQGetFileListForCopyCommand::doSubJob3(const TQPacket &, TQPacket &request)
{
    makeFinishPacket(request);
    return true;
}

void TQGetFileListForCopyCommand::getFileList(QStringList &list) const
{
    // The last folder in this list is the parent of the next entry; the requested folder stays at
    // the bottom. For folder a at depth 1, file b at 2 and file c at 1, a is pushed, b becomes
    // a/b, and c drops a again and lands in the requested folder.
    QStringList folders{m_sPath};
    int currentDepth = 0;
    qsizetype pos = 0;
    const QByteArrayView all(m_pFileListData);
    // Six bytes are depth, type and name length. A record that is cut short ends the list, and the
    // paths before it are kept.
    while (all.size() - pos >= 6) {
        const int depth = quint8(all[pos]);
        const quint8 type = quint8(all[pos + 1]);
        const quint32 length = *TQPayload::read<quint32>(all, pos + 2);
        if (length > quint64(all.size() - pos - 6))
            break;
        const QString name = TQPayload::readTextToNul(all.sliced(pos + 6, length));
        pos += 6 + length;
        if (currentDepth >= depth) {
            // Never above the requested folder, whatever depth a peer sends.
            const int drop = qMin(currentDepth - depth + 1, int(folders.size()) - 1);
            folders.resize(folders.size() - drop);
            currentDepth = qMax(0, depth - 1);
        }
        const QString path = folders.last() + u'/' + name;
        list << path;
        if (type == 2) {
            folders << path;
            currentDepth = depth;
        }
    }
}

TQGetFileListForCopyHandler::~TQGetFileListForCopyHandler()
{
    m_levels.clear();
    releaseFreedMemory(m_held);
}

void TQGetFileListForCopyHandler::enter(TQFd dir, const QString &folder)
{
    if (!dir)
        return;
    TQFolderNames names = TQFolderNames::read(dir.get(), folder);
    // No level is ever pushed without names, so the current index of a level always points at an
    // entry. An unreadable or empty folder is simply passed over.
    if (names.isEmpty())
        return;
    m_levels.push_back(Level{std::move(dir), std::move(names), 0});
    quint64 held = 0;
    for (const Level &level : m_levels)
        held += level.names.bytesHeld();
    // Keeps the highest value, because levels popped on the way have also freed memory by the time
    // the destructor reports it.
    m_held = qMax(m_held, held);
}

void TQGetFileListForCopyHandler::execSub2()
{
    m_levels.clear();
    auto at = target(TQPathRequest::decode(requestPayload()).path, TQAccessRules::Operation::Read);
    if (!at)
        return;
    if (!at->exists())
        return replyError(TQError::NotFound);
    if (!at->isDir())
        return replyError(TQError::NotFolder);
    m_uCurPos = m_uCurLen = 0;
    m_counts = TQCopyListEntry();
    enter(std::move(at->entry), at->fullPath);
    reply(TQPacket::PhaseContinue);
}

void TQGetFileListForCopyHandler::advance(bool isFolder)
{
    if (isFolder && int(m_levels.size()) < MaxDepth) {
        const Level &level = m_levels.back();
        // Copied, because enter may grow the vector and so move the level this name belongs to.
        const QByteArray name = level.names.at(level.index).toByteArray();
        const size_t depth = m_levels.size();
        enter(openFolderAt(level.dir.get(), name), QFile::decodeName(name));
        // A deeper stack means the folder was entered and its first entry is next. The parent's
        // index still points at the folder and moves on only when the levels below it are done.
        if (m_levels.size() > depth)
            return;
    }
    while (!m_levels.empty()) {
        Level &level = m_levels.back();
        // A level that runs out is popped and its parent steps past the folder just finished; when
        // the last one goes, the walk is over.
        if (++level.index < level.names.size())
            return;
        m_levels.pop_back();
    }
}

void TQGetFileListForCopyHandler::execSub3()
{
    if (m_levels.empty())
        return reply(TQPacket::PhaseFinish);
    const Level &level = m_levels.back();
    const QByteArray name = level.names.at(level.index).toByteArray();
    struct stat st{};
    const bool known = ::fstatat(level.dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // A symbolic link is not followed and counts as a file, as does an entry that cannot be
    // examined, which adds a size of 0.
    const bool isFile = !known || !S_ISDIR(st.st_mode);
    m_counts.totalSize += known ? quint64(st.st_size) : 0;
    if (isFile)
        ++m_counts.fileCount;
    else
        ++m_counts.foldCount;
    m_counts.depth = quint8(m_levels.size());
    m_counts.type = isFile ? 1 : 2;
    m_counts.name = QFile::decodeName(name);
    // Encoded before advance, which changes the stack that the depth was taken from.
    const QByteArray record = m_counts.encode();
    advance(!isFile);
    reply(TQPacket::PhaseContinue, record);
}
