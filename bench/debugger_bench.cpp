// The debugger's costs: a breakpoint hit that resumes at once, a TraceInto
// step, StepOver across a long call (beside the same call run plainly),
// watches and Interpret in a routine of a 1000-line unit, the call stack of
// 100 frames and re-installing 100 breaks in a 12,000-line unit. Each
// benchmark runs its script to a break and times its work inside the pause.
#include "GeneratedUnit.h"
#include "engine/Breaks.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"
#include "engine/Watches.h"
#include "languages/Scripter.h"
#include "libraries/LibraryFramework.h"
#include "libraries/ScriptUiService.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace velmora {
namespace {

class TSilentUiService : public TScriptUiService {
public:
    void ShowMessage(const QString&) override {}
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
};

// A scripter with the standard libraries and a silent UI service.
class TDebugBench {
public:
    TDebugBench()
    {
        RegisterStandardLibraries();
        m_previous = SetScriptUiService(std::make_unique<TSilentUiService>());
        scripter = std::make_unique<TluScripter>(nullptr);
    }
    ~TDebugBench()
    {
        scripter.reset();
        SetScriptUiService(std::move(m_previous));
    }
    TluScript& Script() { return *scripter->DefaultScript(); }
    TluVirtualMachine& Machine() { return Script().CurrentMachine(); }

    // Runs the source; hook runs at every pause (it resumes or halts).
    void Run(const QString& source, int breakLine, std::function<void()> hook)
    {
        scripter->SetSourceText(source);
        Script().Breaks().Add(breakLine);
        scripter->OnDebugHook = [hook](TObject*) { hook(); };
        scripter->Compile();
        scripter->Execute();
    }
    // Runs the source; body runs once, at the first pause.
    void AtFirstPause(const QString& source, int breakLine, const std::function<void()>& body)
    {
        bool done = false;
        Run(source, breakLine, [&] {
            if (!done) {
                done = true;
                body();
            }
            scripter->SetPaused(false);
        });
    }

    std::unique_ptr<TluScripter> scripter;

private:
    std::unique_ptr<TScriptUiService> m_previous;
};

// Rows 4 and 5 alternate for ever.
const QString kCounting = QStringLiteral("var S;\n"
                                         "begin\n"
                                         "  S := 0;\n"
                                         "  while S >= 0 do\n"
                                         "    S := S + 1;\n"
                                         "end.\n");

void BM_DebugBreakHitAndResume(benchmark::State& state)
{
    TDebugBench bench;
    bench.Run(kCounting, 5, [&] {
        if (state.KeepRunning())
            bench.scripter->SetPaused(false);
        else
            bench.scripter->Halt();
    });
}

void BM_DebugTraceIntoALine(benchmark::State& state)
{
    TDebugBench bench;
    bench.Run(kCounting, 5, [&] {
        if (state.KeepRunning())
            bench.scripter->TraceInto();
        else
            bench.scripter->Halt();
    });
}

// Row 9 calls a routine that runs about 10^7 instructions.
const QString kLongCall = QStringLiteral("function Heavy(n); var i, s; begin\n"
                                         "  s := 0;\n"
                                         "  for i := 1 to n do s := s + i mod 7;\n"
                                         "  Result := s;\n"
                                         "end;\n"
                                         "var R;\n"
                                         "begin\n"
                                         "  R := 0;\n"
                                         "  R := Heavy(1000000);\n"
                                         "  R := R + 1;\n"
                                         "end.\n");

void BM_DebugLongCallPlain(benchmark::State& state)
{
    TDebugBench bench;
    bench.scripter->SetSourceText(kLongCall);
    bench.scripter->Compile();
    for (auto _ : state)
        bench.scripter->Execute();
}

void BM_DebugLongCallSteppedOver(benchmark::State& state)
{
    TDebugBench bench;
    bench.scripter->SetSourceText(kLongCall);
    bench.Script().Breaks().Add(9);
    bench.scripter->Compile();
    bool stepped = false;
    bench.scripter->OnDebugHook = [&](TObject*) {
        if (!stepped) {
            stepped = true;
            bench.scripter->StepOver();
        } else {
            bench.scripter->SetPaused(false);
        }
    };
    for (auto _ : state) {
        stepped = false;
        bench.scripter->Execute();
    }
}

// Row 17 of the generated unit is "y := 0;" in Work1, which the main block
// calls; 85 routines make the 1000-line unit, 1000 the 12,000-line one.
constexpr int kWork1Line = 17;

void BM_DebugWatchNew(benchmark::State& state)
{
    TDebugBench bench;
    bench.AtFirstPause(GeneratedUnit(85), kWork1Line, [&] {
        for (auto _ : state) {
            TluDebugWatch& watch = bench.Machine().Watches().Add(QStringLiteral("x * 2 + a"));
            watch.Evaluate();
            bench.Machine().Watches().Clear();
        }
    });
}

void BM_DebugWatchReevaluated(benchmark::State& state, int watches, bool cache)
{
    TDebugBench bench;
    bench.AtFirstPause(GeneratedUnit(85), kWork1Line, [&] {
        TluDebugWatches::SetCacheEnabled(cache);
        for (int i = 0; i < watches; ++i)
            bench.Machine().Watches().Add(QStringLiteral("x * %1 + a").arg(i + 1));
        bench.Machine().Watches().EvaluateAll();
        for (auto _ : state)
            bench.Machine().Watches().EvaluateAll();
        if (bench.Machine().Watches().At(0).State() != 1)
            state.SkipWithError("the watch did not evaluate");
        bench.Machine().Watches().Clear();
        TluDebugWatches::SetCacheEnabled(true);
    });
}

void BM_DebugInterpretOneStatement(benchmark::State& state)
{
    TDebugBench bench;
    bench.AtFirstPause(GeneratedUnit(85), kWork1Line, [&] {
        for (auto _ : state)
            bench.Machine().Interpret(QStringLiteral("y := y + x"));
    });
}

// 101 frames at the pause: Deep at 100 depths and the main block.
const QString kDeep = QStringLiteral("function Deep(n); begin\n"
                                     "  if n = 0 then\n"
                                     "    Result := 0\n"
                                     "  else\n"
                                     "    Result := Deep(n - 1);\n"
                                     "end;\n"
                                     "begin\n"
                                     "  Deep(99);\n"
                                     "end.\n");

void BM_DebugCallStack100Frames(benchmark::State& state)
{
    TDebugBench bench;
    bench.AtFirstPause(kDeep, 3, [&] {
        size_t frames = 0;
        for (auto _ : state)
            frames = TluVirtualMachine::CallStack().size();
        if (frames != 101)
            state.SkipWithError("unexpected call stack depth");
    });
}

// 12,000 lines: 1000 routines of 12 lines.
void BM_DebugRefresh100Breaks(benchmark::State& state)
{
    TDebugBench bench;
    bench.scripter->SetSourceText(GeneratedUnit(1000));
    bench.Script().ResolveSourcePositions(true);
    for (int i = 0; i < 100; ++i)
        bench.Script().Breaks().Add(kWork1Line + 120 * i);
    for (auto _ : state)
        bench.Script().Breaks().RefreshBreaks();
}

BENCHMARK(BM_DebugBreakHitAndResume)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DebugTraceIntoALine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DebugLongCallPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebugLongCallSteppedOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebugWatchNew)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DebugWatchReevaluated, one_cached, 1, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DebugWatchReevaluated, one_uncached, 1, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DebugWatchReevaluated, twenty_cached, 20, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DebugInterpretOneStatement)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DebugCallStack100Frames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DebugRefresh100Breaks)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace velmora
