#pragma once

#include <functional>

// Runs work on the application's main thread and waits for it. Background
// threads never touch a window themselves; they hand the work over here.
// Called on the main thread (or before any QCoreApplication exists) the
// work runs directly.
class TQMainThread
{
public:
    static bool isMainThread();
    static void run(const std::function<void()> &work);
};
