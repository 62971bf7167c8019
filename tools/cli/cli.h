#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// velmora-cli: a member of the sharing network on the command line.
//
//   velmora-cli [GLOBAL OPTIONS] COMMAND [ARGS...]
//
// The global options (--port, --bind, --verbose, -q) may stand anywhere on
// the line before "--". Exit status: 0 when everything asked for was done,
// 1 when something failed or was cancelled, 2 for a command line that
// cannot be used, 130 when Ctrl-C stopped it.
namespace TQCli {

enum Status { Ok = 0, Failed = 1, Usage = 2, Interrupted = 130 };

// -q: nothing but errors and what the command was asked to print.
bool quiet();

int run(const QStringList &args);

// Text output, in the terminal's encoding.
void out(const QString &text);  // standard output, with a line break
void err(const QString &text);  // standard error, with a line break

// A name or text another member supplied, fit to print as one field of one
// line. On a terminal (standard output is one) it is escaped as ls escapes:
// backslash, line breaks, tabs, every other control character and the
// characters that reorder text (U+202A..U+202E, U+2066..U+2069) as \\, \n,
// \t, \xNN or \u{NNNN}. In plain output (a pipe, a file) the rest stays as
// written, but a line break, a tab or a backslash never passes through raw:
// \n, \r, \t and \\, so that a line and its tab-separated fields are the
// ones this program wrote. --json gives the names exactly.
QString shown(const QString &text);
bool stdoutIsTerminal();

// --json: one JSON object per line on standard output.
void json(const QJsonObject &object);

// How often a chat message is sent again to members that did not confirm it.
void setRetries(int count);

} // namespace TQCli
