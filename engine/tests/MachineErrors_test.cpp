// Errors on the machine: wrapping with the instruction dump, protected
// blocks, the reporting flow through the owner, halting and refused operations.
#include "EngineTestSupport.h"

#include "engine/EngineErrors.h"
#include "engine/ScriptOwner.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Runs the code and returns the message of the EluScripterRuntime it throws. If nothing is thrown,
// it records a failure and returns an empty string, so the caller's comparisons fail as well.
// Other exception classes are not caught here.
QString RuntimeMessage(const std::function<void()>& run)
{
    try {
        run();
    } catch (const EluScripterRuntime& error) {
        return error.Message();
    }
    ADD_FAILURE() << "no runtime error";
    return QString();
}

TEST(MachineErrors, DivisionByZeroIsWrappedWithTheInstructionDump)
{
    ScriptFixture f([](Emitter& e) {
        e.BeginMain();
        e.PushInt(1);
        e.PushInt(0);
        // Offset 7 in "Result := 1 div 0;" is reported as row 1, column 8 at the end of the
        // message.
        e.Op(inOperDiv).SourcePos = 7;
        e.End();
    });
    f.script.SetSourceText(QStringLiteral("Result := 1 div 0;"));
    const QString message = RuntimeMessage([&] { f.vm().Execute(); });
    // The wrapped message gives, in order: the prefix, the original text, the instruction with
    // four operands in hex and its text, the stack cells with the top first (0 before 1), and the
    // source position.
    EXPECT_EQ(message, QStringLiteral("RUNTIME ERROR\r\nDivision by zero when evaluating instruction OperDiv "
                                      "($0,$0,$0,$0,'').\r\nStack content is: [Integer:0,Integer:1].\r\n"
                                      "Source position: 1,8"));
    // The machine also keeps the unwrapped message and the original class name, so a handler or
    // host can read them apart from the dump.
    EXPECT_EQ(f.vm().LastExceptionMessage(), QStringLiteral("Division by zero"));
    EXPECT_EQ(f.vm().LastExceptionClassName(), QStringLiteral("EDivByZero"));
    // After the failure the run has ended and no activations remain.
    EXPECT_FALSE(f.vm().Running());
    EXPECT_EQ(f.vm().NestingDepth(), 0);
}

TEST(MachineErrors, TheDumpShowsOperandsInHexAndAtMostFourCells)
{
    ScriptFixture f([](Emitter& e) {
        e.BeginMain();
        for (int i = 1; i <= 8; ++i)
            e.PushInt(i);
        // The failing instruction carries -1, shown as $FFFFFFFF, and byte argument 2, shown as
        // $2. The stack listing starts at 5 rather than 8, the last value pushed, and stops after
        // four cells with "...".
        TSimplifiedCode& store = e.Op(inStoreIdxVar, -1);
        store.ByteArg = 2;
        store.Text = QStringLiteral("Name");
        e.End();
    });
    const QString message = RuntimeMessage([&] { f.vm().Execute(); });
    EXPECT_TRUE(message.contains(QStringLiteral(
        "when evaluating instruction StoreIdxVar ($FFFFFFFF,$2,$0,$0,'Name').\r\n"
        "Stack content is: [Integer:5,Integer:4,Integer:3,Integer:2...]")))
        << qPrintable(message);
}

TEST(MachineErrors, AnErrorInANestedCallIsReportedOnce)
{
    // Records each report instead of showing it, so the test can count how many reach the owner.
    struct CountingOwner : TluDefaultScriptOwner {
        void RuntimeErrorEvent(TluScript&, QString& message, int row, int col, bool&) override
        {
            reports << message;
            positions << row << col;
        }
        QStringList reports;
        QList<int> positions;
    } owner;
    ScriptFixture f(
        [](Emitter& e) {
            e.Begin(QStringLiteral("Fail"));
            e.PushInt(1);
            e.PushInt(0);
            e.Op(inOperMod);
            e.End();
            e.BeginMain();
            // The division fails inside Fail, one call below main. The error crosses that call but
            // must be wrapped and reported only once.
            e.Call(QStringLiteral("Fail"), 0);
            e.End();
        },
        &owner);
    const QString message = RuntimeMessage([&] { f.vm().Execute(); });
    EXPECT_EQ(message.count(QStringLiteral("when evaluating instruction")), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("instruction OperMod")));
    ASSERT_EQ(owner.reports.size(), 1);
    // No source text or SourcePos is set here, so the reported position is 0,0.
    EXPECT_EQ(owner.positions, (QList<int>{0, 0}));
}

