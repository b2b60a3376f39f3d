// The limits of an execution: the instruction budget (exact count, reset per
// execution, shared by nested calls, not escapable through try blocks), the
// memory limit on texts and arrays, and allocation failures reported as the
// runtime error "Out of memory" instead of ending the process.
#include "EngineTestSupport.h"

#include "engine/EngineErrors.h"
#include "host/rtl/MemoryGuard.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace velmora::test {
namespace {

// One mebibyte, the unit in which these tests state the limits they pass to SetMaxMemory.
constexpr int64_t MiB = 1024 * 1024;

// Runs the callable and returns the text of the EluScripterRuntime it throws; any other exception
// type passes through to the test unchanged.
QString RuntimeMessage(const std::function<void()>& run)
{
    try {
        run();
    } catch (const EluScripterRuntime& error) {
        return error.Message();
    }
    // Reached only when the callable returned normally; the failure is non-fatal, so the caller's
    // own checks still run against the empty text returned here.
    ADD_FAILURE() << "no runtime error";
    return QString();
}

// Sum(n): i := 0; while i < n do i := i + 1; result i. Each iteration runs 9
// instructions; the whole routine 9 * n + 9.
void EmitCountingLoop(Emitter& e)
{
    // Begin takes the routine name, then its parameters, then its locals; End closes the routine.
    e.Begin(QStringLiteral("Sum"), {QStringLiteral("n")}, {QStringLiteral("i")});
    e.PushInt(0);
    e.StoreVar(QStringLiteral("i"));
    e.s.DefineLabel(QStringLiteral("Head"));
    e.PushVar(QStringLiteral("i"));
    e.PushVar(QStringLiteral("n"));
    e.Op(inOperLess);
    e.Jump(inJumpIfFalse, QStringLiteral("Done"));
    e.PushVar(QStringLiteral("i"));
    e.PushInt(1);
    e.Op(inOperAdd);
    e.StoreVar(QStringLiteral("i"));
    e.Jump(inJump, QStringLiteral("Head"));
    e.s.DefineLabel(QStringLiteral("Done"));
    e.PushVar(QStringLiteral("i"));
    e.End();
}

// Exact instruction count of Sum(n) as EmitCountingLoop lays it out: 1 Prepare, 2 for i := 0, 9
// per iteration, 4 for the test that finally fails and 2 to finish. For n = 10 that is 1 + 2 + 90
// + 4 + 2 = 99, the same as 9 * 10 + 9.
int64_t CountingLoopSteps(int n)
{
    return 1 + 2 + 9 * int64_t(n) + 4 + 2; // prepare, i := 0, iterations, failing test, result and ret
}

// Forever: a jump to itself.
void EmitEndlessLoop(Emitter& e)
{
    e.Begin(QStringLiteral("Forever"));
    e.s.DefineLabel(QStringLiteral("Again"));
    e.Jump(inJump, QStringLiteral("Again"));
    e.End();
}

TEST(MachineBudget, CountsEveryInstructionOfTheExecution)
{
    struct Case {
        int n;
        int64_t budget;
        bool completes;
    };
    // Budget 0 turns the limit off. A budget equal to CountingLoopSteps(n) must just suffice and
    // one step less must fail, which pins the count to the exact instruction. The last case needs
    // 9 steps for n = 0 but allows only 1.
    const std::vector<Case> cases = {
        {0, 0, true}, // no budget
        {10, CountingLoopSteps(10), true},
        {10, CountingLoopSteps(10) - 1, false},
        {1000, CountingLoopSteps(1000), true},
        {1000, 500, false},
        {0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " budget=" << c.budget);
        ScriptFixture f(EmitCountingLoop);
        f.vm().SetMaxSteps(c.budget);
        // The budget reads back as set, including 0.
        EXPECT_EQ(f.vm().MaxSteps(), c.budget);
        if (c.completes) {
            EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Sum"), Variant(c.n)).ToInt(), c.n);
            if (c.budget > 0) {
                // With the budget equal to the exact count, nothing is left once the routine
                // returns; counting one step too many or too few would leave 1 or fail the run.
                EXPECT_EQ(f.vm().StepsLeft(), 0);
            }
        } else {
            const QString message =
                RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Sum"), Variant(c.n)); });
            // The thrown message starts with the "RUNTIME ERROR" header and a CR LF, then names
            // the instruction being evaluated when the budget ran out.
            EXPECT_TRUE(message.startsWith(QStringLiteral("RUNTIME ERROR\r\nInstruction budget of %1 steps "
                                                          "exhausted when evaluating instruction ")
                                               .arg(c.budget)))
                << message.toStdString();
            // The bare exception message, without the header or the instruction name, stays
            // readable from the machine after the failure.
            EXPECT_EQ(f.vm().LastExceptionMessage(),
                      QStringLiteral("Instruction budget of %1 steps exhausted").arg(c.budget));
        }
        // Running must be false after a completed run and after a failed one, so the machine can
        // be executed again.
        EXPECT_FALSE(f.vm().Running());
    }
}

TEST(MachineBudget, StopsAnEndlessLoopAndTheNextExecutionStartsAfresh)
{
    ScriptFixture f(EmitEndlessLoop);
    f.vm().SetMaxSteps(100000);
    // The endless loop runs twice on one machine; if spent steps carried over, the second run
    // would stop early, yet both stop on the loop's Jump at the full budget.
    for (int run = 0; run < 2; ++run) {
        const QString message = RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Forever")); });
        EXPECT_TRUE(message.contains(QStringLiteral("Instruction budget of 100000 steps exhausted when evaluating "
                                                    "instruction Jump")))
            << message.toStdString();
        EXPECT_FALSE(f.vm().Running());
    }
    // Turned off again, the machine runs without a budget.
    f.vm().SetMaxSteps(0);
    ScriptFixture counting(EmitCountingLoop);
    // CountingLoopSteps(5) is 54, enough for exactly one call of Sum(5); the second call
    // succeeding shows the counter starts afresh for each execution.
    counting.vm().SetMaxSteps(CountingLoopSteps(5));
    EXPECT_EQ(counting.vm().ExecuteSubroutine(QStringLiteral("Sum"), Variant(5)).ToInt(), 5);
    EXPECT_EQ(counting.vm().ExecuteSubroutine(QStringLiteral("Sum"), Variant(5)).ToInt(), 5);
    counting.vm().SetMaxSteps(0);
    // With the budget off, Sum(100000) runs about 900000 instructions without stopping.
    EXPECT_EQ(counting.vm().ExecuteSubroutine(QStringLiteral("Sum"), Variant(100000)).ToInt(), 100000);
}

TEST(MachineBudget, NestedCallsShareTheBudget)
{
    // Outer calls Sum(100) ten times: 10 * CountingLoopSteps(100) instructions in the callee.
    ScriptFixture f([](Emitter& e) {
        EmitCountingLoop(e);
        e.Begin(QStringLiteral("Outer"), {}, {QStringLiteral("k")});
        e.PushInt(0);
        e.StoreVar(QStringLiteral("k"));
        e.s.DefineLabel(QStringLiteral("Head"));
        e.PushVar(QStringLiteral("k"));
        e.PushInt(10);
        e.Op(inOperLess);
        e.Jump(inJumpIfFalse, QStringLiteral("Done"));
        e.PushInt(100);
        e.Call(QStringLiteral("Sum"), 1);
        e.PushVar(QStringLiteral("k"));
        e.PushInt(1);
        e.Op(inOperAdd);
        e.StoreVar(QStringLiteral("k"));
        e.Jump(inJump, QStringLiteral("Head"));
        e.s.DefineLabel(QStringLiteral("Done"));
        e.PushVar(QStringLiteral("k"));
        e.End();
    });
    // One Sum(100) takes CountingLoopSteps(100) = 909 steps, so ten calls need 9090 in the callee
    // alone; a budget of 4545 fails only if the callee's instructions are charged to the caller's
    // execution.
    f.vm().SetMaxSteps(5 * CountingLoopSteps(100));
    EXPECT_TRUE(RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Outer")); })
                    .contains(QStringLiteral("Instruction budget of")));
    // 18180 steps cover the ten calls plus Outer's own loop, so the same routine now completes
    // with k = 10.
    f.vm().SetMaxSteps(20 * CountingLoopSteps(100));
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Outer")).ToInt(), 10);
}

TEST(MachineBudget, TryBlocksCannotCatchTheirWayPastIt)
{
    // hits := 0; repeat try <endless loop> except hits := hits + 1 end forever.
    for (TInstruction kind : {inTryExcept, inTryFinally}) {
        SCOPED_TRACE(kind == inTryExcept ? "try-except" : "try-finally");
        // Each pass around Again re-enters the protected block; if the handler could catch the
        // budget error, hits would keep growing and the routine would never end.
        ScriptFixture f([kind](Emitter& e) {
            e.Begin(QStringLiteral("Stubborn"), {}, {QStringLiteral("hits")});
            e.PushInt(0);
            e.StoreVar(QStringLiteral("hits"));
            e.s.DefineLabel(QStringLiteral("Again"));
            // Try returns the block's opening instruction, which Handler and EndTry take to place
            // the handler part and the end of the block.
            TSimplifiedCode& block = e.Try(kind);
            e.s.DefineLabel(QStringLiteral("Spin"));
            e.Jump(inJump, QStringLiteral("Spin"));
            e.Handler(block);
            e.PushVar(QStringLiteral("hits"));
            e.PushInt(1);
            e.Op(inOperAdd);
            e.StoreVar(QStringLiteral("hits"));
            e.EndTry(block);
            e.Jump(inJump, QStringLiteral("Again"));
            e.End();
        });
        f.vm().SetMaxSteps(10000);
        const QString message = RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Stubborn")); });
        EXPECT_TRUE(message.contains(QStringLiteral("Instruction budget of 10000 steps exhausted")))
            << message.toStdString();
        EXPECT_FALSE(f.vm().Running());
        // No protected-block record may remain after the budget error escapes the blocks.
        EXPECT_EQ(f.vm().ExceptDepth(), 0);
    }
}

// Text := 'x'; repeat Text := Text <op> Text forever.
void EmitDoubling(Emitter& e, TInstruction op)
{
    // The text's length doubles on each pass, so it passes the limit after a few dozen passes.
    e.Begin(QStringLiteral("Double"), {}, {QStringLiteral("text")});
    e.PushString(QStringLiteral("x"));
    e.StoreVar(QStringLiteral("text"));
    e.s.DefineLabel(QStringLiteral("Again"));
    e.PushVar(QStringLiteral("text"));
    e.PushVar(QStringLiteral("text"));
    e.Op(op);
    e.StoreVar(QStringLiteral("text"));
    e.Jump(inJump, QStringLiteral("Again"));
    e.End();
}

TEST(MachineMemoryLimit, ADoublingTextRunsOutOfMemory)
{
    // Both the + operator and concatenation must charge the texts they create against the limit.
    for (TInstruction op : {inOperAdd, inOperConcat}) {
        SCOPED_TRACE(op == inOperAdd ? "+" : "concatenation");
        ScriptFixture f([op](Emitter& e) { EmitDoubling(e, op); });
        // No instruction budget is set, so only the 16 MiB memory limit can end the loop.
        f.vm().SetMaxMemory(16 * MiB);
        const QString message = RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Double")); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("RUNTIME ERROR\r\nOut of memory when evaluating instruction ")))
            << message.toStdString();
        EXPECT_EQ(f.vm().LastExceptionClassName(), QStringLiteral("EOutOfMemory"));
        EXPECT_EQ(ActiveMemoryGuard(), nullptr); // the guard ends with the execution
        EXPECT_FALSE(f.vm().Running());
    }
}

TEST(MachineMemoryLimit, ArraysCountAgainstTheLimit)
{
    // all := [all, [0, 1, ..., 15]] forever: a chain of arrays that only grows.
    // Freeing it at the end also shows that a long chain is freed without
    // nesting a native call per level.
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Pile"), {}, {QStringLiteral("all")});
        e.PushConst(2);
        e.StoreVar(QStringLiteral("all"));
        e.s.DefineLabel(QStringLiteral("Again"));
        e.PushVar(QStringLiteral("all"));
        for (int i = 0; i < 16; ++i)
            e.PushInt(i);
        // The sixteen integers become one array, which is then paired with the previous value of
        // all, so each pass nests the chain one level deeper and keeps every earlier array alive.
        e.Op(inArrayOf, 16);
        e.Op(inArrayOf, 2);
        e.StoreVar(QStringLiteral("all"));
        e.Jump(inJump, QStringLiteral("Again"));
        e.End();
    });
    f.vm().SetMaxMemory(8 * MiB);
    const QString message = RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Pile")); });
    EXPECT_TRUE(message.contains(QStringLiteral("Out of memory"))) << message.toStdString();
}

