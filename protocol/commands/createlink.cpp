#include "boxes/fileoperationmanager.h"
#include "protocol/commands/createlink.h"
#include "core/text.h"

#include "core/globaldata.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

// The alias name after the mode has dealt with a taken name; none with
// the error reply set.
std::optional<QByteArray> TQCreateLinkHandler::aliasNameFor(const TQAccessRules::Result &link, quint32 mode)
{
    const bool taken = link.exists();
    switch (mode) {
    case 1: {
        const QByteArray free = autonameAt(link.dir.get(), link.name, false);
        const QString folder = link.fullPath.left(link.fullPath.lastIndexOf(u'/'));
        if (folder.size() + 1 + QFile::decodeName(free).size() >= MaxAliasPath) {
            replyError(TQError::NameTooLong);
            return std::nullopt;
        }
        return free;
    }
    case 2:
        if (taken && !removeTreeAt(link.dir.get(), link.name, 0)) {
            replyError(TQError::AccessFailed);
            return std::nullopt;
        }
        return link.name;
    case 3:
        if (taken) {
            replyError(TQError::AlreadyExists);
            return std::nullopt;
        }
        return link.name;
    default:
        replyError(TQError::Failed);
        return std::nullopt;
    }
}

// Removes the entry name of dirfd with everything in it, never following a
// link; the walk is as deep as a copy list goes.
bool TQCreateLinkHandler::removeTreeAt(int dirfd, const QByteArray &name, int depth)
{
    if (::unlinkat(dirfd, name.constData(), 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    if (depth >= MaxRemoveDepth)
        return false;
    const TQFd folder = openFolderAt(dirfd, name);
    if (!folder)
        return false;
    for (const QByteArray &child : entryNamesAt(folder.get()))
        if (!removeTreeAt(folder.get(), child, depth + 1))
            return false;
    return ::unlinkat(dirfd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

void TQCreateLinkHandler::execSub2()
{
    const auto request = TQCreateLinkRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    // The item must lie where this peer may read, so that an alias never
    // opens a way into an area the peer cannot reach.
    const auto item = target(request->file, TQAccessRules::Operation::Read);
    if (!item)
        return;
    if (!item->exists())
        return replyError(TQError::NotFound);
    // The top of the drive is never an alias path: mode 2 would remove the
    // drive itself to make room, and the alias would go beside the drive.
    // Refused before the walk, as missing, for this computer too.
    bool named = false;
    const QString linkPath = TQAccessRules::fullPath(zuvoDrivePath(), request->link, &named);
    if (named && !zuvoDrivePath().isEmpty() && QDir::cleanPath(linkPath) == QDir::cleanPath(zuvoDrivePath()))
        return replyError(TQError::NotFound);
    const auto link = target(request->link, TQAccessRules::Operation::PlaceAlias);
    if (!link)
        return;
    if (link->fullPath.size() >= MaxAliasPath)
        return replyError(TQError::NameTooLong);
    if (!link->dir || !link->missing.isEmpty())
        return replyError(TQError::AccessFailed);
    // The alias goes into the folder the walk opened for the alias path,
    // which must lie in the drive where the walk really went: a link that
    // leads to the drive itself reaches the folder beside it.
    if (!madeInDrive(link->relative.left(link->relative.lastIndexOf(u'/'))))
        return replyError(TQError::NotFound);
    if (!aliasNameFor(*link, request->mode))
        return;
    // The alias points where the item really is (links on the way already
    // followed), so that it leads to what was checked.
    QString drive = zuvoDrivePath();
    while (drive.endsWith(u'/'))
        drive.chop(1);
    const QString destination = isCommandFromSelf() ? item->relative : drive + item->relative;
    QString itemName = item->fullPath;
    while (itemName.size() > 1 && itemName.endsWith(u'/'))
        itemName.chop(1);
    itemName = itemName.mid(itemName.lastIndexOf(u'/') + 1);
    const std::lock_guard naming(freeNameLock());
    const QByteArray alias = autonameAt(link->dir.get(), QFile::encodeName(TQFileOperationManager::aliasName(itemName)), false);
    if (::symlinkat(QFile::encodeName(destination).constData(), link->dir.get(), alias.constData()) != 0)
        return replyError(TQError::AccessFailed);
    reply(TQPacket::PhaseFinish);
}
