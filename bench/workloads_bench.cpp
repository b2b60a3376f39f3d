// The whole-program workloads of bench/workloads, run in process through the
// scripter: the same scripts compare.py times as separate processes against
// CPython and Lua, here without process start-up, for profiling the engine.
// Each iteration compiles and runs the unit; the compile alone is the
// "compile" row's cost (gen_compile.py's 1000 routines) measured separately.
#include "engine/Script.h"
#include "languages/Scripter.h"
#include "libraries/LibraryFramework.h"
#include "libraries/ScriptUiService.h"
#include "host/rtl/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>

namespace velmora {
namespace {

// Keeps what the workloads show, so the result can be checked once.
class TCapturingUiService : public TScriptUiService {
public:
    void ShowMessage(const QString& text) override { last = text; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    QString last;
};

QString WorkloadPath(const char* name)
{
    return QStringLiteral(VELMORA_WORKLOADS_DIR "/") +
           QString::fromUtf8(name) + QStringLiteral(".psc");
}

QString ReadWorkload(const char* name)
{
    QFile file(WorkloadPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return DecodeText(file.readAll());
}

// The Pascal unit gen_compile.py writes: routines of about 12 lines each.
QString GeneratedUnit(int routines)
{
    QString text;
    for (int i = 0; i < routines; ++i) {
        text += QStringLiteral("function Work%1(a, b: Integer): Integer;\r\n"
                               "var x, y: Integer;\r\n"
                               "begin\r\n"
                               "  x := a * %2 + b;\r\n"
                               "  y := 0;\r\n"
                               "  while x > 0 do\r\n"
                               "  begin\r\n"
                               "    if x mod 2 = 0 then y := y + x div 2 else y := y - 1;\r\n"
                               "    x := x - %3;\r\n"
                               "  end;\r\n"
                               "  Result := y + Length('routine %1');\r\n"
                               "end;\r\n")
                    .arg(i)
                    .arg(i % 13 + 1)
                    .arg(i % 5 + 1);
    }
    text += QStringLiteral("begin\r\n  ShowMessage(IntToStr(Work1(3, 4)));\r\nend.\r\n");
    return text;
}

void RunScript(benchmark::State& state, const QString& source, const char* expected, bool execute)
{
    RegisterStandardLibraries();
    auto service = std::make_unique<TCapturingUiService>();
    TCapturingUiService* ui = service.get();
    std::unique_ptr<TScriptUiService> previous = SetScriptUiService(std::move(service));
    if (source.isEmpty()) {
        state.SkipWithError("workload source not found");
        return;
    }
    for (auto _ : state) {
        TluScripter scripter(nullptr);
        scripter.DefaultScript()->SetSourceText(source);
        scripter.Compile();
        if (execute)
            scripter.Execute();
    }
    if (execute && ui->last != QString::fromLatin1(expected))
        state.SkipWithError(("unexpected result " + ui->last.toStdString()).c_str());
    SetScriptUiService(std::move(previous));
}

void BM_Workload(benchmark::State& state, const char* name, const char* expected)
{
    RunScript(state, ReadWorkload(name), expected, true);
}

void BM_WorkloadCompile1000Routines(benchmark::State& state)
{
    RunScript(state, GeneratedUnit(1000), "", false);
}

BENCHMARK_CAPTURE(BM_Workload, fib, "fib", "832040")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Workload, loop, "loop", "20000000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Workload, sieve, "sieve", "78498")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Workload, strings, "strings", "442340")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Workload, calls, "calls", "3944445")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkloadCompile1000Routines)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora
