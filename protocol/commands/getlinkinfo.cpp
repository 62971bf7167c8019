/*
 * Finds out where a link on a member points. The caller sends the link's path and keeps the text
 * that comes back. The handler reads the link itself, makes a relative target absolute, and hands
 * it out relative to the drive only if the target may be read as well.
 */
#include "protocol/commands/getlinkinfo.h"

#include "core/globaldata.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

// Drops trailing slashes so that a path starting with "/" can be appended: "/a/b/" gives "/a/b",
// and a bare "/" gives an empty string.
static QString zuvoDrivePathTrimmed()
{
    QString drive = zuvoDrivePath();
    while (drive.size() > 1 && drive.endsWith(u'/'))
        drive.chop(1);
    return drive == u"/" ? QString() : drive;
}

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
    const auto link = target(TQPathRequest::decode(requestPayload()).path, TQAccessRules::Operation::LinkInfo);
    if (!link)
        return;
    if (!link->exists())
        return replyError(TQError::NotFound);
    if (!link->isLink())
        return replyError(TQError::Failed);
    // The link's own text, read from the link the walk opened.
    QByteArray text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(link->entry.get(), "", text.data(), size_t(text.size()));
    // readlinkat cuts a long text short without an error, so a completely filled buffer has to
    // count as a failure.
    if (n <= 0 || n >= ssize_t(text.size()))
        return replyError(TQError::Failed);
    QString target = QFile::decodeName(text.left(n));
    // A link made by hand may be relative to its own folder: the folder
    // where the link really is, not the path the request spelled.
    if (!target.startsWith(u'/')) {
        const QString where = isCommandFromSelf() ? link->relative : zuvoDrivePathTrimmed() + link->relative;
        // A link at "/d/box/l" with the text "../x/f" gives "/d/box/../x/f", which cleanPath turns
        // into "/d/x/f".
        target = QDir::cleanPath(where.left(where.lastIndexOf(u'/')) + u'/' + target);
    }
    const QString relative = removeZuvoDriveFromPathReturnEmpty(target);
    // Access to the link says nothing about its target, so the target is checked on its own; a
    // refused one gets the same error as a missing link.
    if (relative.isEmpty() || !allows(target, TQAccessRules::Operation::Read))
        return replyError(TQError::NotFound);
    reply(TQPacket::PhaseFinish, TQPayload::text(relative));
}
