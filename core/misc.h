#pragma once

#include <QDateTime>
#include <QtGlobal>

// Windows file times as the sharing protocol and the chat messages carry
// them: 100-nanosecond units since 1601-01-01, counted in a fixed zone nine
// hours ahead of UTC whatever this computer's own zone is.
class TQMisc
{
public:
    static quint64 toWinFileTime(const QDateTime &date);
    static QDateTime fromWinFileTime(quint64 value);
};
