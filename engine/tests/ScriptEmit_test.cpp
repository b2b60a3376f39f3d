// Code emission: labels, the fused stores and variable tests, variable
// declaration, compile stacks and source positions.
#include "EngineTestSupport.h"

#include "engine/EngineErrors.h"
#include "engine/ScriptOwner.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// A routine R(var r) with locals x, y: r is -1, x 0, y 1.
void BeginRoutineR(Emitter& e)
{
    // The last list marks argument 0 as by reference, so r is a var parameter and stores to it use
    // the Ref instruction forms.
    e.Begin(QStringLiteral("R"), {QStringLiteral("r")}, {QStringLiteral("x"), QStringLiteral("y")}, {0});
}

TEST(ScriptLabels, ReferencesBeforeAndAfterDefinitionLandOnTheNextInstruction)
{
    TluScript script;
    Emitter e(script);
    e.PushInt(1);
    TSimplifiedCode& forward = e.Jump(inJump, QStringLiteral("Loop"));
    EXPECT_EQ(forward.IntArg, 0) << "an undefined label gives 0 until it is defined";
    e.PushInt(2);
    // Label names ignore case, so LOOP defines the label referenced as Loop. The label binds to
    // the next instruction emitted, the push of 3.
    script.DefineLabel(QStringLiteral("LOOP"));
    TSimplifiedCode& target = e.PushInt(3);
    TSimplifiedCode& backward = e.Jump(inJump, QStringLiteral("loop"));

    // The forward reference is patched when the label is defined and the backward one is resolved
    // at once. Both point to the push of 3.
    EXPECT_EQ(forward.IntArg, target.Index);
    EXPECT_EQ(backward.IntArg, target.Index);
    ASSERT_NE(script.FindLabel(QStringLiteral("lOoP")), nullptr);
    // Every fixup is consumed once the label is defined.
    EXPECT_TRUE(script.FindLabel(QStringLiteral("lOoP"))->Fixups.empty());
}

TEST(ScriptLabels, ALabelBeforeTheFirstInstructionCountsAsDefined)
{
    TluScript script;
    Emitter e(script);
    // Defined before any instruction exists, the label binds to the first instruction emitted
    // after it.
    script.DefineLabel(QStringLiteral("Start"));
    TSimplifiedCode& first = e.PushInt(1);
    TSimplifiedCode& jump = e.Jump(inJump, QStringLiteral("Start"));
    EXPECT_EQ(jump.IntArg, first.Index);
    EXPECT_TRUE(script.FindLabel(QStringLiteral("Start"))->Fixups.empty());
}

TEST(ScriptLabels, LinkTurnsOperandsIntoInstructionReferences)
{
    ScriptFixture f([](Emitter& e) {
        e.Jump(inJump, QStringLiteral("End"));
        e.PushInt(1);
        e.s.DefineLabel(QStringLiteral("End"));
        e.Op(inRet);
    });
    // Linking replaces the jump's index operand with a pointer to the target instruction and gives
    // every instruction a handler.
    f.script.Compile();
    f.vm().Link();
    const TCodeList& code = f.script.Code();
    EXPECT_TRUE(f.script.Linked());
    // The jump targets index 2, the Ret after the label, which skips the push.
    EXPECT_EQ(code.At(0)->Target, code.At(2));
    for (TSimplifiedCode* ins = code.First(); ins; ins = ins->Next)
        EXPECT_NE(ins->Handler, nullptr);
}

TEST(ScriptLabels, UnresolvedLabelIsACompileErrorAtTheFirstReference)
{
    ScriptFixture f([](Emitter& e) {
        e.PushInt(0);
        // A call to an unknown name stays unresolved until compile time. SourcePos 0 makes the
        // error report row 1, column 1.
        e.Call(QStringLiteral("Missing"), 0).SourcePos = 0;
    });
    f.script.SetSourceText(QStringLiteral("Missing;\r\n"));
    try {
        f.script.Compile();
        FAIL() << "expected a compile error";
    } catch (const EluCompileError& e) {
        // The message is the error text, a full stop, and the resolved source position as
        // row,column.
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown method ou subroutine: 'Missing'.\r\nSource position: 1,1"));
    }
    // A failed compile leaves the script uncompiled.
    EXPECT_FALSE(f.script.Compiled());
}

