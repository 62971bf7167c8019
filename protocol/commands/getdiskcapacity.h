#pragma once

#include "protocol/commandbase.h"
#include "protocol/commands/filehandler.h"

#include <QString>
#include <atomic>

// Command 19, calling side: the total and free bytes of a member's shared
// disk. Nothing in this program asks it; other peers do.
class TQGetDiskCapacityCommand : public TQCommandBase
{
public:
    static constexpr qsizetype ReplySize = 16;

    TQGetDiskCapacityCommand() { commandType = 19; }
    ~TQGetDiskCapacityCommand() override { stopConversation(); }

    void begin(const QString &ip, quint32 port, const QString &sPath);
    quint64 totalSize() const { return m_uTotalSize; }
    quint64 freeSize() const { return m_uFreeSize; }

protected:
    bool doSubJob1(TQPacket &requestPacket) override;
    bool doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket) override;

private:
    QString m_sPath;
    std::atomic<quint64> m_uTotalSize{0};
    std::atomic<quint64> m_uFreeSize{0};
};

// Command 19, serving side: for any existing path, the sizes of the file
// system that holds the drive path (0 and 0 without a drive). Another
// member may name the top of the drive, its published boxes and the
// receive-only box; any other path answers as a missing one (error 3).
class TQGetDiskCapacityHandler : public TQFileHandlerBase
{
public:
    explicit TQGetDiskCapacityHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 19) {}

protected:
    void execSub2() override;
};
