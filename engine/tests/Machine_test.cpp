// Running hand-built code on the machine: routines with arguments and
// results, globals, operators, jumps, calls and the execution entries.
#include "EngineTestSupport.h"

#include "engine/EngineErrors.h"
#include "engine/HostArgs.h"
#include "engine/ScriptOwner.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Builds small routines with the Emitter helper, runs them on the fixture's virtual machine and
// checks results, machine state and error texts. Each ScriptFixture takes an emitting callback,
// builds its script from it and exposes the machine through vm(). The entries under test are
// ExecuteSubroutine, ExecuteSubroutineArgs, ExecuteSubroutineAt and Execute. Routines are written
// as Begin, pushes and operators, then End, with labels defined on the script through e.s, and a
// jump may name a label defined further down. Global initialisation code comes before a jump to
// the main block, and the tests expect it to run once per script until Clear.
const QString kAdd = QStringLiteral("Add");

// Add(a, b) leaves a + b as its only value, so the machine hands it back as a plain value rather
// than an array.
void EmitAdd(Emitter& e)
{
    e.Begin(kAdd, {QStringLiteral("a"), QStringLiteral("b")});
    e.PushVar(QStringLiteral("a"));
    e.PushVar(QStringLiteral("b"));
    e.Op(inOperAdd);
    e.End();
}

TEST(MachineResults, AddReturnsTheSumOfItsArrayArguments)
{
    ScriptFixture f(EmitAdd);
    // The arguments arrive as one array whose elements fill a and b in order, so 2 + 3 gives
    // Integer 5.
    const Variant result = f.vm().ExecuteSubroutine(kAdd, Variant::ArrayOf({Variant(2), Variant(3)}));
    EXPECT_EQ(result.Type(), varInteger);
    EXPECT_EQ(result.ToInt(), 5);
    // Once the call has returned, the machine reports that it is no longer running.
    EXPECT_FALSE(f.vm().Running());
    // Routine names are looked up without regard to case, so ADD finds Add.
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("ADD"), Variant::ArrayOf({Variant(40), Variant(2)})).ToInt(), 42);
}

TEST(MachineResults, ResultShapeFollowsTheNumberOfValuesLeft)
{
    ScriptFixture f([](Emitter& e) {
        // Two declares a local it never uses. Only the two pushed values count as results, not the
        // local.
        e.Begin(QStringLiteral("Two"), {}, {QStringLiteral("unused")});
        e.PushInt(7);
        e.PushString(QStringLiteral("seven"));
        e.End();
        e.Begin(QStringLiteral("None"), {QStringLiteral("a")});
        e.End();
    });
    const Variant two = f.vm().ExecuteSubroutine(QStringLiteral("Two"));
    // Two values left on the stack come back as a zero-based array, here with bounds 0 to 1.
    ASSERT_TRUE(two.IsArray());
    EXPECT_EQ(two.ArrayLowBound(1), 0);
    EXPECT_EQ(two.ArrayHighBound(1), 1);
    EXPECT_EQ(two.ArrayGet({0}).ToInt(), 7);
    EXPECT_EQ(two.ArrayGet({1}).ToString(), QStringLiteral("seven"));
    // A routine that leaves nothing returns Null, even when it is given an argument.
    EXPECT_TRUE(f.vm().ExecuteSubroutine(QStringLiteral("None"), Variant(1)).IsNull());
}