// One expected store: the push emitted before it, the target variable, and the fields the last
// instruction must hold afterwards.
struct StoreFusionCase {
    const char* name;
    std::function<void(Emitter&)> push; // the instruction before the store
    const char* variable;
    TInstruction inst;
    int intArg;
    int intArg3;
    int intArg4;
    const char* text;
    int appended; // instructions the store added (0 when fused)
};

TEST(ScriptFusion, StoreVariableRewritesThePrecedingPush)
{
    // Fused stores rewrite the push in place, and the targets x and r put 0 and -1 in IntArg. An
    // integer keeps its value in IntArg3, and text is joined with the variable name (ab plus x
    // gives abx, with length 2 in IntArg4). A variable copy puts the source index 1 in IntArg and
    // the target in IntArg3.
    const std::vector<StoreFusionCase> cases = {
        {"integer", [](Emitter& e) { e.PushInt(5); }, "x", inStoreVarInteger, 0, 5, 0, "x", 0},
        {"integer through var", [](Emitter& e) { e.PushInt(5); }, "r", inStoreVarRefInteger, -1, 5, 0, "r", 0},
        {"text", [](Emitter& e) { e.PushString(QStringLiteral("ab")); }, "x", inStoreVarString, 0, 0, 2, "abx", 0},
        {"text through var", [](Emitter& e) { e.PushString(QStringLiteral("ab")); }, "r", inStoreVarRefString, -1, 0, 2,
         "abr", 0},
        {"constant", [](Emitter& e) { e.PushConst(2); }, "x", inStoreVarConst, 0, 0, 0, "x", 0},
        {"constant through var", [](Emitter& e) { e.PushConst(2); }, "r", inStoreVarRefConst, -1, 0, 0, "r", 0},
        {"variable", [](Emitter& e) { e.PushVar(QStringLiteral("y")); }, "x", inCopyVar, 1, 0, 1, "yx", 0},
        {"variable through var", [](Emitter& e) { e.PushVar(QStringLiteral("y")); }, "r", inCopyVarRef, 1, -1, 1, "yr", 0},
        {"expression", [](Emitter& e) { e.Op(inOperAdd); }, "x", inStoreVar, 0, 0, 0, "x", 1},
        {"expression through var", [](Emitter& e) { e.Op(inOperAdd); }, "r", inStoreVarRef, -1, 0, 0, "r", 1},
    };
    for (const StoreFusionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TluScript script;
        Emitter e(script);
        BeginRoutineR(e);
        c.push(e);
        // Counting instructions before the store tells a rewritten push, which adds nothing, from
        // an appended store.
        const int before = script.Code().Count();
        e.Store(QString::fromLatin1(c.variable));
        ASSERT_EQ(script.Code().Count(), before + c.appended);
        const TSimplifiedCode& ins = *script.LastInstruction();
        EXPECT_EQ(int(ins.Inst), int(c.inst)) << qPrintable(InstructionName(ins.Inst));
        EXPECT_EQ(ins.IntArg, c.intArg);
        // The check on IntArg3 and IntArg4 is skipped for the double store; its constant is read
        // through DoubleArg in the next test.
        if (c.inst != inStoreVarDouble) {
            EXPECT_EQ(ins.IntArg3, c.intArg3);
            EXPECT_EQ(ins.IntArg4, c.intArg4);
        }
        EXPECT_EQ(ins.Text, QString::fromLatin1(c.text));
    }
}

