#pragma once

#include "core/clientinfo.h"
#include "protocol/commandbase.h"
#include "protocol/commandhandlerbase.h"

#include <QByteArray>
#include <optional>

// The 48-byte mode-change-time record: the address as UTF-16 in 32 bytes
// (zero-padded, at most 15 characters and a NUL), apTime, clientTime.
namespace TQModeChangeRecord {
inline constexpr qsizetype Size = 48;
inline constexpr qsizetype AddressBytes = 32;
QByteArray encode(const TQClientInfo &info);
// None when fewer than 48 bytes are given.
std::optional<TQClientInfo> decode(const QByteArray &bytes);
} // namespace TQModeChangeRecord

// Command 17, calling side (synchronous): registers with the access point's
// server and takes the mode-change slot it hands out.
class TQGetZuvoModeChangeTimeCommand : public TQCommandBase
{
public:
    TQGetZuvoModeChangeTimeCommand()
    {
        commandType = 17;
        m_waitUntilDone = true;
    }
    ~TQGetZuvoModeChangeTimeCommand() override { stopConversation(); }

    // pInfo (kept by the caller for the call) goes out as the request and
    // receives the two times of the reply.
    void begin(const QString &ip, quint32 port, TQClientInfo *pInfo);

protected:
    bool doSubJob1(TQPacket &requestPacket) override;
    bool doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket) override;

private:
    TQClientInfo *m_pInfo = nullptr;
};

// Command 17, serving side: applies the shared slot schedule.
class TQGetZuvoModeChangeTimeHandler : public TQCommandHandlerBase
{
public:
    explicit TQGetZuvoModeChangeTimeHandler(const QString &fromIP) : TQCommandHandlerBase(fromIP)
    {
        m_uCommandType = 17;
    }

protected:
    void execSub2() override;
};
