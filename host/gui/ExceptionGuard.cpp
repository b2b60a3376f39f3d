#include "host/gui/ExceptionGuard.h"

#include "host/gui/Application.h"
#include "host/rtl/Exceptions.h"

#include <cstdio>
#include <exception>
#include <new>

namespace velmora {

namespace {

// The current exception as one of ours: std::bad_alloc becomes EOutOfMemory,
// other standard exceptions keep their text.
std::unique_ptr<Exception> CurrentAsException()
{
    try {
        throw;
    } catch (const Exception& e) {
        return std::unique_ptr<Exception>(e.Clone());
    } catch (const std::bad_alloc&) {
        return std::make_unique<EOutOfMemory>(QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        return std::make_unique<Exception>(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return std::make_unique<Exception>(QStringLiteral("Unknown exception"));
    }
}

} // namespace

void HandleCurrentException() noexcept
{
    try {
        std::unique_ptr<Exception> error = CurrentAsException();
        Application()->HandleException(nullptr, *error);
    } catch (...) {
        // The handler itself failed (a handler raising again, out of memory):
        // there is nobody left to tell but the terminal.
        std::fputs("velmora: an exception escaped the exception handler\n", stderr);
    }
}

} // namespace velmora
