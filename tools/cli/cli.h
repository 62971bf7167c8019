#pragma once

#include <QString>
#include <QStringList>

// velmora-cli: a member of the sharing network on the command line.
//
//   velmora-cli [--port N] [--bind ADDRESS] [--verbose] COMMAND [ARGS...]
//
// Exit status: 0 when everything asked for was done, 1 when something
// failed or was cancelled, 2 for a command line that cannot be used.
namespace TQCli {

enum Status { Ok = 0, Failed = 1, Usage = 2 };

int run(const QStringList &args);

// Text output, in the terminal's encoding.
void out(const QString &text);  // standard output, with a line break
void err(const QString &text);  // standard error, with a line break

// How often a chat message is sent again to members that did not confirm it.
void setRetries(int count);

} // namespace TQCli
