#pragma once

#include "core/frontend.h"
#include "core/mainthread.h"

#include <type_traits>

// Calls the front end as its windows need: on the main thread (the caller
// waiting for the answer) when it has real windows, directly otherwise.
template <class F>
auto onFrontEnd(F work)
{
    TQFrontEnd *f = TQFrontEnd::instance();
    using R = decltype(work(f));
    if constexpr (std::is_void_v<R>) {
        if (f->needsMainThread())
            TQMainThread::run([&] { work(f); });
        else
            work(f);
    } else {
        R result{};
        if (f->needsMainThread())
            TQMainThread::run([&] { result = work(f); });
        else
            result = work(f);
        return result;
    }
}
