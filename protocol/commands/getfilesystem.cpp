/*
 * Asks a member for the name of the file system that holds a path, and answers the same question
 * when other members ask it. On the calling side the path is stored before the conversation
 * starts, sent in doSubJob1, and the reply is kept in doSubJob3 under m_lock, through which
 * fileSystemName() reads it too. The serving side checks the path and then sends a fixed name.
 */
#include "protocol/commands/getfilesystem.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

void TQGetFileSystemCommand::begin(const QString &ip, quint32 port, const QString &sPath)
{
    m_sPath = sPath;
    {
        // Emptied before the base class starts the conversation, so that a name from an earlier
        // run cannot be taken for the new answer.
        QMutexLocker locker(&m_lock);
        m_sFileSystemName.clear();
    }
    TQCommandBase::begin(ip, port);
}

QString TQGetFileSystemCommand::fileSystemName() const
{
    QMutexLocker locker(&m_lock);
    return m_sFileSystemName;
}

bool TQGetFileSystemCommand::doSubJob1(TQPacket &requestPacket)
{
    m_pRequestData = TQPathRequest{TQPayload::toWirePath(m_sPath)}.encode();
    requestPacket.setUCmdType(18);
    requestPacket.setUPhaseType(TQPacket::PhaseStart);
    requestPacket.setPayload(m_pRequestData);
    return true;
}

bool TQGetFileSystemCommand::doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket)
{
    // At most 260 bytes, which are 130 UTF-16 units, are looked at, however long the reply is.
    const QString name = TQPayload::readTextToNul(
        QByteArrayView(responsePacket.pData(), qMin<qsizetype>(responsePacket.uDataSize(), MaxNameBytes)));
    {
        QMutexLocker locker(&m_lock);
        m_sFileSystemName = name;
    }
    makeFinishPacket(requestPacket);
    return true;
}

void TQGetFileSystemHandler::execSub2()
{
    // Another member learns nothing of what an unpublished box holds: a
    // path there answers as a missing one does.
    const auto at = target(TQPathRequest::decode(m_RequestPacket.payload()).path, TQAccessRules::Operation::Volume);
    if (!at)
        return;
    m_sFilePath = at->fullPath;
    if (!at->exists()) {
        makeResponseError(TQError::NotFound);
        return;
    }
    m_pResponseData = TQPayload::text(QStringLiteral("NO NAME"));
    m_ResponsePacket.setUPhaseType(TQPacket::PhaseFinish);
    m_ResponsePacket.setPayload(m_pResponseData);
}
