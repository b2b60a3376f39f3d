#pragma once
// Helpers shared by the fuzz targets: running a step that may refuse its
// input with one of our exceptions, and stopping with a message when a
// property that must hold does not.

#include "host/rtl/Exceptions.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace velmora::fuzz {

// Runs step; an Exception is a clean refusal of the input and returns false.
// Anything else (a std::exception of the library, a crash) reaches libFuzzer.
template <typename Step>
bool Attempt(Step&& step)
{
    try {
        step();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// A broken invariant is a finding: print what was expected and abort so that
// libFuzzer saves the input.
[[noreturn]] inline void Fail(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

inline void Check(bool condition, const char* what, const QString& detail = QString())
{
    if (!condition)
        Fail(what, detail);
}

} // namespace velmora::fuzz
