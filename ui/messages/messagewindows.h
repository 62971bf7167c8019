#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class TQMemberInfo;
class TQVelmoraMessageWindowController;
struct TQChatMsg;

// The conversation windows of this run. Each one is registered with the
// chat store while it is open and deletes itself when closed; these
// helpers find the open one of a conversation or make it.
class TQMessageWindows
{
public:
    using MemberList = QList<std::shared_ptr<TQMemberInfo>>;

    // The conversation's open window, else a new one with these members
    // (registered under chatKey, or the key they make with this user),
    // shown and brought to the front.
    static TQVelmoraMessageWindowController *open(const MemberList &members,
                                                  const std::optional<QString> &targetDate = std::nullopt,
                                                  const QString &chatKey = {});
    // A new conversation window, registered, not shown (the chat store shows it).
    static TQVelmoraMessageWindowController *make(const MemberList &members,
                                                  const std::optional<QString> &targetDate = std::nullopt,
                                                  const QString &chatKey = {});
    // The other members of a message's conversation, as this user sees it:
    // the addressees but this user, then the sender.
    static MemberList membersOf(const TQChatMsg &msg);
    // Closes every open conversation window.
    static void closeAll();
    // Brings a window to the front, out of the dock if it was minimised.
    static void raise(TQVelmoraMessageWindowController *window);
};
