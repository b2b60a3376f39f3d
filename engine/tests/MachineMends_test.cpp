// The machine's safety limits and the control-flow cases around protected
// blocks: stack bounds, nesting limits, leaving try blocks with jumps and
// re-entrant executions that must not disturb the interrupted activation.
#include "EngineTestSupport.h"

#include "engine/EngineErrors.h"
#include "engine/HostBridge.h"
#include "engine/ScriptOwner.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Returns the text of the EluScripterRuntime the callable throws; when nothing is thrown it
// records a non-fatal failure and returns an empty text.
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

TEST(MachineLimits, RunawayPushesAndHugeFramesAreStackOverflows)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Pusher"));
        e.s.DefineLabel(QStringLiteral("Again"));
        // Pusher pushes an integer on every pass and never pops, so the operand stack overflows on
        // PushInteger.
        e.PushInt(1);
        e.Jump(inJump, QStringLiteral("Again"));
        e.End();
        e.Begin(QStringLiteral("Huge"));
        e.End();
        e.Begin(QStringLiteral("Fine"));
        e.PushInt(3);
        e.End();
    });
    f.script.Compile();
    // Compile first so the routine table exists, then raise the operand of Huge's entry
    // instruction, its Prepare, to 5000 so the frame it asks for does not fit.
    f.script.ScriptInfo().FindRoutine(QStringLiteral("Huge"))->EntryInstruction->IntArg = 5000;

    EXPECT_TRUE(RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Pusher")); })
                    .startsWith(QStringLiteral("RUNTIME ERROR\r\nStack overflow when evaluating instruction PushInteger")));
    EXPECT_TRUE(RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Huge")); })
                    .startsWith(QStringLiteral("RUNTIME ERROR\r\nStack overflow when evaluating instruction Prepare")));
    std::vector<Variant> many(4000, Variant(1));
    // A 4000-element array argument overflows before any instruction runs, so the message has no
    // "when evaluating" part.
    EXPECT_EQ(RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Fine"), Variant::ArrayOf(many)); }),
              QStringLiteral("RUNTIME ERROR\r\nStack overflow"));
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Fine")).ToInt(), 3) << "the machine stays usable";
}

TEST(MachineLimits, MalformedOperandsAreRuntimeErrorsNotStrayAccesses)
{
    // Compiled code is untrusted input: operands outside the cells, unknown
    // opcodes and constants, and stack underflows stop the run cleanly.
    struct Case {
        const char* name;
        std::function<void(Emitter&)> code;
        const char* message;
    };
    // Reported cell numbers are the operand plus one: 5000 becomes 5001, -5 becomes -4, and
    // INT32_MAX becomes 2147483648, so the index is computed in a type wider than 32 bits.
    const std::vector<Case> cases = {
        {"local beyond the cells", [](Emitter& e) { e.Op(inPushVar, 5000); }, "Invalid stack cell 5001"},
        {"local at the largest index", [](Emitter& e) { e.Op(inStoreVarInteger, INT32_MAX); },
         "Invalid stack cell 2147483648"},
        {"local below the cells", [](Emitter& e) { e.Op(inPushVar, -5); }, "Invalid stack cell -4"},
        {"global beyond the cells", [](Emitter& e) { e.Op(inPushGlobalVar, 3000); }, "Invalid stack cell 3001"},
        {"output beyond the cells", [](Emitter& e) { e.Op(inPushOutput, INT32_MAX); }, "Invalid stack cell"},
        {"unknown opcode", [](Emitter& e) { e.Op(inDuplicate).Inst = 200; }, "Invalid instruction code 200"},
        {"unknown constant", [](Emitter& e) { e.PushConst(9); }, "Invalid constant selector 9"},
        {"operator without operands", [](Emitter& e) { e.Op(inOperAdd); }, "Stack underflow"},
        {"call with more arguments than pushed",
         [](Emitter& e) {
             // Calls Target with three arguments while nothing was pushed; the explicit Ret ends
             // Bad, and Begin opens Target, which the fixture's End then closes.
             e.Call(QStringLiteral("Target"), 3);
             e.Op(inRet);
             e.Begin(QStringLiteral("Target"));
         },
         "Stack underflow"},
        {"call of an instruction that is no routine entry",
         [](Emitter& e) {
             // Op returns the emitted instruction; pointing the call at its own index makes it
             // enter an instruction that is a Call, not a Prepare.
             TSimplifiedCode& call = e.Op(inCall);
             call.IntArg = call.Index;
         },
         "Invalid subroutine call. Entry point should be a \"Prepare\" instruction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's instructions form the whole body of Bad, between Begin and End.
        ScriptFixture f([&](Emitter& e) {
            e.Begin(QStringLiteral("Bad"));
            c.code(e);
            e.End();
        });
        const QString message = RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Bad")); });
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.message))) << qPrintable(message);
        // Every failure must unwind its activations, leaving no nesting.
        EXPECT_EQ(f.vm().NestingDepth(), 0);
    }
}