TEST(ScriptFusion, DoubleStoreKeepsTheConstantAndItsSourcePosition)
{
    TluScript script;
    Emitter e(script);
    BeginRoutineR(e);
    // The push itself becomes the store, so this reference stays valid and keeps the source
    // position set on it.
    TSimplifiedCode& push = e.PushDouble(2.5);
    push.SourcePos = 42;
    e.Store(QStringLiteral("y"));
    EXPECT_EQ(int(push.Inst), int(inStoreVarDouble));
    // IntArg 1 is y, the second local.
    EXPECT_EQ(push.IntArg, 1);
    EXPECT_EQ(push.DoubleArg(), 2.5);
    EXPECT_EQ(push.SourcePos, 42);
}

TEST(ScriptFusion, GlobalsAreNeverFused)
{
    TluScript script;
    Emitter e(script);
    e.Globals({QStringLiteral("a"), QStringLiteral("g")});
    e.PushInt(5);
    // The false argument marks an ordinary assignment rather than the declaring store used further
    // down.
    e.s.EmitStoreVariable(*script.FindVariable(QStringLiteral("g")), false);
    const TSimplifiedCode& store = *script.LastInstruction();
    // A global target gets its own instruction holding the global's position, 1 for g. The push is
    // left as it is, and the test expects three instructions in all.
    EXPECT_EQ(int(store.Inst), int(inStoreGlobalVar));
    EXPECT_EQ(store.IntArg, 1);
    EXPECT_EQ(script.Code().Count(), 3);
}

TEST(ScriptFusion, NoFusionAcrossALabelDefinedAfterThePush)
{
    // Jumps to the label expect the store to run; folding it into the push would skip it.
    TluScript script;
    Emitter e(script);
    BeginRoutineR(e);
    e.PushInt(5);
    // The label binds to the store's instruction, so the push and the store must stay separate.
    script.DefineLabel(QStringLiteral("Join"));
    e.Store(QStringLiteral("x"));
    EXPECT_EQ(int(script.LastInstruction()->Inst), int(inStoreVar));
    // LastIndex - 1 is the push, still unchanged.
    EXPECT_EQ(int(script.Code().At(script.LastIndex() - 1)->Inst), int(inPushInteger));
}

TEST(ScriptFusion, AssignmentsToConstantsAndGlobalReferencesAreCompileErrors)
{
    TluScript script;
    Emitter e(script);
    // A global declared with moVar before the routine begins; storing to it is checked at the end.
    script.DeclareVariable(QStringLiteral("g"), -1, 0, true, moVar);
    BeginRoutineR(e);
    TluVariableInfo* c = script.DeclareVariable(QStringLiteral("Limit"), -1, 0, false, moConst);
    e.PushInt(10);
    script.EmitStoreVariable(*c, true); // the declaring store may write the constant
    EXPECT_EQ(int(script.LastInstruction()->Inst), int(inStoreVarInteger));

    // A second, non-declaring store to the constant raises. The inner catch checks the message and
    // rethrows so EXPECT_THROW still sees the error.
    e.PushInt(11);
    EXPECT_THROW(
        {
            try {
                script.EmitStoreVariable(*c, false);
            } catch (const EluCompileError& error) {
                EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Cannot assign a value to constant 'Limit'")));
                throw;
            }
        },
        EluCompileError);
    try {
        // Storing to the global var reference is refused with an internal error text inside a
        // compile error.
        script.EmitStoreVariable(*script.FindVariable(QStringLiteral("g")), false);
        FAIL() << "a global var reference cannot be stored";
    } catch (const EluCompileError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Internal error: Trying to generate StoreGlobalVarRef(g)")));
    }
}

// One expected variable test: the push before it and the fields the fused or appended test
// instruction must carry.
struct VarTestCase {
    const char* name;
    std::function<void(Emitter&)> push;
    TInstruction inst;
    int intArg2;
    int intArg3;
    int intArg4;
    const char* text;
};

