#pragma once

#include "boxes/filesystemitem.h"
#include "tools/cli/clilocation.h"

#include <QString>

// Small blocking conversations with one member for the commands.
namespace TQCliMember {

quint32 port();
// The member's message for a result code, on one line.
QString message(int code);
// Prints "velmora-cli: <what>: <message>" and answers Failed. When the
// code says the conversation itself failed and member is given, the line
// also tells why, found by trying the member's port once more.
int report(const QString &what, int code, const QString &member = {});
int report(const TQCliLocation &where, int code);
// Why a conversation with the member failed, in plain words; empty when
// its port takes connections (the member answered, with an error).
QString connectionProblem(const QString &member);

// The item at a location: a member's (from a listing of its folder) or a
// local one. Null with the code when there is none.
TQFileSystemItemPtr item(const TQCliLocation &location, int &code);

} // namespace TQCliMember
