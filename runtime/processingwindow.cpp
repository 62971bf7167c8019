/*
 * Numbers the busy images from 1 to 6 (step 7 gives wait_anime_02.png) and passes work to the
 * front end.
 */
#include "runtime/processingwindow.h"

#include "core/frontendcall.h"

QString TQProcessingWindowController::imageName(int n)
{
    return QStringLiteral("wait_anime_0%1.png").arg(n % 6 + 1);
}

TQWindowAnswer TQProcessingWindowController::run(const std::function<void()> &work)
{
    return onFrontEnd([&](TQFrontEnd *f) { return f->processingWindow(work); });
}
