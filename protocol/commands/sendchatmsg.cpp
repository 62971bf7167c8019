/*
 * Passes one copy of a chat message from its sender to one addressee and settles whom it is stored
 * as coming from. The calling side packs nine texts into the start packet and answers the reply
 * with the finish packet. The serving side splits them again, checks the addressee, weighs the
 * written sender against the connection's address and stores the message before it answers. The
 * field order in doSubJob1 and the indexes in execSub2 must stay in step.
 */
#include "protocol/commands/sendchatmsg.h"

#include "core/exception.h"
#include "core/log.h"
#include "core/memberdirectory.h"
#include "core/usersetting.h"
#include "core/chatmsgmanager.h"
#include "protocol/commands/payload.h"
#include "protocol/errors.h"

#include <QStringList>
#include <QtEndian>

void TQSendChatMsgCommand::begin(const QString &ip, quint32 port, const QString &sFromID,
                                 const QString &sFromName, const QString &sFromIP, const QString &sToIDs,
                                 const QString &sToNames, const QString &sToIPs, const QString &sSendDT,
                                 const QString &sChatMsg, const QString &sToID)
{
    m_sFromID = sFromID;
    m_sFromName = sFromName;
    m_sFromIP = sFromIP;
    m_sToIDs = sToIDs;
    m_sToNames = sToNames;
    m_sToIPs = sToIPs;
    m_sSendDT = sSendDT;
    m_sChatMsg = sChatMsg;
    m_sToID = sToID;
    // Comes last, so that all nine fields are in place by the time doSubJob1 reads them.
    TQCommandBase::begin(ip, port);
}

QByteArray TQSendChatMsgCommand::encode(const QStringList &fields)
{
    QByteArray payload;
    // An empty field still adds its terminator, so the fields after it keep their positions.
    for (const QString &field : fields)
        payload += TQPayload::textZ(field);
    return payload;
}

bool TQSendChatMsgCommand::doSubJob1(TQPacket &requestPacket)
{
    // Kept in a member because setPayload stores only a pointer; a local array would be gone
    // before the packet is sent.
    m_pRequestData = encode({m_sFromID, m_sFromName, m_sFromIP, m_sToIDs, m_sToNames, m_sToIPs, m_sSendDT,
                             m_sChatMsg, m_sToID});
    requestPacket.setUCmdType(14);
    requestPacket.setUPhaseType(TQPacket::PhaseStart);
    requestPacket.setPayload(m_pRequestData);
    return true;
}

bool TQSendChatMsgCommand::doSubJob2(const TQPacket &, TQPacket &requestPacket)
{
    makeFinishPacket(requestPacket);
    return true;
}

// One pass over the directory finds who is at peer and whether the written id is known there or
// elsewhere; the cases below then run from best to least supported. msg may be changed in place.
bool TQSendChatMsgHandler::settleSender(TQChatMsg &msg, const QString &peer)
{
    const QList<TQMemberDirectory::Member> known = TQMemberDirectory::members();
    TQMemberDirectory::Member atPeer;
    bool idAtPeer = false;
    bool idElsewhere = false;
    for (const TQMemberDirectory::Member &member : known) {
        if (member->memberIp() == peer) {
            // Several members can share an address, so one with the written id replaces the first
            // one found there.
            if (member->memberId() == msg.fromPersonId && !idAtPeer) {
                atPeer = member;
                idAtPeer = true;
            } else if (!atPeer) {
                atPeer = member;
            }
        } else if (member->memberId() == msg.fromPersonId) {
            idElsewhere = true;
        }
    }
    // An id known at peer wins even if it is also listed elsewhere. An id known nowhere passes
    // when its written address is already peer.
    if (idAtPeer || (!idElsewhere && msg.fromPersonIp == peer)) {
        if (msg.fromPersonIp != peer) {
            TQLog::info(QStringLiteral("chat message: sender id=%1 wrote the address %2; it connected from %3")
                            .arg(msg.fromPersonId, msg.fromPersonIp, peer));
            msg.fromPersonIp = peer;
        }
        return true;
    }
    const QString written = QStringLiteral("id=%1 name=%2 ip=%3").arg(msg.fromPersonId, msg.fromPersonName, msg.fromPersonIp);
    // The member found here has another id than the written one, since a match returned above.
    if (atPeer) {
        TQLog::error(QStringLiteral("chat message with a sender other than its connection's member: written %1 , "
                                    "connection %2; stored as from id=%3 name=%4")
                         .arg(written, peer, atPeer->memberId(), atPeer->memberName()));
        msg.fromPersonId = atPeer->memberId();
        msg.fromPersonName = atPeer->memberName();
        msg.fromPersonIp = peer;
        return true;
    }
    // The written address differs from peer here, as equality with an id not known elsewhere has
    // already returned.
    if (!idElsewhere) {
        TQLog::error(QStringLiteral("chat message with a sender address other than its connection's: written %1 , "
                                    "connection %2; nobody known there, stored with the connection's address")
                         .arg(written, peer));
        msg.fromPersonIp = peer;
        return true;
    }
    TQLog::error(QStringLiteral("chat message refused: written %1 is a member known at another address, "
                                "connection %2 is nobody known")
                     .arg(written, peer));
    return false;
}

void TQSendChatMsgHandler::execSub2()
{
    const QStringList f = TQPayload::fields(m_RequestPacket.payload());
    // Guards the indexes up to f[8]; fields beyond the ninth are ignored.
    if (f.size() < TQSendChatMsgCommand::FieldCount) {
        makeResponseError(TQError::Failed);
        return;
    }
    m_msg = TQChatMsg();
    m_msg.fromPersonId = f[0];
    m_msg.fromPersonName = f[1];
    m_msg.fromPersonIp = f[2];
    m_msg.toPersonIds = f[3];
    m_msg.toPersonNames = f[4];
    m_msg.toPersonIps = f[5];
    m_msg.sendDate = f[6];
    m_msg.text = f[7];
    const auto me = TQUserSetting::userId();
    // Without a user id of its own this member refuses every message, so an empty ninth field
    // cannot match an empty id.
    if (!me || me->isEmpty() || f[8] != *me) {
        makeResponseError(TQError::OtherMember);
        return;
    }
    // Must precede storing, because it rewrites the sender fields of m_msg that the store
    // receives.
    if (!settleSender(m_msg, fromIP())) {
        makeResponseError(TQError::Failed);
        return;
    }
    // Stored before the sender is told it was accepted: the acceptance is
    // the only answer the sender gets (nothing answers its finish packet),
    // so a message that cannot be kept must be refused here, not after.
    try {
        TQChatMsgManager::messageArrivalNotification(m_msg);
    } catch (const TQException &e) {
        TQLog::error(QStringLiteral("chat message not stored: fromIP=%1 %2").arg(fromIP(), e.description()));
        makeResponseError(TQError::Failed);
        return;
    }
    m_ResponsePacket.setUPhaseType(TQPacket::PhaseContinue);
    // Size and pointer are cleared together: toStream would send zeros for a size without data.
    m_ResponsePacket.setUDataSize(0);
    m_ResponsePacket.setPData(nullptr);
}
