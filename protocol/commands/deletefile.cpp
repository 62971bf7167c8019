/*
 * Sends a delete request for one path and, on the serving side, removes that entry. The handler
 * decodes the request, lets target() walk to the path under the access rules, then unlinks the
 * name relative to the folder that walk opened. What the walk found picks the first removal flag,
 * and the kernel's answer can correct it.
 */
#include "protocol/commands/deletefile.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include "core/log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void TQDeleteFileCommand::begin(const QString &ip, quint32 port, const QString &sPath, quint8 uType)
{
    m_sPath = sPath;
    m_uType = uType;
    TQCommandBase::begin(ip, port);
}

bool TQDeleteFileCommand::doSubJob1(TQPacket &request)
{
    setRequest(request, TQPacket::PhaseStart, TQTypedPathRequest{m_uType, m_sPath}.encode());
    return true;
}

bool TQDeleteFileCommand::doSubJob3(const TQPacket &, TQPacket &request)
{
    // Success carries no data to read, so the conversation just finishes.
    makeFinishPacket(request);
    return true;
}

void TQDeleteFileHandler::execSub2()
{
    const auto request = TQTypedPathRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    const auto at = target(request->path, TQAccessRules::Operation::Delete);
    if (!at)
        return;
    if (!at->exists())
        return replyError(TQError::NotFound);
    // Without an open parent folder there is no descriptor to unlink from.
    if (!at->dir)
        return replyError(TQError::AccessFailed);
    // Removed by its name in the folder the walk opened; a folder only when
    // empty, which the kernel checks at the moment of removal.
    int flags = at->isDir() ? AT_REMOVEDIR : 0;
    int rc = ::unlinkat(at->dir.get(), at->name.constData(), flags);
    if (rc != 0 && (errno == ENOTDIR || errno == EISDIR)) {
        // ENOTDIR means a folder removal met a non-folder and EISDIR the reverse, so flipping the
        // flag suits both. This is tried once.
        flags ^= AT_REMOVEDIR; // something else was put there meanwhile
        rc = ::unlinkat(at->dir.get(), at->name.constData(), flags);
    }
    if (rc != 0) {
        if (errno == ENOENT)
            return reply(TQPacket::PhaseFinish); // already gone: removed
        // POSIX allows either code for a folder that still has entries.
        if (errno == ENOTEMPTY || errno == EEXIST)
            return replyError(TQError::NotEmpty);
        TQLog::error(QStringLiteral("ファイルの削除に失敗。path=%1 , error=%2")
                         .arg(at->fullPath, QString::fromLocal8Bit(strerror(errno))));
        return replyError(TQError::AccessFailed);
    }
    reply(TQPacket::PhaseFinish);
}
