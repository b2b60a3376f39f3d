// What the run limits cost: a counting loop on a machine without limits, with
// the instruction budget, with the memory limit and with both; and a text
// concatenation with and without an active memory guard.
#include "engine/tests/EngineTestSupport.h"
#include "host/rtl/MemoryGuard.h"

#include <benchmark/benchmark.h>
#include <optional>

namespace velmora::test {
namespace {

enum Limits { kNone, kSteps, kMemory, kBoth };

void BM_CountingLoopLimits(benchmark::State& state)
{
    const auto limits = Limits(state.range(0));
    ScriptFixture f(EmitCountRoutine);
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