TEST(MachineErrors, ErrorEventsRewriteOrSilenceAndUnitsPrefixTheMessage)
{
    struct Owner : TluDefaultScriptOwner {
        void RuntimeErrorEvent(TluScript&, QString& message, int, int, bool& show) override
        {
            // The owner can rewrite the message in place and decide through show whether it is
            // shown.
            message = prefix + message;
            show = showIt;
        }
        QString prefix;
        bool showIt = true;
    } owner;
    ScriptFixture f(
        [](Emitter& e) {
            e.BeginMain();
            e.PushInt(1);
            e.PushInt(0);
            e.Op(inOperDiv);
            e.End();
        },
        &owner);
    // With a unit name set, "File library Utils: " precedes the text, and the owner's prefix lands
    // in front of that, after "RUNTIME ERROR".
    f.script.SetUnitName(QStringLiteral("Utils"));
    owner.prefix = QStringLiteral(">> ");
    EXPECT_TRUE(RuntimeMessage([&] { f.vm().Execute(); })
                    .startsWith(QStringLiteral("RUNTIME ERROR\r\n>> File library Utils: Division by zero")));
    // When the owner chooses not to show the error, it ends the run as EAbort instead of a runtime
    // error, and the machine still stops.
    owner.showIt = false;
    EXPECT_THROW(f.vm().Execute(), EAbort);
    EXPECT_FALSE(f.vm().Running());
}

// Protected part divides by zero; the except part stores "caught".
void EmitTryExcept(Emitter& e, bool failAfterwards)
{
    e.Begin(QStringLiteral("Safe"), {}, {QStringLiteral("r")});
    // Handler and EndTry later fill IntArg and IntArg3 of this instruction with the start of the
    // except part and the end of the block.
    TSimplifiedCode& block = e.Try(inTryExcept);
    e.PushInt(1);
    e.PushInt(0);
    e.Op(inOperDiv);
    // Never runs, because the division before it fails and control moves to the except part.
    e.Store(QStringLiteral("r"));
    e.Handler(block);
    e.PushString(QStringLiteral("caught"));
    e.Store(QStringLiteral("r"));
    e.EndTry(block);
    // Adds a second division after the block, outside any protection, for the test that checks
    // later errors are wrapped again.
    if (failAfterwards) {
        e.PushDouble(1);
        e.PushInt(0);
        e.Op(inOperDiv);
    }
    e.PushVar(QStringLiteral("r"));
    e.End();
}

TEST(MachineProtected, TryExceptCatchesWithoutWrappingAndRecordsTheException)
{
    ScriptFixture f([](Emitter& e) { EmitTryExcept(e, false); });
    QString seenInExceptPart;
    f.vm().SetCallExecHookEvent(true);
    f.vm().OnExecHook = [&](TluVirtualMachine& vm) {
        // The store of "caught" in the except part is the only store of r that runs, so the hook
        // samples LastExceptionMessage while the handler is active.
        if (vm.CurrentInstruction()->Inst == inStoreVarString)
            seenInExceptPart = vm.LastExceptionMessage();
    };
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Safe")).ToString(), QStringLiteral("caught"));
    EXPECT_EQ(seenInExceptPart, QStringLiteral("Division by zero"));
    EXPECT_EQ(f.vm().LastExceptionMessage(), QStringLiteral("Division by zero"));
    EXPECT_EQ(f.vm().LastExceptionClassName(), QStringLiteral("EDivByZero"));
    // Leaving the except part brings the depth of active handlers back to 0.
    EXPECT_EQ(f.vm().ExceptDepth(), 0);
}

TEST(MachineProtected, AnErrorAfterACaughtOneIsWrappedAgain)
{
    ScriptFixture f([](Emitter& e) { EmitTryExcept(e, true); });
    // The earlier caught error does not stop the second division from getting the full runtime
    // wrapping.
    const QString message = RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Safe")); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("RUNTIME ERROR\r\nDivision by zero when evaluating instruction OperDiv")))
        << qPrintable(message);
}

