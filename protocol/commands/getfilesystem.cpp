#include "protocol/commands/getfilesystem.h"

#include "boxes/fileoperationmanager.h"
#include "protocol/commands/getmemberinfo.h"
#include "protocol/errors.h"

namespace TQPathWire {

QByteArray encode(const QString &path)
{
    return TQMemberWire::utf16(QString(path).replace(u'/', u'\\')) + QByteArray(2, '\0');
}

QString decode(const QByteArray &payload) { return TQMemberWire::text(payload.constData(), payload.size()); }

} // namespace TQPathWire

void TQGetFileSystemCommand::begin(const QString &ip, quint32 port, const QString &sPath)
{
    m_sPath = sPath;
    {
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
    m_pRequestData = TQPathWire::encode(m_sPath);
    requestPacket.setUCmdType(18);
    requestPacket.setUPhaseType(TQPacket::PhaseStart);
    requestPacket.setPayload(m_pRequestData);
    return true;
}

bool TQGetFileSystemCommand::doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket)
{
    const QString name = TQMemberWire::textToNul(
        responsePacket.pData(), qMin<qsizetype>(responsePacket.uDataSize(), MaxNameBytes));
    {
        QMutexLocker locker(&m_lock);
        m_sFileSystemName = name;
    }
    makeFinishPacket(requestPacket);
    return true;
}

void TQGetFileSystemHandler::execSub2()
{
    const auto path = fullPathOrError(TQPathWire::decode(m_RequestPacket.payload()));
    if (!path)
        return;
    m_sFilePath = *path;
    if (!TQFileOperationManager::exists(m_sFilePath)) {
        makeResponseError(TQError::NotFound);
        return;
    }
    m_pResponseData = TQMemberWire::utf16(QStringLiteral("NO NAME"));
    m_ResponsePacket.setUPhaseType(TQPacket::PhaseFinish);
    m_ResponsePacket.setPayload(m_pResponseData);
}
