// The instructions the Pascal compiler emits: program layout, operator
// precedence, fused stores, short-circuit labels, loops, case, try and literals.

#include "languages/tests/PascalTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::PascalFixture;

// Checks the instruction listings the Pascal compiler produces by compiling small sources with a
// PascalFixture and comparing the listing, one instruction text per line. Most cases go through
// ProcedureBody, which wraps the statements in a procedure so that only that procedure's
// instructions are compared and jump targets fall at fixed indexes. A parameterised suite runs one
// CodeCase per construct, and a case's name also decides whether short-circuit evaluation is on.
// Two separate tests check the layout of a whole program and the target of a call to a
// forward-declared routine.
QString Lines(const QStringList& lines)
{
    // Joins with a bare newline, the same separator the expected strings use, so a listing
    // compares as one string.
    return lines.join(u'\n');
}

// Compiles the statements as the body of a procedure T with the locals a, b,
// i, x and y, and gives T's instructions between its inPrepare and its inRet.
// The code before T is the jump to the main block, so T's body starts at
// index 2 (jump targets are instruction indexes).
QString ProcedureBody(PascalFixture& fixture, const QString& statements)
{
    // The source is a complete program with T before an empty main block, so T is the first
    // routine and its Ret is the first Ret in the listing.
    const QStringList code = fixture.Code(QStringLiteral("procedure T;\nvar a, b, i, x, y;\nbegin\n") + statements +
                                          QStringLiteral("\nend;\nbegin end."));
    const qsizetype ret = code.indexOf(QStringLiteral("Ret"));
    // If no Ret is found (indexOf gives -1) or it sits before index 2, the result is the text <no
    // body>, so the comparison fails with a readable value; a Ret at index 2 means an empty body
    // and gives an empty string.
    return ret < 2 ? QStringLiteral("<no body>") : Lines(code.mid(2, ret - 2));
}

// Fixture for the codegen tests: each test gets a fresh PascalFixture, and Body compiles
// statements with it through ProcedureBody.
class PascalCodegen : public ::testing::Test {
protected:
    // Returns only T's body, so expected strings name neither the jump to main nor T's Prepare and
    // Ret.
    QString Body(const QString& statements) { return ProcedureBody(fixture, statements); }
    PascalFixture fixture;
};

// A full program, so the listing includes globals, the jump over the routines, and the main block.
TEST_F(PascalCodegen, ProgramLayoutIsGlobalsJumpRoutinesMain)
{
    const QStringList code = fixture.Code(QStringLiteral("program Demo;\n"
                                                         "const Limit = 10;\n"
                                                         "var g;\n"
                                                         "procedure P;\n"
                                                         "begin\n"
                                                         "end;\n"
                                                         "begin\n"
                                                         "  P;\n"
                                                         "end."));
    // Traced by index: GlobalPrepare 2 counts the two globals, the constant Limit and g; Limit's
    // value is stored at 1-2; Jump @6 at 3 skips P, which takes 4-5; main starts at 6. Its Call
    // P/0 @4 targets P's Prepare, with /0 matching P's zero arguments, and main ends by pushing
    // its Result before Ret.
    EXPECT_EQ(Lines(code), QStringLiteral("GlobalPrepare 2\n"
                                          "PushInteger 10\n"
                                          "StoreGlobalVar Limit\n"
                                          "Jump @6\n"
                                          "Prepare P 0\n"
                                          "Ret\n"
                                          "Prepare ___MAIN___ 1\n"
                                          "Call P/0 @4\n"
                                          "PushVar Result\n"
                                          "Ret"));
    // The script info lists P and the main block as the two routines, and the globals in
    // declaration order: the constant first, then g.
    const TluScriptInfo& info = fixture.script.ScriptInfo();
    ASSERT_EQ(info.Routines.Count(), 2);
    EXPECT_EQ(info.MainRoutineName(), QStringLiteral("___MAIN___"));
    EXPECT_EQ(info.Globals.Count(), 2);
    EXPECT_EQ(info.Globals.At(0).Modifier, moConst);
    EXPECT_EQ(info.Globals.At(1).VarName, QStringLiteral("g"));
}

