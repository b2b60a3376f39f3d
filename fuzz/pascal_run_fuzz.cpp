// libFuzzer target for the Pascal compiler and the machine: any source is
// compiled by a scripter set up as the command-line runner sets it up (the
// standard libraries, an instruction budget, a memory limit), and what
// compiles is run. Every failure must be one of our exceptions: a compile
// error, a runtime error, the budget or the memory limit.
//
// The script must not reach outside the process: it runs in a scratch
// directory, units are not looked up as files, opening files and changing
// the directory raise, and the UI service shows nothing.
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

using namespace velmora;

namespace {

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

void Refuse(TluVirtualMachine&)
{
    throw Exception(QStringLiteral("Not available while fuzzing"));
}

// Replaces the system library's routines that touch files or the working
// directory; a later definition of a name wins.
void ShutOutTheFileSystem(TluScripter& scripter)
{
    TluClass* system = scripter.Registry().Classes().FindByClass(TluSystemLibrary::StaticClass());
    if (!system)
        fuzz::Fail("the system library is not loaded");
    DefineFunction(*system, QStringLiteral("AssignFile"), 2, rkNone, TluHostLink(&Refuse), {0});
    DefineFunction(*system, QStringLiteral("Chdir"), 1, rkNone, TluHostLink(&Refuse));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        fuzz::Fail("no scratch directory");
    PinDefaultFormatSettings();
    RegisterStandardLibraries();
    SetScriptUiService(std::make_unique<SilentUiService>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TluScripter scripter(nullptr);
    scripter.LibOptions().UseScriptFiles = false;
    scripter.SetMaxSteps(FuzzMaxSteps);
    scripter.SetMaxMemory(FuzzMaxMemory);
    ShutOutTheFileSystem(scripter);
    scripter.SetSourceText(source);
    if (!fuzz::Attempt([&] { scripter.Compile(); }))
        return 0;
    fuzz::Attempt([&] { scripter.Execute(); });
    fuzz::Check(!scripter.Running(), "the run is over");
    return 0;
}
