#include "protocol/commands/getzuvomodechangetime.h"

#include "core/connectmonitor2.h"
#include "protocol/errors.h"

#include <QtEndian>

namespace {
constexpr quint8 CommandType = 17;
constexpr qsizetype AddressBytes = 32;
} // namespace

TQGetZuvoModeChangeTimeCommand::TQGetZuvoModeChangeTimeCommand()
{
    commandType = CommandType;
    m_waitUntilDone = true;
}

TQGetZuvoModeChangeTimeCommand::~TQGetZuvoModeChangeTimeCommand()
{
    stopConversation();
}

void TQGetZuvoModeChangeTimeCommand::begin(const QString &ip, quint32 port, TQClientInfo *pInfo)
{
    m_pInfo = pInfo;
    TQCommandBase::begin(ip, port);
}

QByteArray TQGetZuvoModeChangeTimeCommand::encode(const TQClientInfo &info)
{
    QByteArray record(RecordSize, '\0');
    // At most 15 characters and the NUL fit in the address field.
    const QString address = info.ip.left(15);
    memcpy(record.data(), address.utf16(), size_t(address.size()) * 2);
    qToLittleEndian<qint64>(info.apTime, record.data() + AddressBytes);
    qToLittleEndian<qint64>(info.clientTime, record.data() + AddressBytes + 8);
    return record;
}

bool TQGetZuvoModeChangeTimeCommand::decode(const QByteArray &bytes, TQClientInfo &info)
{
    if (bytes.size() < RecordSize)
        return false;
    const auto *units = reinterpret_cast<const char16_t *>(bytes.constData());
    qsizetype length = 0;
    while (length < AddressBytes / 2 && units[length] != 0)
        ++length;
    info.ip = QString::fromUtf16(units, length);
    info.apTime = qFromLittleEndian<qint64>(bytes.constData() + AddressBytes);
    info.clientTime = qFromLittleEndian<qint64>(bytes.constData() + AddressBytes + 8);
    return true;
}

bool TQGetZuvoModeChangeTimeCommand::doSubJob1(TQPacket &requestPacket)
{
    if (!m_pInfo)
        return false;
    m_pRequestData = encode(*m_pInfo);
    requestPacket.setUCmdType(CommandType);
    requestPacket.setUPhaseType(TQPacket::PhaseStart);
    requestPacket.setPayload(m_pRequestData);
    return true;
}

bool TQGetZuvoModeChangeTimeCommand::doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket)
{
    TQClientInfo reply;
    if (!m_pInfo || !decode(responsePacket.payload(), reply)) {
        setLastError(TQError::Failed);
        return false;
    }
    m_pInfo->apTime = reply.apTime;
    m_pInfo->clientTime = reply.clientTime;
    makeFinishPacket(requestPacket);
    return true;
}

void TQGetZuvoModeChangeTimeHandler::execSub2()
{
    const QByteArray request = m_RequestPacket.payload();
    TQClientInfo info;
    if (!TQGetZuvoModeChangeTimeCommand::decode(request, info))
        return makeResponseError(TQError::Failed);
    if (!TQConnectMonitor2::sharedManager()->clientInfoDeal(&info))
        return makeResponseError(TQError::Failed);
    m_reply = request.left(AddressBytes);
    m_reply.append(TQGetZuvoModeChangeTimeCommand::encode(info).mid(AddressBytes));
    m_ResponsePacket.setUPhaseType(TQPacket::PhaseFinish);
    m_ResponsePacket.setPayload(m_reply);
}