TEST(MachineLimits, UnboundedRecursionStopsAtTheNestingLimit)
{
    // Routines without locals use no cells, so only the nesting limit stops them.
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Forever"));
        e.Call(QStringLiteral("Forever"), 0);
        e.End();
        e.Begin(QStringLiteral("ForeverInTry"));
        // ForeverInTry recurses inside a try-finally, so each level's finally part runs while the
        // overflow unwinds.
        TSimplifiedCode& block = e.Try(inTryFinally);
        e.Call(QStringLiteral("ForeverInTry"), 0);
        e.Handler(block);
        e.EndTry(block);
        e.End();
        // Counted takes a parameter and passes n + 1 on, so each level also uses a cell.
        e.Begin(QStringLiteral("Counted"), {QStringLiteral("n")});
        e.PushVar(QStringLiteral("n"));
        e.PushInt(1);
        e.Op(inOperAdd);
        e.Call(QStringLiteral("Counted"), 1);
        e.End();
    });
    for (const char* routine : {"Forever", "ForeverInTry", "Counted"}) {
        SCOPED_TRACE(routine);
        const QString message = RuntimeMessage([&] { f.vm().ExecuteSubroutine(QString::fromLatin1(routine), Variant(0)); });
        EXPECT_TRUE(message.contains(QStringLiteral("Stack overflow"))) << qPrintable(message);
        // The overflow is reported once, not wrapped again at each level it passes through.
        EXPECT_EQ(message.count(QStringLiteral("RUNTIME ERROR")), 1);
        EXPECT_EQ(f.vm().NestingDepth(), 0);
        EXPECT_FALSE(f.vm().Running());
    }
}

// for i := 1 to Count do try <body> finally/except <handler> end, where the
// body jumps to the loop head (continue), past the loop (break) or to the
// routine's end (exit). Trace counts the handler runs.
void EmitLoopAroundTry(Emitter& e, TInstruction kind, const QString& jumpTo, int count, bool failInBody = false)
{
    // i counts the iterations and Trace counts the handler runs; both start at 0.
    e.Begin(QStringLiteral("Loop"), {}, {QStringLiteral("i"), QStringLiteral("Trace")});
    e.PushInt(0);
    e.Store(QStringLiteral("i"));
    e.PushInt(0);
    e.Store(QStringLiteral("Trace"));
    e.s.DefineLabel(QStringLiteral("Head"));
    e.PushVar(QStringLiteral("i"));
    e.PushInt(count);
    e.Op(inOperLess);
    e.Jump(inJumpIfFalse, QStringLiteral("AfterLoop"));
    TSimplifiedCode& block = e.Try(kind);
    e.PushVar(QStringLiteral("i"));
    e.PushInt(1);
    e.Op(inOperAdd);
    e.Store(QStringLiteral("i"));
    // With failInBody the body divides 1 by 0, so the jump after it is skipped and the except part
    // runs instead.
    if (failInBody) {
        e.PushInt(1);
        e.PushInt(0);
        e.Op(inOperDiv);
    }
    e.Jump(inJump, jumpTo);
    e.Handler(block);
    e.PushVar(QStringLiteral("Trace"));
    e.PushInt(1);
    e.Op(inOperAdd);
    e.Store(QStringLiteral("Trace"));
    if (failInBody)
        e.Jump(inJump, jumpTo); // leave from the except part as well
    e.EndTry(block);
    // Reached only when a block ends normally, which no case does: every body, or else every
    // failing handler, jumps away.
    e.Jump(inJump, QStringLiteral("Head"));
    e.s.DefineLabel(QStringLiteral("AfterLoop"));
    e.PushVar(QStringLiteral("Trace"));
    e.PushVar(QStringLiteral("i"));
    e.Op(inArrayOf, 2);
    // Returns [Trace, i] here, so the Exit code below runs only when jumped to and returns
    // ["exited", Trace].
    e.Op(inRet);
    e.s.DefineLabel(QStringLiteral("Exit"));
    e.PushString(QStringLiteral("exited"));
    e.PushVar(QStringLiteral("Trace"));
    e.Op(inArrayOf, 2);
    e.End();
}

