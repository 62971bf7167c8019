#pragma once

#include "tools/device-sim/httpparser.h"
#include "tools/device-sim/simworld.h"

#include <QByteArray>

class TQSimServer;

struct TQSimControlReply
{
    int status = 200;
    QByteArray body; // JSON
};

// The paths under "/__sim/" through which tests read and change the
// emulator while it runs. Each listener's paths act on its own device;
// "/__sim/world" on what the devices share.
//
//   GET  /__sim/state      this device's state
//   PUT  /__sim/state      merge fields into it (scenario device fields)
//   GET  /__sim/world      every device, the radio environment, the update check
//   PUT  /__sim/world      merge "environment", "versionCheck", "password"
//   GET  /__sim/faults     this device's faults;  PUT replaces them;  DELETE clears
//   GET  /__sim/requests   the requests this device served;  DELETE forgets them
class TQSimControl
{
public:
    static TQSimControlReply handle(TQSimWorld &world, TQSimServer &server,
                                    const TQSimHttpRequest &request);
};
