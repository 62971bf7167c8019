#pragma once

#include <QString>

// The length of a user name as the other members' software measures it:
// bytes in Shift-JIS (a full-width character two, a half-width one). A
// character Shift-JIS cannot hold (an emoji, most symbols outside JIS X
// 0208) counts as a full-width one, so such names are held to the same
// 40-byte room instead of slipping through uncounted.
class TQShiftJis
{
public:
    static int byteLength(const QString &text);
    static bool available();
};