TEST(MachineProtected, TryExceptCatchesErrorsOfCalledRoutinesAndAborts)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Fail"));
        e.PushInt(1);
        e.PushInt(0);
        e.Op(inOperDiv);
        e.End();
        e.Begin(QStringLiteral("Quit"));
        e.Op(inAbort);
        e.End();
        // One guard routine is built per callee, each with the same try-except shape around a
        // single call.
        for (const char* callee : {"Fail", "Quit"}) {
            e.Begin(QStringLiteral("Guard") + QString::fromLatin1(callee), {}, {QStringLiteral("r")});
            TSimplifiedCode& block = e.Try(inTryExcept);
            e.Call(QString::fromLatin1(callee), 0);
            e.Handler(block);
            e.PushString(QStringLiteral("caught"));
            e.Store(QStringLiteral("r"));
            e.EndTry(block);
            e.PushVar(QStringLiteral("r"));
            e.End();
        }
    });
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("GuardFail")).ToString(), QStringLiteral("caught"));
    EXPECT_EQ(f.vm().LastExceptionMessage(), QStringLiteral("Division by zero")) << "not wrapped inside the protected part";
    // inAbort raised inside the callee is caught by the caller's except part like any other error,
    // and it is recorded as EAbort.
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("GuardQuit")).ToString(), QStringLiteral("caught"));
    EXPECT_EQ(f.vm().LastExceptionClassName(), QStringLiteral("EAbort"));
    EXPECT_THROW(f.vm().ExecuteSubroutine(QStringLiteral("Quit")), EAbort) << "the silent abort is never wrapped";
}

TEST(MachineProtected, FinallyRunsAfterAReturnInTheProtectedPartAndTheRoutineEnds)
{
    ScriptFixture f([](Emitter& e) {
        e.Globals({QStringLiteral("Trace")});
        e.Jump(inJump, QStringLiteral("___MAIN___"));
        e.Begin(QStringLiteral("Leave"));
        TSimplifiedCode& block = e.Try(inTryFinally);
        e.PushInt(1);
        // The return leaves the protected part early, yet the finally part still runs before the
        // routine ends with 1 as its result.
        e.Op(inRet);
        e.Handler(block);
        e.PushString(QStringLiteral("finally ran"));
        e.StoreGlobal(0);
        e.EndTry(block);
        e.PushInt(99); // never reached
        e.End();
        e.BeginMain();
        e.End();
    });
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Leave")).ToInt(), 1);
    // Global 0 is read as Cell(1). It holds the text stored by the finally part.
    EXPECT_EQ(f.vm().Cell(1).ToString(), QStringLiteral("finally ran"));
}

TEST(MachineProtected, FinallyRunsWhenTheProtectedPartFailsAndTheErrorContinues)
{
    ScriptFixture f([](Emitter& e) {
        e.Globals({QStringLiteral("Trace")});
        e.Jump(inJump, QStringLiteral("___MAIN___"));
        e.BeginMain();
        // Here the protected part fails. The finally part runs, and the error then carries on out
        // of the run, wrapped as usual.
        TSimplifiedCode& block = e.Try(inTryFinally);
        e.PushInt(5);
        e.PushInt(0);
        e.Op(inOperDiv);
        e.Handler(block);
        e.PushString(QStringLiteral("cleaned up"));
        e.StoreGlobal(0);
        e.EndTry(block);
        e.End();
    });
    const QString message = RuntimeMessage([&] { f.vm().Execute(); });
    EXPECT_TRUE(message.contains(QStringLiteral("Division by zero when evaluating instruction OperDiv"))) << qPrintable(message);
    EXPECT_EQ(f.vm().Cell(1).ToString(), QStringLiteral("cleaned up"));
}

TEST(MachineHalt, StartingWhileHaltingFailsAndAfterwardsANewRunSucceeds)
{
    ScriptFixture f([](Emitter& e) {
        e.Globals({QStringLiteral("Trace")});
        e.Jump(inJump, QStringLiteral("___MAIN___"));
        e.BeginMain();
        e.PushInt(1);
        e.StoreGlobal(0);
        e.PushInt(2);
        e.StoreGlobal(0);
        e.End();
    });
    QString refused;
    bool halted = false;
    f.vm().SetCallExecHookEvent(true);
    // Acts only on the first global store. The halted flag stops the hook from halting a second
    // time or from retrying the nested start.
    f.vm().OnExecHook = [&](TluVirtualMachine& vm) {
        if (halted || vm.CurrentInstruction()->Inst != inStoreGlobalVar)
            return;
        halted = true;
        vm.Halt();
        EXPECT_TRUE(vm.Halting());
        try {
            // A start requested while a halt is pending is refused with EluScripterFatal, not
            // queued.
            vm.Execute();
        } catch (const EluScripterFatal& error) {
            refused = error.Message();
        }
    };
    f.vm().Execute();
    EXPECT_EQ(refused, QStringLiteral("Script execution is being halted. A new execution can only start after the current "
                                      "execution finishes."));
    // The store the hook was called for still completes and leaves 1. The second store never runs.
    EXPECT_EQ(f.vm().Cell(1).ToInt(), 1) << "nothing ran after the halt";
    EXPECT_FALSE(f.vm().Halting());
    EXPECT_FALSE(f.vm().Running());

    f.vm().SetCallExecHookEvent(false);
    // With the hook switched off, a fresh run reaches both stores, so the halt left no lasting
    // state behind.
    f.vm().Execute();
    EXPECT_EQ(f.vm().Cell(1).ToInt(), 2);
}

