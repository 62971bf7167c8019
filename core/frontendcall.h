#pragma once

#include "core/frontend.h"
#include "core/mainthread.h"

#include <type_traits>

// Calls the front end as the threading contract in core/frontend.h says:
// directly when it has no windows; otherwise on the main thread, queued for
// a call without an answer (work is copied: capture values, not references)
// and blocking for a call with one. A blocking call that the main thread
// drops (it is joining the caller) is answered by TQFrontEnd::closing().
template <class F>
auto onFrontEnd(F work)
{
    TQFrontEnd *f = TQFrontEnd::instance();
    using R = decltype(work(f));
    if constexpr (std::is_void_v<R>) {
        if (!f->needsMainThread())
            work(f);
        else
            TQMainThread::post([work]() mutable { work(TQFrontEnd::instance()); });
    } else {
        if (!f->needsMainThread())
            return work(f);
        R result{};
        if (!TQMainThread::run([&] { result = work(TQFrontEnd::instance()); }))
            result = work(TQFrontEnd::closing());
        return result;
    }
}

// A call without an answer that still waits for the front end: for the
// calls that hand the front end one of the caller's own objects, which must
// outlive the call. Returns false when the main thread dropped it.
template <class F>
bool onFrontEndAndWait(F work)
{
    TQFrontEnd *f = TQFrontEnd::instance();
    if (!f->needsMainThread()) {
        work(f);
        return true;
    }
    return TQMainThread::run([&] { work(TQFrontEnd::instance()); });
}