TEST(MachineResults, ArgumentsComeFromArrayElementsOrOneValueAndMissingOnesAreNull)
{
    ScriptFixture f([](Emitter& e) {
        // The global Secret holds a text, so a read past the supplied arguments would show that
        // text instead of Null.
        e.Globals({QStringLiteral("Secret")});
        e.PushString(QStringLiteral("global"));
        e.s.EmitStoreVariable(*e.s.FindVariable(QStringLiteral("Secret")), false);
        // The initialisation code jumps over Join3 to reach the main block.
        e.Jump(inJump, QStringLiteral("___MAIN___"));
        e.Begin(QStringLiteral("Join3"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        e.PushVar(QStringLiteral("a"));
        e.PushVar(QStringLiteral("b"));
        e.Op(inOperConcat);
        e.PushVar(QStringLiteral("c"));
        e.Op(inOperConcat);
        e.End();
        e.BeginMain();
        e.End();
    });
    struct Case {
        Variant input;
        QString expected;
    };
    // Join3 concatenates a, b and c. With a single array element only a is filled, and a Null
    // input yields the empty text, since concatenating Null adds nothing.
    const std::vector<Case> cases = {
        {Variant::ArrayOf({Variant(1), Variant(2), Variant(3)}), QStringLiteral("123")},
        {Variant(QStringLiteral("x")), QStringLiteral("x")},
        // Missing arguments read as Null, never as the cells below the frame (the global here).
        {Variant::ArrayOf({Variant(1)}), QStringLiteral("1")},
        {Variant::Null(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Join3"), c.input).ToString(), c.expected);
}

TEST(MachineGlobals, InitializationRunsOnceAndGlobalsKeepTheirValues)
{
    ScriptFixture f([](Emitter& e) {
        e.Globals({QStringLiteral("Counter")});
        // Counter is the first global, which the main block reaches directly as global slot 0.
        TluVariableInfo& counter = *e.s.FindVariable(QStringLiteral("Counter"));
        e.PushInt(10);
        e.s.EmitStoreVariable(counter, false);
        e.Jump(inJump, QStringLiteral("___MAIN___"));
        e.BeginMain();
        e.Op(inPushGlobalVar, 0);
        e.PushInt(1);
        e.Op(inOperAdd);
        e.Op(inStoreGlobalVar, 0);
        e.Op(inPushGlobalVar, 0);
        e.End();
    });
    // The first Execute runs the initialisation (Counter = 10) and then main (10 + 1 = 11). The
    // second run skips initialisation and adds to the kept value, giving 12.
    EXPECT_EQ(f.vm().Execute().ToInt(), 11);
    EXPECT_TRUE(f.vm().GlobalsInitialized());
    EXPECT_EQ(f.vm().MainEntry()->Text, QStringLiteral("___MAIN___"));
    EXPECT_EQ(f.vm().Execute().ToInt(), 12);
    // Global slot 0 lives in machine cell 1, so the kept 12 is visible there between runs.
    EXPECT_EQ(f.vm().Cell(1).ToInt(), 12);
    // Clearing the script resets the cell to Null and makes the next Execute run the
    // initialisation again.
    f.script.Clear();
    EXPECT_TRUE(f.vm().Cell(1).IsNull());
    EXPECT_EQ(f.vm().Execute().ToInt(), 11) << "a cleared script initializes its globals again";
}

TEST(MachineGlobals, CellsAboveTheGlobalsAreReleasedWhenARunEnds)
{
    ScriptFixture f([](Emitter& e) {
        e.Globals({QStringLiteral("g")});
        e.PushString(QStringLiteral("global"));
        e.StoreGlobal(0);
        e.Jump(inJump, QStringLiteral("___MAIN___"));
        // Deep stores a 50-element array in a local and leaves Integer 1. The local and the
        // temporaries occupy cells above the global.
        e.Begin(QStringLiteral("Deep"), {}, {QStringLiteral("a"), QStringLiteral("b")});
        for (int i = 0; i < 50; ++i)
            e.PushString(QStringLiteral("temporary"));
        e.Op(inArrayOf, 50);
        e.StoreVar(QStringLiteral("a"));
        e.PushInt(1);
        e.End();
        e.BeginMain();
        e.End();
    });
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Deep")).ToInt(), 1);
    const TluVirtualMachine& machine = f.vm();
    EXPECT_EQ(machine.Cell(1).ToString(), QStringLiteral("global"));
    int leftOver = 0;
    // Every cell from 2 up to and including StackLimit must be Null after the run. Cell 1 keeps
    // the global and cell 0 stays Empty.
    for (int i = 2; i <= TluVirtualMachine::StackLimit; ++i)
        leftOver += machine.Cell(i).IsNull() ? 0 : 1;
    EXPECT_EQ(leftOver, 0);
    EXPECT_TRUE(machine.Cell(0).IsEmpty());
}

TEST(MachineGlobals, MainBlockTakesItsInputThroughStoreInput)
{
    ScriptFixture f([](Emitter& e) {
        // The main block declares two inputs. Each StoreInput copies the matching element of the
        // Execute argument into its variable, so the result is 10 - 3 = 7.
        e.BeginMain({QStringLiteral("first"), QStringLiteral("second")});
        e.Op(inStoreInput, 0);
        e.Op(inStoreInput, 1);
        e.PushVar(QStringLiteral("second"));
        e.PushVar(QStringLiteral("first"));
        e.Op(inOperSub);
        e.End();
    });
    EXPECT_EQ(f.vm().Execute(Variant::ArrayOf({Variant(3), Variant(10)})).ToInt(), 7);
}

// One row of the binary operator table: a trace label, both operands, the operator, and the
// expected result type and value.
struct OperatorCase {
    const char* name;
    Variant left;
    Variant right;
    TInstruction op;
    uint16_t type;
    Variant expected;
};

// Runs "push left; push right; op" (or "push left; op" for unary operators).
Variant Evaluate(const Variant& left, const Variant* right, TInstruction op)
{
    // A new fixture is built on each call, so every case links its own code. Eval always declares
    // l and r; for unary operators r is passed as Null and never pushed.
    ScriptFixture f([&](Emitter& e) {
        e.Begin(QStringLiteral("Eval"), {QStringLiteral("l"), QStringLiteral("r")});
        e.PushVar(QStringLiteral("l"));
        if (right)
            e.PushVar(QStringLiteral("r"));
        e.Op(op);
        e.End();
    });
    return f.vm().ExecuteSubroutine(QStringLiteral("Eval"),
                                    Variant::ArrayOf({left, right ? *right : Variant::Null()}));
}

TEST(MachineOperators, BinaryOperatorsFollowTheInstructionTable)
{
    // The rows fix the rounding rules. Integer division truncates toward zero (-7 div 2 is -3) and
    // mod keeps the dividend's sign. Float operands are rounded with halves going to the even
    // neighbour: 7.5 becomes 8 (8 div 2 = 4) while 6.5 becomes 6 (6 and 7 = 6). True acts as -1,
    // so true and true is -1.
    const std::vector<OperatorCase> cases = {
        {"mul of integers is a double", Variant(6), Variant(7), inOperMul, varDouble, Variant(42.0)},
        {"div truncates", Variant(7), Variant(2), inOperDiv, varInteger, Variant(3)},
        {"div toward zero", Variant(-7), Variant(2), inOperDiv, varInteger, Variant(-3)},
        {"div rounds float operands", Variant(7.5), Variant(2), inOperDiv, varInteger, Variant(4)},
        {"mod takes the dividend's sign", Variant(-7), Variant(2), inOperMod, varInteger, Variant(-1)},
        {"mod by -1", Variant(INT32_MIN), Variant(-1), inOperMod, varInteger, Variant(0)},
        {"slash", Variant(7), Variant(2), inOperSlash, varDouble, Variant(3.5)},
        {"and of trues", Variant(true), Variant(true), inOperAnd, varInteger, Variant(-1)},
        {"xor of trues", Variant(true), Variant(true), inOperXor, varInteger, Variant(0)},
        {"or", Variant(12), Variant(3), inOperOr, varInteger, Variant(15)},
        {"and rounds floats", Variant(6.5), Variant(7), inOperAnd, varInteger, Variant(6)},
        {"shl", Variant(1), Variant(4), inOperShl, varInteger, Variant(16)},
        {"shl keeps the low 32 bits", Variant(1), Variant(32), inOperShl, varInteger, Variant(0)},
        {"shr", Variant(256), Variant(4), inOperShr, varInteger, Variant(16)},
        {"exp", Variant(2), Variant(10), inOperExp, varDouble, Variant(1024.0)},
        {"add", Variant(2), Variant(3), inOperAdd, varInteger, Variant(5)},
        {"add of texts", Variant("ab"), Variant("cd"), inOperAdd, varUString, Variant("abcd")},
        {"sub", Variant(5), Variant(7), inOperSub, varInteger, Variant(-2)},
        {"concat", Variant("ab"), Variant(12), inOperConcat, varUString, Variant("ab12")},
        {"concat of null", Variant::Null(), Variant("x"), inOperConcat, varUString, Variant("x")},
        {"less", Variant(1), Variant(2), inOperLess, varBoolean, Variant(true)},
        {"greater", Variant(1), Variant(2), inOperGreater, varBoolean, Variant(false)},
        {"equal across kinds", Variant(2), Variant(2.0), inOperEqual, varBoolean, Variant(true)},
        {"not equal", Variant("a"), Variant("b"), inOperNE, varBoolean, Variant(true)},
        {"ge on texts", Variant("b"), Variant("a"), inOperGE, varBoolean, Variant(true)},
        {"le", Variant(3), Variant(3), inOperLE, varBoolean, Variant(true)},
    };
    for (const OperatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant result = Evaluate(c.left, &c.right, c.op);
        // Variant equality treats 2 and 2.0 as equal, as the "equal across kinds" row shows, so
        // the type is checked on its own first.
        EXPECT_EQ(result.Type(), c.type) << qPrintable(result.DumpText());
        EXPECT_TRUE(result == c.expected) << qPrintable(result.DumpText());
    }
}

TEST(MachineOperators, IntegerOverflowWidensInsteadOfWrapping)
{
    const Variant right(1);
    // INT32_MAX + 1 does not wrap to INT32_MIN. The sum leaves the Integer type and holds
    // 2147483648.
    const Variant sum = Evaluate(Variant(INT32_MAX), &right, inOperAdd);
    EXPECT_NE(sum.Type(), varInteger);
    EXPECT_EQ(sum.ToDouble(), 2147483648.0);
    const Variant difference = Evaluate(Variant(INT32_MIN), &right, inOperSub);
    EXPECT_EQ(difference.ToDouble(), -2147483649.0);
    // Negating INT32_MIN has no 32-bit result either, so it widens to 2147483648.
    const Variant negated = Evaluate(Variant(INT32_MIN), nullptr, inOperNeg);
    EXPECT_EQ(negated.ToDouble(), 2147483648.0);
}

TEST(MachineOperators, UnaryOperators)
{
    struct Case {
        const char* name;
        Variant operand;
        TInstruction op;
        Variant expected;
    };
    // Not works on the rounded value: 0.4 rounds to 0, and not of 0 gives Boolean True.
    const std::vector<Case> cases = {
        {"neg", Variant(5), inOperNeg, Variant(-5)},
        {"neg of double", Variant(2.5), inOperNeg, Variant(-2.5)},
        {"not 0", Variant(0), inOperNot, Variant(true)},
        {"not true", Variant(true), inOperNot, Variant(false)},
        {"not 0.4 rounds to 0", Variant(0.4), inOperNot, Variant(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant result = Evaluate(c.operand, nullptr, c.op);
        // The expected variant carries the type, so a case such as neg of 5 must stay Integer.
        EXPECT_EQ(result.Type(), c.expected.Type());
        EXPECT_TRUE(result == c.expected) << qPrintable(result.DumpText());
    }
}

TEST(MachineOperators, ArithmeticErrorsRaiseTheHostTexts)
{
    struct Case {
        Variant left;
        Variant right;
        TInstruction op;
        const char* text;
    };
    // Each row triggers one fault: an integer zero divisor, INT32_MIN div -1 whose quotient does
    // not fit, float division of 1 or 0 by 0, a product beyond the double range, and 1e300, which
    // cannot become an integer for and.
    const std::vector<Case> cases = {
        {Variant(1), Variant(0), inOperDiv, "Division by zero when evaluating instruction OperDiv"},
        {Variant(1), Variant(0), inOperMod, "Division by zero when evaluating instruction OperMod"},
        {Variant(INT32_MIN), Variant(-1), inOperDiv, "Integer overflow when evaluating instruction OperDiv"},
        {Variant(1), Variant(0), inOperSlash, "Floating point division by zero when evaluating instruction OperSlash"},
        {Variant(0), Variant(0), inOperSlash, "Invalid floating point operation when evaluating instruction OperSlash"},
        {Variant(1e308), Variant(10), inOperMul, "Floating point overflow when evaluating instruction OperMul"},
        {Variant(1e300), Variant(2), inOperAnd, "Invalid floating point operation when evaluating instruction OperAnd"},
    };
    for (const Case& c : cases) {
        try {
            Evaluate(c.left, &c.right, c.op);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EluScripterRuntime& error) {
            EXPECT_TRUE(error.Message().contains(QString::fromLatin1(c.text))) << qPrintable(error.Message());
        }
    }
}

TEST(MachineFlow, ConditionalJumpsDriveALoop)
{
    // i := 0; while i < 10 do i := i + 1; result i
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Count"), {}, {QStringLiteral("i")});
        e.PushInt(0);
        // The loop keeps i in a local. Done is reached once i < 10 fails, which happens at i = 10
        // after ten passes.
        e.Store(QStringLiteral("i"));
        e.s.DefineLabel(QStringLiteral("Loop"));
        e.PushVar(QStringLiteral("i"));
        e.PushInt(10);
        e.Op(inOperLess);
        // Done is used here before it is defined further down.
        e.Jump(inJumpIfFalse, QStringLiteral("Done"));
        e.PushVar(QStringLiteral("i"));
        e.PushInt(1);
        e.Op(inOperAdd);
        e.Store(QStringLiteral("i"));
        e.Jump(inJump, QStringLiteral("Loop"));
        e.s.DefineLabel(QStringLiteral("Done"));
        e.PushVar(QStringLiteral("i"));
        e.End();
    });
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Count")).ToInt(), 10);
}

TEST(MachineFlow, ShortCircuitTestsKeepTheDecidingValue)
{
    // Short-circuit "a and b" / "a or b": the test jumps past b and the operator.
    struct Case {
        TInstruction test;
        TInstruction op;
        Variant a;
        Variant expected;
    };
    // When the test decides the outcome, it jumps past the constant and the operator and leaves a
    // itself, so false stays Boolean False. Otherwise a meets the True constant and the operator
    // gives Integer -1.
    const std::vector<Case> cases = {
        {inTestIfFalse, inOperAnd, Variant(false), Variant(false)},
        {inTestIfFalse, inOperAnd, Variant(true), Variant(-1)},
        {inTestIfTrue, inOperOr, Variant(true), Variant(true)},
        {inTestIfTrue, inOperOr, Variant(false), Variant(-1)},
    };
    for (const Case& c : cases) {
        ScriptFixture f([&](Emitter& e) {
            e.Begin(QStringLiteral("Logic"), {QStringLiteral("a")});
            e.PushVar(QStringLiteral("a"));
            e.Jump(c.test, QStringLiteral("@Oper1"));
            e.PushConst(0); // True
            e.Op(c.op);
            e.s.DefineLabel(QStringLiteral("@Oper1"));
            e.End();
        });
        const Variant result = f.vm().ExecuteSubroutine(QStringLiteral("Logic"), c.a);
        EXPECT_EQ(result.Type(), c.expected.Type()) << qPrintable(InstructionName(c.test));
        EXPECT_TRUE(result == c.expected) << qPrintable(result.DumpText());
    }
}

TEST(MachineFlow, FusedStoresAndTestsBehaveLikeTheirUnfusedForms)
{
    // Each case stores a constant into x and tests x against the same constant.
    struct Case {
        const char* name;
        std::function<void(Emitter&)> push;
        Variant expected;
        int instructions; // 10 when both stores and the test fused
    };
    const std::vector<Case> cases = {
        {"integer", [](Emitter& e) { e.PushInt(5); }, Variant(5), 10},
        {"double", [](Emitter& e) { e.PushDouble(2.5); }, Variant(2.5), 10},
        {"text", [](Emitter& e) { e.PushString(QStringLiteral("ab")); }, Variant("ab"), 10},
        {"constant (the test has no constant form)", [](Emitter& e) { e.PushConst(1); }, Variant(false), 11},
        {"variable", [](Emitter& e) { e.PushVar(QStringLiteral("y")); }, Variant("why"), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptFixture f([&](Emitter& e) {
            // The final {0} makes argument 0, ref, a var argument, which is what lets the store
            // into ref reach the caller's variant.
            e.Begin(QStringLiteral("R"), {QStringLiteral("ref")}, {QStringLiteral("x"), QStringLiteral("y")}, {0});
            // y holds the text why, so the variable case pushes a value distinct from any
            // constant.
            e.PushString(QStringLiteral("why"));
            e.StoreVar(QStringLiteral("y"));
            c.push(e);
            e.Store(QStringLiteral("x"));
            c.push(e);
            e.Store(QStringLiteral("ref"));
            c.push(e);
            // EmitVarTest jumps to Equal when x matches the pushed value. Otherwise the text
            // different is returned early through Ret.
            e.s.EmitVarTest(0, QStringLiteral("x"), 1, QStringLiteral("Equal"));
            e.PushString(QStringLiteral("different"));
            e.Op(inRet);
            e.s.DefineLabel(QStringLiteral("Equal"));
            e.PushVar(QStringLiteral("x"));
            e.End();
        });
        Variant outside(QStringLiteral("before"));
        const Variant result =
            f.vm().ExecuteSubroutineArgs(QStringLiteral("R"), {THostArg::VariantRef(&outside)});
        EXPECT_TRUE(result == c.expected) << qPrintable(result.DumpText());
        EXPECT_TRUE(outside == c.expected) << "stored through the var argument: " << qPrintable(outside.DumpText());
        // The instruction count shows whether the emitter fused the store and test forms, and only
        // the constant case differs.
        EXPECT_EQ(f.script.Code().Count(), c.instructions);
    }
}

// Each recursive Call leaves its result to be fetched with PushOutput 0 before the next expression
// uses it. The Ret in the base case leaves with n early.
void EmitFib(Emitter& e)
{
    // Fib(n): if n < 2 then n else Fib(n - 1) + Fib(n - 2)
    e.Begin(QStringLiteral("Fib"), {QStringLiteral("n")});
    e.PushVar(QStringLiteral("n"));
    e.PushInt(2);
    e.Op(inOperLess);
    e.Jump(inJumpIfFalse, QStringLiteral("Recurse"));
    e.PushVar(QStringLiteral("n"));
    e.Op(inRet);
    e.s.DefineLabel(QStringLiteral("Recurse"));
    e.PushVar(QStringLiteral("n"));
    e.PushInt(1);
    e.Op(inOperSub);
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

TEST(MachineCalls, RecursiveCallsReadResultsThroughPushOutput)
{
    ScriptFixture f(EmitFib);
    // Fib(15) = 610 takes many nested calls, and afterwards the nesting depth and the stack top
    // are both back at 0.
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Fib"), Variant(15)).ToInt(), 610);
    EXPECT_EQ(f.vm().NestingDepth(), 0);
    EXPECT_EQ(f.vm().StackTop(), 0);
}

TEST(MachineCalls, CallsBeforeTheRoutineIsDefinedAreResolvedAndVarArgumentsWriteBack)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Caller"), {}, {QStringLiteral("v")});
        e.PushInt(41);
        e.Store(QStringLiteral("v"));
        // PushVarByRef passes a reference to v's slot, so Inc's store into its var argument a
        // writes 41 + 1 = 42 back into v.
        e.Op(inPushVarByRef, e.s.FindVariable(QStringLiteral("v"))->VariableIndex());
        e.Call(QStringLiteral("Inc"), 1); // defined below
        e.PushVar(QStringLiteral("v"));
        e.End();
        e.Begin(QStringLiteral("Inc"), {QStringLiteral("a")}, {}, {0});
        e.PushVar(QStringLiteral("a"));
        e.PushInt(1);
        e.Op(inOperAdd);
        e.Store(QStringLiteral("a"));
        e.End();
    });
    EXPECT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Caller")).ToInt(), 42);
}

TEST(MachineCalls, HostArgumentsConvertAndVariantsArePassedByReference)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Handler"),
                {QStringLiteral("i"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("big"),
                 QStringLiteral("s"), QStringLiteral("v"), QStringLiteral("p")});
        // Every argument except v is collected into a six-element array. v is written through its
        // reference instead.
        for (const char* name : {"i", "b", "c", "big", "s", "p"})
            e.PushVar(QString::fromLatin1(name));
        e.Op(inArrayOf, 6);
        e.PushString(QStringLiteral("written"));
        e.Op(inStoreVarRef, e.s.FindVariable(QStringLiteral("v"))->VariableIndex());
        e.End();
    });
    Variant shared(1);
    // The lower-case name handler still finds Handler. Each THostArg becomes a script value:
    // Integer and Boolean keep their kind, Char becomes the text x, Int64 2^40 becomes a Double,
    // and Pointer becomes Null.
    const Variant result = f.vm().ExecuteSubroutineArgs(
        QStringLiteral("handler"),
        {THostArg::Integer(7), THostArg::Boolean(true), THostArg::Char(u'x'), THostArg::Int64(int64_t(1) << 40),
         THostArg::UnicodeString(QStringLiteral("text")), THostArg::VariantRef(&shared), THostArg::Pointer()});
    ASSERT_TRUE(result.IsArray());
    EXPECT_EQ(result.ArrayGet({0}).Type(), varInteger);
    EXPECT_EQ(result.ArrayGet({1}).Type(), varBoolean);
    EXPECT_EQ(result.ArrayGet({2}).ToString(), QStringLiteral("x"));
    EXPECT_EQ(result.ArrayGet({3}).Type(), varDouble);
    EXPECT_EQ(result.ArrayGet({4}).ToString(), QStringLiteral("text"));
    EXPECT_TRUE(result.ArrayGet({5}).IsNull());
    // StoreVarRef wrote through the VariantRef argument, so the caller's own variant changed.
    EXPECT_EQ(shared.ToString(), QStringLiteral("written"));
}

TEST(MachineCalls, StackShufflesAndArrayConstruction)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Shuffle"));
        e.PushInt(1);
        e.PushInt(2);
        e.Op(inSwap2);      // 2 1
        e.Op(inDuplicate2); // 2 1 2 1
        e.Op(inDrop2);      // 2 1
        e.Op(inDuplicate);  // 2 1 1
        e.PushString(QStringLiteral("z"));
        // ArrayOf 4 collects the top four cells in push order, bottom first.
        e.Op(inArrayOf, 4);
        e.End();
    });
    const Variant result = f.vm().ExecuteSubroutine(QStringLiteral("Shuffle"));
    ASSERT_TRUE(result.IsArray());
    QStringList items;
    for (int i = 0; i <= result.ArrayHighBound(1); ++i)
        items << result.ArrayGet({i}).ToString();
    EXPECT_EQ(items.join(','), QStringLiteral("2,1,1,z"));
}

