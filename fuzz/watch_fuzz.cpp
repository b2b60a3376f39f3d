// libFuzzer target for watches and Interpret: a fixed program pauses at a
// fixed line inside a routine, and the input is evaluated there as a watch
// expression and run as Interpret text. Neither may crash or hang: the watch
// ends in State 1, 2 or 3, Interpret fails only with our exceptions, and every
// debug script is freed again.
#include "engine/Breaks.h"
#include "engine/VirtualMachine.h"
#include "engine/Watches.h"
#include "fuzz/FuzzSupport.h"
#include "host/rtl/FormatSettings.h"
#include "languages/Scripter.h"
#include "libraries/LibraryFramework.h"
#include "libraries/ScriptUiService.h"

#include <QCoreApplication>
#include <cstdint>
#include <memory>

using namespace velmora;

namespace {

// Line 5 is where the run pauses: locals, arguments and globals are live.
const char* const kProgram = "var G, Items;\n"
                             "function Work(A, B); var L, T; begin\n"
                             "  L := A * 2;\n"
                             "  T := 'text' + B;\n"
                             "  Result := L + Length(T);\n"
                             "end;\n"
                             "begin\n"
                             "  G := 7;\n"
                             "  Items := VarArrayOf([1, 'two', 3.5]);\n"
                             "  ShowMessage(Work(G, 'x'));\n"
                             "end.\n";
constexpr int kPauseLine = 5;
constexpr int64_t FuzzMaxSteps = 200000;

class SilentUiService : public TScriptUiService {
public:
    void ShowMessage(const QString&) override {}
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    PinDefaultFormatSettings();
    RegisterStandardLibraries();
    SetScriptUiService(std::make_unique<SilentUiService>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TluScripter scripter(nullptr);
    scripter.LibOptions().UseScriptFiles = false;
    scripter.SetMaxSteps(FuzzMaxSteps);
    scripter.SetSourceText(QString::fromUtf8(kProgram));
    TluScript& script = *scripter.DefaultScript();
    script.Breaks().Add(kPauseLine);
    const int scripts = scripter.Scripts().Count();
    bool paused = false;
    scripter.OnDebugHook = [&](TObject*) {
        if (!paused) {
            paused = true;
            TluDebugWatch& watch = script.CurrentMachine().Watches().Add(input);
            watch.Evaluate();
            fuzz::Check(watch.State() >= 1 && watch.State() <= 3, "a watch state of 1 to 3");
            script.CurrentMachine().Watches().Clear();
            fuzz::Attempt([&] { script.CurrentMachine().Interpret(input); });
            fuzz::Check(scripter.Scripts().Count() == scripts, "every debug script freed");
        }
        scripter.SetPaused(false);
    };
    fuzz::Attempt([&] {
        scripter.Compile();
        scripter.Execute();
    });
    fuzz::Check(paused, "the program paused at its line");
    fuzz::Check(!scripter.Running(), "the run is over");
    return 0;
}
