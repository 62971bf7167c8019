#pragma once

#include <QDateTime>
#include <QList>
#include <QtGlobal>
#include <memory>

class TQDeviceInfo;

// Windows file times as the sharing protocol and the chat messages carry
// them: 100-nanosecond units since 1601-01-01, counted in a fixed zone nine
// hours ahead of UTC whatever this computer's own zone is. And the device
// records made from the data-sharing service's list.
class TQMisc
{
public:
    static quint64 toWinFileTime(const QDateTime &date);
    static QDateTime fromWinFileTime(quint64 value);

    // The attached devices as the data-sharing service lists them, in its
    // order; empty when none is attached. Raises the proxy's "Fatal error"
    // when the service cannot be reached.
    static QList<std::shared_ptr<TQDeviceInfo>> listDevices();
};