TEST(MachineMemoryLimit, TextsThatComeAndGoStayWithinTheLimit)
{
    // The test needs heap statistics from the allocator and is skipped where none are kept.
    if (!HeapStatisticsAvailable())
        GTEST_SKIP() << "the allocator keeps no statistics";
    // Sum(n) builds a 1 MiB text n times and keeps none of them.
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Churn"), {QStringLiteral("n")}, {QStringLiteral("i"), QStringLiteral("t")});
        e.PushInt(0);
        e.StoreVar(QStringLiteral("i"));
        e.s.DefineLabel(QStringLiteral("Head"));
        e.PushVar(QStringLiteral("i"));
        e.PushVar(QStringLiteral("n"));
        e.Op(inOperLess);
        e.Jump(inJumpIfFalse, QStringLiteral("Done"));
        // Two texts of 256 Ki characters each concatenate to 512 Ki UTF-16 characters, 1 MiB;
        // storing the result into t drops the previous one.
        e.PushString(QString(256 * 1024, QLatin1Char('a')));
        e.PushString(QString(256 * 1024, QLatin1Char('b')));
        e.Op(inOperConcat);
        e.StoreVar(QStringLiteral("t"));
        e.PushVar(QStringLiteral("i"));
        e.PushInt(1);
        e.Op(inOperAdd);
        e.StoreVar(QStringLiteral("i"));
        e.Jump(inJump, QStringLiteral("Head"));
        e.s.DefineLabel(QStringLiteral("Done"));
        e.PushVar(QStringLiteral("i"));
        e.End();
    });
    f.vm().SetMaxMemory(8 * MiB);
    // 300 iterations allocate about 300 MiB in total against an 8 MiB limit, so the run passes
    // only if the limit tracks memory still in use, not memory ever allocated.
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Churn"), Variant(300)).ToInt(), 300);
}

