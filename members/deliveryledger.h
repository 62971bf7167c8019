#pragma once

#include "core/chatmsg.h"
#include "core/store.h"
#include "members/copyjobendpoint.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TQMemberInfo;

// What the delivery ledger tells about its changes; emitted on the thread
// that changed a delivery, delivered queued to receivers elsewhere.
class TQDeliveryNotifier : public QObject
{
    Q_OBJECT
public:
    explicit TQDeliveryNotifier(QObject *parent = nullptr);

Q_SIGNALS:
    // One or more deliveries of an outbox entry changed state. chatMsgId is
    // the chat message's record (0 for a multicast).
    void deliveriesChanged(qint64 outboxId, qint64 chatMsgId);
    // Deliveries waited longer than the setting allows and were given up:
    // one line each ("member: what").
    void givenUp(const QStringList &lines);
};

// The sender's ledger of every chat message and multicast it sent: the
// entry in the store's outbox and, per recipient (and per file of a
// multicast), a state:
//   delivered  the member confirmed it (changedAt is when)
//   waiting    the member was away or did not answer; tried again when the
//              registry sees the member, and with a backoff meanwhile
//   failed     the member answered and refused (error says how); tried
//              again only when the user asks
//   givenup    waited longer than DELIVERY_WAIT_DAYS
// A delivery leaves "delivered" never: the ledger is what keeps a message
// from reaching a member twice. (A member of this software also keeps a
// repeated copy once, for the case of a lost confirmation.)
//
// Class operations only; every call may block on the network and belongs on
// a worker thread. Store failures raise TQException "data access error".
class TQDeliveryLedger
{
public:
    using MemberList = QList<std::shared_ptr<TQMemberInfo>>;

    static inline const QString Delivered = QStringLiteral("delivered");
    static inline const QString Waiting = QStringLiteral("waiting");
    static inline const QString Failed = QStringLiteral("failed");
    static inline const QString GivenUp = QStringLiteral("givenup");

    // A chat message: stored in the chat store at once (so the
    // conversation shows it whoever is away), its outbox entry and one
    // waiting delivery per member, then one try to each member at once.
    struct ChatSent
    {
        qint64 outboxId = 0;
        qint64 chatMsgId = 0;
        QList<TQDeliveryObject> deliveries; // after the first try
    };
    static ChatSent sendChat(const TQChatMsg &msg, const MemberList &members);

    // A multicast: the outbox entry with a waiting delivery per member and
    // file and one for each member's notice (item empty). The sender then
    // settles them as its copies end.
    static qint64 recordMulticast(const QStringList &files, const MemberList &members, const QString &noticeText,
                                  const QString &sendDate);
    // The member's deliveries of the entry after a try: the files in
    // `delivered` (paths as recorded) and, when noticeDelivered, the
    // notice delivered; the rest waiting when `away`, else failed with
    // `error`.
    static void settleMulticast(qint64 outboxId, const QString &memberId, const QStringList &delivered,
                                bool noticeDelivered, bool away, const QString &error);

    // Tries every waiting delivery again (of one member when given): chat
    // messages to the member's current address, multicasts' files then the
    // notice. Answers how many became delivered.
    static int retryWaiting(const std::optional<QString> &memberId = std::nullopt,
                            const TQCopyEndpointFactory &endpoints = {});
    // The user's retry of failed deliveries of one entry (all entries with
    // none): they wait again and are tried at once.
    static int retryFailed(std::optional<qint64> outboxId = std::nullopt, const TQCopyEndpointFactory &endpoints = {});
    // Gives up the deliveries that have waited longer than the setting;
    // the lines tell what was given up (also sent as givenUp).
    static QStringList giveUpExpired(const QDateTime &now = QDateTime::currentDateTimeUtc());

    static QList<TQDeliveryObject> deliveries(qint64 outboxId);
    static QList<TQDeliveryObject> deliveriesOfChatMsg(qint64 chatMsgId);
    // Every delivery not delivered yet (waiting or failed), oldest first.
    static QList<TQDeliveryObject> pending();
    static std::optional<TQOutboxObject> outbox(qint64 outboxId);

    // The states of one entry's recipients in a line, one state a member
    // (the worst of its files and notice): "delivered to 2 of 3; waiting
    // for Suzuki". Empty when every member has it (nothing to say).
    static QString summary(const QList<TQDeliveryObject> &deliveries);

    // Whether a copy job's failure came from the member being away (no
    // connection to its sharing port) rather than a refusal.
    static bool memberAway(const QString &ip);

    static TQDeliveryNotifier *notifier();
};