TEST(MachineEntries, UnknownRoutinesAndBadEntriesAreRuntimeErrors)
{
    ScriptFixture f(EmitAdd);
    try {
        f.vm().ExecuteSubroutine(QStringLiteral("Nope"));
        FAIL();
    } catch (const EluScripterRuntime& error) {
        // The full message starts with RUNTIME ERROR and a CRLF before the detail.
        EXPECT_EQ(error.Message(), QStringLiteral("RUNTIME ERROR\r\nSubroutine 'Nope' does not exist in script"));
    }
    EXPECT_THROW(f.vm().ExecuteSubroutineArgs(QStringLiteral("Nope"), {}), EluScripterRuntime);
    try {
        // Code().At(1) is not the Prepare instruction that begins a routine, so it is refused as
        // an entry.
        f.vm().ExecuteSubroutineAt(f.script.Code().At(1), std::vector<Variant>{});
        FAIL();
    } catch (const EluScripterRuntime& error) {
        EXPECT_TRUE(error.Message().endsWith(
            QStringLiteral("Invalid subroutine call. Entry point should be a \"Prepare\" instruction")));
    }
    // A null entry runs nothing and returns Null.
    EXPECT_TRUE(f.vm().ExecuteSubroutineAt(nullptr, 0).IsNull());
    // An entry found by name takes its arguments as a vector: 20 + 22 = 42.
    EXPECT_EQ(f.vm().ExecuteSubroutineAt(f.vm().FindEntry(kAdd), {Variant(20), Variant(22)}).ToInt(), 42);
    EXPECT_FALSE(f.vm().Running());
}

