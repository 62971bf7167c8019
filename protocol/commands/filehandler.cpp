#include "protocol/commands/filehandler.h"

#include "boxes/fileoperationmanager.h"
#include "core/misc.h"
#include "protocol/errors.h"
#include "protocol/packet.h"

TQFileHandlerBase::TQFileHandlerBase(const QString &fromIP, quint8 commandType)
    : TQCommandHandlerBase(fromIP)
{
    m_uCommandType = commandType;
}

QByteArrayView TQFileHandlerBase::requestPayload() const
{
    if (!m_RequestPacket.pData())
        return {};
    return QByteArrayView(m_RequestPacket.pData(), m_RequestPacket.uDataSize());
}

void TQFileHandlerBase::reply(quint8 phase, const QByteArray &payload)
{
    m_pResponseData = payload;
    m_ResponsePacket.setUPhaseType(phase);
    m_ResponsePacket.setPayload(m_pResponseData);
}

TQAccessRules::Context TQFileHandlerBase::accessContext() const
{
    return TQAccessRules::contextFor(fromIP());
}

TQAccessRules::Result TQFileHandlerBase::access(const QString &wirePath, TQAccessRules::Operation op) const
{
    return TQAccessRules::resolve(accessContext(), wirePath, op);
}

std::optional<QString> TQFileHandlerBase::allowedPath(const QString &wirePath, TQAccessRules::Operation op)
{
    const TQAccessRules::Result r = access(wirePath, op);
    if (!r.allowed()) {
        replyError(r.error);
        return std::nullopt;
    }
    return r.fullPath;
}

bool TQFileHandlerBase::allows(const QString &fullPath, TQAccessRules::Operation op) const
{
    return TQAccessRules::check(accessContext(), fullPath, op).allowed();
}

void TQFileHandlerBase::replyNextChunk()
{
    const quint64 total = quint64(m_pFileData.size());
    const quint64 pos = qMin(m_uPos, total);
    const quint64 n = qMin<quint64>(TQPacket::MaxDataSize, total - pos);
    const bool last = pos + TQPacket::MaxDataSize >= total;
    reply(last ? TQPacket::PhaseFinish : TQPacket::PhaseContinue,
          QByteArray::fromRawData(m_pFileData.constData() + pos, qsizetype(n)));
    m_uPos = pos + n;
}

quint64 TQFileHandlerBase::wireTime(const std::optional<QDateTime> &date)
{
    return TQMisc::toWinFileTime(date && date->isValid() ? *date : QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

TQFileListEntry TQFileHandlerBase::entryFor(const QString &path)
{
    TQFileListEntry e;
    const qsizetype slash = path.lastIndexOf(u'/');
    e.name = slash < 0 ? path : path.mid(slash + 1);
    e.isDir = TQFileOperationManager::isDirectory(path);
    e.size = TQFileOperationManager::fileSize(path);
    e.ctime = wireTime(TQFileOperationManager::creationDate(path));
    e.utime = wireTime(TQFileOperationManager::modificationDate(path));
    return e;
}
