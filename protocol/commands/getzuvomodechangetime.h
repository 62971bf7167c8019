#pragma once

#include "core/clientinfo.h"
#include "protocol/commandbase.h"
#include "protocol/commandhandlerbase.h"

// Command 17: a server computer whose device is in client mode asks the
// server computer of the access point for its mode-change slot.
class TQGetZuvoModeChangeTimeCommand : public TQCommandBase
{
public:
    static constexpr qsizetype RecordSize = 48;

    TQGetZuvoModeChangeTimeCommand();
    ~TQGetZuvoModeChangeTimeCommand() override;

    // Runs the exchange to its end; the reply's times are then in pInfo.
    void begin(const QString &ip, quint32 port, TQClientInfo *pInfo);

    bool doSubJob1(TQPacket &requestPacket) override;
    bool doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket) override;

    // The 48-byte record: address (UTF-16, zero-padded to 32 bytes), apTime, clientTime.
    static QByteArray encode(const TQClientInfo &info);
    static bool decode(const QByteArray &bytes, TQClientInfo &info);

private:
    using TQCommandBase::begin;
    TQClientInfo *m_pInfo = nullptr;
};

class TQGetZuvoModeChangeTimeHandler : public TQCommandHandlerBase
{
public:
    using TQCommandHandlerBase::TQCommandHandlerBase;
    void execSub2() override;

private:
    QByteArray m_reply;
};
