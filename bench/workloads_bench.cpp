// The whole-program workloads of bench/workloads, run in process through the
// scripter: the same scripts compare.py times as separate processes against
// CPython and Lua, here without process start-up, for profiling the engine.
// Each iteration compiles and runs the unit; the compile alone is the
// "compile" row's cost (gen_compile.py's 1000 routines) measured separately.
#include "GeneratedUnit.h"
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
