#include "protocol/commands/checkfileexist.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/requests.h"

void TQCheckFileExistCommand::begin(const QString &ip, quint32 port, const QString &sPath)
{
    m_sPath = sPath;
    m_bExist = false;
    TQCommandBase::begin(ip, port);
}

bool TQCheckFileExistCommand::doSubJob1(TQPacket &request)
{
    setRequest(request, TQPacket::PhaseStart, TQPathRequest{m_sPath}.encode());
    return true;
}

bool TQCheckFileExistCommand::doSubJob3(const TQPacket &response, TQPacket &request)
{
    const QByteArrayView p = payloadOf(response);
    m_bExist = !p.isEmpty() && p[0] != 0;
    makeFinishPacket(request);
    return true;
}

void TQCheckFileExistHandler::execSub2()
{
    const auto path = allowedPath(TQPathRequest::decode(requestPayload()).path, TQAccessRules::Operation::Probe);
    if (!path)
        return;
    reply(TQPacket::PhaseFinish, QByteArray(1, TQFileOperationManager::exists(*path) ? 1 : 0));
}
