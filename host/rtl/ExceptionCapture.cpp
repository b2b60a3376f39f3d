/*
 * Captures form a per-thread stack linked through m_outer, with t_innermost as its top, and
 * TryCapture stores only into the top.
 */
#include "host/rtl/ExceptionCapture.h"

namespace velmora {

namespace {

thread_local TExceptionCapture* t_innermost = nullptr;

} // namespace

// Pushes on construction and pops on destruction, so captures must end in the reverse order of
// their creation.
TExceptionCapture::TExceptionCapture() : m_outer(t_innermost)
{
    t_innermost = this;
}

TExceptionCapture::~TExceptionCapture()
{
    t_innermost = m_outer;
}

void TExceptionCapture::RaiseCaptured()
{
    const std::unique_ptr<Exception> error = std::move(m_exception);
    error->Raise();
    __builtin_unreachable(); // Raise throws; the compiler cannot see it through the virtual call
}

bool TExceptionCapture::TryCapture(const Exception& error)
{
    TExceptionCapture* capture = t_innermost;
    if (!capture)
        return false;
    if (!capture->m_exception)
        capture->m_exception.reset(error.Clone());
    return true;
}

} // namespace velmora
