#pragma once
// The scripter the script-running fuzz targets use: set up as the
// command-line runner sets it up (the standard libraries, an instruction
// budget, a memory limit), but kept from reaching outside the process: it
// runs in a scratch directory, units are not looked up as files, opening
// files and changing the directory raise, and the UI service shows nothing.
#include "fuzz/FuzzSupport.h"
#include "host/rtl/FormatSettings.h"
#include "languages/Scripter.h"
#include "libraries/LibraryFramework.h"
#include "libraries/ScriptUiService.h"
#include "libraries/SystemLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace velmora::fuzz {

// Instructions per run: enough for loops of a few thousand rounds.
constexpr int64_t FuzzMaxSteps = 200000;
// Bytes of texts and arrays per run: small, so that a script doubling a
// text reaches the limit quickly even with the sanitizers' bookkeeping.
constexpr int64_t FuzzMaxMemory = 16 << 20;

class SilentUiService : public TScriptUiService {
public:
    void ShowMessage(const QString&) override {}
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
};

inline void Refuse(TluVirtualMachine&)
{
    throw Exception(QStringLiteral("Not available while fuzzing"));
}

// Once per process (LLVMFuzzerInitialize).
inline void InitializeScripterFuzzing(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        Fail("no scratch directory");
    PinDefaultFormatSettings();
    RegisterStandardLibraries();
    SetScriptUiService(std::make_unique<SilentUiService>());
}

// Limits, no unit files, and the system library's routines that touch files
// or the working directory replaced (a later definition of a name wins).
inline void ConfigureFuzzScripter(TluScripter& scripter)
{
    scripter.LibOptions().UseScriptFiles = false;
    scripter.SetMaxSteps(FuzzMaxSteps);
    scripter.SetMaxMemory(FuzzMaxMemory);
    TluClass* system = scripter.Registry().Classes().FindByClass(TluSystemLibrary::StaticClass());
    if (!system)
        Fail("the system library is not loaded");
    DefineFunction(*system, QStringLiteral("AssignFile"), 2, rkNone, TluHostLink(&Refuse), {0});
    DefineFunction(*system, QStringLiteral("Chdir"), 1, rkNone, TluHostLink(&Refuse));
}

} // namespace velmora::fuzz
