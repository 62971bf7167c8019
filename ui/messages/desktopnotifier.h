#pragma once

#include "core/chatmsg.h"

#include <QHash>
#include <QObject>
#include <QString>

// A desktop notification (org.freedesktop.Notifications over the session
// bus) for each message that arrives while its conversation has no window
// or only a minimised one; the notification names the sender, and its
// default action opens the conversation. Nothing waits for the bus: the
// call is sent and its answer taken when it comes; without a notification
// service nothing is shown and nothing else changes.
class TQDesktopNotifier : public QObject
{
    Q_OBJECT

public:
    explicit TQDesktopNotifier(QObject *parent = nullptr);

    // The bus name of the notification service: the desktop's by default.
    static QString serviceName();
    static void setServiceName(const QString &name);
    static constexpr int BodyLimit = 200; // characters of the text shown

    // What Notify is given for a message: summary (the sender's name) and
    // the body (the text, cut to BodyLimit, with markup characters escaped,
    // since servers may read the body as markup).
    static QString summaryOf(const TQChatMsg &msg);
    static QString bodyOf(const TQChatMsg &msg);

    // Shows the notification for a message of this conversation.
    void notify(const QString &chatKey, const TQChatMsg &msg);

signals:
    // A notification was shown (its id from the service).
    void notified(uint id, const QString &chatKey);
    // Its conversation was opened from it.
    void opened(const QString &chatKey);

private slots:
    void messageArrived(const QString &chatKey, const TQChatMsg &msg);
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void subscribe();

    struct Shown
    {
        QString chatKey;
        TQChatMsg msg;
    };
    QHash<uint, Shown> m_shown;
    QHash<QString, uint> m_lastOf; // chat key -> the id its next notification replaces
    QString m_subscribed;
};
