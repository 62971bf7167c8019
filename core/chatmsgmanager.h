#pragma once

#include "core/store.h"
#include "core/chathistory.h"
#include "core/chatmsg.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TQChatNotifier;
class TQChatWindowController;

// A conversation with messages nobody has read yet: how many, and the
// latest of them (its sender and addressees name the conversation).
struct TQUnreadConversation
{
    QString chatKey;
    int count = 0;
    TQChatMsg latest;
};

// The chat store: every message this member sent or received, kept in the
// object store per day and conversation; the open message windows and the
// unread counts shown on the application icon. Class operations only.
//
// Storing and fetching hold the manager's lock, so arrivals on the sharing
// server's thread and sending on the main thread never write at once. The
// window map and the unread counts are changed on the main thread when the
// front end has one.
//
// A failing save or fetch (or no store at all) raises TQException
// "data access error".
class TQChatMsgManager
{
public:
    TQChatMsgManager() = delete;

    static void initialize();

    // Both answer the new record's id.
    static qint64 addMsg(const TQChatMsg &msg);
    static qint64 add(const TQChatMsg &msg, const QString &dayKey);
    // Whether the store holds this message already: the same sender, sending
    // time, conversation and text (a copy sent once more after its
    // confirmation was lost).
    static bool isStored(const TQChatMsg &msg);

    // The conversation's key: everybody's ids sorted, joined with ";".
    static QString makeChatKey(const QStringList &ids);
    // A message's conversation: the sender and the addressees.
    static QString chatKeyOf(const TQChatMsg &msg);
    // The local calendar date as eight digits (20131205).
    static QString dayKey(const QDate &date);
    static QString dayKey(const QDateTime &moment);

    static QList<TQChatMsgObject> fetch(const QString &ymd);
    static QList<TQChatMsgObject> fetchAll();
    static QList<TQChatMsg> findByDate(const QDate &date, const QString &chatKey);
    static QList<TQChatHistory> findHistory();

    // What a message window shows: the conversation's messages of every
    // day from the day of `first` (today when none) through the day after
    // `now`, sorted. The days are calendar days, so a day that is 23 or 25
    // hours long is neither skipped nor read twice.
    static constexpr int MaxDaysQueried = 62; // beyond: one pass over the store
    static QList<TQChatMsg> findConversation(const QString &chatKey, const std::optional<QDateTime> &first,
                                             const QDateTime &now);
    // By sending time (compared as text), then by the sender's id.
    static void sortMessages(QList<TQChatMsg> &messages);

    // A message the chat handler accepted: stored on the caller's thread
    // (unless isStored: a repeated copy is neither stored nor shown again),
    // then shown in its conversation's window, queued on the main thread
    // when the front end has windows. A conversation without a window gets
    // one while fewer than MaxArrivalWindows are open; otherwise it waits,
    // counted as unread, until the user opens it (every sender id another
    // member makes up must not cost a window).
    static constexpr int MaxArrivalWindows = 4;
    static void messageArrivalNotification(const TQChatMsg &msg);

    static void startChatNotification(TQChatWindowController *controller, const QString &key);
    static void endChatNotification(TQChatWindowController *controller, const QString &key);
    static void chatWindowActivateNotification(TQChatWindowController *controller, const QString &key);
    static TQChatWindowController *findWindorController(const QString &key);
    static QList<TQChatWindowController *> openedWindow();

    static int unreadSummary();
    static int unreadCount(const QString &key);
    // Latest arrival first.
    static QList<TQUnreadConversation> unreadConversations();
    static void displayBadge();

    // Tells what was stored and counted (core/chatnotifier.h).
    static TQChatNotifier *notifier();

    // Tests: no windows, no unread messages.
    static void resetForTesting();
};
