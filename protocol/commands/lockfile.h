#pragma once

#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"

#include <atomic>

// Command 16: hold a member's file while working on it. This system keeps
// no locks: its server answers the command, and its callers never send it.
class TQLockFileCommand : public TQFileCommand
{
public:
    TQLockFileCommand() : TQFileCommand(16) {}
    ~TQLockFileCommand() override { unlock(); waitForEnd(); }

    void begin(const QString &ip, quint32 port, quint32 uLockType, const QString &sFilePath);
    // Ends the hold: the conversation sends its release and finishes.
    void unlock() { m_bUnLock = true; }
    qint64 handle() const { return m_hFile; }
    // True once the member has granted the lock and the command waits.
    bool locked() const { return m_bLocked; }

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob2(const TQPacket &response, TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    std::atomic<bool> m_bUnLock{false};
    std::atomic<bool> m_bLocked{false};
    std::atomic<qint64> m_hFile{0};
    quint32 m_uLockType = 0;
    QString m_sFilePath;
};

class TQLockFileHandler : public TQFileHandlerBase
{
public:
    explicit TQLockFileHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 16) {}

protected:
    void execSub2() override;
    void execSub3() override;

private:
    void replyHandle();
};