TEST(ScriptFusion, VarTestRewritesThePrecedingPushForLabelsDefinedEarlierAndLater)
{
    // Fusion follows the stores: an integer keeps 7 in IntArg4, and text is joined with the tested
    // name as abx with length 2. A variable gives yx, and an expression is left alone with the
    // test appended after it.
    const std::vector<VarTestCase> cases = {
        {"integer", [](Emitter& e) { e.PushInt(7); }, inVarTestInteger, 0, 0, 7, "x"},
        {"double", [](Emitter& e) { e.PushDouble(1.5); }, inVarTestDouble, 0, 0, 0, "x"},
        {"text", [](Emitter& e) { e.PushString(QStringLiteral("ab")); }, inVarTestString, 0, 0, 2, "abx"},
        {"variable", [](Emitter& e) { e.PushVar(QStringLiteral("y")); }, inVarTestVar, 1, 1, 0, "yx"},
        {"expression", [](Emitter& e) { e.Op(inOperAdd); }, inVarTest, 0, 0, 0, "x"},
    };
    for (const bool labelFirst : {true, false}) {
        for (const VarTestCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (labelFirst ? ", label defined before" : ", label defined after"));
            TluScript script;
            Emitter e(script);
            BeginRoutineR(e);
            if (labelFirst)
                script.DefineLabel(QStringLiteral("Match"));
            // With the label defined first, it binds to the Duplicate emitted next, at LastIndex +
            // 1.
            const int targetIndex = script.LastIndex() + 1;
            if (labelFirst)
                e.Op(inDuplicate); // the label's instruction
            c.push(e);
            const TSimplifiedCode* before = script.LastInstruction();
            const int previousIntArg = before->IntArg;
            // Variable 0, x, is tested with the jump going to label Match. The 1 reappears in
            // ByteArg.
            script.EmitVarTest(0, QStringLiteral("x"), 1, QStringLiteral("Match"));
            TSimplifiedCode& test = *script.LastInstruction();
            // With the label defined after the test, its fixup must patch the test's own IntArg
            // when the label binds to the Duplicate.
            if (!labelFirst) {
                script.DefineLabel(QStringLiteral("Match"));
                e.Op(inDuplicate);
            }
            // Either way the test must jump to the Duplicate: the index computed before emitting,
            // or the last index after it.
            const int expectedTarget = labelFirst ? targetIndex : script.LastIndex();
            EXPECT_EQ(int(test.Inst), int(c.inst)) << qPrintable(InstructionName(test.Inst));
            EXPECT_EQ(test.IntArg, expectedTarget);
            EXPECT_EQ(test.ByteArg, 1);
            if (c.inst == inVarTestDouble) {
                EXPECT_EQ(test.IntArg2, 0);
                EXPECT_EQ(test.DoubleArg(), 1.5);
            } else {
                EXPECT_EQ(test.IntArg2, c.intArg2);
                EXPECT_EQ(test.IntArg3, c.intArg3);
                EXPECT_EQ(test.IntArg4, c.intArg4);
            }
            EXPECT_EQ(test.Text, QString::fromLatin1(c.text));
            if (c.inst == inVarTest) {
                // The unfused test is appended; the label's fixup must land on it, not
                // on the instruction before it.
                EXPECT_NE(before, &test);
                EXPECT_EQ(before->IntArg, previousIntArg);
            }
        }
    }
}

TEST(ScriptVariables, ArgumentsGetNegativeIndexesAndLocalsCountFromZero)
{
    TluScript script;
    Emitter e(script);
    // Arguments count up to -1 at the last: a is -2 and b is -1, while locals count from 0.
    // Marking argument 1 by reference sets bit 1, giving mask 2, and makes b a var parameter.
    TluRoutineInfo& routine = e.Begin(QStringLiteral("Two"), {QStringLiteral("a"), QStringLiteral("b")},
                                      {QStringLiteral("c")}, {1});
    EXPECT_EQ(routine.ArgCount, 2);
    EXPECT_EQ(routine.LocalCount(), 1);
    EXPECT_EQ(routine.ByRefArgMask, 2);
    EXPECT_EQ(script.FindVariable(QStringLiteral("A"))->VariableIndex(), -2);
    EXPECT_EQ(script.FindVariable(QStringLiteral("b"))->VariableIndex(), -1);
    EXPECT_EQ(script.FindVariable(QStringLiteral("c"))->VariableIndex(), 0);
    EXPECT_EQ(script.FindVariable(QStringLiteral("b"))->Modifier, moVar);
}

