#pragma once

#include "tools/cli/cliargs.h"

#include <QString>
#include <memory>

class TQMemberInfo;
struct TQChatMsg;

// Who a member is, and messages to it.
namespace TQCliChat {

std::shared_ptr<TQMemberInfo> memberInfo(const QString &address, int &code);
// One message to one member (its id and name asked first); the result code.
int send(const QString &address, const QString &text, const QString &fromId, const QString &fromName);
// The sender as --from-id and --from-name give it.
QString fromId(const TQCliArgs &args);
QString fromName(const TQCliArgs &args);
// --data: the member's own store, opened (store set); false when it cannot be.
bool openStore(const TQCliArgs &args, bool &store);
// The sender's fields of a message: the options, else the store's settings.
void fillSender(const TQCliArgs &args, bool store, TQChatMsg &msg);

} // namespace TQCliChat
