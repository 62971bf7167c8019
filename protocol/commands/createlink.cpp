#include "protocol/commands/createlink.h"

#include "boxes/fileoperationmanager.h"
#include "core/globaldata.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QDir>
#include <QFileInfo>

void TQCreateLinkCommand::begin(const QString &ip, quint32 port, const QString &sFile, const QString &sLink,
                                quint32 uFlag)
{
    m_sFile = sFile;
    m_sLink = sLink;
    m_uFlag = uFlag;
    TQCommandBase::begin(ip, port);
}

bool TQCreateLinkCommand::doSubJob1(TQPacket &request)
{
    setRequest(request, TQPacket::PhaseStart,
               TQCreateLinkRequest{TQPayload::toWirePath(m_sFile), TQPayload::toWirePath(m_sLink), m_uFlag}.encode());
    return true;
}

bool TQCreateLinkCommand::doSubJob3(const TQPacket &, TQPacket &request)
{
    makeFinishPacket(request);
    return true;
}

// The alias path after the mode has dealt with a taken name; none with the
// error reply set.
std::optional<QString> TQCreateLinkHandler::aliasPathFor(const QString &fullLink, quint32 mode)
{
    const bool taken = TQFileOperationManager::exists(fullLink);
    switch (mode) {
    case 1: {
        const QString free = TQFileOperationManager::autoname(fullLink, false);
        if (free.size() >= MaxAliasPath) {
            replyError(TQError::NameTooLong);
            return std::nullopt;
        }
        return free;
    }
    case 2:
        if (taken && TQFileOperationManager::removeFiles(QStringList{fullLink}, QString(), false).isEmpty()) {
            replyError(TQError::AccessFailed);
            return std::nullopt;
        }
        return fullLink;
    case 3:
        if (taken) {
            replyError(TQError::AlreadyExists);
            return std::nullopt;
        }
        return fullLink;
    default:
        replyError(TQError::Failed);
        return std::nullopt;
    }
}

void TQCreateLinkHandler::execSub2()
{
    const auto request = TQCreateLinkRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    // The item must lie where this peer may read, so that an alias never
    // opens a way into an area the peer cannot reach.
    const auto item = allowedPath(request->file, TQAccessRules::Operation::Read);
    if (!item)
        return;
    if (!TQFileOperationManager::exists(*item))
        return replyError(TQError::NotFound);
    const auto link = allowedPath(request->link, TQAccessRules::Operation::PlaceAlias);
    if (!link)
        return;
    if (link->size() >= MaxAliasPath)
        return replyError(TQError::NameTooLong);
    // The top of the drive is never an alias path: mode 2 would remove the
    // drive itself to make room.
    const QString cleanLink = QDir::cleanPath(*link);
    if (!liesInDrive(cleanLink) || (!zuvoDrivePath().isEmpty() && cleanLink == QDir::cleanPath(zuvoDrivePath())))
        return replyError(TQError::NotFound);
    const auto aliasPath = aliasPathFor(*link, request->mode);
    if (!aliasPath)
        return;
    // The alias goes into the folder holding the alias path; for the top of
    // the drive that folder lies outside it, where nobody may place anything.
    const QString folder = QFileInfo(*aliasPath).path();
    const QString placed =
        TQFileOperationManager::joinPath(folder, QFileInfo(*item).fileName() + QStringLiteral(" のエイリアス"));
    if (!liesInDrive(folder) || !allows(placed, TQAccessRules::Operation::PlaceAlias))
        return replyError(TQError::NotFound);
    if (!TQFileOperationManager::makeAlias(*item, folder, QString(), false))
        return replyError(TQError::AccessFailed);
    reply(TQPacket::PhaseFinish);
}