// One row of the PascalBodies table: a case name, statements compiled as T's body, and T's
// expected instructions joined by newlines.
struct CodeCase {
    const char* name;
    const char* source;
    const char* body; // the main block's instructions
};

// gtest calls this overload to print a failing parameter, so a failure shows the case name rather
// than the raw bytes of the struct.
void PrintTo(const CodeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes Body and the fixture from PascalCodegen and one CodeCase row per test.
class PascalBodies : public PascalCodegen, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(PascalBodies, EmitTheExpectedInstructions)
{
    // Short-circuit evaluation is on for every row except the one named OrWithoutShortCircuit, so
    // that row's name must stay spelled exactly as in the table.
    fixture.owner.shortBooleanEval = QString::fromUtf8(GetParam().name) != u"OrWithoutShortCircuit";
    EXPECT_EQ(Body(QString::fromUtf8(GetParam().source)), QString::fromUtf8(GetParam().body));
}

// Jump targets count from index 2, T's first instruction. In OrShortCircuits, PushVar a is at 2,
// TestIfTrue @6 at 3 and StoreVar x at 6, so a true a skips b and OperOr and is stored unchanged.
// In IfElse the else branch starts at 6, and Jump @7 lands on T's Ret. In the for loops, Jump @4
// returns to StoreVar i, which stores the sum before the limit is tested again, and JumpIfFalse
// @13 leaves the loop at Ret. $FFFFFFFF becomes -1, its 32-bit pattern.
INSTANTIATE_TEST_SUITE_P(
    Pascal, PascalBodies,
    ::testing::Values(
        CodeCase{"MultiplicationBindsTighter", "x := 1 + 2 * 3;",
                 "PushInteger 1\nPushInteger 2\nPushInteger 3\nOperMul\nOperAdd\nStoreVar x"},
        CodeCase{"SubtractionAssociatesLeft", "x := 1 - 2 - 3;",
                 "PushInteger 1\nPushInteger 2\nOperSub\nPushInteger 3\nOperSub\nStoreVar x"},
        CodeCase{"NotAppliesToItsOperandOnly", "x := not a = b;",
                 "PushVar a\nOperNot\nPushVar b\nOperEqual\nStoreVar x"},
        CodeCase{"ParenthesesGroup", "x := (1 + 2) * 3;",
                 "PushInteger 1\nPushInteger 2\nOperAdd\nPushInteger 3\nOperMul\nStoreVar x"},
        CodeCase{"UnaryMinusBindsToItsOperand", "x := a * -b + 1;",
                 "PushVar a\nPushVar b\nOperNeg\nOperMul\nPushInteger 1\nOperAdd\nStoreVar x"},
        CodeCase{"OrShortCircuits", "x := a or b;",
                 "PushVar a\nTestIfTrue @6\nPushVar b\nOperOr\nStoreVar x"},
        CodeCase{"OrWithoutShortCircuit", "x := a or b;", "PushVar a\nPushVar b\nOperOr\nStoreVar x"},
        CodeCase{"AndShortCircuits", "x := a and b;",
                 "PushVar a\nTestIfFalse @6\nPushVar b\nOperAnd\nStoreVar x"},
        CodeCase{"ConstantStoreFuses", "x := 5;", "StoreVarInteger x=5"},
        CodeCase{"TextStoreFuses", "x := 'ab';", "StoreVarString x='ab'"},
        CodeCase{"VariableCopyFuses", "x := y;", "CopyVar y->x"},
        CodeCase{"RealStoreFuses", "x := 2.5;", "StoreVarDouble x=2.5"},
        CodeCase{"ConstantWordStoreFuses", "x := nil;", "StoreVarConst x=4"},
        CodeCase{"QuotesAndCharacterCodesMakeOneText", "x := 'it''s'#13#10;", "StoreVarString x='it's\r\n'"},
        CodeCase{"HexLiteral", "x := $FF;", "StoreVarInteger x=255"},
        CodeCase{"HexPatternOfAllBitsIsMinusOne", "x := $FFFFFFFF;", "StoreVarInteger x=-1"},
        CodeCase{"Vector", "x := [1, 'a'];", "PushInteger 1\nPushString 'a'\nArrayOf 2\nStoreVar x"},
        CodeCase{"IfElse", "if a then x := 1 else x := 2;",
                 "PushVar a\nJumpIfFalse @6\nStoreVarInteger x=1\nJump @7\nStoreVarInteger x=2"},
        CodeCase{"WhileLoop", "while a do a := 0;", "PushVar a\nJumpIfFalse @6\nStoreVarInteger a=0\nJump @2"},
        CodeCase{"RepeatLoop", "repeat a := 0 until a;", "StoreVarInteger a=0\nPushVar a\nJumpIfFalse @2"},
        CodeCase{"DowntoComparesGreaterOrEqual", "for i := 10 downto 1 do Nothing;",
                 "PushInteger 10\nStoreVarInteger #ForStop1=1\nStoreVar i\nPushVar i\nPushVar #ForStop1\nOperGE\n"
                 "JumpIfFalse @13\nPushInteger -1\nPushVar i\nOperAdd\nJump @4"},
        CodeCase{"FractionalStepPushesDouble", "for i := 1 to 2 step 0.5 do Nothing;",
                 "PushInteger 1\nStoreVarInteger #ForStop1=2\nStoreVar i\nPushVar i\nPushVar #ForStop1\nOperLE\n"
                 "JumpIfFalse @13\nPushDouble 0.5\nPushVar i\nOperAdd\nJump @4"},
        CodeCase{"NegativeStepComparesGreaterOrEqual", "for i := 5 to 1 step -1 do Nothing;",
                 "PushInteger 5\nStoreVarInteger #ForStop1=1\nStoreVar i\nPushVar i\nPushVar #ForStop1\nOperGE\n"
                 "JumpIfFalse @13\nPushInteger -1\nPushVar i\nOperAdd\nJump @4"},
        CodeCase{"CaseWithSeveralTestsAndElse", "case x of 1, 2: y := 1; 3: y := 2; else y := 3 end;",
                 "CopyVar x->#Case1\nVarTestInteger #Case1 s1 @5\nVarTestInteger #Case1 s0 @7\n"
                 "StoreVarInteger y=1\nJump @11\nVarTestInteger #Case1 s0 @10\nStoreVarInteger y=2\nJump @11\n"
                 "StoreVarInteger y=3"},
        CodeCase{"TryFinally", "try x := 1; finally x := 2; end;",
                 "TryFinally @4 @5\nStoreVarInteger x=1\nStoreVarInteger x=2"},
        CodeCase{"ExitJumpsToTheRoutineEnd", "Exit;", "Jump @3"},
        CodeCase{"MemberAfterADotMayBeAReservedWord", "x := a.end;",
                 "PushVar a\nCallProc end a0 i-1\nPushOutput 0\nStoreVar x"}));

// A call compiled before its forward-declared routine has a body must still target that later
// body.
TEST_F(PascalCodegen, ForwardCallsResolveToTheLaterImplementation)
{
    const QStringList code = fixture.Code(QStringLiteral("procedure Later(a); forward;\n"
                                                         "procedure First; begin Later(1); end;\n"
                                                         "procedure Later(a); begin end;\n"
                                                         "begin First; end."));
    // With no globals, index 0 is the jump to main, First takes 1-4 (Prepare, PushInteger 1, Call,
    // Ret), and Later's Prepare is at 5, the @5 the call must name.
    const int call = int(code.indexOf(QStringLiteral("Call Later/1 @5")));
    // On failure, the whole listing is streamed so the actual call text can be seen.
    EXPECT_GE(call, 0) << Lines(code).toStdString();
    EXPECT_EQ(code.value(5), QStringLiteral("Prepare Later 0"));
}

} // namespace
} // namespace velmora
