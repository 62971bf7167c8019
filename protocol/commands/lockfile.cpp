/*
 * Holds a file of a member by keeping a conversation open. Once the handler has sent a handle,
 * doSubJob2 stays in its loop until unlock() or a cancel, then sends the release, which the
 * handler answers with the finish. The handler only checks that the path may be read and exists;
 * it locks nothing, and its handle is always 1.
 */
#include "protocol/commands/lockfile.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <QThread>

void TQLockFileCommand::begin(const QString &ip, quint32 port, quint32 uLockType, const QString &sFilePath)
{
    // The conversation before must be over before the fields it uses are set anew.
    waitForEnd();
    m_uLockType = uLockType;
    m_sFilePath = sFilePath;
    m_bUnLock = false;
    m_bLocked = false;
    m_hFile = 0;
    TQCommandBase::begin(ip, port);
}

bool TQLockFileCommand::doSubJob1(TQPacket &request)
{
    setRequest(request, TQPacket::PhaseStart,
               TQTypedPathRequest{quint8(m_uLockType), TQPayload::toWirePath(m_sFilePath)}.encode());
    return true;
}

bool TQLockFileCommand::doSubJob2(const TQPacket &response, TQPacket &request)
{
    const QByteArrayView p = payloadOf(response);
    if (p.size() == 8) {
        // The length check above guarantees that read() finds its eight bytes, so its result can
        // be dereferenced.
        m_hFile = qint64(*TQPayload::read<quint64>(p, 0));
        m_bLocked = true;
        // unlock() only sets a flag, which this loop notices after about 10 ms at most.
        while (!m_bUnLock && !cancel())
            QThread::msleep(10);
    } else {
        setLastError(TQError::Failed);
    }
    m_bUnLock = true;
    m_bLocked = false;
    setRequest(request, TQPacket::PhaseContinue, QByteArray(1, 1));
    return true;
}

bool TQLockFileCommand::doSubJob3(const TQPacket &, TQPacket &request)
{
    makeFinishPacket(request);
    return true;
}

void TQLockFileHandler::replyHandle()
{
    QByteArray handle;
    TQPayload::append<quint64>(handle, m_hFile);
    reply(TQPacket::PhaseContinue, handle);
}

void TQLockFileHandler::execSub2()
{
    const auto request = TQTypedPathRequest::decode(requestPayload());
    if (!request)
        return replyError(TQError::Failed);
    const auto at = target(request->path, TQAccessRules::Operation::Read);
    if (!at)
        return;
    if (!at->exists())
        return replyError(TQError::NotFound);
    m_uLockType = request->type;
    m_hFile = 1;
    replyHandle();
}

void TQLockFileHandler::execSub3()
{
    const QByteArrayView p = requestPayload();
    // A first byte other than 0 is the release. An empty payload or a 0 gets the handle again, and
    // the conversation goes on.
    if (!p.isEmpty() && p[0] != 0)
        return reply(TQPacket::PhaseFinish);
    replyHandle();
}
