// libFuzzer target for the Pascal compiler and the machine: any source is
// compiled by a scripter set up as the command-line runner sets it up (see
// FuzzScripter.h), and what compiles is run. Every failure must be one of our
// exceptions: a compile error, a runtime error, the budget or the memory limit.
#include "fuzz/FuzzScripter.h"

using namespace velmora;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitializeScripterFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TluScripter scripter(nullptr);
    fuzz::ConfigureFuzzScripter(scripter);
    scripter.SetSourceText(source);
    if (!fuzz::Attempt([&] { scripter.Compile(); }))
        return 0;
    fuzz::Attempt([&] { scripter.Execute(); });
    fuzz::Check(!scripter.Running(), "the run is over");
    return 0;
}
