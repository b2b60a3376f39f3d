// Members bound by name at run time: property reads and writes and method
// calls on objects (registering their classes on first use), host records
// and automation objects, with every message of the late-bound handlers.
#include "RegistryTestSupport.h"

#include "engine/RecordWrapper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora {

// A host record as scripts see it: a wrapper holding a copy.
class TRegPointWrapper : public TluRecordWrapper {
    // This macro gives the wrapper the class reference that StaticClass returns, which the record
    // test passes to DefineClass so that members can be found on a wrapper.
    VELMORA_CLASS(TRegPointWrapper, TluRecordWrapper)
    TRegPointWrapper() = default;
    TRegPointWrapper(int x, int y) : x(x), y(y) {}
    // These are the fields that the X property handlers read and write in the record test; they
    // start at 0 unless the two-argument constructor sets them.
    int x = 0, y = 0;
};
VELMORA_IMPLEMENT_CLASS(TRegPointWrapper)

namespace test {
namespace {

using ::testing::HasSubstr;

// This is the first parameter of every emitted routine, so the first element of the input array
// that Run receives becomes the target of the access.
const QString kObj = QStringLiteral("obj");
// EmitLate pushes the first argc of these names, so argc can be at most 3.
const QStringList kArgs = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

// "Late"(obj, a, b, c): one late-bound access with argc of the arguments.
void EmitLate(Emitter& e, TluMemberKind kind, const QString& name, int argc, bool callSyntax = false)
{
    // The routine declares four parameters that are filled by position from the input array given
    // to Run.
    e.Begin(QStringLiteral("Late"), QStringList{kObj} + kArgs);
    // For a write, the value is pushed before the object, the same order that SetX and the
    // dispatch test use. Writes take the value from a and pass 255 as the count, whatever argc is.
    if (kind == mkPropertyWrite) {
        e.PushVar(kArgs[0]);
        e.PushVar(kObj);
        HostCall(e, kind, name, nullptr, 255);
    } else {
        e.PushVar(kObj);
        for (int i = 0; i < argc; ++i)
            e.PushVar(kArgs[i]);
        // The target is pushed first, then argc arguments. For example, with argc 2 the stack
        // holds obj, a, b before the host call.
        TSimplifiedCode& ins = HostCall(e, kind, name, nullptr, argc);
        // A WordArg of 1 marks call syntax. A property read with it set gives "cannot be called as
        // a method", while the same read without it succeeds.
        ins.WordArg = callSyntax ? 1 : 0;
        // This copies the access's value to the routine's output, so Run returns it. Writes push
        // no output.
        e.Op(inPushOutput, 0);
    }
    e.End();
}

void DefineWidgetMembers(TluClasses& classes)
{
    TluClass& entry = classes.DefineClass(TRegWidget::StaticClass());
    // Greet has 2 parameters and 1 of them optional, so it accepts 1 to 2 arguments. With one
    // argument it ends with "!"; for example, Bob gives "Hello Bob!" and Bob, ? gives "Hello
    // Bob?".
    entry.DefineMethod(QStringLiteral("Greet"), 2, 12, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                           const QString end = InputArgCount(vm) > 1 ? GetInputArgAsString(vm, 1) : QStringLiteral("!");
                           ReturnOutputArg(vm, Variant(QStringLiteral("Hello ") + GetInputArgAsString(vm, 0) + end));
                       }),
                       false, 1);
    // Exact has no optional parameter, so one argument is reported as "Expected 2 parameters" with
    // no range.
    entry.DefineMethod(QStringLiteral("Exact"), 2, 0, nullptr, TluHostLink([](TluVirtualMachine&) {}));
    // An empty host link gives a method that is registered but can't be called; calling it reports
    // "was not defined".
    entry.DefineMethod(QStringLiteral("NoProc"), 0, 0, nullptr, TluHostLink());
    // WriteOnly has an empty getter, so reading it fails, while its setter stores the value into
    // count.
    entry.DefineProp(QStringLiteral("WriteOnly"), tkInteger, TluHostLink(),
                     TluHostLink([](TluVirtualMachine& vm) { CurrentObjectAs<TRegWidget>(vm)->count = GetInputArgAsInteger(vm, 0); }));
}