// Joins the first two elements of a result array with a slash, as in "1/1".
QString Summary(const Variant& result)
{
    return result.ArrayGet({0}).ToString() + QLatin1Char('/') + result.ArrayGet({1}).ToString();
}

TEST(MachineProtectedJumps, JumpsOutOfProtectedPartsEndThemAndRunTheFinallyPart)
{
    struct Case {
        const char* name;
        TInstruction kind;
        const char* jumpTo;
        int count;
        bool fail;
        const char* expected; // Trace/i, or exited/Trace
    };
    // Continuing out of try-finally runs the finally part on each pass, so Trace equals i.
    // Try-except runs its except part only on errors, so Trace stays 0. Breaking or exiting stops
    // after one pass, so i or Trace is 1. A million passes check that leaving a block releases its
    // record each time.
    const std::vector<Case> cases = {
        {"continue out of try-finally a million times", inTryFinally, "Head", 1000000, false, "1000000/1000000"},
        {"break out of try-finally", inTryFinally, "AfterLoop", 10, false, "1/1"},
        {"exit out of try-finally", inTryFinally, "Exit", 10, false, "exited/1"},
        {"continue out of try-except a million times", inTryExcept, "Head", 1000000, false, "0/1000000"},
        {"break out of try-except", inTryExcept, "AfterLoop", 10, false, "0/1"},
        {"continue out of an except part", inTryExcept, "Head", 1000, true, "1000/1000"},
        {"break out of an except part", inTryExcept, "AfterLoop", 1000, true, "1/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptFixture f([&](Emitter& e) { EmitLoopAroundTry(e, c.kind, QString::fromLatin1(c.jumpTo), c.count, c.fail); });
        const Variant result = f.vm().ExecuteSubroutine(QStringLiteral("Loop"));
        EXPECT_EQ(Summary(result), QString::fromLatin1(c.expected));
        // ExceptDepth 0 after the run shows that no jump out of a body or an except part left a
        // protected-block record behind.
        EXPECT_EQ(f.vm().ExceptDepth(), 0);
        EXPECT_EQ(f.vm().NestingDepth(), 0);
    }
}

TEST(MachineProtectedJumps, AfterBreakingOutOfTryExceptErrorsAreWrappedAgain)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Later"));
        TSimplifiedCode& block = e.Try(inTryExcept);
        // The jump leaves the protected part at once, so the division after it lies outside any
        // block.
        e.Jump(inJump, QStringLiteral("Out"));
        e.Handler(block);
        e.EndTry(block);
        e.s.DefineLabel(QStringLiteral("Out"));
        e.PushInt(1);
        e.PushInt(0);
        e.Op(inOperDiv);
        e.End();
    });
    // The division after the block is reported like any unprotected error, naming OperDiv.
    EXPECT_TRUE(RuntimeMessage([&] { f.vm().ExecuteSubroutine(QStringLiteral("Later")); })
                    .contains(QStringLiteral("Division by zero when evaluating instruction OperDiv")));
}

