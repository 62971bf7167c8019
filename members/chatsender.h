#pragma once

#include "core/chatmsg.h"
#include "core/store.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TQMemberInfo;

// Sending one chat message to every member of a conversation: the
// members' current addresses from the registry, one chat command per
// member all in flight at once, the question whether to send again to
// those it did not reach, and the message in the chat store once every
// member has it. What a message window does between pressing the button
// and showing the message, without the window.
//
// send() blocks its caller for each round of the wait (60 seconds at most,
// scaled like the protocol's own limits); a window runs it on a thread of
// its own. The resend question goes through the front end.
class TQChatSender
{
public:
    using MemberList = QList<std::shared_ptr<TQMemberInfo>>;

    enum class Result {
        Sent,      // every member got it; it is in the store
        Queued,    // it is in the store; some members wait for it (the ledger tries again)
        Blank,     // nothing but blanks to send; nothing sent
        Unknown,   // a member has no registry entry and no address; nothing sent
        NotSent,   // some members did not get it and no more tries were wanted
    };

    struct Outcome
    {
        Result result = Result::NotSent;
        MemberList members;      // the refreshed members (all but Unknown)
        TQChatMsg message;       // what was sent (Sent, NotSent)
        QStringList failedNames; // NotSent, Queued: who did not get it (yet)
        QList<TQDeliveryObject> deliveries; // Sent, Queued: each member's state
    };

    // The milliseconds of pauses one round waits for the answers.
    static constexpr int WaitMs = 60000;
    static int waitMs();

    // Empty, or empty once blanks and ideographic blanks (U+3000) are cut
    // from both ends.
    static bool isBlank(const QString &text);

    // Each member as the registry knows it now, or as given when the
    // registry has none but an address is known. Empty when a member has
    // neither (its position in unknownAt, when given).
    static std::optional<MemberList> refreshMembers(const MemberList &members, qsizetype *unknownAt = nullptr);

    // The message from this user (the settings' id and name, listenIp of
    // the global state) to the members, sent at `now`.
    static TQChatMsg makeMessage(const QString &text, const MemberList &members, const QDateTime &now);

    // The whole sending. Unknown shows the communication error alert before
    // anything is sent. Otherwise the message is stored and shown at once,
    // and each member gets one try now; those away wait in the delivery
    // ledger, which tries them again (members/deliveryledger.h). Raises the
    // chat store's "data access error" when the message cannot be stored.
    static Outcome send(const MemberList &members, const QString &text);

    // Steps of send() for callers that make the message themselves: the
    // rounds with the resend question in between; the names of the members
    // that did not get it in the end (empty: everybody did). Stores nothing.
    static QStringList deliverAll(const TQChatMsg &msg, const MemberList &members);

    // One round: the message to each member at once; the indexes of the
    // members that did not confirm it within waitMs() (a command still
    // running then counts as failed and is stopped).
    static QList<qsizetype> deliver(const TQChatMsg &msg, const MemberList &members);
};
