// Script information: declarations with their positions, system type codes,
// result classes, rebuilding routine entries after loading, and reading and
// writing variable values of a running script.
#include "RegistryTestSupport.h"

#include "engine/EngineErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using ::testing::HasSubstr;

TEST(ScriptInfoDeclarations, RoutinesListArgumentsFirstWithPositions)
{
    RegistryFixture f([](Emitter& e) {
        e.Globals({QStringLiteral("Total")});
        // The last list marks argument 1 as a var argument, which gives ByRefArgMask 2 (bit 1) and
        // b's modifier moVar.
        e.Begin(QStringLiteral("Mix"), {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("t")}, {1});
        e.End();
    });
    f.script.Compile();
    const TluScriptInfo& info = f.script.ScriptInfo();
    // Routine lookup ignores case: "MIX" finds the routine declared as "Mix".
    const TluRoutineInfo* mix = info.FindRoutine(QStringLiteral("MIX"));
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->ArgCount, 2);
    EXPECT_EQ(mix->ByRefArgMask, 2);
    EXPECT_EQ(mix->LocalCount(), 1);
    struct Case {
        const char* name;
        int index;
        int argIndex;
        TluModifier modifier;
    };
    // Arguments take negative indices counting up to -1 in declaration order, and locals start at
    // 0. ArgIndex is -1 for anything that is not an argument.
    const std::vector<Case> cases = {{"a", -2, 0, moNone}, {"b", -1, 1, moVar}, {"t", 0, -1, moNone}};
    for (const Case& c : cases) {
        const TluVariableInfo* variable = mix->Variables.Find(QString::fromLatin1(c.name).toUpper());
        ASSERT_NE(variable, nullptr) << c.name;
        EXPECT_EQ(variable->VariableIndex(), c.index) << c.name;
        EXPECT_EQ(variable->ArgIndex, c.argIndex) << c.name;
        EXPECT_EQ(variable->Modifier, c.modifier) << c.name;
        EXPECT_EQ(variable->Routine(), mix);
        EXPECT_EQ(variable->Info(), &info);
        EXPECT_FALSE(variable->Global);
    }
    // Variable lookup ignores case too: Find with "total" finds the global "Total", whose index
    // counts from 0 among the globals.
    const TluVariableInfo* total = info.Globals.Find(QStringLiteral("total"));
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->Global);
    EXPECT_EQ(total->VariableIndex(), 0);
    EXPECT_EQ(total->Visibility, vvPublic);
    QStringList names(QStringLiteral("stale"));
    // RoutineNames replaces the list's previous contents rather than appending, and keeps the
    // declared spelling.
    info.RoutineNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Mix")});
}

TEST(ScriptInfoDeclarations, SystemTypesFollowTheTypeNameOrTheDeclaredClass)
{
    RegistryFixture f;
    // Defining TRegWidget registers its ancestors as well, so the "TObject" case below also
    // resolves to a class.
    f.classes().DefineClass(TRegWidget::StaticClass()); // and its ancestors, TObject among them
    TluVariableInfo& variable = f.script.ScriptInfo().Globals.Add(QStringLiteral("v"));
    struct Case {
        const char* typeDecl;
        int systemType;
        const char* className;
    };
    // Type names match without regard to case ("pchar", "real", "string"). Each registered class
    // gets the same code as TObject along with its class name, while an unknown name gets -1 and
    // an empty class name.
    const std::vector<Case> cases = {
        {"Integer", 0, ""},           {"TRegWidget", 7, "TRegWidget"}, {"TUnknown", -1, ""},  {"string", 17, ""},
        {"Byte", 502, ""},            {"TDateTime", 1112, ""},         {"pchar", 10, ""},     {"PWideChar", 10, ""},
        {"TObject", 7, "TObject"},           {"real", 1012, ""},              {"WideString", 15, ""}, {"Cardinal", 200, ""},
    };
    for (const Case& c : cases) {
        variable.TypeDecl = QString::fromLatin1(c.typeDecl);
        variable.SetDeclaredClassName(variable.TypeDecl);
        EXPECT_EQ(variable.SystemType, c.systemType) << c.typeDecl;
        EXPECT_EQ(variable.DeclaredClassName(), QString::fromLatin1(c.className)) << c.typeDecl;
    }
    // A free-standing info has no registry: every class name stays unresolved.
    TluScriptInfo alone;
    TluVariableInfo& free = alone.Globals.Add(QStringLiteral("w"));
    free.TypeDecl = QStringLiteral("TRegWidget");
    free.SetDeclaredClassName(free.TypeDecl);
    EXPECT_EQ(free.SystemType, -1);
    EXPECT_EQ(free.DeclaredClass(), nullptr);
}

