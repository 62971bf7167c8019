#pragma once

#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"

// Command 8: delete a file or an empty folder of the member.
class TQDeleteFileCommand : public TQFileCommand
{
public:
    TQDeleteFileCommand() : TQFileCommand(8) { m_waitUntilDone = true; }

    // uType: 1 file, 2 folder (the server does not use it).
    void begin(const QString &ip, quint32 port, const QString &sPath, quint8 uType);

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    QString m_sPath;
    quint8 m_uType = 1;
};

class TQDeleteFileHandler : public TQFileHandlerBase
{
public:
    explicit TQDeleteFileHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 8) {}

protected:
    void execSub2() override;
};
