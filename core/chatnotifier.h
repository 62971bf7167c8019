#pragma once

#include "core/chatmsg.h"

#include <QObject>
#include <QString>

// What the chat store tells about its changes. One object for the store
// (TQChatMsgManager::notifier()), living on the application's main thread.
// Signals are emitted on the thread that stored or counted (a message
// arrives on a sharing server thread) and reach a receiver on another
// thread queued on its own thread.
class TQChatNotifier : public QObject
{
    Q_OBJECT
public:
    explicit TQChatNotifier(QObject *parent = nullptr);

Q_SIGNALS:
    // A message, sent or received, is in the store under its conversation
    // (chatKey) and day (eight digits, 20131205).
    void messageStored(const QString &chatKey, const QString &dayKey, const TQChatMsg &msg);
    // A message from another member was accepted and stored.
    void messageArrived(const QString &chatKey, const TQChatMsg &msg);
    // The unread count of one conversation changed, and with it the total.
    void unreadChanged(const QString &chatKey, int count, int total);
};