TEST(ScriptInfoDeclarations, AResultTypeNamesItsRegisteredClass)
{
    RegistryFixture f;
    TluClass& widget = f.classes().DefineClass(TRegWidget::StaticClass());
    TluRoutineInfo& routine = f.script.ScriptInfo().AddRoutine(QStringLiteral("Make"), nullptr, true);
    // ResultClass is found without regard to case, while ResultTypeDecl keeps the text as given.
    // Setting a non-class type clears ResultClass back to null.
    routine.SetResultTypeDecl(QStringLiteral("tregwidget"));
    EXPECT_EQ(routine.ResultClass(), &widget);
    EXPECT_EQ(routine.ResultTypeDecl(), QStringLiteral("tregwidget"));
    routine.SetResultTypeDecl(QStringLiteral("Integer"));
    EXPECT_EQ(routine.ResultClass(), nullptr);
}

TEST(ScriptInfoDeclarations, RebuildingEntriesRestoresThemFromThePrepareInstructions)
{
    RegistryFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("One"));
        e.End();
        e.Begin(QStringLiteral("Two"), {QStringLiteral("x")});
        e.End();
    });
    f.script.Compile();
    TluScriptInfo& info = f.script.ScriptInfo();
    TSimplifiedCode* one = info.FindRoutine(QStringLiteral("One"))->EntryInstruction;
    TSimplifiedCode* two = info.FindRoutine(QStringLiteral("Two"))->EntryInstruction;
    ASSERT_TRUE(one && two);
    // Loaded information carries no entries, and may lack a routine altogether.
    info.Clear();
    info.AddRoutine(QStringLiteral("two"), nullptr, false);
    info.RebuildEntries(f.script.Code());
    ASSERT_NE(info.FindRoutine(QStringLiteral("One")), nullptr);
    EXPECT_EQ(info.FindRoutine(QStringLiteral("One"))->EntryInstruction, one);
    EXPECT_EQ(info.FindRoutine(QStringLiteral("Two"))->EntryInstruction, two);
    // Rebuilding also records the number of instructions in the code.
    EXPECT_EQ(info.CodeSize, f.script.Code().Count());
}

// Values of a running script, read and written from a host method that the
// script calls: "Peek" runs the test's probe inside the call.
struct ValueFixture : RegistryFixture {
    // Peek captures this and calls probe at the time of the call, so each test can swap in its own
    // probe after construction.
    ValueFixture()
    {
        registry().InternalClass().DefineMethod(QStringLiteral("Peek"), 0, 0, nullptr,
                                                TluHostLink([this](TluVirtualMachine&) { probe(); }));
        const TluClass& internal = registry().InternalClass();
        const TluMemberRef peek = MethodRef(internal, QStringLiteral("Peek"));
        // Ahead of ___MAIN___, G is set to 7. A stores 5 in y, calls Peek and then B, and returns
        // y and arg. C takes v by reference (argument 0 is marked as a var argument). RunC passes
        // its local w, set to 1, to C by reference and returns w.
        SetCode([peek](Emitter& e) {
            e.Globals({QStringLiteral("G")});
            e.PushInt(7);
            e.s.EmitStoreVariable(*e.s.FindVariable(QStringLiteral("G")), false);
            e.Jump(inJump, QStringLiteral("___MAIN___"));
            e.Begin(QStringLiteral("A"), {QStringLiteral("arg")}, {QStringLiteral("y")});
            e.PushInt(5);
            e.Store(QStringLiteral("y"));
            HostCall(e, mkMethodCall, QStringLiteral("Peek"), &peek, 0, 0);
            e.Call(QStringLiteral("B"), 0);
            e.PushVar(QStringLiteral("y"));
            e.PushVar(QStringLiteral("arg"));
            e.End();
            e.Begin(QStringLiteral("B"));
            HostCall(e, mkMethodCall, QStringLiteral("Peek"), &peek, 0, 0);
            e.End();
            e.Begin(QStringLiteral("C"), {QStringLiteral("v")}, {}, {0});
            HostCall(e, mkMethodCall, QStringLiteral("Peek"), &peek, 0, 0);
            e.End();
            e.Begin(QStringLiteral("RunC"), {}, {QStringLiteral("w")});
            e.PushInt(1);
            e.Store(QStringLiteral("w"));
            e.Op(inPushVarByRef, e.s.FindVariable(QStringLiteral("w"))->VariableIndex());
            e.Call(QStringLiteral("C"), 1);
            e.PushVar(QStringLiteral("w"));
            e.End();
            e.BeginMain();
            e.End();
        });
        // Compiling here is what leaves G holding 7 before any test runs a routine.
        script.Compile();
    }
    TluVariableInfo& Local(const char* routine, const char* name)
    {
        // Neither lookup is checked, so the routine and the variable must exist.
        return *script.ScriptInfo().FindRoutine(QString::fromLatin1(routine))->Variables.Find(QString::fromLatin1(name));
    }
    // A probe that does nothing, so that Peek calls are harmless until a test assigns one.
    std::function<void()> probe = [] {};
};

