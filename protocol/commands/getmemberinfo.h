#pragma once

#include "protocol/commandbase.h"
#include "protocol/commandhandlerbase.h"

#include <QMutex>
#include <QString>
#include <memory>

class TQMemberInfo;

// The member XML: one self-closing "member" element whose attributes
// describe a member, as every member answers command 13.
class TQMemberXml
{
public:
    // The values as this member reports itself at this moment: the
    // settings, the global state and, in server software, the sizes of the
    // file system holding the drive path.
    static QString current();
    // The document for these values (the memberId, memberIp, memberName,
    // softType, sizes, signalScale, tabColor, zuvoDrivePath of the record;
    // dataRecvPath is written as its last path component; online is always 1).
    static QString write(const TQMemberInfo &member);
    // A record filled from a document; one that cannot be read gives a
    // record with empty attributes.
    static std::shared_ptr<TQMemberInfo> read(const QString &xml);

    // An attribute value in double quotes: &, < and " as entities; tab,
    // line feed and carriage return as character references so they survive
    // attribute normalisation; characters XML cannot carry are dropped.
    static QString escape(const QString &value);
};

// Command 13, calling side: asks a member who it is.
class TQGetMemberInfoCommand : public TQCommandBase
{
public:
    TQGetMemberInfoCommand() { commandType = 13; }
    ~TQGetMemberInfoCommand() override { stopConversation(); }

    void begin(const QString &ip, quint32 port) override;
    // The member that answered, or none (no answer yet, or a failed
    // conversation); read it once isEnd() is true.
    std::shared_ptr<TQMemberInfo> memberInfo() const;

protected:
    bool doSubJob1(TQPacket &requestPacket) override;
    bool doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket) override;

private:
    mutable QMutex m_lock;
    std::shared_ptr<TQMemberInfo> m_memberInfo;
};

// Command 13, serving side: answers the member XML of this computer.
class TQGetMemberInfoHandler : public TQCommandHandlerBase
{
public:
    explicit TQGetMemberInfoHandler(const QString &fromIP) : TQCommandHandlerBase(fromIP)
    {
        m_uCommandType = 13;
    }

protected:
    void execSub2() override;
};
