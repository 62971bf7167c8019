/*
 * Asks a member whether a path is a file or a folder, and answers that question for others. The
 * answer travels as a single byte, and the calling side uses 0 for having no type.
 */
#include "protocol/commands/getfiletype.h"

#include "protocol/commands/requests.h"
#include "protocol/errors.h"

void TQGetFileTypeCommand::begin(const QString &ip, quint32 port, const QString &sPath)
{
    m_sPath = sPath;
    m_uType = 0;
    TQCommandBase::begin(ip, port);
}

bool TQGetFileTypeCommand::doSubJob1(TQPacket &request)
{
    setRequest(request, TQPacket::PhaseStart, TQPathRequest{m_sPath}.encode());
    return true;
}

bool TQGetFileTypeCommand::doSubJob3(const TQPacket &response, TQPacket &request)
{
    const QByteArrayView p = payloadOf(response);
    // An empty reply has no first byte to read, so it gives 0, which is neither file nor folder.
    m_uType = p.isEmpty() ? 0 : quint8(p[0]);
    makeFinishPacket(request);
    return true;
}

void TQGetFileTypeHandler::execSub2()
{
    const auto at = target(TQPathRequest::decode(requestPayload()).path, TQAccessRules::Operation::Probe);
    if (!at)
        return;
    if (!at->exists())
        return replyError(TQError::NotFound);
    reply(TQPacket::PhaseFinish, QByteArray(1, at->isDir() ? 2 : 1));
}
