// Scripts reaching the host: properties and methods of registered classes and
// default instances, class references, `is`, `as` and `with`; and the hooks the
// compiler calls on its host (units, unknown elements, externals, FORM).

#include "host/rtl/RttiProperty.h"
#include "languages/tests/PascalTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {

// Tests how scripts reach host classes and how the compiler calls its host's hooks. The first
// group compiles small sources with a PascalFixture and compares the instructions for by-reference
// arguments, with blocks, class members and bound member calls. The second group runs scripts and
// checks what they print or return. The third drives the owner's hooks (units, unknown elements,
// externals and FORM directives) and checks both what the owner recorded and what the script info
// holds. A final test builds a debug script by hand around a routine prepared beforehand.
VELMORA_IMPLEMENT_CLASS(TPasWidget)
VELMORA_IMPLEMENT_CLASS(TPasGadget)

void TPasWidget::Publish()
{
    // Each property is registered with a getter and a setter member, so Caption, Count and Buddy
    // are all readable and writable from scripts.
    RegisterProperty<TPasWidget>("Caption", &TPasWidget::Caption, &TPasWidget::SetCaption);
    RegisterProperty<TPasWidget>("Count", &TPasWidget::Count, &TPasWidget::SetCount);
    RegisterProperty<TPasWidget>("Buddy", &TPasWidget::Buddy, &TPasWidget::SetBuddy);
}

