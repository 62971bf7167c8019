#include "protocol/commands/getlinkinfo.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QDir>
#include <QFileInfo>

void TQGetLinkInfoCommand::begin(const QString &ip, quint32 port, const QString &sLink)
{
    m_sLink = sLink;
    m_sPath.clear();
    TQCommandBase::begin(ip, port);
}

bool TQGetLinkInfoCommand::doSubJob1(TQPacket &request)
{
    setRequest(request, TQPacket::PhaseStart, TQPathRequest{m_sLink}.encode());
    return true;
}

bool TQGetLinkInfoCommand::doSubJob3(const TQPacket &response, TQPacket &request)
{
    m_sPath = TQPayload::readTextToNul(payloadOf(response));
    makeFinishPacket(request);
    return true;
}

void TQGetLinkInfoHandler::execSub2()
{
    const auto link = allowedPath(TQPathRequest::decode(requestPayload()).path, TQAccessRules::Operation::LinkInfo);
    if (!link)
        return;
    if (!TQFileOperationManager::exists(*link))
        return replyError(TQError::NotFound);
    auto target = TQFileOperationManager::destinationPath(*link);
    if (!target)
        return replyError(TQError::Failed);
    // A link made by hand may be relative to its own folder.
    if (!target->startsWith(u'/'))
        target = QDir::cleanPath(QFileInfo(*link).absolutePath() + u'/' + *target);
    const QString relative = removeZuvoDriveFromPathReturnEmpty(*target);
    if (relative.isEmpty() || !allows(*target, TQAccessRules::Operation::Read))
        return replyError(TQError::NotFound);
    reply(TQPacket::PhaseFinish, TQPayload::text(relative));
}
