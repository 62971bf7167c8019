#pragma once

#include <atomic>
#include <chrono>

// The pauses of the start-up, the monitors and the connection procedure.
// Most of them give the device time to apply a setting, so they are scaled
// by TQConfig::deviceWaitScale() (tests shorten them); every pause ends
// early once the application is finishing, so that a quit never waits for
// a settling device.
class TQWait
{
public:
    // Sleeps the scaled time; false when it ended early because the
    // application is finishing.
    static bool sleep(std::chrono::milliseconds time);
    // Sleeps the scaled time or until flag becomes true (checked every
    // 10 ms); false when it ended early.
    static bool sleepUnless(std::chrono::milliseconds time, const std::atomic<bool> &flag);
    // The scaled length of a pause (at least 1 ms for a non-zero time).
    static std::chrono::milliseconds scaled(std::chrono::milliseconds time);

    // The finished flag of the application: set once, never cleared (tests
    // clear it with reset()).
    static bool finished();
    static void setFinished();
    static void reset();
};