TEST(MachineEntries, EmptyCodeGivesNull)
{
    // A fixture with no code emitted gives Null from Execute.
    ScriptFixture f([](Emitter&) {});
    EXPECT_TRUE(f.vm().Execute().IsNull());
}

// Records what the owner is told: each message shown, each routine name as execution starts, and
// the running flag at every change.
class MessageOwner : public TluDefaultScriptOwner {
public:
    void ShowMessage(const QString& text) override { messages << text; }
    void ExecutionStarting(TluScript&, const QString& routine) override { started << routine; }
    void RunningChanged(TluScript& script) override
    {
        // The base handler stays in the chain, and the flag is read from the script's current
        // machine after it has run.
        TluDefaultScriptOwner::RunningChanged(script);
        runningChanges << script.CurrentMachine().Running();
    }
    QStringList messages;
    QStringList started;
    QList<bool> runningChanges;
};

TEST(MachineEntries, OwnerHearsOfExecutionsRunningChangesAndObsoleteInstructions)
{
    MessageOwner owner;
    ScriptFixture f(
        [](Emitter& e) {
            e.Begin(QStringLiteral("Old"));
            // ExecFun is the obsolete instruction. Running it makes the owner show a warning
            // rather than making the call throw.
            e.Op(inExecFun);
            e.End();
        },
        &owner);
    f.vm().ExecuteSubroutine(QStringLiteral("Old"));
    EXPECT_EQ(owner.messages, QStringList{QStringLiteral("Use methods instead of obsolete user functions")});
    EXPECT_EQ(owner.started, QStringList{QStringLiteral("Old")});
    // The running flag changes twice per call: true as the call starts and false as it ends.
    EXPECT_EQ(owner.runningChanges, (QList<bool>{true, false}));
    EXPECT_EQ(owner.CurrentScript(), nullptr) << "the previous current script is restored";
}

} // namespace
} // namespace velmora::test
