// The run loop's debugging checks: stepping to the next line pauses, a paused
// machine runs the debug wait, breakpoints call their hook, and the pause
// state is notified.
#include "EngineTestSupport.h"

#include "engine/EngineErrors.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Two instructions per source line: line k (1-based) holds "k;" at offset 4 * (k - 1).
void EmitThreeLines(Emitter& e)
{
    e.BeginMain({QStringLiteral("x")});
    for (int line = 1; line <= 3; ++line) {
        e.PushInt(line).SourcePos = 4 * (line - 1);
        e.StoreVar(QStringLiteral("x")).SourcePos = 4 * (line - 1);
    }
    e.End();
}

TEST(MachineDebugChecks, AStepPausesWhenTheNextInstructionIsOnAnotherLine)
{
    ScriptFixture f(EmitThreeLines);
    f.script.SetSourceText(QStringLiteral("1;\r\n2;\r\n3;"));
    QList<int> pausedBefore; // the line of the instruction about to run when the wait starts
    QList<bool> pauseStates;
    f.vm().OnPauseChanged = [&](TluVirtualMachine& vm) { pauseStates << vm.Paused(); };
    f.vm().OnDebugWait = [&](TluVirtualMachine& vm) {
        pausedBefore << (vm.NextInstruction() ? vm.NextInstruction()->Row() : -1);
        // Resume with another step from the line about to run.
        vm.SetPaused(false);
        if (pausedBefore.size() < 2)
            vm.SetStep(true, vm.NextInstruction()->Row());
    };
    f.vm().SetStep(true, 1);
    f.vm().Execute();
    EXPECT_EQ(pausedBefore, (QList<int>{2, 3}));
    EXPECT_EQ(pauseStates, (QList<bool>{true, false, true, false}));
    EXPECT_FALSE(f.vm().StepPending());
}

TEST(MachineDebugChecks, ABreakpointInstructionWithoutItsPatchIsARuntimeError)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("R"));
        e.PushInt(1);
        e.Op(inBreakPoint).IntArg = 7;
        e.End();
    });
    EXPECT_THROW(f.vm().ExecuteSubroutine(QStringLiteral("R")), EluScripterRuntime);
    EXPECT_FALSE(f.vm().Running());
}

TEST(MachineDebugChecks, ExecuteSubroutineAtRunsWithArgumentsTheCallerPushed)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Sub"), {QStringLiteral("a"), QStringLiteral("b")});
        e.PushVar(QStringLiteral("a"));
        e.PushVar(QStringLiteral("b"));
        e.Op(inOperSub);
        e.End();
    });
    f.script.Compile();
    f.vm().Link();
    const int top = f.vm().StackTop();
    f.vm().Push(Variant(50));
    f.vm().Push(Variant(8));
    EXPECT_EQ(f.vm().ExecuteSubroutineAt(f.vm().FindEntry(QStringLiteral("sub")), 2).ToInt(), 42);
    EXPECT_EQ(f.vm().StackTop(), top);
    EXPECT_FALSE(f.vm().Running());
}

TEST(MachineDebugChecks, CodeThatWasNeverLinkedIsARuntimeErrorNotACrash)
{
    // An info-only compile leaves code that is not Compiled and so never linked.
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("R"));
        e.PushInt(1);
        e.End();
    });
    f.script.CompileForInfo();
    ASSERT_FALSE(f.script.Linked());
    try {
        f.vm().ExecuteSubroutineAt(f.script.FirstInstruction(), 0);
        FAIL();
    } catch (const Exception& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("Instruction is not linked"))) << qPrintable(error.Message());
    }
}

} // namespace
} // namespace velmora::test
