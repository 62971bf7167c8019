/*
 * The calling side sends the old path and the new name in one start packet and finishes after the
 * answer. The serving side builds a second path in the same folder, passes both paths through
 * target() with the Rename operation, and renames by folder descriptor and entry name instead of
 * by full path. A taken name is an error: nothing here replaces an existing entry on purpose.
 */
#include "protocol/commands/renamefile.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "core/log.h"
#include "protocol/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

void TQRenameFileCommand::begin(const QString &ip, quint32 port, const QString &sOldPath, const QString &sNewName)
{
    m_sOldPath = sOldPath;
    m_sNewName = sNewName;
    TQCommandBase::begin(ip, port);
}

bool TQRenameFileCommand::doSubJob1(TQPacket &request)
{
    setRequest(request, TQPacket::PhaseStart,
               TQRenameRequest{TQPayload::toWirePath(m_sOldPath), TQPayload::toWirePath(m_sNewName)}.encode());
    return true;
}

bool TQRenameFileCommand::doSubJob3(const TQPacket &, TQPacket &request)
{
    makeFinishPacket(request);
    return true;
}

void TQRenameFileHandler::execSub2()
{
    const auto request = TQRenameRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    // The new path is the old one with its last component replaced: "/a/b.txt" with "c.txt" gives
    // "/a/c.txt". Without a slash the new name stands alone.
    const QString oldWire = convertSeparator(request->oldPath);
    const qsizetype slash = oldWire.lastIndexOf(u'/');
    const QString newWire = (slash < 0 ? QString() : oldWire.left(slash + 1)) + request->newName;
    const auto from = target(oldWire, TQAccessRules::Operation::Rename);
    if (!from)
        return;
    const auto to = target(newWire, TQAccessRules::Operation::Rename);
    if (!to)
        return;
    if (!from->exists())
        return replyError(TQError::NotFound);
    if (to->exists())
        return replyError(TQError::AlreadyExists);
    // The calls below need an open descriptor for both folders.
    if (!from->dir || !to->dir || !to->missing.isEmpty())
        return replyError(TQError::Failed);
    // Never onto an entry that appeared meanwhile.
    int rc = ::renameat2(from->dir.get(), from->name.constData(), to->dir.get(), to->name.constData(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // A file system without that flag: the check above has to do.
        struct stat st{};
        // The entry itself is looked at, not what a link points to, so a dangling link also counts
        // as a taken name; renameat would replace it silently.
        if (::fstatat(to->dir.get(), to->name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return replyError(TQError::AlreadyExists);
        rc = ::renameat(from->dir.get(), from->name.constData(), to->dir.get(), to->name.constData());
    }
    if (rc != 0) {
        // Reached when the name was taken between the exists() test and the rename.
        if (errno == EEXIST)
            return replyError(TQError::AlreadyExists);
        TQLog::error(QStringLiteral("ファイルのリネームに失敗。path=%1 , toPath=%2 , error=%3")
                         .arg(from->fullPath, to->fullPath, QString::fromLocal8Bit(strerror(errno))));
        return replyError(TQError::Failed);
    }
    reply(TQPacket::PhaseFinish);
}
