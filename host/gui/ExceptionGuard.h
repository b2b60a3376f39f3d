#pragma once
// The guard around every entry from Qt into our code (event overrides and
// filters, slots, timers). Qt must never see an exception unwind through its
// event loop: whatever escapes a handler goes to Application's
// HandleException, which ignores EAbort and shows the rest through the UI
// service, and the program carries on.

#include <utility>

namespace velmora {

// Hands the exception being handled (inside a catch block) to the
// application's handler. Never throws.
void HandleCurrentException() noexcept;

// Runs fn; an exception it raises is handled as above. Returns false when
// fn raised one.
template <class F>
bool GuardedCall(F&& fn) noexcept
{
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

} // namespace velmora