TEST(MachineProtectedJumps, AJumpOutOfNestedBlocksRunsEachFinallyInnermostFirst)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Nested"), {}, {QStringLiteral("Trace")});
        e.PushString(QString());
        e.Store(QStringLiteral("Trace"));
        TSimplifiedCode& outer = e.Try(inTryFinally);
        TSimplifiedCode& inner = e.Try(inTryFinally);
        // The jump from the inner body to Out crosses both blocks; the inner finally part runs
        // first, then the outer one.
        e.Jump(inJump, QStringLiteral("Out"));
        e.Handler(inner);
        e.PushVar(QStringLiteral("Trace"));
        e.PushString(QStringLiteral("inner,"));
        e.Op(inOperConcat);
        e.Store(QStringLiteral("Trace"));
        e.EndTry(inner);
        // Lies between the two blocks and is passed over by the jump; had it run, Trace would hold
        // "skipped," before the outer finally part.
        e.PushString(QStringLiteral("skipped,"));
        e.Store(QStringLiteral("Trace"));
        e.Handler(outer);
        e.PushVar(QStringLiteral("Trace"));
        e.PushString(QStringLiteral("outer"));
        e.Op(inOperConcat);
        e.Store(QStringLiteral("Trace"));
        e.EndTry(outer);
        e.s.DefineLabel(QStringLiteral("Out"));
        e.PushVar(QStringLiteral("Trace"));
        e.End();
    });
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Nested")).ToString(), QStringLiteral("inner,outer"));
}

// A stand-in for the class registry: the host call takes its arguments the
// way wrappers do, writes its result, and fires a script event handler on the
// same machine before it reads its argument again.
class EventFiringBridge : public TluHostBridge {
public:
    // Mimics a wrapper call: the output base is the current top, ByteArg arguments are popped, and
    // the argument base is the new top. The first argument then sits in cell ArgBase() + 1 and the
    // result goes to OutputBase() + 1.
    void CallProc(TluVirtualMachine& vm, TSimplifiedCode& ins) override
    {
        vm.SetOutputBase(vm.StackTop());
        vm.SetStackTop(vm.StackTop() - ins.ByteArg);
        vm.SetArgBase(vm.StackTop());
        vm.Cell(vm.OutputBase() + 1) = Variant(QStringLiteral("host result"));
        // The nested execution runs while the popped argument still lies above the stack top;
        // reading it afterwards checks that the handler's frame overwrote neither it nor the
        // result cell.
        handlerResult = vm.ExecuteSubroutine(QStringLiteral("Handler"));
        argumentAfterEvent = vm.Cell(vm.ArgBase() + 1);
    }
    // Result of the nested Handler run, for the test to check.
    Variant handlerResult;
    // The argument as read after the event, expected to still be "argument".
    Variant argumentAfterEvent;
};

class BridgeOwner : public TluDefaultScriptOwner {
public:
    // Hands the machine this owner's bridge, so CallProc instructions reach EventFiringBridge.
    TluHostBridge& HostBridge() override { return bridge; }
    EventFiringBridge bridge;
};

