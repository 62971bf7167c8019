#include "protocol/commands/deletefile.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QDir>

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
    makeFinishPacket(request);
    return true;
}

static bool hasEntries(const QString &folder)
{
    return !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

void TQDeleteFileHandler::execSub2()
{
    const auto request = TQTypedPathRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    const auto path = allowedPath(request->path, TQAccessRules::Operation::Delete);
    if (!path)
        return;
    if (!TQFileOperationManager::exists(*path))
        return replyError(TQError::NotFound);
    if (TQFileOperationManager::isDirectory(*path) && hasEntries(*path))
        return replyError(TQError::NotEmpty);
    if (TQFileOperationManager::removeFiles(QStringList{*path}, QString(), false).isEmpty())
        return replyError(TQError::AccessFailed);
    reply(TQPacket::PhaseFinish);
}