namespace {

using test::PascalFixture;

// Gives the listing of the fixture's compile, one instruction text per entry.
QStringList CodeOf(PascalFixture& fixture, const QString& source)
{
    return fixture.Code(source);
}

// --- Instructions of host access ---

TEST(PascalHostCode, ByReferenceArgumentsFollowTheCalleesParameters)
{
    PascalFixture fixture;
    // Because g is a global, the listing starts with GlobalPrepare and the jump, so P's Prepare
    // lands at index 2, the @2 in both calls.
    const QStringList code = CodeOf(fixture, QStringLiteral("var g;\n"
                                                            "procedure P(a; var b); begin end;\n"
                                                            "procedure T; var x, y; begin P(x, y); P(g, g); end;\n"
                                                            "begin end."));
    // T is found by its text rather than a fixed index because P's instructions come before it.
    const qsizetype first = code.indexOf(QStringLiteral("Prepare T 2"));
    ASSERT_GE(first, 0) << code.join(u'\n').toStdString();
    // By value: the candidate turns back into a plain push; by reference it stays.
    EXPECT_EQ(code.mid(first + 1, 6),
              (QStringList{QStringLiteral("PushVar x"), QStringLiteral("PushVarByRef y"), QStringLiteral("Call P/2 @2"),
                           QStringLiteral("PushGlobalVar g"), QStringLiteral("PushGlobalVarByRef g"),
                           QStringLiteral("Call P/2 @2")}));
}

TEST(PascalHostCode, LateBoundCallsKeepVariablesByReference)
{
    PascalFixture fixture;
    // v has no declared class, so Fill's parameters are unknown: the variable x is pushed by
    // reference and the constant 1 is pushed plainly.
    const QStringList code = CodeOf(fixture, QStringLiteral("procedure T; var v, x; begin v.Fill(x, 1); end; begin end."));
    EXPECT_EQ(code.mid(2, 4), (QStringList{QStringLiteral("PushVar v"), QStringLiteral("PushVarByRef x"),
                                           QStringLiteral("PushInteger 1"), QStringLiteral("CallProc Fill a2 i-1 m")}));
}

TEST(PascalHostCode, WithObjectTargetsTheHostCallThatFollows)
{
    PascalFixture fixture;
    // Caption is assigned inside the with block, so it is resolved against Widget rather than as a
    // plain name.
    const QStringList code =
        CodeOf(fixture, QStringLiteral("procedure T; begin with Widget do Caption := 'x'; end; begin end."));
    // The with-object is read once into a hidden local, then each member of
    // the block is called on it.
    EXPECT_EQ(code.mid(2, 6), (QStringList{QStringLiteral("CallProc Widget a0 i-2"), QStringLiteral("PushOutput 0"),
                                           QStringLiteral("StoreVar #With1"), QStringLiteral("PushString 'x'"),
                                           QStringLiteral("WithObject Caption"),
                                           QStringLiteral("CallProc Caption a255 i-1")}));
}

TEST(PascalHostCode, ClassMembersAreCalledOnTheClass)
{
    PascalFixture fixture;
    const QStringList code = CodeOf(fixture, QStringLiteral("procedure T; var w; begin w := TPasWidget.Make('a'); "
                                                            "w := TPasWidget; end; begin end."));
    // The class index is read from the registry, so the expected text does not depend on the order
    // in which classes were registered.
    const QString index = QString::number(fixture.WidgetClass().Index());
    EXPECT_EQ(code.mid(2, 5), (QStringList{QStringLiteral("PushString 'a'"),
                                           QStringLiteral("CallClassProc Make a1 i") + index + QStringLiteral(" m"),
                                           QStringLiteral("PushOutput 0"), QStringLiteral("StoreVar w"),
                                           QStringLiteral("PushClass TPasWidget")}));
}

TEST(PascalHostCode, BoundMembersCarryTheirRegistryReference)
{
    PascalFixture fixture;
    // Only the instructions left in fixture.script are needed, so the returned listing is dropped.
    fixture.Code(QStringLiteral("Widget.Grow(2);"));
    const TluClass& widgets = fixture.WidgetClass();
    const TSimplifiedCode* grow = nullptr;
    // Walks the linked instruction list to its end and keeps the last CallProc whose text is Grow.
    for (const TSimplifiedCode* ins = fixture.script.FirstInstruction(); ins; ins = ins->Next) {
        if (ins->Inst == inCallProc && ins->Text == u"Grow")
            grow = ins;
    }
    ASSERT_NE(grow, nullptr);
    // IntArg4 must equal the packed value MemberRefCode builds from the call kind, the widget
    // class's index and Grow's index among its methods.
    EXPECT_EQ(grow->IntArg4, TluScript::MemberRefCode(mkMethodCall, widgets.Index(), widgets.Methods.IndexOf("Grow")));
    EXPECT_EQ(grow->MemberClass, widgets.Name);
    EXPECT_EQ(grow->IntArg, -1); // the widget comes from the stack
}

// --- Running against the host ---

TEST(PascalHost, MemberNamedLikeAKeywordRuns)
{
    PascalFixture fixture;
    // Adds an integer property named End to this fixture's widget class; its getter returns 12
    // through the output argument, and an empty TluHostLink fills the setter place.
    fixture.WidgetClass().DefineProp(QStringLiteral("End"), tkInteger, TluHostLink([](TluVirtualMachine& vm) {
                                         ReturnOutputArg(vm, Variant(12));
                                     }),
                                     TluHostLink());
    // Lower-case end after the dot still reaches the member registered as End, and Run returns
    // what Print wrote.
    EXPECT_EQ(fixture.Run(QStringLiteral("Print(Widget.end);")), QStringLiteral("12"));
}

TEST(PascalHost, ScriptOfStatementsOnlyRuns)
{
    PascalFixture fixture;
    // A bare statement list and a begin...end. block both compile as the main block.
    EXPECT_EQ(fixture.Run(QStringLiteral("Print('x');")), QStringLiteral("x"));
    EXPECT_EQ(fixture.Run(QStringLiteral("begin\n  Print('y');\nend.")), QStringLiteral("y"));
}

TEST(PascalHost, MainBlockResultIsTheRunsResult)
{
    PascalFixture fixture;
    // The main block's Result is what Execute returns, so 6 * 7 gives 42.
    fixture.script.SetSourceText(QStringLiteral("Result := 6 * 7;"));
    EXPECT_EQ(fixture.script.CurrentMachine().Execute().ToInt(), 42);
}

TEST(PascalHost, RoutinesRunByNameWithArguments)
{
    PascalFixture fixture;
    fixture.script.SetSourceText(QStringLiteral("function Add(a, b); begin Result := a + b; end; begin end."));
    // The lower-case name still finds Add, and the two array elements become a and b, giving 2 + 3
    // = 5.
    EXPECT_EQ(fixture.script.CurrentMachine().ExecuteSubroutine(QStringLiteral("add"), Variant::ArrayOf({2, 3})).ToInt(),
              5);
}

// --- Hooks of the compiler host ---

TEST(PascalHostHooks, UsesAndImportsAskForEachUnitInSourceOrder)
{
    PascalFixture fixture;
    // Each entry pairs a unit name with a flag that shows up below as ScriptBased: true for beta,
    // false for the others.
    fixture.owner.units = {{QStringLiteral("alpha"), false}, {QStringLiteral("beta"), true}, {QStringLiteral("gamma"), false}};
    // An empty error text means the compile succeeded.
    ASSERT_EQ(fixture.CompileError(QStringLiteral("uses Alpha, Beta;\nimports Gamma;\nbegin end.")), QString());
    // Requests follow the order of the source and keep its spelling, and Alpha is still matched by
    // the lower-case entry alpha.
    EXPECT_EQ(fixture.owner.unitRequests,
              (QStringList{QStringLiteral("uses Alpha"), QStringLiteral("uses Beta"), QStringLiteral("imports Gamma")}));
    // UsedUnits holds all three, with names as spelled in the source and IsUses telling uses apart
    // from imports.
    const std::vector<TluUsedUnit>& units = fixture.script.UsedUnits();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].Name, QStringLiteral("Alpha"));
    EXPECT_TRUE(units[0].IsUses);
    EXPECT_FALSE(units[0].ScriptBased);
    EXPECT_EQ(units[1].Name, QStringLiteral("Beta"));
    EXPECT_TRUE(units[1].ScriptBased);
    // Zero-based: in 'uses Alpha, Beta' the B is the thirteenth character, so its offset is 12.
    EXPECT_EQ(units[1].SourcePos, 12); // offset of "Beta"
    EXPECT_EQ(units[2].Name, QStringLiteral("Gamma"));
    EXPECT_FALSE(units[2].IsUses);
}

