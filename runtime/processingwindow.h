#pragma once

#include "core/kinds.h"

#include <QString>
#include <functional>

// The busy window that the member selection windows show while they work:
// six images in turn, one every 0.1 s, until the work has ended.
class TQProcessingWindowController
{
public:
    static constexpr int FrameIntervalMs = 100;

    // The image of animation step n (from 0): "wait_anime_0%d.png" with
    // (n mod 6) + 1.
    static QString imageName(int n);

    // Runs work on a background thread while the front end shows the busy
    // window modally; answers the window's code (Ok once the work ended).
    static TQWindowAnswer run(const std::function<void()> &work);
};
