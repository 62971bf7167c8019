#pragma once

#include <QString>

// velmora-cli's manual page (roff) and its bash completion, made from its
// table of commands (velmora-cli --man, --completion; the build installs
// what they print).
namespace TQCliDocs {

QString manPage();
QString bashCompletion();

} // namespace TQCliDocs