TEST(PascalHostHooks, UnknownElementIsRaisedOnceAndMayDeclareTheName)
{
    PascalFixture fixture;
    TluClass& internal = fixture.registry().InternalClass();
    // The handler checks that it is asked for a plain value without arguments; for Answer it adds
    // a constant to the internal class and sets Result, which lets the compile go on with that
    // name.
    fixture.owner.onUnknownElement = [&internal](TElementContext& context) {
        EXPECT_EQ(context.Mode, emValue);
        EXPECT_FALSE(context.HasArguments);
        if (context.Name.compare(u"Answer", Qt::CaseInsensitive) != 0)
            return;
        internal.AddConstant(QStringLiteral("Answer"), Variant(42));
        context.Result = true;
    };
    // answer compiles to the new constant and prints 42, and the handler was called once, with the
    // name as spelled in the source.
    EXPECT_EQ(fixture.Run(QStringLiteral("Print(answer);")), QStringLiteral("42"));
    EXPECT_EQ(fixture.owner.unknownElements, QStringList{QStringLiteral("answer")});

    fixture.owner.unknownElements.clear();
    // When the handler leaves Result unset, the usual unknown-identifier error follows, again
    // after a single call.
    EXPECT_TRUE(fixture.CompileError(QStringLiteral("Print(Question);"))
                    .startsWith(QStringLiteral("Unknown identifier or variable is not declared: 'Question'")));
    EXPECT_EQ(fixture.owner.unknownElements, QStringList{QStringLiteral("Question")});
}

TEST(PascalHostHooks, ExternalRoutinesAreBoundAndStepAside)
{
    PascalFixture fixture;
    // Two externals: one with a calling convention and an entry name, one with neither.
    ASSERT_EQ(fixture.CompileError(QStringLiteral("function Beep(f, d: Integer): Integer; stdcall; external "
                                                  "'kernel32.dll' name 'MessageBeep';\n"
                                                  "procedure Sleep(ms); external 'libc.so';\n"
                                                  "begin end.")),
              QString());
    // The owner records name=library:entry:convention; without a name clause the entry is the
    // routine's own name, and without a convention it is register.
    EXPECT_EQ(fixture.owner.externals,
              (QStringList{QStringLiteral("Beep=kernel32.dll:MessageBeep:stdcall"),
                           QStringLiteral("Sleep=libc.so:Sleep:register")}));
    const TluScriptInfo& info = fixture.script.ScriptInfo();
    // External routines are stored under an @ prefix, so the plain name finds nothing; the
    // convention is kept and no entry instruction is set.
    ASSERT_NE(info.FindRoutine(QStringLiteral("@Beep")), nullptr);
    EXPECT_EQ(info.FindRoutine(QStringLiteral("Beep")), nullptr);
    EXPECT_EQ(info.FindRoutine(QStringLiteral("@Beep"))->CallingConvention, ccStdCall);
    EXPECT_EQ(info.FindRoutine(QStringLiteral("@Sleep"))->EntryInstruction, nullptr);
}