TEST(ScriptVariables, RedeclarationsAreCompileErrors)
{
    TluScript script;
    Emitter e(script);
    script.DeclareVariable(QStringLiteral("G"), -1, 0, true, moNone);
    // Names compare regardless of case, so g repeats the global G.
    EXPECT_THROW(script.DeclareVariable(QStringLiteral("g"), -1, 0, true, moNone), EluCompileError);
    e.Begin(QStringLiteral("R"), {QStringLiteral("a")});
    try {
        // A local named like an argument of the current routine, differing only in case, is a
        // redeclaration.
        script.DeclareVariable(QStringLiteral("A"), -1, 0, false, moNone);
        FAIL();
    } catch (const EluCompileError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Redeclaration of identifier 'A'")));
    }
}

// A script owner whose RequireDeclarations answer the test can switch between look-ups.
class DeclaringOwner : public TluDefaultScriptOwner {
public:
    bool RequireDeclarations() const override { return require; }
    bool require = true;
};

TEST(ScriptVariables, UnknownNamesAreDeclaredOnTheSpotUnlessDeclarationsAreRequired)
{
    DeclaringOwner owner;
    owner.require = false;
    TluScript script(&owner);
    Emitter e(script);
    TluRoutineInfo& routine = e.Begin(QStringLiteral("R"));
    // With declarations not required, an unknown name looked up inside a routine is declared on
    // the spot as a local of that routine, not an argument.
    TluVariableInfo* declared = script.FindVariable(QStringLiteral("fresh"));
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->Routine(), &routine);
    EXPECT_EQ(declared->ArgIndex, -1);
    EXPECT_EQ(routine.LocalCount(), 1);

    owner.require = true;
    // Once declarations are required, the same kind of look-up raises instead.
    try {
        script.FindVariable(QStringLiteral("other"));
        FAIL();
    } catch (const EluCompileError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Undeclared variable 'other'")));
    }
    // With no routine compiling there is no scope for an implicit local, so the look-up raises
    // even without required declarations.
    script.SetCompilingRoutine(nullptr);
    owner.require = false;
    EXPECT_THROW(script.FindVariable(QStringLiteral("atGlobalLevel")), EluCompileError);
}

TEST(ScriptStacks, DepthCountsElementsAfterTheNearestMarker)
{
    TluScript script;
    // A null element acts as a marker that starts a new group on the stack.
    script.PushStack(stIdentifierList, Variant::Null());
    // Depth counts the elements after the nearest marker from zero. It is -1 right after the
    // marker and 2 after a, b and c.
    EXPECT_EQ(script.StackTop(stIdentifierList).Depth, -1);
    for (const char* name : {"a", "b", "c"})
        script.PushStack(stIdentifierList, Variant(name));
    EXPECT_EQ(script.StackTop(stIdentifierList).Depth, 2);
    EXPECT_TRUE(script.StackEmpty(stContext));

    // The operator sits above bit 20 and the value in the low 20 bits; inOperAdd and 7 both
    // round-trip through the stack.
    const int packed = (int(inOperAdd) << 20) + 7;
    script.PushStack(stPendingOperators, Variant(packed));
    const int popped = script.PopStack(stPendingOperators).ToInt();
    EXPECT_EQ(popped >> 20, int(inOperAdd));
    EXPECT_EQ(popped & 0xFFFFF, 7);
}

