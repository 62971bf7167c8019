/*
 * Exchanges an address and two times as a fixed 48-byte record. The command encodes the caller's
 * TQClientInfo and writes the times of the reply back into that same object, which must therefore
 * stay alive until the conversation has ended. The handler decodes the request, lets
 * TQConnectMonitor2 work on the result, and answers with the address it was sent and the resulting
 * times.
 */
#include "protocol/commands/getzuvomodechangetime.h"

#include "core/connectmonitor2.h"
#include "protocol/commands/payload.h"
#include "protocol/errors.h"

#include <QtEndian>

namespace TQModeChangeRecord {

QByteArray encode(const TQClientInfo &info)
{
    QByteArray record(Size, '\0');
    // Room for 15 characters and the NUL that ends them.
    const QByteArray address = TQPayload::text(info.ip.left(AddressBytes / 2 - 1));
    // Replaces as many bytes as it inserts, so the record keeps its length: 11 characters fill
    // bytes 0 to 21, and the zeros after them end the text.
    record.replace(0, address.size(), address);
    // The two times start at bytes 32 and 40, eight bytes each, little-endian whatever the
    // machine's own order.
    qToLittleEndian<qint64>(info.apTime, record.data() + AddressBytes);
    qToLittleEndian<qint64>(info.clientTime, record.data() + AddressBytes + 8);
    return record;
}

std::optional<TQClientInfo> decode(const QByteArray &bytes)
{
    // Longer input is accepted, and what follows the first 48 bytes is ignored.
    if (bytes.size() < Size)
        return std::nullopt;
    TQClientInfo info;
    info.ip = TQPayload::readTextToNul(QByteArrayView(bytes).first(AddressBytes));
    info.apTime = qFromLittleEndian<qint64>(bytes.constData() + AddressBytes);
    info.clientTime = qFromLittleEndian<qint64>(bytes.constData() + AddressBytes + 8);
    return info;
}

} // namespace TQModeChangeRecord

void TQGetZuvoModeChangeTimeCommand::begin(const QString &ip, quint32 port, TQClientInfo *pInfo)
{
    m_pInfo = pInfo;
    TQCommandBase::begin(ip, port);
}

bool TQGetZuvoModeChangeTimeCommand::doSubJob1(TQPacket &requestPacket)
{
    // Without a record there is nothing to send and no place for the times of the reply.
    if (!m_pInfo)
        return false;
    m_pRequestData = TQModeChangeRecord::encode(*m_pInfo);
    requestPacket.setUCmdType(17);
    requestPacket.setUPhaseType(TQPacket::PhaseStart);
    requestPacket.setPayload(m_pRequestData);
    return true;
}

bool TQGetZuvoModeChangeTimeCommand::doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket)
{
    const auto reply = TQModeChangeRecord::decode(responsePacket.payload());
    if (reply) {
        // Only the times are taken over; the address in the caller's record stays as it was.
        m_pInfo->apTime = reply->apTime;
        m_pInfo->clientTime = reply->clientTime;
    } else {
        // A short reply carries no slot: a failure, not a success with the
        // caller's own times left in place.
        setLastError(TQError::Failed);
    }
    makeFinishPacket(requestPacket);
    return true;
}

void TQGetZuvoModeChangeTimeHandler::execSub2()
{
    const QByteArray request = m_RequestPacket.payload();
    auto info = TQModeChangeRecord::decode(request);
    // The monitor is given the decoded local copy, and the reply below takes its times from there.
    if (!info || !TQConnectMonitor2::sharedManager()->clientInfoDeal(&*info)) {
        makeResponseError(TQError::Failed);
        return;
    }
    // The address field goes back byte for byte instead of being encoded again. The 16 bytes that
    // resize() adds have no defined content until the two writes below fill them completely.
    m_pResponseData = request.left(TQModeChangeRecord::AddressBytes);
    m_pResponseData.resize(TQModeChangeRecord::Size);
    qToLittleEndian<qint64>(info->apTime, m_pResponseData.data() + TQModeChangeRecord::AddressBytes);
    qToLittleEndian<qint64>(info->clientTime, m_pResponseData.data() + TQModeChangeRecord::AddressBytes + 8);
    m_ResponsePacket.setUPhaseType(TQPacket::PhaseFinish);
    m_ResponsePacket.setPayload(m_pResponseData);
}
