/*
 * Opens, finds and closes conversation windows through the chat store, which maps a chat key to
 * its open window. A caller passes members, or derives them from a message with membersOf(), and
 * open() reuses the registered window or makes one. No list is kept here; the store's register is
 * the shared state.
 */
#include "ui/messages/messagewindows.h"

#include "core/chatmsg.h"
#include "core/chatmsgmanager.h"
#include "core/memberinfo.h"
#include "core/usersetting.h"
#include "ui/messages/messagewindow.h"

#include <QPointer>

TQVelmoraMessageWindowController *TQMessageWindows::make(const MemberList &members,
                                                         const std::optional<QString> &targetDate,
                                                         const QString &chatKey)
{
    auto *window = new TQVelmoraMessageWindowController(members, targetDate, chatKey);
    // Closing deletes the window, so callers must not keep this pointer without a guard.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

TQVelmoraMessageWindowController *TQMessageWindows::open(const MemberList &members,
                                                         const std::optional<QString> &targetDate,
                                                         const QString &chatKey)
{
    // The key is worked out here just for the lookup; make() still gets the caller's chatKey, and
    // the window derives its own when that is empty. When a window is found, members and
    // targetDate go unused.
    QString key = chatKey;
    if (key.isEmpty()) {
        QStringList ids{TQUserSetting::userId().value_or(QString())};
        for (const auto &m : members)
            ids << m->memberId();
        key = TQChatMsgManager::makeChatKey(ids);
    }
    auto *window = dynamic_cast<TQVelmoraMessageWindowController *>(TQChatMsgManager::findWindorController(key));
    if (!window)
        window = make(members, targetDate, chatKey);
    raise(window);
    return window;
}

TQMessageWindows::MemberList TQMessageWindows::membersOf(const TQChatMsg &msg)
{
    const QString self = TQUserSetting::userId().value_or(QString());
    const QStringList ids = msg.toPersonIds.split(u';');
    const QStringList ips = msg.toPersonIps.split(u';');
    const QStringList names = msg.toPersonNames.split(u';');
    MemberList out;
    const auto add = [&](const QString &id, const QString &ip, const QString &name) {
        auto m = std::make_shared<TQMemberInfo>();
        m->setMemberId(id);
        m->setMemberIp(ip);
        m->setMemberName(name);
        out << m;
    };
    // Position i ties the three lists together, and value(i) gives an empty string where one is
    // shorter. With ids "A;B", sender "C" and this user "A", the result is B, then C.
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (!ids[i].isEmpty() && ids[i] != self)
            add(ids[i], ips.value(i), names.value(i));
    if (msg.fromPersonId != self)
        add(msg.fromPersonId, msg.fromPersonIp, msg.fromPersonName);
    return out;
}

void TQMessageWindows::closeAll()
{
    // The windows are copied out first because closing them can change the store's list. Guarded
    // pointers turn null if a window is destroyed along the way.
    QList<QPointer<TQVelmoraMessageWindowController>> windows;
    for (TQChatWindowController *c : TQChatMsgManager::openedWindow())
        if (auto *w = dynamic_cast<TQVelmoraMessageWindowController *>(c))
            windows << w;
    for (const auto &w : windows)
        if (w)
            w->close();
}

void TQMessageWindows::raise(TQVelmoraMessageWindowController *window)
{
    window->showWindow();
}
