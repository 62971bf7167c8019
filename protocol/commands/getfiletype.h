/*
 * Declares the two sides of the path type query: the command sends a path and keeps the one-byte
 * answer, the handler resolves the path and replies.
 */
#pragma once

#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"

// Command 10: is a path of the member a file (1) or a folder (2)?
class TQGetFileTypeCommand : public TQFileCommand
{
public:
    TQGetFileTypeCommand() : TQFileCommand(10) {}
    ~TQGetFileTypeCommand() override { waitForEnd(); }

    void begin(const QString &ip, quint32 port, const QString &sPath);
    // Gives 0 until a reply has been read, because begin() resets the value for each run.
    quint8 type() const { return m_uType; }

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    QString m_sPath;
    quint8 m_uType = 0;
};

class TQGetFileTypeHandler : public TQFileHandlerBase
{
public:
    explicit TQGetFileTypeHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 10) {}

protected:
    void execSub2() override;
};