TEST(MachineHalt, HaltEndsEveryNestedActivation)
{
    ScriptFixture f([](Emitter& e) {
        // Deep calls itself with n + 1 without end, so only the halt stops it.
        e.Begin(QStringLiteral("Deep"), {QStringLiteral("n")});
        e.PushVar(QStringLiteral("n"));
        e.PushInt(1);
        e.Op(inOperAdd);
        e.Call(QStringLiteral("Deep"), 1);
        e.End();
    });
    int steps = 0;
    f.vm().SetCallExecHookEvent(true);
    f.vm().OnExecHook = [&](TluVirtualMachine& vm) {
        if (++steps == 200)
            vm.Halt();
    };
    // Halting inside the recursion unwinds every activation, and ExecuteSubroutine returns without
    // an error.
    f.vm().ExecuteSubroutine(QStringLiteral("Deep"), Variant(0));
    EXPECT_EQ(steps, 200);
    EXPECT_EQ(f.vm().NestingDepth(), 0);
    EXPECT_FALSE(f.vm().Running());
}

TEST(MachineState, CompileClearAndSourceChangesAreRefusedWhileRunning)
{
    ScriptFixture f([](Emitter& e) {
        e.BeginMain();
        e.PushInt(1);
        e.PushInt(2);
        e.Op(inDrop2);
        e.End();
    });
    QStringList refusals;
    f.vm().SetCallExecHookEvent(true);
    // Runs on the first instruction. It tries each operation once and collects the refusal
    // messages, then switches itself off so later instructions do not repeat them.
    f.vm().OnExecHook = [&](TluVirtualMachine&) {
        const std::vector<std::function<void()>> operations = {
            [&] { f.script.Compile(); },
            [&] { f.script.Clear(); },
            [&] { f.script.SetSourceText(QStringLiteral("changed")); },
        };
        for (const auto& operation : operations) {
            try {
                operation();
            } catch (const EluScripterFatal& error) {
                refusals << error.Message();
            }
        }
        f.vm().SetCallExecHookEvent(false);
    };
    f.vm().Execute();
    EXPECT_EQ(refusals, (QStringList{QStringLiteral("Cannot compile script while script is running."),
                                     QStringLiteral("Cannot clear script while script is running."),
                                     QStringLiteral("Cannot change script source code while script is running.")}));
    // The refused operations changed nothing: the script is still compiled, and the refused source
    // change left no source lines.
    EXPECT_TRUE(f.script.Compiled());
    EXPECT_TRUE(f.script.SourceLines().isEmpty());
}

TEST(MachineState, WithoutAClassRegistryHostCallsAreClearRuntimeErrors)
{
    ScriptFixture f([](Emitter& e) {
        e.BeginMain();
        // A host procedure call by name, made while no class registry is attached, must fail with
        // a message naming the member and the instruction.
        e.Op(inCallProc, -1).Text = QStringLiteral("ShowMessage");
        e.End();
    });
    const QString message = RuntimeMessage([&] { f.vm().Execute(); });
    EXPECT_TRUE(message.contains(QStringLiteral("no class registry is attached (member 'ShowMessage')"))) << qPrintable(message);
    EXPECT_TRUE(message.contains(QStringLiteral("when evaluating instruction CallProc")));

    ScriptFixture g([](Emitter& e) {
        e.BeginMain();
        // A class reference by name fails the same way, with its own message.
        e.Op(inPushClass, -1).Text = QStringLiteral("TButton");
        e.End();
    });
    EXPECT_TRUE(RuntimeMessage([&] { g.vm().Execute(); }).startsWith(QStringLiteral("RUNTIME ERROR\r\nInvalid class reference 'TButton'")));
}

} // namespace
} // namespace velmora::test
