/*
 * Declares both sides of the link query: the command carries a link's path out and keeps the
 * target that comes back, the handler looks the link up and answers.
 */
#pragma once

#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"

// Command 15: where does an alias of the member point (relative to its
// drive path)?
class TQGetLinkInfoCommand : public TQFileCommand
{
public:
    TQGetLinkInfoCommand() : TQFileCommand(15) {}
    ~TQGetLinkInfoCommand() override { waitForEnd(); }

    void begin(const QString &ip, quint32 port, const QString &sLink);
    // Empty until a reply has been read; begin() clears the result of the run before.
    QString path() const { return m_sPath; }

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    QString m_sLink;
    QString m_sPath;
};

class TQGetLinkInfoHandler : public TQFileHandlerBase
{
public:
    explicit TQGetLinkInfoHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 15) {}

protected:
    void execSub2() override;
};