TEST(RegistryLateBinding, MembersAreFoundByNameWithTheirMessages)
{
    struct Case {
        TluMemberKind kind;
        const char* name;
        int argc;
        bool callSyntax;
        Variant expected;     // when no error
        const char* message;  // the error, or nullptr
    };
    // This is the expected value for cases whose result is never compared.
    const Variant none;
    const std::vector<Case> cases = {
        {mkPropertyRead, "caption", 0, false, Variant(QStringLiteral("cap")), nullptr},
        {mkPropertyRead, "Greet", 1, false, Variant(QStringLiteral("Hello Bob!")), nullptr},
        {mkPropertyRead, "Caption", 0, true, none, "Property 'Caption' cannot be called as a method"},
        {mkPropertyRead, "WriteOnly", 0, false, none, "Property 'WriteOnly' cannot be readed"},
        {mkPropertyRead, "Nope", 0, false, none, "Unknown property or method: 'Nope'"},
        {mkPropertyWrite, "caption", 1, false, none, nullptr},
        {mkPropertyWrite, "Serial", 1, false, none, "Property 'Serial' cannot be written"},
        {mkPropertyWrite, "Greet", 1, false, none, "Assign to method 'Greet' is not allowed"},
        {mkPropertyWrite, "Nope", 1, false, none, "Unknown property: 'Nope'"},
        // Within the optional count; all given; one fewer than the minimum; too many.
        {mkMethodCall, "greet", 1, true, Variant(QStringLiteral("Hello Bob!")), nullptr},
        {mkMethodCall, "Greet", 2, true, Variant(QStringLiteral("Hello Bob?")), nullptr},
        {mkMethodCall, "Greet", 0, true, none, "Not enough actual parameters for method 'Greet'. Expected 1 to 2 parameters"},
        {mkMethodCall, "Greet", 3, true, none, "Too many parameters for method 'Greet'. Expected 2 parameters"},
        {mkMethodCall, "Exact", 1, true, none, "Not enough actual parameters for method 'Exact'. Expected 2 parameters"},
        {mkMethodCall, "Nope", 0, true, none, "Unknown method: 'Nope'"},
        {mkMethodCall, "NoProc", 0, true, none, "Method 'NoProc' was not defined"},
    };
    for (const Case& c : cases) {
        // Each failure is labelled with its kind number, member name and argc, because all cases
        // run through the same code.
        SCOPED_TRACE(QStringLiteral("%1 %2/%3").arg(int(c.kind)).arg(QLatin1String(c.name)).arg(c.argc).toStdString());
        // A fresh fixture for each case keeps classes and errors from one case out of the next.
        RegistryFixture f;
        DefineWidgetMembers(f.classes());
        f.SetCode([&](Emitter& e) { EmitLate(e, c.kind, QString::fromLatin1(c.name), c.argc, c.callSyntax); });
        TRegWidget widget;
        widget.caption = QStringLiteral("cap");
        // The array fills obj, a, b and c. With argc 1 the call receives Bob, with 2 it receives
        // Bob and ?, and with 3 the extra x makes Greet fail. A write stores a, so caption becomes
        // Bob.
        const Variant input = Variant::ArrayOf({HandleOf(&widget), Variant(QStringLiteral("Bob")), Variant(QStringLiteral("?")),
                                                Variant(QStringLiteral("x"))});
        if (c.message) {
            // Every error case must carry both its own message and the source position.
            const QString message = ErrorOf([&] { f.Run(QStringLiteral("Late"), input); });
            EXPECT_THAT(message.toStdString(), HasSubstr(c.message));
            // The source position goes with the message.
            EXPECT_THAT(message.toStdString(), HasSubstr("Source position"));
            continue;
        }
        const Variant result = f.Run(QStringLiteral("Late"), input);
        // A write returns nothing to compare, so its effect is checked on the widget instead.
        if (c.kind == mkPropertyWrite)
            EXPECT_EQ(widget.caption, QStringLiteral("Bob"));
        else
            EXPECT_TRUE(result == c.expected) << result.DumpText().toStdString();
    }
}

TEST(RegistryLateBinding, WritingAPropertyByNameStoresTheValue)
{
    RegistryFixture f;
    DefineWidgetMembers(f.classes());
    // The lower-case name still reaches WriteOnly's setter, which shows that write lookup ignores
    // case.
    f.SetCode([](Emitter& e) { EmitLate(e, mkPropertyWrite, QStringLiteral("writeonly"), 1); });
    TRegWidget widget;
    f.Run(QStringLiteral("Late"), Variant::ArrayOf({HandleOf(&widget), Variant(31)}));
    EXPECT_EQ(widget.count, 31);
}

