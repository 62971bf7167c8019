/*
 * Turns arriving chat messages into desktop notifications over D-Bus, and a click on one back into
 * an open conversation. messageArrived passes on what has no visible window, and notify sends the
 * call without waiting. The id in the reply is filed in m_shown and m_lastOf, where actionInvoked
 * and notificationClosed look it up. A signal with an id not found there is ignored, which matters
 * because the service's signals can also concern other programs' notifications.
 */
#include "ui/messages/desktopnotifier.h"

#include "core/chatmsgmanager.h"
#include "core/chatnotifier.h"
#include "core/chatwindowcontroller.h"
#include "core/log.h"
#include "ui/messages/messagewindow.h"
#include "ui/messages/messagewindows.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace {
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString defaultAction = QStringLiteral("default");

// The name is made on first use and can be changed while running; the signal connections follow at
// the next notify, when subscribe sees the difference.
QString &service()
{
    static QString name = QStringLiteral("org.freedesktop.Notifications");
    return name;
}
} // namespace

QString TQDesktopNotifier::serviceName() { return service(); }

void TQDesktopNotifier::setServiceName(const QString &name) { service() = name; }

TQDesktopNotifier::TQDesktopNotifier(QObject *parent) : QObject(parent)
{
    connect(TQChatMsgManager::notifier(), &TQChatNotifier::messageArrived, this, &TQDesktopNotifier::messageArrived);
}

// Runs before each Notify, so the signals are connected before the service can send one for the
// new id. After a change of name the two old connections go first, since ids from different
// services could coincide.
void TQDesktopNotifier::subscribe()
{
    if (m_subscribed == serviceName())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_subscribed.isEmpty()) {
        bus.disconnect(m_subscribed, path, interface, QStringLiteral("ActionInvoked"), this,
                       SLOT(actionInvoked(uint, QString)));
        bus.disconnect(m_subscribed, path, interface, QStringLiteral("NotificationClosed"), this,
                       SLOT(notificationClosed(uint, uint)));
    }
    m_subscribed = serviceName();
    bus.connect(m_subscribed, path, interface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(m_subscribed, path, interface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

QString TQDesktopNotifier::summaryOf(const TQChatMsg &msg)
{
    // The summary is plain text for every server; a name is one line.
    QString name = msg.fromPersonName.simplified();
    // A name made only of white space is empty once simplified, and the sender's id takes its
    // place.
    if (name.isEmpty())
        name = msg.fromPersonId.simplified();
    return tr("%1 からのメッセージ").arg(name);
}

QString TQDesktopNotifier::bodyOf(const TQChatMsg &msg)
{
    QString text = msg.text;
    if (text.size() > BodyLimit) {
        text.truncate(BodyLimit);
        // The cut can fall inside a surrogate pair. A high half left at the end is dropped, so the
        // body then has 199 units and the ellipsis instead of 200.
        if (text.back().isHighSurrogate())
            text.chop(1);
        text += QChar(0x2026);
    }
    // Escaping comes after the cut, so no escape sequence is split; the result may be longer than
    // BodyLimit.
    return text.toHtmlEscaped();
}

void TQDesktopNotifier::messageArrived(const QString &chatKey, const TQChatMsg &msg)
{
    // This runs before the chat store shows the message (both were handed
    // to this thread in that order), so the window seen is the one the
    // message arrived to.
    TQChatWindowController *window = TQChatMsgManager::findWindorController(chatKey);
    if (window && !window->isMiniaturized())
        return;
    notify(chatKey, msg);
}

void TQDesktopNotifier::notify(const QString &chatKey, const TQChatMsg &msg)
{
    subscribe();
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), path, interface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("com.velmora.Velmora")},
                            {QStringLiteral("category"), QStringLiteral("im.received")}};
    // The second argument is the id to replace, 0 asking for a new notification. The actions are
    // pairs of key and label, and the final -1 leaves the expiry to the service.
    call << QStringLiteral("Velmora") << m_lastOf.value(chatKey, 0u) << QStringLiteral("com.velmora.Velmora")
         << summaryOf(msg) << bodyOf(msg) << QStringList{defaultAction, tr("開く")} << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The key and the message are captured by value because the reply comes after notify has
    // returned. With this object as context, nothing runs once the notifier is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, chatKey, msg] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            TQLog::debug(QStringLiteral("no desktop notification: %1").arg(reply.error().message()));
            return;
        }
        const uint id = reply.value();
        m_shown.insert(id, Shown{chatKey, msg});
        m_lastOf.insert(chatKey, id);
        emit notified(id, chatKey);
    });
}

void TQDesktopNotifier::actionInvoked(uint id, const QString &actionKey)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.cend() || actionKey != defaultAction)
        return;
    // A copy, so that the key is still good for the signal if m_shown changes while the window
    // opens.
    const Shown shown = *it;
    TQMessageWindows::open(TQMessageWindows::membersOf(shown.msg), std::nullopt, shown.chatKey);
    emit opened(shown.chatKey);
}

void TQDesktopNotifier::notificationClosed(uint id, uint)
{
    const auto it = m_shown.find(id);
    if (it == m_shown.end())
        return;
    // A newer notification may have taken the conversation's place under another id: if m_lastOf
    // holds 8 and 7 is closed, the 8 has to stay, and only the entry for 7 goes from m_shown.
    if (m_lastOf.value(it->chatKey) == id)
        m_lastOf.remove(it->chatKey);
    m_shown.erase(it);
}
