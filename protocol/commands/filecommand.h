#pragma once

#include "protocol/commandbase.h"
#include "protocol/packet.h"

#include <QByteArray>
#include <QByteArrayView>

// What the calling sides of the file commands share: building a request
// whose payload the command keeps alive until it is sent.
class TQFileCommand : public TQCommandBase
{
protected:
    explicit TQFileCommand(quint8 type) { commandType = type; }

    void setRequest(TQPacket &request, quint8 phase, const QByteArray &payload = {})
    {
        m_pRequestData = payload;
        request.setUCmdType(quint8(commandType));
        request.setUPhaseType(phase);
        request.setPayload(m_pRequestData);
    }

    static QByteArrayView payloadOf(const TQPacket &packet)
    {
        return packet.pData() ? QByteArrayView(packet.pData(), packet.uDataSize()) : QByteArrayView();
    }
};