TEST(RegistryLateBinding, AnUnregisteredObjectRegistersItsClassOnFirstUse)
{
    RegistryFixture f;
    // No members are defined here; Weight must come from a class registered during the run.
    f.SetCode([](Emitter& e) { EmitLate(e, mkPropertyRead, QStringLiteral("Weight"), 0); });
    // This checks that the class is not yet registered, so a hit after the run can only come from
    // first use.
    ASSERT_EQ(f.classes().FindClass(QStringLiteral("TRegOther")), nullptr);
    TRegOther other;
    other.weight = 64;
    EXPECT_EQ(f.Run(QStringLiteral("Late"), HandleOf(&other)).ToInt(), 64);
    const TluClass* entry = f.classes().FindClass(QStringLiteral("TRegOther"));
    ASSERT_NE(entry, nullptr);
    // The entry that was added must refer to the object's own class.
    EXPECT_EQ(entry->ClassRef, TRegOther::StaticClass());
}

TEST(RegistryLateBinding, ATargetThatIsNoObjectOrRecordIsRefused)
{
    // The handle outlives the object it names, so the stale case checks a freed object.
    auto freed = std::make_unique<TRegWidget>();
    const Variant stale = HandleOf(freed.get());
    freed.reset();
    struct Case {
        TluMemberKind kind;
        Variant target;
        const char* message;
    };
    // Each of these targets is neither a live object nor a record; the message says property or
    // method according to the kind.
    const std::vector<Case> cases = {
        {mkPropertyRead, Variant(QStringLiteral("text")), "Object or Record required to access property: 'Caption'"},
        {mkPropertyWrite, Variant(0), "Object or Record required to access property: 'Caption'"},
        {mkMethodCall, Variant(2.5), "Object or Record required to access method: 'Caption'"},
        {mkPropertyRead, stale, "Object or Record required to access property: 'Caption'"},
        {mkPropertyRead, Variant::Null(), "Object or Record required to access property: 'Caption'"},
    };
    for (const Case& c : cases) {
        RegistryFixture f;
        f.SetCode([&](Emitter& e) { EmitLate(e, c.kind, QStringLiteral("Caption"), 0, c.kind == mkMethodCall); });
        const QString message =
            ErrorOf([&] { f.Run(QStringLiteral("Late"), Variant::ArrayOf({c.target, Variant(1)})); });
        EXPECT_THAT(message.toStdString(), HasSubstr(c.message)) << c.target.DumpText().toStdString();
    }
}

TEST(RegistryLateBinding, HostRecordsAreReachedThroughTheirWrapper)
{
    RegistryFixture f;
    // Late binding looks members up on the class's own entry; an alias receives them too.
    TluClass& point = f.classes().DefineClass(TRegPointWrapper::StaticClass());
    // The alias is defined before X is added to point, yet it still finds X at the end.
    const TluClass& alias = f.classes().DefineClass(TRegPointWrapper::StaticClass(), QStringLiteral("TPoint"));
    point.DefineProp(QStringLiteral("X"), tkInteger,
                     TluHostLink([](TluVirtualMachine& vm) { ReturnOutputArg(vm, Variant(CurrentObjectAs<TRegPointWrapper>(vm)->x)); }),
                     TluHostLink([](TluVirtualMachine& vm) { CurrentObjectAs<TRegPointWrapper>(vm)->x = GetInputArgAsInteger(vm, 0); }));
    f.SetCode([](Emitter& e) {
        // The lower-case x reaches the property registered as X.
        EmitLate(e, mkPropertyRead, QStringLiteral("x"), 0);
        e.Begin(QStringLiteral("SetX"), {kObj, QStringLiteral("v")});
        e.PushVar(QStringLiteral("v"));
        e.PushVar(kObj);
        HostCall(e, mkPropertyWrite, QStringLiteral("X"), nullptr, 255);
        e.End();
    });
    auto* wrapper = new TRegPointWrapper(3, 4);
    const Variant record = TluRecordWrapper::ToVariant(wrapper);
    // The variant must give back the same wrapper pointer, so reads and writes reach this
    // instance.
    EXPECT_EQ(AsRecordWrapper(record), wrapper);
    EXPECT_EQ(f.Run(QStringLiteral("Late"), record).ToInt(), 3);
    f.Run(QStringLiteral("SetX"), Variant::ArrayOf({record, Variant(8)}));
    // The write went through the wrapper into the record's own field.
    EXPECT_EQ(wrapper->x, 8);
    // A plain integer is not a record, so the lookup yields null.
    EXPECT_EQ(AsRecordWrapper(Variant(5)), nullptr);
    EXPECT_NE(alias.FindProperty(QStringLiteral("X")), nullptr);
}