TEST(MachineMemoryLimit, MemoryNobodyChargedIsMeasuredBetweenInstructions)
{
    ScriptFixture f(EmitEndlessLoop);
    std::vector<QByteArray> taken; // grown by the hook, which charges nothing
    // The hook takes 512 bytes on each call, outside the machine's own accounting, so only a
    // measurement of the heap can notice the growth; 4 MiB is 8192 such blocks.
    f.vm().OnExecHook = [&](TluVirtualMachine&) { taken.emplace_back(qsizetype(512), 'x'); };
    f.vm().SetCallExecHookEvent(true);
    f.vm().SetMaxMemory(4 * MiB);
    const QString message = RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Forever")); });
    EXPECT_TRUE(message.contains(QStringLiteral("Out of memory"))) << message.toStdString();
    // Measured every MemoryCheckInterval instructions: stopped at the first measurement past the limit.
    EXPECT_LE(taken.size(), size_t(2 * TluVirtualMachine::MemoryCheckInterval));
}

TEST(MachineAllocationFailure, BecomesTheRuntimeErrorOutOfMemory)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    // The first case throws std::bad_alloc directly; the second asks Qt for a text of 2^60
    // characters, a size no allocation can satisfy.
    const std::vector<Case> cases = {
        {"operator new", [] { throw std::bad_alloc(); }},
        {"Qt container", [] { QString text(qsizetype(1) << 60, QLatin1Char('x')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptFixture f(EmitCountingLoop);
        int calls = 0;
        f.vm().OnExecHook = [&](TluVirtualMachine&) {
            // Failing on the fifth hook call puts the failure in the middle of Sum, after its
            // frame is set up.
            if (++calls == 5)
                c.fail();
        };
        f.vm().SetCallExecHookEvent(true);
        const QString message =
            RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Sum"), Variant(10)); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("RUNTIME ERROR\r\nOut of memory when evaluating instruction ")))
            << message.toStdString();
        EXPECT_EQ(f.vm().LastExceptionClassName(), QStringLiteral("EOutOfMemory"));
        // The machine is usable afterwards.
        f.vm().SetCallExecHookEvent(false);
        EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Sum"), Variant(10)).ToInt(), 10);
    }
}

TEST(MachineAllocationFailure, ATryExceptPartSeesOutOfMemory)
{
    // try <fails> except result := LastExceptionMessage end, read through the machine.
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Guarded"));
        TSimplifiedCode& block = e.Try(inTryExcept);
        e.PushInt(1);
        e.PushInt(1);
        e.Op(inDrop2);
        e.Handler(block);
        e.PushInt(2);
        e.EndTry(block);
        e.End();
    });
    bool failed = false;
    // Throws once, on the first PushInteger with argument 1, which opens the protected part; the
    // flag keeps it from firing again, and the handler's PushInt(2) does not match.
    f.vm().OnExecHook = [&](TluVirtualMachine& vm) {
        if (!failed && vm.CurrentInstruction() && vm.CurrentInstruction()->Inst == inPushInteger &&
            vm.CurrentInstruction()->IntArg == 1) {
            failed = true;
            throw std::bad_alloc();
        }
    };
    f.vm().SetCallExecHookEvent(true);
    // The result is the except part's 2, so the allocation failure reached the handler like any
    // other runtime error.
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Guarded")).ToInt(), 2);
    EXPECT_TRUE(failed);
    // Inside and after the except part, the error shows the plain message and the EOutOfMemory
    // class name.
    EXPECT_EQ(f.vm().LastExceptionMessage(), QStringLiteral("Out of memory"));
    EXPECT_EQ(f.vm().LastExceptionClassName(), QStringLiteral("EOutOfMemory"));
}

} // namespace
} // namespace velmora::test
