// Speed of the Pascal compiler: the compile workload of the benchmark suite
// (1000 routines, about 12,000 lines, the same text the shared generator
// writes as big.psc) parsed and compiled into code, as `velmora check` does.
// CPython's compile() of the equivalent Python file is the yardstick.

#include "engine/ClassesRegistry.h"
#include "engine/MachineInterface.h"
#include "engine/Script.h"
#include "languages/PascalScript.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

using namespace velmora;

QString Routine(int i)
{
    return QStringLiteral("function Work%1(a, b: Integer): Integer;\n"
                          "var x, y: Integer;\n"
                          "begin\n"
                          "  x := a * %2 + b;\n"
                          "  y := 0;\n"
                          "  while x > 0 do\n"
                          "  begin\n"
                          "    if x mod 2 = 0 then y := y + x div 2 else y := y - 1;\n"
                          "    x := x - %3;\n"
                          "  end;\n"
                          "  Result := y + Length('routine %1');\n"
                          "end;\n")
        .arg(i)
        .arg(i % 13 + 1)
        .arg(i % 5 + 1);
}

QString CompileWorkload(int routines)
{
    QString source;
    for (int i = 0; i < routines; ++i)
        source += Routine(i);
    source += QStringLiteral("begin\n  ShowMessage(IntToStr(Work1(3, 4)));\nend.\n");
    return source;
}

// The three library routines the workload calls, as a scripter's system library provides them.
void RegisterLibraryRoutines(TluClassRegistry& registry)
{
    TluClass& internal = registry.InternalClass();
    internal.DefineMethod(QStringLiteral("Length"), 1, tkInteger, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                              ReturnOutputArg(vm, Variant(int(GetInputArgAsString(vm, 0).size())));
                          }));
    internal.DefineMethod(QStringLiteral("IntToStr"), 1, tkUString, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                              ReturnOutputArg(vm, Variant(QString::number(GetInputArgAsInteger(vm, 0))));
                          }));
    internal.DefineMethod(QStringLiteral("ShowMessage"), 1, 0, nullptr, TluHostLink([](TluVirtualMachine&) {}));
}

void BM_CompilePascal12kLines(benchmark::State& state)
{
    TluRegistryOwner owner;
    RegisterLibraryRoutines(owner.Registry);
    TluPascalScript script(&owner);
    const QString source = CompileWorkload(1000);
    script.SetSourceText(source);
    script.Compile(); // the first compile grows the parser's and the code list's storage
    for (auto _ : state) {
        script.Compile();
        benchmark::DoNotOptimize(script.LastIndex());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.size());
    state.counters["lines"] = double(script.SourceLines().size());
    state.counters["instructions"] = double(script.LastIndex() + 1);
    state.SetLabel(script.Compiled() ? "compiled" : "NOT COMPILED");
}
BENCHMARK(BM_CompilePascal12kLines)->Unit(benchmark::kMillisecond);

// A fresh script per compile: the cost a one-shot `check` pays, storage growth included.
void BM_CompilePascal12kLinesFreshScript(benchmark::State& state)
{
    TluRegistryOwner owner;
    RegisterLibraryRoutines(owner.Registry);
    const QString source = CompileWorkload(1000);
    for (auto _ : state) {
        TluPascalScript script(&owner);
        script.SetSourceText(source);
        script.Compile();
        benchmark::DoNotOptimize(script.LastIndex());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.size());
}
BENCHMARK(BM_CompilePascal12kLinesFreshScript)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Making a Pascal script: its parser loads and compiles the grammar.
void BM_CreatePascalScript(benchmark::State& state)
{
    TluRegistryOwner owner;
    for (auto _ : state) {
        TluPascalScript script(&owner);
        benchmark::DoNotOptimize(&script);
    }
}
BENCHMARK(BM_CreatePascalScript)->Unit(benchmark::kMicrosecond);

} // namespace