// Records what the automation layer was asked.
struct RecordingAutomation : TluAutomation {
    Variant Invoke(IInterface*, const QString& name, InvokeKind kind, const std::vector<Variant>& arguments) override
    {
        calls.push_back({name, kind, arguments});
        // Prefixing the name lets the output show which call produced each value.
        return Variant(QStringLiteral("auto:") + name);
    }
    struct Call {
        QString name;
        InvokeKind kind;
        std::vector<Variant> arguments;
    };
    std::vector<Call> calls;
};

TEST(RegistryLateBinding, DispatchValuesBecomeAutomationCallsWithIndexesFirst)
{
    RegistryFixture f;
    RecordingAutomation automation;
    f.registry().Automation = &automation;
    f.SetCode([](Emitter& e) {
        e.Begin(QStringLiteral("Go"), {kObj});
        // obj.Item[1, 2] := 'v'
        e.PushString(QStringLiteral("v"));
        e.PushVar(kObj);
        e.PushInt(1);
        e.PushInt(2);
        // The last argument matches the number of indexes pushed after the object: 2 here and 1
        // for Cells. The value v was pushed first, yet automation receives it after the indexes,
        // as 1,2,v.
        HostCall(e, mkPropertyWrite, QStringLiteral("Item"), nullptr, 255, -1, 2);
        // obj.Cells[7]
        e.PushVar(kObj);
        e.PushInt(7);
        HostCall(e, mkPropertyRead, QStringLiteral("Cells"), nullptr, 0, -1, 1);
        e.Op(inPushOutput, 0);
        // obj.Run('a', 'b')
        e.PushVar(kObj);
        e.PushString(QStringLiteral("a"));
        e.PushString(QStringLiteral("b"));
        HostCall(e, mkMethodCall, QStringLiteral("Run"), nullptr, 2);
        e.Op(inPushOutput, 0);
        e.End();
    });
    // The interface has no members; Invoke ignores the pointer, so the value serves only as a
    // dispatch target.
    struct Dispatch : IInterface {};
    const Variant object = Variant::FromDispatch(new Dispatch);
    const Variant result = f.Run(QStringLiteral("Go"), object);
    // Each of the three accesses must reach automation exactly once.
    ASSERT_EQ(automation.calls.size(), 3u);
    const auto texts = [](const std::vector<Variant>& values) {
        QStringList list;
        for (const Variant& v : values)
            list.append(v.ToString());
        return list.join(QLatin1Char(','));
    };
    EXPECT_EQ(automation.calls[0].kind, TluAutomation::ikPropertyPut);
    EXPECT_EQ(texts(automation.calls[0].arguments), QStringLiteral("1,2,v"));
    EXPECT_EQ(automation.calls[1].kind, TluAutomation::ikMethodOrGet);
    EXPECT_EQ(texts(automation.calls[1].arguments), QStringLiteral("7"));
    EXPECT_EQ(automation.calls[2].name, QStringLiteral("Run"));
    EXPECT_EQ(texts(automation.calls[2].arguments), QStringLiteral("a,b"));
    // The second output pushed is the Run call's value.
    EXPECT_EQ(result.ArrayGet({1}).ToString(), QStringLiteral("auto:Run"));

    // Without an automation layer, the first access, the write to Item, fails, and the error names
    // that member.
    f.registry().Automation = nullptr;
    EXPECT_THAT(ErrorOf([&] { f.Run(QStringLiteral("Go"), object); }).toStdString(),
                HasSubstr("Automation calls are not available to access 'Item'"));
}

} // namespace
} // namespace test
} // namespace velmora