TEST(ScriptInfoValues, GlobalsAreReadAfterInitializationAndWritten)
{
    ValueFixture f;
    TluVariableInfo& global = *f.script.ScriptInfo().Globals.Find(QStringLiteral("G"));
    EXPECT_EQ(global.Value().ToInt(), 7);
    global.SetValue(Variant(8));
    EXPECT_EQ(global.Value().ToInt(), 8);
}

TEST(ScriptInfoValues, ALocalIsAvailableOnlyWhileItsRoutineRuns)
{
    ValueFixture f;
    TluVariableInfo& y = f.Local("A", "y");
    TluVariableInfo& arg = f.Local("A", "arg");
    // Outside any run, both reading and writing a local fail, naming the variable and its routine.
    EXPECT_EQ(ErrorOf([&] { y.Value(); }),
              QStringLiteral("ScriptInfo ERROR\r\nVariable 'y' is only available while routine 'A' is running"));
    EXPECT_EQ(ErrorOf([&] { y.SetValue(Variant(1)); }),
              QStringLiteral("ScriptInfo ERROR\r\nVariable 'y' is only available while routine 'A' is running"));

    std::vector<QString> errors;
    int calls = 0;
    f.probe = [&] {
        // The first Peek call comes from A itself; the second comes from B, which A calls after
        // it.
        if (calls++ == 0) {
            // Inside A: read and write its own variables.
            EXPECT_EQ(y.Value().ToInt(), 5);
            EXPECT_EQ(arg.Value().ToString(), QStringLiteral("in"));
            y.SetValue(Variant(9));
            return;
        }
        // Inside B, called from A.
        errors.push_back(ErrorOf([&] { y.Value(); }));
        errors.push_back(ErrorOf([&] { y.SetValue(Variant(0)); }));
    };
    const Variant result = f.Run(QStringLiteral("A"), Variant(QStringLiteral("in")));
    ASSERT_TRUE(result.IsArray());
    // Element 0 is y. It reads 9 rather than 5 because the write made inside the probe went into
    // A's live frame.
    EXPECT_EQ(result.ArrayGet({0}).ToInt(), 9);
    ASSERT_EQ(errors.size(), 2u);
    // While B runs, A's frame exists but is not the current one. The read names both routines,
    // while the write names only B.
    EXPECT_EQ(errors[0],
              QStringLiteral("ScriptInfo ERROR\r\nVariable 'y' of routine 'A' is not available during execution of routine 'B'"));
    EXPECT_EQ(errors[1], QStringLiteral("ScriptInfo ERROR\r\nVariable 'y' is not available during execution of routine 'B'"));
}

TEST(ScriptInfoValues, AVarArgumentIsReadAndWrittenThroughItsReference)
{
    ValueFixture f;
    TluVariableInfo& v = f.Local("C", "v");
    f.probe = [&] {
        // v reads RunC's w through the reference, so it reads 1. Writing 40 lands in w, which RunC
        // then returns.
        EXPECT_EQ(v.Value().ToInt(), 1);
        v.SetValue(Variant(40));
    };
    EXPECT_EQ(f.Run(QStringLiteral("RunC")).ToInt(), 40);
}

} // namespace
} // namespace velmora::test
