/*
 * Both ends of the disk capacity query. The command sends a path and reads back two little-endian
 * 64-bit byte counts, the total at offset 0 and the free space at offset 8. In the handler the
 * path decides whether an answer is given at all, while the numbers come from the drive.
 */
#include "protocol/commands/getdiskcapacity.h"

#include "boxes/fileoperationmanager.h"
#include "core/globaldata.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QtEndian>

void TQGetDiskCapacityCommand::begin(const QString &ip, quint32 port, const QString &sPath)
{
    m_sPath = sPath;
    // Cleared before the base class starts, so a failed run cannot show the sizes of an earlier
    // one.
    m_uTotalSize = 0;
    m_uFreeSize = 0;
    TQCommandBase::begin(ip, port);
}

bool TQGetDiskCapacityCommand::doSubJob1(TQPacket &requestPacket)
{
    m_pRequestData = TQPathRequest{TQPayload::toWirePath(m_sPath)}.encode();
    requestPacket.setUCmdType(19);
    requestPacket.setUPhaseType(TQPacket::PhaseStart);
    requestPacket.setPayload(m_pRequestData);
    return true;
}

bool TQGetDiskCapacityCommand::doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket)
{
    // The length is checked before either number is read; a longer reply is accepted and its tail
    // ignored.
    if (responsePacket.uDataSize() >= ReplySize) {
        m_uTotalSize = qFromLittleEndian<quint64>(responsePacket.pData());
        m_uFreeSize = qFromLittleEndian<quint64>(responsePacket.pData() + 8);
    } else {
        setLastError(TQError::Failed); // sizes that are not there are no answer
    }
    // Sent after a short reply as well, so the exchange is closed either way.
    makeFinishPacket(requestPacket);
    return true;
}

void TQGetDiskCapacityHandler::execSub2()
{
    // Another member learns nothing of what an unpublished box holds: a
    // path there answers as a missing one does.
    const auto at = target(TQPathRequest::decode(m_RequestPacket.payload()).path, TQAccessRules::Operation::Volume);
    // target() has already put the error into the reply.
    if (!at)
        return;
    m_sFilePath = at->fullPath;
    if (!at->exists()) {
        makeResponseError(TQError::NotFound);
        return;
    }
    // The device's disk is what peers ask about, whichever folder they name.
    const QString drive = ::zuvoDrivePath();
    // With no drive path both numbers are zero and the reply still finishes normally, not as an
    // error.
    m_uSize = drive.isEmpty() ? 0 : TQFileOperationManager::diskTotalSpace(drive);
    const quint64 freeBytes = drive.isEmpty() ? 0 : TQFileOperationManager::diskFreeSpace(drive);
    m_pResponseData.resize(TQGetDiskCapacityCommand::ReplySize);
    qToLittleEndian<quint64>(m_uSize, m_pResponseData.data());
    qToLittleEndian<quint64>(freeBytes, m_pResponseData.data() + 8);
    m_ResponsePacket.setUPhaseType(TQPacket::PhaseFinish);
    m_ResponsePacket.setPayload(m_pResponseData);
}
