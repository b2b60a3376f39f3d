// What the run limits cost: a counting loop on a machine without limits, with
// the instruction budget, with the memory limit and with both; and a text
// concatenation with and without an active memory guard.
#include "engine/tests/EngineTestSupport.h"
#include "host/rtl/MemoryGuard.h"

#include <benchmark/benchmark.h>
#include <optional>

namespace velmora::test {
namespace {

// Count(n): i := 0; while i < n do i := i + 1
void EmitCount(Emitter& e)
{
    e.Begin(QStringLiteral("Count"), {QStringLiteral("n")}, {QStringLiteral("i")});
    e.PushInt(0);
    e.Store(QStringLiteral("i"));
    e.s.DefineLabel(QStringLiteral("Head"));
    e.PushVar(QStringLiteral("i"));
    e.PushVar(QStringLiteral("n"));
    e.Op(inOperLess);
    e.Jump(inJumpIfFalse, QStringLiteral("Done"));
    e.PushVar(QStringLiteral("i"));
    e.PushInt(1);
    e.Op(inOperAdd);
    e.Store(QStringLiteral("i"));
    e.Jump(inJump, QStringLiteral("Head"));
    e.s.DefineLabel(QStringLiteral("Done"));
    e.PushVar(QStringLiteral("i"));
    e.End();
}

enum Limits { kNone, kSteps, kMemory, kBoth };

void BM_CountingLoopLimits(benchmark::State& state)
{
    const auto limits = Limits(state.range(0));
    ScriptFixture f(EmitCount);
    if (limits == kSteps || limits == kBoth)
        f.vm().SetMaxSteps(int64_t(1) << 40);
    if (limits == kMemory || limits == kBoth)
        f.vm().SetMaxMemory(int64_t(1) << 40);
    const int n = 100000;
    f.vm().ExecuteSubroutine(QStringLiteral("Count"), Variant(n));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.vm().ExecuteSubroutine(QStringLiteral("Count"), Variant(n)));
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(limits == kNone ? "no limits" : limits == kSteps ? "instruction budget"
                                               : limits == kMemory ? "memory limit"
                                                                   : "both");
}
BENCHMARK(BM_CountingLoopLimits)->Arg(kNone)->Arg(kSteps)->Arg(kMemory)->Arg(kBoth);

void BM_TextConcatenationGuard(benchmark::State& state)
{
    std::optional<TMemoryGuard> guard;
    if (state.range(0))
        guard.emplace(int64_t(1) << 40);
    const Variant a(QStringLiteral("some text of a script"));
    const Variant b(QStringLiteral(" and more"));
    for (auto _ : state)
        benchmark::DoNotOptimize(a + b);
    state.SetLabel(state.range(0) ? "guard active" : "no guard");
}
BENCHMARK(BM_TextConcatenationGuard)->Arg(0)->Arg(1);

} // namespace
} // namespace velmora::test
