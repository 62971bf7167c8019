#pragma once

#include "core/chatmsg.h"
#include "protocol/commandbase.h"
#include "protocol/commandhandlerbase.h"

#include <QString>

// Command 14, calling side: hands one copy of a chat message to one
// addressee. The nine text fields travel in this order, each followed by a
// NUL character.
class TQSendChatMsgCommand : public TQCommandBase
{
public:
    static constexpr int FieldCount = 9;

    TQSendChatMsgCommand() { commandType = 14; }
    ~TQSendChatMsgCommand() override { stopConversation(); }

    // sToIDs, sToNames, sToIPs: every addressee of the conversation joined
    // with ";"; sSendDT: the wire time of sending as decimal text; sToID:
    // the addressee of this copy.
    void begin(const QString &ip, quint32 port, const QString &sFromID, const QString &sFromName,
               const QString &sFromIP, const QString &sToIDs, const QString &sToNames,
               const QString &sToIPs, const QString &sSendDT, const QString &sChatMsg,
               const QString &sToID);
    QString toId() const { return m_sToID; }

    // The request payload for these fields.
    static QByteArray encode(const QStringList &fields);

protected:
    bool doSubJob1(TQPacket &requestPacket) override;
    bool doSubJob2(const TQPacket &responsePacket, TQPacket &requestPacket) override;

private:
    QString m_sFromID, m_sFromName, m_sFromIP;
    QString m_sToIDs, m_sToNames, m_sToIPs;
    QString m_sSendDT, m_sChatMsg, m_sToID;
};

// Command 14, serving side: accepts a message addressed to this member's
// user once it is in the chat store; one that cannot be stored is refused
// with error 1.
//
// The sender is the member at the other end of the connection. What the
// message says of its sender stands only as far as the connection bears it
// out: a written address other than the connection's, or the id of a known
// member who is at another address, is logged, and the message is stored
// under the member known at the connection's address (id, name, address).
// With nobody known there it keeps the written id and name (a member not
// discovered yet) and takes the connection's address, unless that id is a
// known member's elsewhere: then it is refused with error 1.
class TQSendChatMsgHandler : public TQCommandHandlerBase
{
public:
    explicit TQSendChatMsgHandler(const QString &fromIP) : TQCommandHandlerBase(fromIP)
    {
        m_uCommandType = 14;
    }

    // Settles the sender of msg for a message that came from peer; false:
    // refuse it.
    static bool settleSender(TQChatMsg &msg, const QString &peer);

protected:
    void execSub2() override;

private:
    TQChatMsg m_msg;
};
