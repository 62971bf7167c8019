/*
 * Asks a member whether a path exists and answers that question for peers. The answer is one byte,
 * and the caller reads an empty payload or a zero as "no".
 */
#include "protocol/commands/checkfileexist.h"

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
    // On refusal target() has already set the error reply, so returning is enough.
    const auto at = target(TQPathRequest::decode(requestPayload()).path, TQAccessRules::Operation::Probe);
    if (!at)
        return;
    reply(TQPacket::PhaseFinish, QByteArray(1, at->exists() ? 1 : 0));
}
