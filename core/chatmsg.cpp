#include "core/chatmsg.h"

#include "core/memberinfo.h"

bool TQChatMsg::isEqual(const TQChatMsg *other) const
{
    if (other == this)
        return true;
    return other && tqEqualText(fromPersonId, other->fromPersonId)
           && tqEqualText(fromPersonName, other->fromPersonName)
           && tqEqualText(toPersonId, other->toPersonId) && tqEqualText(toPersonName, other->toPersonName)
           && tqEqualText(text, other->text) && tqEqualText(sendDate, other->sendDate);
}