TEST(ScriptStacks, PoppingOrPeekingAnEmptyStackIsARuntimeError)
{
    TluScript script;
    // Popping, peeking and reading the top of an empty stack share one error that names the stack.
    const std::vector<std::pair<TStackType, std::function<void()>>> cases = {
        {stContext, [&] { script.PopStack(stContext); }},
        {stTempVariables, [&] { script.PeekStack(stTempVariables); }},
        {stPendingOperators, [&] { script.StackTop(stPendingOperators); }},
    };
    for (const auto& [stack, operation] : cases) {
        try {
            operation();
            FAIL() << "no error for " << qPrintable(StackTypeName(stack));
        } catch (const EluScripterRuntime& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("RUNTIME ERROR\r\nEmpty stack when trying to pop element ") + StackTypeName(stack));
        }
    }
}

TEST(ScriptMembers, MemberReferenceCodesPackClassMemberAndKind)
{
    // The member index times 4 sits above the kind in the low two bits, and the class index starts
    // at bit 17. For class 2, member 5 and mkMethodCall this gives 5 * 4 + (2 << 17) + 3 = 262167.
    EXPECT_EQ(TluScript::MemberRefCode(mkMethodCall, 2, 5), (5 * 4) + (2 << 17) + 3);
    TSimplifiedCode ins;
    ins.IntArg3 = 99;
    const TluMemberRef member{3, 32767, QStringLiteral("TForm")};
    TluScript script;
    // SetMemberRef clears IntArg3, stores the code in IntArg4 and copies the class name into
    // MemberClass. Member 32767 fills the 15 bits between bit 2 and bit 17.
    script.SetMemberRef(mkPropertyWrite, &member, ins);
    EXPECT_EQ(ins.IntArg3, 0);
    EXPECT_EQ(uint32_t(ins.IntArg4) >> 17, 3u);
    EXPECT_EQ((ins.IntArg4 >> 2) & 0x7FFF, 32767);
    EXPECT_EQ(ins.IntArg4 & 3, int(mkPropertyWrite));
    EXPECT_EQ(ins.MemberClass, QStringLiteral("TForm"));
    // Without a member the code carries no class or member bits; the test expects 1 for a read.
    script.SetMemberRef(mkPropertyRead, nullptr, ins);
    EXPECT_EQ(ins.IntArg4, 1);
}

TEST(ScriptSource, ResolvedPositionsCountCarriageReturnsAsColumns)
{
    struct Case {
        int offset;
        int row;
        int col;
    };
    // In "ab\r\ncd\r\nxyz", offsets 2 and 3 are the CR and LF, counted as columns 3 and 4 of row
    // 1. Row 2 starts with c at offset 4 and row 3 with x at offset 8, and -1 falls back to 1,1.
    const std::vector<Case> cases = {
        {0, 1, 1}, {1, 1, 2}, {2, 1, 3} /* CR */, {3, 1, 4} /* LF */, {4, 2, 1}, {5, 2, 2}, {8, 3, 1}, {9, 3, 2}, {-1, 1, 1},
    };
    ScriptFixture f([&](Emitter& e) {
        for (const Case& c : cases)
            e.Op(inDuplicate).SourcePos = c.offset;
    });
    f.script.SetSourceText(QStringLiteral("ab\r\ncd\r\nxyz"));
    // Resolving compiles and links the script, then turns each offset into (column << 20) + row.
    f.script.ResolveSourcePositions(true);
    EXPECT_TRUE(f.script.Compiled());
    EXPECT_TRUE(f.script.Linked());
    EXPECT_TRUE(f.script.PositionsResolved());
    for (size_t i = 0; i < cases.size(); ++i) {
        const TSimplifiedCode& ins = *f.script.Code().At(int(i));
        EXPECT_EQ(ins.SourcePos, (cases[i].col << 20) + cases[i].row) << "offset " << cases[i].offset;
        EXPECT_EQ(ins.Row(), cases[i].row);
    }
    // SourcePosText decodes a resolved position: (3 << 20) + 2 is row 2, column 3.
    EXPECT_EQ(f.script.SourcePosText((3 << 20) + 2), QStringLiteral(".\r\nSource position: 2,3"));
}