TEST(PascalHostHooks, FormDirectiveIsRecordedOnce)
{
    PascalFixture fixture;
    // Backtracking skips the comment more than once; the directive counts once.
    ASSERT_EQ(fixture.CompileError(QStringLiteral("{$FORM TMainForm, main.sfm}\nvar a;\nbegin a := 1; end.")),
              QString());
    // The directive text is split at the comma into class and file name, and the class also
    // becomes the script's class name, with IsForm set.
    EXPECT_EQ(fixture.owner.formDirectives, QStringList{QStringLiteral("TMainForm, main.sfm")});
    EXPECT_EQ(fixture.script.FormClassName(), QStringLiteral("TMainForm"));
    EXPECT_EQ(fixture.script.FormFileName(), QStringLiteral("main.sfm"));
    EXPECT_EQ(fixture.script.ScriptInfo().ScriptClassName, QStringLiteral("TMainForm"));
    EXPECT_TRUE(fixture.script.ScriptInfo().IsForm);
    // Other directives and plain comments are no declarations.
    ASSERT_EQ(fixture.CompileError(QStringLiteral("{$R *.res} { FORM TX, y }\nbegin end.")), QString());
    // The next compile clears the form class that the previous compile set.
    EXPECT_TRUE(fixture.script.FormClassName().isEmpty());
}

// A failure of a host hook while compiling is a compile error where the
// compiler was, never an exception without a position.
TEST(PascalHostHooks, HostFailuresBecomeCompileErrors)
{
    PascalFixture fixture;
    // The hook throws; the compile error still starts with the hook's message and carries 1,14,
    // just past 'nothing'.
    fixture.owner.onUnknownElement = [](TElementContext&) { throw EConvertError(QStringLiteral("handler failed")); };
    const QString unknown = fixture.CompileError(QStringLiteral("Print(nothing);"));
    EXPECT_TRUE(unknown.startsWith(QStringLiteral("handler failed"))) << unknown.toStdString();
    EXPECT_EQ(test::ErrorPosition(unknown), QStringLiteral("1,14"));

    // An owner whose FORM hook always throws, used with its own script instead of the fixture.
    struct FailingForms : test::PascalTestOwner {
        void FormDirective(TluScript&, const QString&, const QString&) override
        {
            throw Exception(QStringLiteral("Cannot find form file \"x.sfm\"."));
        }
    } owner;
    TluPascalScript script(&owner);
    script.SetSourceText(QStringLiteral("x := 1; {$FORM TX, x.sfm}"));
    const QString form = test::ErrorOf([&] { script.Compile(); });
    // The thrown message already ends with a period, and the trailer adds another; 1,9 is the
    // comment's opening brace after 'x := 1; '.
    EXPECT_EQ(form, QStringLiteral("Cannot find form file \"x.sfm\"..\r\nSource position: 1,9"));
}

TEST(PascalHostHooks, WithoutRequiredDeclarationsAssignmentsDeclareLocals)
{
    PascalFixture fixture;
    // n is never declared, yet the assignment makes it P's only local, and the run prints 3.
    EXPECT_EQ(fixture.Run(QStringLiteral("procedure P; begin n := 3; Print(n); end;\nbegin P; end.")),
              QStringLiteral("3"));
    const TluRoutineInfo* routine = fixture.script.ScriptInfo().FindRoutine(QStringLiteral("P"));
    ASSERT_NE(routine, nullptr);
    ASSERT_EQ(routine->Variables.Count(), 1);
    EXPECT_EQ(routine->Variables.At(0).VarName, QStringLiteral("n"));

    // The same assignment is refused once declarations are required.
    fixture.owner.requireDeclarations = true;
    EXPECT_TRUE(fixture.CompileError(QStringLiteral("procedure P; begin n := 3; end;\nbegin P; end."))
                    .startsWith(QStringLiteral("Unknown identifier or variable is not declared: 'n'")));
}

