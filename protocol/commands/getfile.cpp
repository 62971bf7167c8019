#include "protocol/commands/getfile.h"

#include "core/log.h"
#include "protocol/commands/filewrite.h"
#include "protocol/commands/payload.h"
#include "protocol/commands/requests.h"
#include "protocol/errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

void TQGetFileCommand::begin(const QString &ip, quint32 port, const QString &sSrcFile, const QString &sTgtFile,
                             QFile *hSrcFile, QFile *hTgtFile, quint64 uBegin, quint64 uSize)
{
    // An earlier conversation may still be adding to the buffer, so it has to end before the
    // buffer is cleared.
    waitForEnd();
    m_pFileData.clear();
    TQCopyFileCommand::begin(ip, port, sSrcFile, sTgtFile, hSrcFile, hTgtFile, uBegin, uSize, false);
}

bool TQGetFileCommand::doSubJob1(TQPacket &request)
{
    m_pFileData.clear();
    m_pFileData.reserve(qsizetype(qMin<quint64>(m_uSize, TQFileHandlerBase::MaxPieceSize)));
    m_bAccepted = false;
    m_uChunkReplies = 0;
    const TQPieceRequest r{m_uBegin, quint32(m_uSize), ~quint64(0), TQPayload::toWirePath(m_sSrcFile)};
    setRequest(request, TQPacket::PhaseStart, r.encode());
    return true;
}

bool TQGetFileCommand::collect(QByteArrayView chunk)
{
    // Never more than was asked for: a member that sends more is wrong
    // about the file, and none of what it sent is written.
    const quint64 room = m_uSize - qMin<quint64>(m_uSize, quint64(m_pFileData.size()));
    if (quint64(chunk.size()) > room) {
        TQLog::error(QStringLiteral("get file reply longer than asked. ip=%1 asked=%2 more=%3")
                         .arg(m_szIP)
                         .arg(m_uSize)
                         .arg(quint64(chunk.size()) - room));
        setLastError(TQError::TooMuch);
        m_pFileData.clear();
        return false;
    }
    m_pFileData.append(chunk);
    m_uPos += quint64(chunk.size());
    m_uDoneSize += quint64(chunk.size());
    return true;
}

bool TQGetFileCommand::doSubJob2(const TQPacket &response, TQPacket &request)
{
    if (m_bAccepted)
        ++m_uChunkReplies;
    m_bAccepted = true;
    if (!collect(payloadOf(response)))
        return false;
    setRequest(request, TQPacket::PhaseContinue);
    return true;
}

bool TQGetFileCommand::doSubJobAhead(TQPacket &request)
{
    // The member sends the piece in chunks of MaxDataSize, the last (or an
    // empty piece) with phase 3.
    const quint64 known = qMin(m_uSize, m_uAheadWithin);
    const quint64 chunks = qMax<quint64>(1, (known + TQPacket::MaxDataSize - 1) / TQPacket::MaxDataSize);
    if (!m_bAccepted || m_uChunkReplies + quint64(requestsUnanswered()) >= chunks)
        return false;
    setRequest(request, TQPacket::PhaseContinue);
    return true;
}

bool TQGetFileCommand::writePiece()
{
    QFile *target = m_hTgtFile;
    if (!target) {
        if (m_sTgtFile.isEmpty())
            return true;
        m_hSelfOpenedFile = openWithRetries(m_sTgtFile, QIODevice::ReadWrite);
        if (!m_hSelfOpenedFile) {
            setLastError(TQError::AccessFailed);
            TQLog::error(QStringLiteral("hWriteHandle error:%1").arg(TQError::AccessFailed));
            return false;
        }
        target = m_hSelfOpenedFile.get();
    }
    // Straight to the descriptor at the piece's place: the pieces of one
    // file, each through a descriptor of its own, take turns there.
    if (!target->flush()
        || !TQFileWrite::writeAt(target->handle(), m_pFileData.constData(), m_pFileData.size(), m_uBegin)) {
        setLastError(TQError::AccessFailed);
        TQLog::error(QStringLiteral("hWriteHandle ex:%1").arg(QString::fromLocal8Bit(strerror(errno))));
        m_hSelfOpenedFile.reset();
        return false;
    }
    if (m_hSelfOpenedFile)
        m_hSelfOpenedFile->close();
    m_hSelfOpenedFile.reset();
    return true;
}

bool TQGetFileCommand::doSubJob3(const TQPacket &response, TQPacket &request)
{
    ++m_uChunkReplies;
    if (!collect(payloadOf(response)))
        return false;
    if (!writePiece())
        return false;
    makeFinishPacket(request);
    return true;
}

void TQGetFileHandler::execSub2()
{
    m_file.reset();
    m_chunkRead = false;
    m_pFileData.clear();
    const auto request = TQPieceRequest::decode(requestPayload());
    if (!request || request->path.isEmpty())
        return replyError(TQError::AccessFailed);
    if (request->size > MaxPieceSize) {
        TQLog::error(QStringLiteral("get file piece too large. fromIP=%1 size=%2").arg(fromIP(), QString::number(request->size)));
        return replyError(TQError::AccessFailed);
    }
    const auto file = target(request->path, TQAccessRules::Operation::Read);
    if (!file)
        return;
    TQFd fd = openWithRetries(*file, O_RDONLY, true);
    if (!fd)
        return replyError(TQError::AccessFailed);
    m_uBegin = request->begin;
    m_uSize = request->size;
    m_uPos = 0;
    // The first chunk now, so that a file that cannot be read is answered
    // with the error at once; the others as they are asked for.
    if (!readChunk(fd.get()))
        return replyError(TQError::AccessFailed);
    m_file = std::move(fd);
    m_chunkRead = true;
    reply(TQPacket::PhaseContinue);
}

void TQGetFileHandler::execSub3()
{
    // The piece sent, or never begun: an empty last chunk.
    if (!m_file)
        return reply(TQPacket::PhaseFinish);
    // The first request after the opening one finds its chunk already read; clearing the flag
    // below makes each later one read for itself.
    if (!m_chunkRead && !readChunk(m_file.get())) {
        m_file.reset();
        return replyError(TQError::AccessFailed);
    }
    m_chunkRead = false;
    replyChunk();
    if (m_ResponsePacket.uPhaseType() == TQPacket::PhaseFinish)
        m_file.reset();
}