class RecordingOwner : public TluDefaultScriptOwner {
public:
    // Records each error as message@row,col, swaps in the replacement if one is set, and decides
    // whether the error is shown.
    void CompileErrorEvent(TluScript&, QString& message, int row, int col, bool& show) override
    {
        seen.append(QStringLiteral("%1@%2,%3").arg(message).arg(row).arg(col));
        if (!replacement.isEmpty())
            message = replacement;
        show = showErrors;
    }
    QStringList seen;
    QString replacement;
    bool showErrors = true;
};

TEST(ScriptErrors, CompileErrorsCarryTheUnitPrefixAndPassThroughTheOwner)
{
    RecordingOwner owner;
    TluScript script(&owner);
    script.SetSourceText(QStringLiteral("uses X;\r\n  bad := ;\r\n"));
    script.SetUnitName(QStringLiteral("Utils"));
    try {
        // Offset 11 is the b of bad: the first line and its CRLF take nine characters and two
        // spaces follow, giving row 2, column 3.
        script.CompileError(QStringLiteral("Syntax error"), 11);
        FAIL();
    } catch (const EluCompileError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Unit Utils: Syntax error.\r\nSource position: 2,3"));
    }
    ASSERT_EQ(owner.seen.size(), 1);
    // The owner sees the message with the unit prefix but without the trailing position text.
    EXPECT_EQ(owner.seen[0], QStringLiteral("Unit Utils: Syntax error@2,3"));

    owner.replacement = QStringLiteral("Rewritten");
    try {
        // The owner's replacement becomes the raised message, still followed by the position.
        script.CompileError(QStringLiteral("Syntax error"), 0);
        FAIL();
    } catch (const EluCompileError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Rewritten.\r\nSource position: 1,1"));
    }
    owner.showErrors = false;
    // When the owner declines to show the error, an EAbort is raised instead of the compile error.
    EXPECT_THROW(script.CompileError(QStringLiteral("Syntax error"), 0), EAbort);

    // Debug scripts skip the owner event but still raise the compile error.
    script.SetIsDebugScript(true);
    owner.seen.clear();
    EXPECT_THROW(script.CompileError(QStringLiteral("Syntax error"), 0), EluCompileError);
    EXPECT_TRUE(owner.seen.isEmpty()) << "debug scripts raise no events";
    EXPECT_EQ(script.TempNameBase(), 100000);
}

TEST(ScriptLifecycle, CompileForInfoIgnoresErrorsAndLeavesTheScriptUncompiled)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("R"));
        e.s.CompileError(QStringLiteral("Syntax error"), 0);
        e.Call(QStringLiteral("Nowhere"), 0);
        e.End();
    });
    // CompileForInfo parses the code and records its routines, but neither the reported error nor
    // the unknown call stops it. The script stays uncompiled and LaxMode is false afterwards.
    f.script.CompileForInfo();
    EXPECT_TRUE(f.script.Parsed());
    EXPECT_FALSE(f.script.Compiled());
    EXPECT_FALSE(f.script.LaxMode());
    EXPECT_NE(f.script.ScriptInfo().FindRoutine(QStringLiteral("r")), nullptr);

    f.script.SetUnitName(QStringLiteral("Lib"));
    // A full compile of the same code does raise and leaves the script uncompiled.
    EXPECT_THROW(f.script.Compile(), EluCompileError);
    EXPECT_FALSE(f.script.Compiled());
}

