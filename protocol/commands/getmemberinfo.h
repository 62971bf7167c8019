#pragma once

#include "protocol/commandbase.h"
#include "protocol/commandhandlerbase.h"

#include <memory>

class TQMemberInfo;

// Command 13: a member's description (the member XML), through which the
// members find each other.
class TQGetMemberInfoCommand : public TQCommandBase
{
public:
    TQGetMemberInfoCommand();
    ~TQGetMemberInfoCommand() override;

    bool doSubJob1(TQPacket &requestPacket) override;
    bool doSubJob3(const TQPacket &responsePacket, TQPacket &requestPacket) override;

    // The member read from the answer; none until a good answer came.
    std::shared_ptr<TQMemberInfo> memberInfo() const { return m_memberInfo; }

    // The member XML read into a record; unreadable XML gives a record with
    // empty attributes.
    static std::shared_ptr<TQMemberInfo> readMemberXml(const QString &xml);

private:
    std::shared_ptr<TQMemberInfo> m_memberInfo;
};

class TQGetMemberInfoHandler : public TQCommandHandlerBase
{
public:
    using TQCommandHandlerBase::TQCommandHandlerBase;
    void execSub2() override;

    // This member's description from the current values.
    static QString memberXml();

private:
    QByteArray m_reply;
};
