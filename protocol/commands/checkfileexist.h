/*
 * Declares both ends of the existence check: the command that asks and keeps the answer, and the
 * handler that replies.
 */
#pragma once

#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"

// Command 7: does a path exist on the member?
class TQCheckFileExistCommand : public TQFileCommand
{
public:
    TQCheckFileExistCommand() : TQFileCommand(7) {}
    // Waits here because the overrides and m_sPath are gone once the base destructor runs.
    ~TQCheckFileExistCommand() override { waitForEnd(); }

    void begin(const QString &ip, quint32 port, const QString &sPath);
    // False until a nonzero answer arrives, so a failed conversation also reads as false.
    bool exists() const { return m_bExist; }

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    QString m_sPath;
    bool m_bExist = false;
};

class TQCheckFileExistHandler : public TQFileHandlerBase
{
public:
    explicit TQCheckFileExistHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 7) {}

protected:
    void execSub2() override;
};
