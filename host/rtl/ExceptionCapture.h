#pragma once
// TExceptionCapture: while one is alive on a thread, the application's
// exception handler hands the exceptions it would show to the innermost
// capture instead. A paused script uses it so that an error of an event
// handler run during the pause is raised inside the script, where it is
// reported as the script's error, rather than shown and forgotten.

#include "host/rtl/Exceptions.h"

#include <memory>

namespace velmora {

class TExceptionCapture {
public:
    TExceptionCapture();
    ~TExceptionCapture();
    TExceptionCapture(const TExceptionCapture&) = delete;
    TExceptionCapture& operator=(const TExceptionCapture&) = delete;

    bool Captured() const noexcept { return m_exception != nullptr; }
    const Exception* CapturedException() const noexcept { return m_exception.get(); }
    // Raises the kept exception (a clone of the same class) and lets go of it.
    [[noreturn]] void RaiseCaptured();

    // Keeps a clone of the exception in the innermost capture of this thread;
    // false when there is none. The first exception wins: later ones before
    // it was raised are dropped, as the paused script ends with the first.
    static bool TryCapture(const Exception& error);

private:
    std::unique_ptr<Exception> m_exception;
    TExceptionCapture* m_outer;
};

} // namespace velmora
