#include "core/chathistory.h"

#include "core/misc.h"

QString TQChatHistory::sendDateText() const
{
    return TQMisc::fromWinFileTime(sendDate.toULongLong())
        .toLocalTime()
        .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}
