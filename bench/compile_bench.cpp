// Speed of the Pascal compiler: the compile workload of the benchmark suite
// (1000 routines, about 12,000 lines, the same text the shared generator
// writes as big.psc) parsed and compiled into code, as `velmora check` does.
// CPython's compile() of the equivalent Python file is the yardstick.

#include "engine/ClassesRegistry.h"
#include "engine/MachineInterface.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Stream.h"
#include "languages/PascalScript.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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

// --- Compiled code ---

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The compiled code of the workload, as `velmora compile` writes it.
QByteArray CompiledWorkload(TluRegistryOwner& owner)
{
    TluPascalScript script(&owner);
    script.SetSourceText(CompileWorkload(1000));
    TMemoryStream stream;
    script.SaveCodeToStream(stream);
    return stream.Bytes();
}

void LoadInto(TluScript& script, const QByteArray& bytes)
{
    TMemoryStream stream;
    stream.WriteBytes(bytes);
    stream.SetPosition(0);
    script.LoadCodeFromStream(stream);
}

// Loading the workload's compiled code from memory: every step of a load
// (header, records, script information, instructions, used units, the cache
// written again), not the link. The counter compile_over_load is the best of
// five compiles of the source divided by the mean load time of this run.
void BM_LoadCompiled12kLines(benchmark::State& state)
{
    TluRegistryOwner owner;
    RegisterLibraryRoutines(owner.Registry);
    const QByteArray bytes = CompiledWorkload(owner);
    TluPascalScript script(&owner);
    script.SetSourceText(CompileWorkload(1000));
    double compile = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        script.Compile();
        compile = std::min(compile, Seconds(Clock::now() - start));
    }
    TluPascalScript loaded(&owner);
    LoadInto(loaded, bytes); // grows the code list's storage once
    const auto start = Clock::now();
    for (auto _ : state) {
        LoadInto(loaded, bytes);
        benchmark::DoNotOptimize(loaded.LastIndex());
    }
    const double load = Seconds(Clock::now() - start) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
    state.counters["compile_ms"] = compile * 1000;
    state.counters["compile_over_load"] = compile / load;
    state.SetLabel(loaded.Compiled() && loaded.CodeCache() == bytes ? "loaded" : "NOT LOADED");
}
BENCHMARK(BM_LoadCompiled12kLines)->Unit(benchmark::kMillisecond);

// What the cache adds to each compile: encoding the compiled workload.
void BM_EncodeCompiled12kLines(benchmark::State& state)
{
    TluRegistryOwner owner;
    RegisterLibraryRoutines(owner.Registry);
    TluPascalScript script(&owner);
    script.SetSourceText(CompileWorkload(1000));
    script.Compile();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeCompiledCode(script, script.ClassRefs(), script.UsedUnits()).size());
}
BENCHMARK(BM_EncodeCompiled12kLines)->Unit(benchmark::kMillisecond);

// The first link of the workload: after a compile (by index) and after a
// load (every member and class checked by name).
void BM_FirstLinkAfterCompile(benchmark::State& state)
{
    TluRegistryOwner owner;
    RegisterLibraryRoutines(owner.Registry);
    TluPascalScript script(&owner);
    script.SetSourceText(CompileWorkload(1000));
    for (auto _ : state) {
        state.PauseTiming();
        script.Compile();
        state.ResumeTiming();
        script.CurrentMachine().Link();
    }
}
BENCHMARK(BM_FirstLinkAfterCompile)->Unit(benchmark::kMillisecond);

void BM_FirstLinkAfterLoad(benchmark::State& state)
{
    TluRegistryOwner owner;
    RegisterLibraryRoutines(owner.Registry);
    const QByteArray bytes = CompiledWorkload(owner);
    TluPascalScript script(&owner);
    for (auto _ : state) {
        state.PauseTiming();
        LoadInto(script, bytes);
        state.ResumeTiming();
        script.CurrentMachine().Link();
    }
}
BENCHMARK(BM_FirstLinkAfterLoad)->Unit(benchmark::kMillisecond);

} // namespace

