// Virtual machine micro benchmarks: the dispatch loop, script calls and
// variant arithmetic, on code built by hand through the emitting operations.
#include "engine/tests/EngineTestSupport.h"

#include <benchmark/benchmark.h>

namespace velmora::test {
namespace {

// Calls(n): i := 0; while i < n do i := Inc(i)
void EmitCallLoop(Emitter& e)
{
    // Inc(v) leaves v + 1 as its value; it is emitted before Calls, which invokes it by name with
    // one argument.
    e.Begin(QStringLiteral("Inc"), {QStringLiteral("v")});
    e.PushVar(QStringLiteral("v"));
    e.PushInt(1);
    e.Op(inOperAdd);
    e.End();
    e.Begin(QStringLiteral("Calls"), {QStringLiteral("n")}, {QStringLiteral("i")});
    e.PushInt(0);
    e.Store(QStringLiteral("i"));
    // Head is the loop test: while i < n the body runs, otherwise control jumps to Done and Calls
    // returns i, so Calls(3) makes three calls to Inc and returns 3.
    e.s.DefineLabel(QStringLiteral("Head"));
    e.PushVar(QStringLiteral("i"));
    e.PushVar(QStringLiteral("n"));
    e.Op(inOperLess);
    e.Jump(inJumpIfFalse, QStringLiteral("Done"));
    e.PushVar(QStringLiteral("i"));
    e.Call(QStringLiteral("Inc"), 1);
    // inPushOutput 0 follows the call before Store, so i takes the value Inc produced and the loop
    // advances by one per pass.
    e.Op(inPushOutput, 0);
    e.Store(QStringLiteral("i"));
    e.Jump(inJump, QStringLiteral("Head"));
    e.s.DefineLabel(QStringLiteral("Done"));
    e.PushVar(QStringLiteral("i"));
    e.End();
}

// Fib(n), doubly recursive.
void EmitFib(Emitter& e)
{
    e.Begin(QStringLiteral("Fib"), {QStringLiteral("n")});
    e.PushVar(QStringLiteral("n"));
    e.PushInt(2);
    e.Op(inOperLess);
    // Base case: for n < 2 Fib returns n itself through inRet, so Fib(0) = 0 and Fib(1) = 1;
    // larger n fall through to Recurse and add Fib(n-1) and Fib(n-2).
    e.Jump(inJumpIfFalse, QStringLiteral("Recurse"));
    e.PushVar(QStringLiteral("n"));
    e.Op(inRet);
    e.s.DefineLabel(QStringLiteral("Recurse"));
    e.PushVar(QStringLiteral("n"));
    e.PushInt(1);
    e.Op(inOperSub);
    // Each Fib(n) with n >= 2 makes two further calls, so Fib(20) = 6765 takes 21891 calls in all.
    e.Call(QStringLiteral("Fib"), 1);
    e.Op(inPushOutput, 0);
    e.PushVar(QStringLiteral("n"));
    e.PushInt(2);
    e.Op(inOperSub);
    e.Call(QStringLiteral("Fib"), 1);
    e.Op(inPushOutput, 0);
    e.Op(inOperAdd);
    e.End();
}

// Float(n): d := 1.0; s := 0; for i := 0 to n-1 do begin d := d * 1.0000001; s := s + d / 3 end
void EmitFloatLoop(Emitter& e)
{
    e.Begin(QStringLiteral("Float"), {QStringLiteral("n")},
            {QStringLiteral("i"), QStringLiteral("d"), QStringLiteral("s")});
    e.PushInt(0);
    e.Store(QStringLiteral("i"));
    e.PushDouble(1.0);
    e.Store(QStringLiteral("d"));
    // s starts as the integer 0 while d / 3 is a double, so the first addition mixes variant
    // kinds.
    e.PushInt(0);
    e.Store(QStringLiteral("s"));
    e.s.DefineLabel(QStringLiteral("Head"));
    e.PushVar(QStringLiteral("i"));
    e.PushVar(QStringLiteral("n"));
    e.Op(inOperLess);
    e.Jump(inJumpIfFalse, QStringLiteral("Done"));
    e.PushVar(QStringLiteral("d"));
    e.PushDouble(1.0000001);
    e.Op(inOperMul);
    e.Store(QStringLiteral("d"));
    e.PushVar(QStringLiteral("s"));
    e.PushVar(QStringLiteral("d"));
    e.PushInt(3);
    e.Op(inOperSlash);
    e.Op(inOperAdd);
    e.Store(QStringLiteral("s"));
    e.PushVar(QStringLiteral("i"));
    e.PushInt(1);
    e.Op(inOperAdd);
    e.Store(QStringLiteral("i"));
    e.Jump(inJump, QStringLiteral("Head"));
    e.s.DefineLabel(QStringLiteral("Done"));
    e.PushVar(QStringLiteral("s"));
    e.End();
}

// Builds a fixture from emitCode, runs the routine once so compiling and linking stay outside the
// timing, then times calls with state.range(0) as the argument. Items are iterations × range ×
// instructionsPerItem: for the counting loop with 100000 and 8, that is 800000 items per
// iteration.
void RunRoutine(benchmark::State& state, void (*emitCode)(Emitter&), const char* routine, int instructionsPerItem)
{
    ScriptFixture f(emitCode);
    const QString name = QString::fromLatin1(routine);
    // The argument is built once, so its construction is not timed.
    const Variant argument(int(state.range(0)));
    f.vm().ExecuteSubroutine(name, Variant(1)); // compile and link outside the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(f.vm().ExecuteSubroutine(name, argument));
    state.SetItemsProcessed(state.iterations() * state.range(0) * instructionsPerItem);
}

void BM_DispatchCountingLoop(benchmark::State& state)
{
    RunRoutine(state, EmitCountRoutine, "Count", 8);
}
BENCHMARK(BM_DispatchCountingLoop)->Arg(100000);

void BM_CallAndReturn(benchmark::State& state)
{
    // One item per loop pass, so the items rate counts one call and return each.
    RunRoutine(state, EmitCallLoop, "Calls", 1);
}
BENCHMARK(BM_CallAndReturn)->Arg(100000);

void BM_FloatArithmetic(benchmark::State& state)
{
    RunRoutine(state, EmitFloatLoop, "Float", 1);
}
BENCHMARK(BM_FloatArithmetic)->Arg(100000);

void BM_RecursiveFib(benchmark::State& state)
{
    ScriptFixture f(EmitFib);
    const QString name = QStringLiteral("Fib");
    // Unlike RunRoutine, this sets no items count and builds the argument inside the timed loop;
    // the warm-up call uses Fib(1), a base case.
    f.vm().ExecuteSubroutine(name, Variant(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.vm().ExecuteSubroutine(name, Variant(int(state.range(0)))));
}
BENCHMARK(BM_RecursiveFib)->Arg(20);

void BM_ExecuteSubroutineEntry(benchmark::State& state)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Add"), {QStringLiteral("a"), QStringLiteral("b")});
        e.PushVar(QStringLiteral("a"));
        e.PushVar(QStringLiteral("b"));
        e.Op(inOperAdd);
        e.End();
    });
    const QString name = QStringLiteral("Add");
    // Both arguments travel as one array variant, built once and reused for the warm-up and every
    // timed call.
    const Variant input = Variant::ArrayOf({Variant(2), Variant(3)});
    f.vm().ExecuteSubroutine(name, input);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.vm().ExecuteSubroutine(name, input));
}
// No Arg is given; this benchmark does not read state.range.
BENCHMARK(BM_ExecuteSubroutineEntry);

} // namespace
} // namespace velmora::test
