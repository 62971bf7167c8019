#pragma once

#include "protocol/commands/filecommand.h"
#include "protocol/commands/filehandler.h"

// Command 12: make an alias (symbolic link) of a member's item on that
// member. Modes for a taken alias name: 1 a free name, 2 replace, 3 refuse.
class TQCreateLinkCommand : public TQFileCommand
{
public:
    TQCreateLinkCommand() : TQFileCommand(12) { m_waitUntilDone = true; }

    void begin(const QString &ip, quint32 port, const QString &sFile, const QString &sLink, quint32 uFlag);

protected:
    bool doSubJob1(TQPacket &request) override;
    bool doSubJob3(const TQPacket &response, TQPacket &request) override;

private:
    QString m_sFile;
    QString m_sLink;
    quint32 m_uFlag = 1;
};

class TQCreateLinkHandler : public TQFileHandlerBase
{
public:
    explicit TQCreateLinkHandler(const QString &fromIP) : TQFileHandlerBase(fromIP, 12) {}

    // A full alias path of this many characters or more is refused (18).
    static constexpr qsizetype MaxAliasPath = 259;

protected:
    void execSub2() override;

private:
    std::optional<QByteArray> aliasNameFor(const TQAccessRules::Result &link, quint32 mode);
    static constexpr int MaxRemoveDepth = 255;
    static bool removeTreeAt(int dirfd, const QByteArray &name, int depth);
};
