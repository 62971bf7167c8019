#pragma once

#include <QString>

// One past conversation of the history list.
struct TQChatHistory
{
    QString sendDate; // wire time of the latest message, as text
    QString chatKey;
    QString toIds;    // everybody but this user, ";"-joined
    QString toNames;

    // "yyyy/MM/dd hh:mm:ss" in local time.
    QString sendDateText() const;
};