TEST(ScriptLifecycle, CompileRecordsSizeAndUnitAndClearEmptiesEverything)
{
    ScriptFixture f([](Emitter& e) {
        e.BeginMain();
        e.PushInt(1);
        e.s.PushStack(stContext, Variant(1));
        e.End();
    });
    f.script.SetUnitName(QStringLiteral("Main"));
    f.script.Compile();
    EXPECT_TRUE(f.script.Compiled());
    EXPECT_TRUE(f.script.Parsed());
    // CodeSize records the size of the emitted code, expected to be 3 here.
    EXPECT_EQ(f.script.ScriptInfo().CodeSize, 3);
    EXPECT_EQ(f.script.ScriptInfo().UnitName, QStringLiteral("Main"));
    // The main routine is recorded under a fixed name.
    EXPECT_EQ(f.script.ScriptInfo().MainRoutineName(), QStringLiteral("___MAIN___"));

    // Clear drops the code, labels, compile stacks and routines, including the context element
    // pushed during emission, but keeps the one machine.
    f.script.Clear();
    EXPECT_FALSE(f.script.Compiled());
    EXPECT_FALSE(f.script.Parsed());
    EXPECT_EQ(f.script.LastIndex(), -1);
    EXPECT_EQ(f.script.Labels().Count(), 0);
    EXPECT_TRUE(f.script.StackEmpty(stContext));
    EXPECT_EQ(f.script.ScriptInfo().Routines.Count(), 0);
    EXPECT_EQ(f.script.MachineCount(), 1);
}

TEST(ScriptLifecycle, ClearForgetsUsedUnitsAndTheFormDeclaration)
{
    TluScript script;
    // Used units and the form declaration are also part of the state that Clear resets.
    script.AddUsedUnit(TluUsedUnit{QStringLiteral("Forms"), true, false, 5});
    script.SetFormDeclaration(QStringLiteral("TForm1"), QStringLiteral("Unit1.sfm"));
    ASSERT_EQ(script.UsedUnits().size(), 1u);
    EXPECT_EQ(script.FormClassName(), QStringLiteral("TForm1"));
    script.Clear();
    EXPECT_TRUE(script.UsedUnits().empty());
    EXPECT_TRUE(script.FormClassName().isEmpty());
    EXPECT_TRUE(script.FormFileName().isEmpty());
}

TEST(ScriptLifecycle, EditScopesNestAndDropTheCounterWhenAnEditThrows)
{
    TluScript script;
    EXPECT_EQ(script.EditCount(), 0);
    {
        // Each scope raises the edit count on construction and lowers it on destruction, so nested
        // scopes stack.
        TluScriptEditScope outer(script);
        TluScriptEditScope inner(script);
        EXPECT_EQ(script.EditCount(), 2);
    }
    EXPECT_EQ(script.EditCount(), 0);
    try {
        TluScriptEditScope edit(script);
        // The throw unwinds the scope, whose destructor still brings the count back to 0.
        script.Compile(); // no language attached: throws inside the edit
        FAIL();
    } catch (const EluInternalError&) {
    }
    EXPECT_EQ(script.EditCount(), 0);
}

TEST(ScriptLifecycle, WithoutALanguageCompilingIsAnInternalError)
{
    TluScript script;
    try {
        script.Compile();
        FAIL();
    } catch (const EluInternalError& error) {
        // Internal errors start with the INTERNAL ERROR heading line.
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("INTERNAL ERROR\r\n")));
    }
}

TEST(ScriptLifecycle, ChangingTheSourceClearsTheCode)
{
    ScriptFixture f([](Emitter& e) { e.PushInt(1); });
    f.script.Compile();
    ASSERT_TRUE(f.script.Compiled());
    // New source text drops the compiled code. Lines ending in LF, CRLF or a lone CR all split,
    // and the stored text is rebuilt with CRLF after every line.
    f.script.SetSourceText(QStringLiteral("a\nb\r\nc\r"));
    EXPECT_FALSE(f.script.Compiled());
    EXPECT_EQ(f.script.SourceLines(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(f.script.SourceText(), QStringLiteral("a\r\nb\r\nc\r\n"));
}

} // namespace
} // namespace velmora::test
