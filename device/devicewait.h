#pragma once

#include <chrono>
#include <functional>

// The pause that gives the device time to apply a setting before the next
// request. Its length is scaled by TQConfig::deviceWaitScale(); the sleeper
// itself can be replaced so that tests see the waits without spending them.
class TQDeviceWait
{
public:
    static constexpr std::chrono::milliseconds settleTime{5000};

    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    static void settle();
    static void setSleeper(Sleeper sleeper); // empty: sleep on the calling thread
};
