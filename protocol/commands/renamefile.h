/*
 * The calling side keeps the two texts given to begin() until doSubJob1 packs them into the start
 * packet; the serving side decodes, checks, renames and answers in execSub2 alone, so no state is
 * kept between its steps.
 */
#pragma once

#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"

// Command 9: give a file or folder of the member a new last component.
class TQRenameFileCommand : public TQFileCommand
{
public:
    TQRenameFileCommand() : TQFileCommand(9) { m_waitUntilDone = true; }

    void begin(const QString &ip, quint32 port, const QString &sOldPath, const QString &sNewName);

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    QString m_sOldPath;
    QString m_sNewName;
};

class TQRenameFileHandler : public TQFileHandlerBase
{
public:
    explicit TQRenameFileHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 9) {}

protected:
    void execSub2() override;
};
