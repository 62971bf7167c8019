#pragma once

#include "protocol/commandbase.h"
#include "protocol/commands/filehandler.h"

#include <QMutex>
#include <QString>

// Command 18, calling side: the name of the file system that holds a path
// on a member. Nothing in this program asks it; other peers do.
class TQGetFileSystemCommand : public TQCommandBase
{
public:
    static constexpr qsizetype MaxNameBytes = 260;

    TQGetFileSystemCommand() { commandType = 18; }
    ~TQGetFileSystemCommand() override { stopConversation(); }

    void begin(const QString &ip, quint32 port, const QString &sPath);
    QString fileSystemName() const;

protected:
    bool doSubJob1(TQPacket &requestPacket) override;
    bool doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket) override;

private:
    QString m_sPath;
    mutable QMutex m_lock;
    QString m_sFileSystemName;
};

// Command 18, serving side: every existing path answers "NO NAME", the
// name the device's disk is formatted with. Another member may name the
// top of the drive, its published boxes and the receive-only box; any
// other path answers as a missing one (error 3).
class TQGetFileSystemHandler : public TQFileHandlerBase
{
public:
    explicit TQGetFileSystemHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 18) {}

protected:
    void execSub2() override;
};