TEST(PascalHostHooks, InfoOnlyCompileListsRoutinesDespiteErrors)
{
    PascalFixture fixture;
    fixture.script.SetSourceText(QStringLiteral("procedure A(x); begin Nowhere(x); end;\n"
                                                "function B: Integer; begin Result := 1 end;\n"
                                                "begin A( end."));
    // The source has an unknown call and an unclosed argument list, yet the info-only compile
    // still parses it and lists both routines, with A's single argument; Compiled stays false.
    fixture.script.CompileForInfo();
    EXPECT_FALSE(fixture.script.Compiled());
    EXPECT_TRUE(fixture.script.Parsed());
    QStringList names;
    fixture.script.ScriptInfo().RoutineNames(names);
    EXPECT_TRUE(names.contains(QStringLiteral("A")));
    EXPECT_TRUE(names.contains(QStringLiteral("B")));
    EXPECT_EQ(fixture.script.ScriptInfo().FindRoutine(QStringLiteral("A"))->ArgCount, 1);
}

TEST(PascalHostHooks, WatchSourceFillsTheTemplateInOrder)
{
    PascalFixture fixture;
    const TluScript& script = fixture.script;
    // The name and expression fill the template in order, and the %s inside the expression is kept
    // as written rather than filled again.
    EXPECT_EQ(script.WatchExpressionSource(QStringLiteral("_w_"), QStringLiteral("a + '%s'")),
              QStringLiteral("procedure ____Dummy; begin end;\r\nvar _w_;\r\nbegin\r\n  _w_ := a + '%s';\r\nend;"));
    // The generated source, with a line break appended, compiles and runs without printing
    // anything.
    EXPECT_EQ(fixture.Run(script.WatchExpressionSource(QStringLiteral("w"), QStringLiteral("2 + 3")) +
                          QStringLiteral("\r\n")),
              QString());
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// A watch script compiles its main block as the routine the debugger
// prepared: that routine's variables keep their indexes, no Result is made,
// and hidden names count from the debug base so they cannot meet the
// routine's own.
TEST(PascalDebugScript, MainBlockRunsAsTheContextRoutine)
{
    // Built without a fixture: a routine named Work is added to the script info and given a and b
    // as variables before any source is set.
    test::PascalTestOwner owner;
    TluPascalScript script(&owner);
    script.SetIsDebugScript(true);
    TluRoutineInfo& context = script.ScriptInfo().AddRoutine(QStringLiteral("Work"), nullptr, true);
    script.SetCompilingRoutine(&context);
    script.DeclareVariable(QStringLiteral("a"), 0, 0, false, moNone);
    script.DeclareVariable(QStringLiteral("b"), -1, 0, false, moNone);
    script.SetCompilingRoutine(nullptr);
    script.SetDebugContextRoutine(&context);

    // The source has the same shape WatchExpressionSource produces, plus a for loop over the
    // undeclared i.
    script.SetSourceText(QStringLiteral("procedure ____Dummy; begin end;\r\nvar w;\r\nbegin\r\n  w := a + b;\r\n"
                                        "  for i := 1 to 2 do w := w + i;\r\nend;"));
    script.Compile();
    QStringList code;
    for (const TSimplifiedCode* ins = script.FirstInstruction(); ins; ins = ins->Next)
        code << test::DescribeInstruction(*ins);
    // The main block appears as Work's Prepare instead of ___MAIN___, and its first statement
    // reads a and b from Work's variables.
    const qsizetype main = code.indexOf(QStringLiteral("Prepare Work 4"));
    ASSERT_GE(main, 0) << code.join(u'\n').toStdString();
    EXPECT_EQ(code.mid(main + 1, 4), (QStringList{QStringLiteral("PushVar a"), QStringLiteral("PushVar b"),
                                                  QStringLiteral("OperAdd"), QStringLiteral("StoreVar w")}));
    // The hidden for-limit name here is #ForStop100001, where an ordinary compile names its first
    // one #ForStop1.
    EXPECT_TRUE(code.contains(QStringLiteral("StoreVarInteger #ForStop100001=2")));
    EXPECT_EQ(code.last(), QStringLiteral("Ret"));
    // The block ends in a bare Ret, with no PushVar Result before it.
    EXPECT_NE(code.value(code.size() - 2), QStringLiteral("PushVar Result"));
    // w is appended after a and b, at index 2 of Work's variables.
    EXPECT_EQ(context.Variables.At(2).VarName, QStringLiteral("w"));
}

} // namespace
} // namespace velmora
