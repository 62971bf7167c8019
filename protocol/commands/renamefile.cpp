#include "protocol/commands/renamefile.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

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
    const QString oldWire = convertSeparator(request->oldPath);
    const qsizetype slash = oldWire.lastIndexOf(u'/');
    const QString newWire = (slash < 0 ? QString() : oldWire.left(slash + 1)) + request->newName;
    const auto oldPath = allowedPath(oldWire, TQAccessRules::Operation::Rename);
    if (!oldPath)
        return;
    const auto newPath = allowedPath(newWire, TQAccessRules::Operation::Rename);
    if (!newPath)
        return;
    if (!TQFileOperationManager::exists(*oldPath))
        return replyError(TQError::NotFound);
    if (TQFileOperationManager::exists(*newPath))
        return replyError(TQError::AlreadyExists);
    if (!TQFileOperationManager::renameFile(*oldPath, *newPath, QString(), false))
        return replyError(TQError::Failed);
    reply(TQPacket::PhaseFinish);
}