// Handler: a frame of four locals filled with junk, leaving "handled".
void EmitHandler(Emitter& e)
{
    // Four locals and a six-element array, duplicated and dropped, write cells and operand slots
    // that an overlapping frame would share with the interrupted code.
    e.Begin(QStringLiteral("Handler"), {},
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    for (const char* local : {"a", "b", "c", "d"}) {
        e.PushString(QStringLiteral("junk"));
        e.StoreVar(QString::fromLatin1(local));
    }
    for (int i = 0; i < 6; ++i)
        e.PushString(QStringLiteral("junk"));
    e.Op(inArrayOf, 6);
    e.Op(inDuplicate);
    e.Op(inDrop2);
    e.PushString(QStringLiteral("handled"));
    e.End();
}

TEST(MachineReentry, AnEventDuringAHostCallLeavesItsOperandsArgumentsAndResultAlone)
{
    BridgeOwner owner;
    ScriptFixture f(
        [](Emitter& e) {
            // Jumps over the Handler routine to the main code.
            e.Jump(inJump, QStringLiteral("___MAIN___"));
            EmitHandler(e);
            e.BeginMain({QStringLiteral("keep")});
            e.PushString(QStringLiteral("kept"));
            e.Store(QStringLiteral("keep"));
            e.PushInt(10);
            e.PushInt(20);
            e.PushString(QStringLiteral("argument"));
            // CallProc takes one argument, "argument", leaving 10 and 20 below it.
            e.Op(inCallProc, -1).ByteArg = 1;
            // Pushing output 0 gives 10, 20, "host result"; the swap and concatenation give "host
            // result20", and the second swap leaves 10 on top, so the array is ["host result20",
            // 10, "kept"].
            e.Op(inPushOutput, 0);
            e.Op(inSwap2);
            e.Op(inOperConcat); // "host result" & 20
            e.Op(inSwap2);   // 10 on top
            e.PushVar(QStringLiteral("keep"));
            e.Op(inArrayOf, 3);
            e.End();
        },
        &owner);
    const Variant result = f.vm().Execute();
    EXPECT_EQ(owner.bridge.handlerResult.ToString(), QStringLiteral("handled"));
    EXPECT_EQ(owner.bridge.argumentAfterEvent.ToString(), QStringLiteral("argument"));
    ASSERT_TRUE(result.IsArray()) << qPrintable(result.DumpText());
    EXPECT_EQ(result.ArrayGet({0}).ToString(), QStringLiteral("host result20"));
    EXPECT_EQ(result.ArrayGet({1}).ToInt(), 10);
    EXPECT_EQ(result.ArrayGet({2}).ToString(), QStringLiteral("kept"));
}

TEST(MachineReentry, AnEventWhilePausedLeavesTemporariesAndPendingResultsAlone)
{
    // Main: push 1, 2, 3; call Add(20, 22); [an event runs here]; push output; sum all.
    ScriptFixture f([](Emitter& e) {
        e.Jump(inJump, QStringLiteral("___MAIN___"));
        EmitHandler(e);
        e.Begin(QStringLiteral("Add"), {QStringLiteral("a"), QStringLiteral("b")});
        e.PushVar(QStringLiteral("a"));
        e.PushVar(QStringLiteral("b"));
        e.Op(inOperAdd);
        e.End();
        e.BeginMain();
        e.PushInt(1);
        e.PushInt(2);
        e.PushInt(3);
        e.PushInt(20);
        e.PushInt(22);
        e.Call(QStringLiteral("Add"), 2);
        // Pushes Add's 42; the three additions then fold 42 + 3 + 2 + 1 = 48, which holds only if
        // 1, 2 and 3 survived the events.
        e.Op(inPushOutput, 0);
        for (int i = 0; i < 3; ++i)
            e.Op(inOperAdd);
        e.End();
    });
    QStringList handled;
    f.vm().SetCallExecHookEvent(true);
    // Only main's five PushInteger instructions and its one Call fire the handler, so handled ends
    // with six results; instructions in Add and Handler fail the routine-name check.
    f.vm().OnExecHook = [&](TluVirtualMachine& vm) {
        const TInstruction inst = TInstruction(vm.CurrentInstruction()->Inst);
        if (vm.CurrentRoutine() && vm.CurrentRoutine()->Text == QStringLiteral("___MAIN___") &&
            (inst == inCall || inst == inPushInteger))
            handled << vm.ExecuteSubroutine(QStringLiteral("Handler")).ToString();
    };
    EXPECT_EQ(f.vm().Execute().ToInt(), 48);
    EXPECT_EQ(handled.size(), 6);
    EXPECT_FALSE(f.vm().Running());
}

} // namespace
} // namespace velmora::test
