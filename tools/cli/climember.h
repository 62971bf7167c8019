#pragma once

#include "boxes/filesystemitem.h"
#include "tools/cli/clilocation.h"

#include <QString>

// Small blocking conversations with one member for the commands.
namespace TQCliMember {

quint32 port();
// The member's message for a result code, on one line.
QString message(int code);
// Prints "velmora-cli: <what>: <message>" and answers Failed.
int report(const QString &what, int code);

// The item at a location: a member's (from a listing of its folder) or a
// local one. Null with the code when there is none.
TQFileSystemItemPtr item(const TQCliLocation &location, int &code);

} // namespace TQCliMember
