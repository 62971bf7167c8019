#pragma once

#include "core/kinds.h"

#include <QString>

// Small answers about this computer's network that the start-up, the
// monitors, the tool bar and the menus need in both roles.
class TQCommonFunctions
{
public:
    // The signal of this computer's link on the scale 0 to 5.
    static int getApSignal();
    // The network this computer is on, judged from the first of the
    // device's SSIDs.
    static TQConnectionMode getConnectionMode();
    // The tool bar's name of the connection mode.
    static QString getConnectionModeText();

    // A network record's rssi on the scale: tens, at most 5, never below 0.
    static int scaleFromRssi(int rssi);
};
