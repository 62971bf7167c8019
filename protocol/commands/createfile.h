#pragma once

#include "boxes/filesystemitem.h"
#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"

// Command 6: create an empty file or a folder on the member; the reply
// describes the item made.
class TQCreateFileCommand : public TQFileCommand
{
public:
    TQCreateFileCommand() : TQFileCommand(6) { m_waitUntilDone = true; }

    // uType: 1 file, 2 folder; uSize: the planned size of the file.
    void begin(const QString &ip, quint32 port, bool bExistedNewName, bool bOverwrite, quint8 uType,
               quint64 uSize, const QString &sPath);
    // The created item as the member described it, or null.
    TQFileSystemItemPtr makeResultItem() const;

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    QByteArray m_pData;
    bool m_bExistedNewName = false;
    bool m_bOverwrite = false;
    quint8 m_uType = 1;
    quint64 m_uSize = 0;
    QString m_sPath;
};

class TQCreateFileHandler : public TQFileHandlerBase
{
public:
    explicit TQCreateFileHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 6) {}

protected:
    void execSub2() override;

private:
    bool createFile(const TQAccessRules::Result &at, quint64 plannedSize, bool overwrite);
    // mustBeNew: a free name was chosen; a folder found there is another's.
    bool createFolder(const TQAccessRules::Result &at, bool mustBeNew);
};
