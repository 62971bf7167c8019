#pragma once

#include <QString>

// A text another member wrote, made safe to print as one line on a
// terminal: backslash, line breaks and tabs as \\, \n, \r and \t, every
// other control character (C0, DEL, C1: what starts a terminal's escape
// sequences) as \xNN or \u{NNNN}. Everything else stays as written.
QString tqPrintableLine(const QString &text);
