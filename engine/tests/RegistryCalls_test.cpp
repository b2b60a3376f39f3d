// Host calls run by the machine: bound getters, setters and methods with
// var arguments, the machine interface seen by wrappers, default instances,
// class-level calls, with-objects and indexed properties.
#include "RegistryTestSupport.h"

#include "engine/MachineOps.h"

#include "engine/EngineErrors.h"
#include "host/rtl/Exceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using ::testing::HasSubstr;

// Checks how the machine runs bound host calls: property reads and writes, methods with var
// arguments, class-level calls, and calls on default instances or with-objects. Each test
// registers classes or named instances in the fixture's registry and builds TluMemberRef bindings.
// It then emits routines whose HostCall instruction carries the member kind, name, binding and
// argument count, and runs them with f.Run on objects passed as handles. Wrappers are TluHostLink
// lambdas that read inputs and the current object through the machine interface helpers and answer
// with ReturnOutputArg, which the script fetches with PushOutput 0. Failures are checked through
// the error text from ErrorOf.
const QString kObj = QStringLiteral("obj");
const QString kValue = QStringLiteral("value");

// Routines "Write"(obj, value) and "Read"(obj) on one property, bound at link time.
void EmitPropertyAccess(Emitter& e, const TluClass& entry, const QString& property)
{
    const TluMemberRef ref = PropertyRef(entry, property);
    e.Begin(QStringLiteral("Write"), {kObj, kValue});
    // The value goes below the object: a write pushes it first and the target after it.
    e.PushVar(kValue);
    e.PushVar(kObj);
    HostCall(e, mkPropertyWrite, property, &ref, 255);
    e.End();
    e.Begin(QStringLiteral("Read"), {kObj});
    e.PushVar(kObj);
    HostCall(e, mkPropertyRead, property, &ref, 0);
    // A read leaves its answer in the output cell, and PushOutput 0 turns it into the routine's
    // result.
    e.Op(inPushOutput, 0);
    e.End();
}

TEST(RegistryCalls, BoundAccessorsWriteAndReadEveryPublishedKind)
{
    TRegWidget buddy;
    struct Case {
        const char* property;
        Variant written;
        Variant read;
        std::function<bool(const TRegWidget&)> stored;
    };
    // Writes convert to the property's kind. The text 42 becomes Count 42, and mode names match
    // without regard to case (RMAUTO sets rmAuto, read back as 2). A set written as [rmOn, rmAuto]
    // reads back as 6, which is bits 1 and 2. Ratio accepts 2,5 with a comma, and Letter reads
    // back as its character code, Z being 90.
    const std::vector<Case> cases = {
        {"Caption", Variant(QStringLiteral("hello")), Variant(QStringLiteral("hello")),
         [](const TRegWidget& w) { return w.caption == QStringLiteral("hello"); }},
        {"Count", Variant(QStringLiteral("42")), Variant(42), [](const TRegWidget& w) { return w.count == 42; }},
        {"Mode", Variant(QStringLiteral("RMAUTO")), Variant(2), [](const TRegWidget& w) { return w.mode == rmAuto; }},
        {"Mode", Variant(1), Variant(1), [](const TRegWidget& w) { return w.mode == rmOn; }},
        {"Modes", Variant::ArrayOf({Variant(QStringLiteral("rmOn")), Variant(QStringLiteral("rmAuto"))}), Variant(6),
         [](const TRegWidget& w) { return w.modes.Bits() == 6u; }},
        {"Buddy", HandleOf(&buddy), HandleOf(&buddy), [&buddy](const TRegWidget& w) { return w.buddy == &buddy; }},
        {"Buddy", Variant::FromByte(0), Variant(0), [](const TRegWidget& w) { return w.buddy == nullptr; }},
        {"Ratio", Variant(QStringLiteral("2,5")), Variant(2.5), [](const TRegWidget& w) { return w.ratio == 2.5; }},
        {"Extra", Variant(QStringLiteral("free")), Variant(QStringLiteral("free")),
         [](const TRegWidget& w) { return w.extra.ToString() == QStringLiteral("free"); }},
        {"Letter", Variant(QStringLiteral("Z")), Variant(int('Z')), [](const TRegWidget& w) { return w.letter == QChar('Z'); }},
        {"Letter", Variant(97), Variant(97), [](const TRegWidget& w) { return w.letter == QChar('a'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // A new fixture and a new widget per case keep one case's writes out of the next.
        RegistryFixture f;
        TluClass& entry = f.classes().DefineClass(TRegWidget::StaticClass());
        f.SetCode([&](Emitter& e) { EmitPropertyAccess(e, entry, QString::fromLatin1(c.property)); });
        TRegWidget widget;
        // Buddy starts set, so the Byte 0 case shows that the write clears it to nullptr; it then
        // reads back as Integer 0.
        widget.buddy = &buddy;
        f.Run(QStringLiteral("Write"), Variant::ArrayOf({HandleOf(&widget), c.written}));
        EXPECT_TRUE(c.stored(widget));
        const Variant read = f.Run(QStringLiteral("Read"), HandleOf(&widget));
        // The type is compared first because Variant equality can match values of different kinds.
        EXPECT_EQ(read.Type(), c.read.Type());
        EXPECT_TRUE(read == c.read) << read.DumpText().toStdString();
    }
}

TEST(RegistryCalls, InvalidValuesForPublishedPropertiesAreClearErrors)
{
    TRegOther other;
    struct Case {
        const char* property;
        Variant written;
        const char* message;
    };
    // Mode rejects a name that is not one of its members and an ordinal beyond them. Buddy rejects
    // text and a handle value that names no live object.
    const std::vector<Case> cases = {
        // An object of another class is refused, not cast.
        {"Buddy", HandleOf(&other), "Object of class 'TRegWidget' expected, but the object is of class 'TRegOther'"},
        {"Buddy", Variant(QStringLiteral("text")), "Object expected as argument 0"},
        {"Buddy", Variant(kObjectHandleMax), "Invalid object reference"},
        {"Mode", Variant(QStringLiteral("rmNever")), "rmNever"},
        {"Mode", Variant(9), "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        RegistryFixture f;
        TluClass& entry = f.classes().DefineClass(TRegWidget::StaticClass());
        f.SetCode([&](Emitter& e) { EmitPropertyAccess(e, entry, QString::fromLatin1(c.property)); });
        TRegWidget widget;
        const QString message =
            ErrorOf([&] { f.Run(QStringLiteral("Write"), Variant::ArrayOf({HandleOf(&widget), c.written})); });
        EXPECT_THAT(message.toStdString(), HasSubstr(c.message));
        // Every failing write stops before it reaches the widget, which keeps its null buddy and
        // its rmOff mode.
        EXPECT_EQ(widget.buddy, nullptr);
        EXPECT_EQ(widget.mode, rmOff);
    }
}

// Event properties reach the script side through the event support.
struct RecordingEvents : TluEventSupport {
    // Answers reads with a text naming the property and remembers the target, so the test can see
    // which object the machine passed.
    Variant GetEventValue(TObject* instance, const TluProperty& property) override
    {
        lastInstance = instance;
        return Variant(QStringLiteral("handler of ") + property.Name);
    }
    // Records the assignment as Name=value, where the value is input argument 0, the one the
    // script assigned.
    void SetEventValue(TObject* instance, const TluProperty& property, TluVirtualMachine& machine) override
    {
        lastInstance = instance;
        bound = property.Name + QLatin1Char('=') + GetInputArgAsString(machine, 0);
    }
    TObject* lastInstance = nullptr;
    QString bound;
};

TEST(RegistryCalls, ImportedEventsGoThroughTheEventSupport)
{
    RegistryFixture f;
    // ImportKinds is widened before DefineClass so that OnPing, a method-kind property, is
    // imported; the assert checks that it was.
    f.classes().ImportKinds |= TypeKindBit(tkMethod);
    TluClass& entry = f.classes().DefineClass(TRegWidget::StaticClass());
    ASSERT_NE(entry.FindProperty(QStringLiteral("OnPing")), nullptr);
    f.SetCode([&](Emitter& e) { EmitPropertyAccess(e, entry, QStringLiteral("OnPing")); });
    TRegWidget widget;
    const Variant target = HandleOf(&widget);

    // Without event support an event reads as Null and cannot be assigned.
    EXPECT_TRUE(f.Run(QStringLiteral("Read"), target).IsNull());
    EXPECT_THAT(ErrorOf([&] { f.Run(QStringLiteral("Write"), Variant::ArrayOf({target, Variant(QStringLiteral("Go"))})); })
                    .toStdString(),
                HasSubstr("Event 'OnPing' cannot be assigned"));

    RecordingEvents events;
    // Event support is attached after the code is built, and the same routines go through it on
    // the next run.
    f.classes().EventSupport = &events;
    EXPECT_EQ(f.Run(QStringLiteral("Read"), target).ToString(), QStringLiteral("handler of OnPing"));
    f.Run(QStringLiteral("Write"), Variant::ArrayOf({target, Variant(QStringLiteral("Go"))}));
    EXPECT_EQ(events.bound, QStringLiteral("OnPing=Go"));
    EXPECT_EQ(events.lastInstance, &widget);
}

TEST(RegistryCalls, TheTargetMustBeALiveObjectOfTheRegisteredClass)
{
    RegistryFixture f;
    TluClass& entry = f.classes().DefineClass(TRegWidget::StaticClass());
    f.SetCode([&](Emitter& e) { EmitPropertyAccess(e, entry, QStringLiteral("Caption")); });
    TRegOther other;
    // The handle is taken while the widget lives and kept after it is freed, so the first case
    // passes a stale handle.
    auto widget = std::make_unique<TRegWidget>();
    const Variant stale = HandleOf(widget.get());
    widget.reset();
    struct Case {
        Variant target;
        const char* message;
    };
    const std::vector<Case> cases = {
        {stale, "Invalid object reference"},
        {Variant(0), "Invalid object reference"},
        {HandleOf(&other), "Object of class 'TRegWidget' expected, but the object is of class 'TRegOther'"},
        {Variant(QStringLiteral("nonsense")), "Invalid object reference"},
    };
    for (const Case& c : cases) {
        const QString message = ErrorOf([&] { f.Run(QStringLiteral("Read"), c.target); });
        EXPECT_THAT(message.toStdString(), HasSubstr(c.message)) << c.target.DumpText().toStdString();
        // Every message also carries the source position of the failing call.
        EXPECT_THAT(message.toStdString(), HasSubstr("Source position"));
    }
}

TEST(RegistryCalls, AVarArgumentIsReadThroughItsReferenceAndWrittenBack)
{
    RegistryFixture f;
    TluClass& entry = f.classes().DefineClass(TRegWidget::StaticClass());
    // The wrapper doubles argument 0 through its reference and tries to set argument 1. It then
    // adds the value to the widget's Count and returns the value plus argument 1.
    entry.DefineMethod(QStringLiteral("Twice"), 2, 3, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                           const int value = GetInputArgAsInteger(vm, 0);
                           SetInputArg(vm, 0, Variant(value * 2));
                           // A value argument is left alone.
                           SetInputArgIfByRef(vm, 1, Variant(-1));
                           CurrentObjectAs<TRegWidget>(vm)->count += value;
                           ReturnOutputArg(vm, Variant(value + GetInputArgAsInteger(vm, 1)));
                       }))
        .SetVarArgs({0});
    const TluMemberRef ref = MethodRef(entry, QStringLiteral("Twice"));
    f.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("ByRef"), {kObj}, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("r")});
        e.PushInt(21);
        e.Store(QStringLiteral("x"));
        e.PushInt(5);
        e.Store(QStringLiteral("y"));
        // The object goes first, then x by reference and y by value, matching the call's argument
        // count of 2.
        e.PushVar(kObj);
        e.Op(inPushVarByRef, e.s.FindVariable(QStringLiteral("x"))->VariableIndex());
        e.PushVar(QStringLiteral("y"));
        HostCall(e, mkMethodCall, QStringLiteral("Twice"), &ref, 2);
        e.Op(inPushOutput, 0);
        e.Store(QStringLiteral("r"));
        e.PushVar(QStringLiteral("x"));
        e.PushVar(QStringLiteral("y"));
        e.PushVar(QStringLiteral("r"));
        e.End();
        // The same call with x passed by value.
        e.Begin(QStringLiteral("ByValue"), {kObj}, {QStringLiteral("x")});
        e.PushInt(21);
        e.Store(QStringLiteral("x"));
        e.PushVar(kObj);
        e.PushVar(QStringLiteral("x"));
        // The second argument is a plain 0, because only argument 0 decides the error.
        e.PushInt(0);
        HostCall(e, mkMethodCall, QStringLiteral("Twice"), &ref, 2);
        e.End();
    });
    TRegWidget widget;
    const Variant result = f.Run(QStringLiteral("ByRef"), HandleOf(&widget));
    ASSERT_TRUE(result.IsArray());
    // With x = 21 and y = 5, x becomes 42 through the reference and y stays 5, since
    // SetInputArgIfByRef skips a value argument. The result is r = 21 + 5 = 26, and Count gains
    // 21.
    EXPECT_EQ(result.ArrayGet({0}).ToInt(), 42);
    EXPECT_EQ(result.ArrayGet({1}).ToInt(), 5);
    EXPECT_EQ(result.ArrayGet({2}).ToInt(), 26);
    EXPECT_EQ(widget.count, 21);

    const QString message = ErrorOf([&] { f.Run(QStringLiteral("ByValue"), HandleOf(&widget)); });
    EXPECT_THAT(message.toStdString(), HasSubstr("Method expects argument 0 as variable reference"));
}

TEST(RegistryCalls, WrappersSeeTheCallThroughTheMachineInterface)
{
    RegistryFixture f;
    TluClass& entry = f.classes().DefineClass(TRegWidget::StaticClass());
    struct Seen {
        QString method, property;
        int argc = -1;
        TObject* object = nullptr;
        TClass cls = nullptr;
    };
    Seen seen;
    TluClass& other = f.classes().DefineClass(TRegOther::StaticClass());
    // Probe records what the interface reports during a method call. It returns its second
    // argument as text joined to its third formatted as a number.
    entry.DefineMethod(QStringLiteral("Probe"), 3, 0, nullptr, TluHostLink([&](TluVirtualMachine& vm) {
                           seen.method = CurrentMethodName(vm);
                           seen.property = CurrentPropertyName(vm);
                           seen.argc = InputArgCount(vm);
                           seen.object = CurrentObject(vm);
                           seen.cls = GetInputArgAsClass(vm, 0);
                           ReturnOutputArg(vm, Variant(GetInputArgAsString(vm, 1) + QString::number(GetInputArgAsFloat(vm, 2))));
                       }));
    // Cell is an indexed property with two indices. Its getter answers the first index times 10
    // plus the second, and its setter adds the first index to the assigned value.
    entry.DefineProp(QStringLiteral("Cell"), tkVariant,
                     TluHostLink([&](TluVirtualMachine& vm) {
                         seen.property = CurrentPropertyName(vm);
                         seen.method = CurrentMethodName(vm);
                         ReturnOutputArg(vm, Variant(GetArrayIndex(vm, 0).ToInt() * 10 + GetArrayIndex(vm, 1).ToInt()));
                     }),
                     TluHostLink([](TluVirtualMachine& vm) {
                         auto* widget = CurrentObjectAs<TRegWidget>(vm);
                         widget->count = GetInputArgAsInteger(vm, 0) + GetArrayIndex(vm, 0).ToInt();
                     }),
                     nullptr, false, 2);
    const TluMemberRef probe = MethodRef(entry, QStringLiteral("Probe"));
    const TluMemberRef cell = PropertyRef(entry, QStringLiteral("Cell"));
    const TluClass& alias = f.classes().DefineClass(TRegOther::StaticClass(), QStringLiteral("Heavy"));
    f.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("CallProbe"), {kObj});
        e.PushVar(kObj);
        // PushClass of the alias entry yields the host class, so GetInputArgAsClass sees
        // TRegOther.
        TSimplifiedCode& push = e.Op(inPushClass, alias.Index());
        push.Text = alias.Name;
        e.Op(inPushConst).ByteArg = 2; // Null reads as the empty text
        e.PushDouble(1.5);
        HostCall(e, mkMethodCall, QStringLiteral("Probe"), &probe, 3);
        e.Op(inPushOutput, 0);
        e.End();
        e.Begin(QStringLiteral("ReadCell"), {kObj});
        e.PushVar(kObj);
        e.PushInt(3);
        e.PushInt(4);
        // The two indices are pushed after the object, so the read gives 3 * 10 + 4 = 34.
        HostCall(e, mkPropertyRead, QStringLiteral("Cell"), &cell, 0, -1, 2);
        e.Op(inPushOutput, 0);
        e.End();
        e.Begin(QStringLiteral("WriteCell"), {kObj});
        // For a write the value 100 goes below the object, followed by the indices 7 and 8, so
        // Count becomes 100 + 7 = 107.
        e.PushInt(100);
        e.PushVar(kObj);
        e.PushInt(7);
        e.PushInt(8);
        HostCall(e, mkPropertyWrite, QStringLiteral("Cell"), &cell, 255, -1, 2);
        e.End();
    });
    TRegWidget widget;
    EXPECT_EQ(f.Run(QStringLiteral("CallProbe"), HandleOf(&widget)).ToString(), QStringLiteral("1.5"));
    EXPECT_EQ(seen.method, QStringLiteral("Probe"));
    // During a method call the property name is empty, and during a property access the method
    // name is empty.
    EXPECT_EQ(seen.property, QString());
    EXPECT_EQ(seen.argc, 3);
    EXPECT_EQ(seen.object, &widget);
    EXPECT_EQ(seen.cls, TRegOther::StaticClass());
    // The alias Heavy is its own entry even though it registers the same host class as other.
    EXPECT_NE(&other, &alias);

    EXPECT_EQ(f.Run(QStringLiteral("ReadCell"), HandleOf(&widget)).ToInt(), 34);
    EXPECT_EQ(seen.property, QStringLiteral("Cell"));
    EXPECT_EQ(seen.method, QString());
    f.Run(QStringLiteral("WriteCell"), HandleOf(&widget));
    EXPECT_EQ(widget.count, 107);
    // Outside a run there is no current member.
    EXPECT_EQ(CurrentMethodName(f.vm()), QString());
    EXPECT_EQ(CurrentPropertyName(f.vm()), QString());
}

TEST(RegistryCalls, ArgumentConversionsFollowTheEngineRules)
{
    struct Seen {
        QString text;
        int32_t integer;
        bool boolean;
        double real;
        int character;
        int wideCharacter;
    };
    Seen seen{};
    RegistryFixture f;
    TluClass& entry = f.classes().DefineClass(TRegWidget::StaticClass());
    entry.DefineMethod(QStringLiteral("Convert"), 1, 0, nullptr, TluHostLink([&seen](TluVirtualMachine& vm) {
                           seen = Seen{GetInputArgAsString(vm, 0), GetInputArgAsInteger(vm, 0), GetInputArgAsBoolean(vm, 0),
                                       GetInputArgAsFloat(vm, 0),  GetInputArgAsChar(vm, 0),    GetInputArgAsWideChar(vm, 0)};
                       }));
    const TluMemberRef convert = MethodRef(entry, QStringLiteral("Convert"));
    f.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("Go"), {kObj, kValue});
        e.PushVar(kObj);
        e.PushVar(kValue);
        HostCall(e, mkMethodCall, QStringLiteral("Convert"), &convert, 1);
        e.End();
    });
    struct Case {
        Variant value;
        Seen expected;
    };
    // Each row sends one value through every getter. The text 12,5 reads as 12.5 and rounds to
    // Integer 12, and its first character 1 serves as both character forms. 65.6 rounds to 66, and
    // Null gives the empty text and zeros. 0x1F441 keeps its low byte 0x41 as a char and its low
    // 16 bits 0xF441 as a wide char.
    const std::vector<Case> cases = {
        {Variant(QStringLiteral("12,5")), {QStringLiteral("12,5"), 12, true, 12.5, '1', '1'}},
        {Variant(true), {QStringLiteral("True"), 1, true, 1.0, 1, 1}},
        {Variant(65.6), {QStringLiteral("65.6"), 66, true, 65.6, 66, 66}},
        {Variant::Null(), {QString(), 0, false, 0.0, 0, 0}},
        {Variant(0x1F441), {QStringLiteral("128065"), 0x1F441, true, double(0x1F441), 0x41, 0xF441}},
    };
    // One widget serves every row, and seen is overwritten by each call, so the rows do not affect
    // one another.
    TRegWidget widget;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.DumpText().toStdString());
        f.Run(QStringLiteral("Go"), Variant::ArrayOf({HandleOf(&widget), c.value}));
        EXPECT_EQ(seen.text, c.expected.text);
        EXPECT_EQ(seen.integer, c.expected.integer);
        EXPECT_EQ(seen.boolean, c.expected.boolean);
        EXPECT_DOUBLE_EQ(seen.real, c.expected.real);
        EXPECT_EQ(seen.character, c.expected.character);
        EXPECT_EQ(seen.wideCharacter, c.expected.wideCharacter);
    }
}

TEST(RegistryCalls, DefaultInstancesAreTheTargetWithoutAnObjectOnTheStack)
{
    RegistryFixture f;
    TRegWidget widget;
    widget.caption = QStringLiteral("main");
    // AddObject registers the widget as the named default instance Main and returns the class
    // entry on which Shout is defined.
    TluClass& entry = f.registry().Objects().AddObject(&widget, QStringLiteral("Main"));
    entry.DefineMethod(QStringLiteral("Shout"), 1, 12, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                           ReturnOutputArg(vm, Variant(CurrentObjectAs<TRegWidget>(vm)->caption + GetInputArgAsString(vm, 0)));
                       }));
    TRegOther own;
    // Own is registered only for this script, through ScriptObjects.
    TluClass& ownEntry = f.registry().ScriptObjects(f.script).AddObject(&own, QStringLiteral("Own"));
    const int scripterInstance = f.registry().Objects().IndexOf(QStringLiteral("Main"));
    // The instance operand for Main is its index in the global list, while a script object is
    // encoded as -(index + 2).
    const int scriptInstance = -(f.registry().ScriptObjects(f.script).IndexOf(QStringLiteral("Own")) + 2);
    const TluMemberRef shout = MethodRef(entry, QStringLiteral("Shout"));
    const TluMemberRef weight = PropertyRef(ownEntry, QStringLiteral("Weight"));
    f.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("Go"), {kValue});
        e.PushVar(kValue);
        // No object is pushed before these calls; the instance operand alone picks the target.
        HostCall(e, mkMethodCall, QStringLiteral("Shout"), &shout, 1, scripterInstance);
        e.Op(inPushOutput, 0);
        HostCall(e, mkPropertyRead, QStringLiteral("Weight"), &weight, 0, scriptInstance);
        e.Op(inPushOutput, 0);
        e.End();
    });
    const Variant result = f.Run(QStringLiteral("Go"), Variant(QStringLiteral("!")));
    ASSERT_TRUE(result.IsArray());
    EXPECT_EQ(result.ArrayGet({0}).ToString(), QStringLiteral("main!"));
    // Shout joins the default widget's caption, main, with the argument !. The second value is the
    // Weight of Own.
    EXPECT_EQ(result.ArrayGet({1}).ToInt(), 5);
}

TEST(RegistryCalls, APureFastPathAnswersForTheKindsItTakesAndLeavesTheRestToTheWrapper)
{
    RegistryFixture f;
    TRegWidget widget;
    TluClass& entry = f.registry().Objects().AddObject(&widget, QStringLiteral("Main"));
    int wrapperCalls = 0;
    TluMethod& half = entry.DefineMethod(QStringLiteral("Half"), 1, 12, nullptr, TluHostLink([&wrapperCalls](TluVirtualMachine& vm) {
                                             ++wrapperCalls;
                                             ReturnOutputArg(vm, Variant(GetInputArgAsFloat(vm, 0) / 2));
                                         }));
    // The pure path takes the raw argument cells and answers only for Integer arguments. It
    // returns false otherwise, which sends the call on to the wrapper.
    half.Proc.Pure = [](const Variant* args, Variant& result) {
        const Variant& value = args[0].Deref();
        if (value.Type() != varInteger)
            return false;
        result = Variant(double(value.RawInt()) / 2);
        return true;
    };
    const int instance = f.registry().Objects().IndexOf(QStringLiteral("Main"));
    const TluMemberRef ref = MethodRef(entry, QStringLiteral("Half"));
    TSimplifiedCode* call = nullptr;
    f.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("Go"), {kValue});
        e.PushVar(kValue);
        call = &HostCall(e, mkMethodCall, QStringLiteral("Half"), &ref, 1, instance);
        e.Op(inPushOutput, 0);
        e.End();
    });
    struct Case {
        const char* name;
        Variant argument;
        bool oneInstructionAtATime;
        int wrapperCalls;
    };
    const std::vector<Case> cases = {
        {"Integer: the fast path", Variant(7), false, 0},
        {"Double: declined", Variant(7.0), false, 1},
        {"Integer while stepping", Variant(7), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wrapperCalls = 0;
        // With the exec hook on, instructions are stepped one at a time, and the wrapper handles
        // the call even for an Integer.
        f.vm().SetCallExecHookEvent(c.oneInstructionAtATime);
        // Every path must give 7 / 2 = 3.5; only the number of wrapper calls differs.
        EXPECT_EQ(f.Run(QStringLiteral("Go"), c.argument).ToDouble(), 3.5);
        EXPECT_EQ(wrapperCalls, c.wrapperCalls);
    }
    ASSERT_NE(call, nullptr);
    EXPECT_NE(call->Handler, BoundHostCallHandler()); // fused with its result push
}

TEST(RegistryCalls, ADefaultInstanceThatNoLongerMatchesFailsAtLinkInsteadOfReachingAnotherObject)
{
    struct Case {
        const char* name;
        bool replace; // replace the instance by an object of another class, else free it
        const char* message;
    };
    const std::vector<Case> cases = {
        {"replaced", true, "Default instance of class 'TRegOther' does not provide 'TRegWidget.Shout'"},
        {"freed", false, "Invalid object reference"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryFixture f;
        auto widget = std::make_unique<TRegWidget>();
        int called = 0;
        TluClass& entry = f.registry().Objects().AddObject(widget.get(), QStringLiteral("Lib"));
        entry.DefineMethod(QStringLiteral("Shout"), 0, 0, nullptr, TluHostLink([&called](TluVirtualMachine& vm) {
                               CurrentObjectAs<TRegWidget>(vm);
                               ++called;
                           }));
        const int instance = f.registry().Objects().IndexOf(QStringLiteral("Lib"));
        const TluMemberRef shout = MethodRef(entry, QStringLiteral("Shout"));
        f.SetCode([&](Emitter& e) {
            e.Begin(QStringLiteral("Go"));
            HostCall(e, mkMethodCall, QStringLiteral("Shout"), &shout, 0, instance);
            e.End();
        });
        TRegOther other;
        // Both changes happen after the code is built. Replacing removes Lib and registers a
        // TRegOther, which the message shows now answers for that instance; freeing leaves the
        // entry's object gone.
        if (c.replace) {
            f.registry().Objects().Remove(instance);
            f.registry().Objects().AddObject(&other, QStringLiteral("Other"));
        } else {
            widget.reset();
        }
        EXPECT_THAT(ErrorOf([&] { f.Run(QStringLiteral("Go")); }).toStdString(), HasSubstr(c.message));
        // Either way the call fails before the wrapper runs, so called stays 0.
        EXPECT_EQ(called, 0);
    }
}

TEST(RegistryCalls, ClassLevelCallsGetTheClassEntryAndNoObject)
{
    RegistryFixture f;
    TluClass& entry = f.classes().DefineClass(TRegWidget::StaticClass(), QStringLiteral("Widget"));
    // The counter is static so that the captureless getter and setter lambdas can reach it. It is
    // reset because a static keeps its value across runs.
    static int defaultCount = 0;
    defaultCount = 0;
    // The pointer starts at a non-null marker, so the nullptr check proves the wrapper stored a
    // null current object.
    TObject* seenObject = reinterpret_cast<TObject*>(1);
    // Describe and DefaultCount are both defined with a final true and reached through ClassCall
    // with the entry's index. The wrapper reads the class entry, whose name here is Widget.
    entry.DefineMethod(QStringLiteral("Describe"), 1, 12, nullptr, TluHostLink([&](TluVirtualMachine& vm) {
                           seenObject = CurrentObject(vm);
                           ReturnOutputArg(vm, Variant(CurrentClass(vm)->Name + QLatin1Char(':') +
                                                       GetInputArgAsString(vm, 0)));
                       }),
                       true);
    entry.DefineProp(QStringLiteral("DefaultCount"), tkInteger,
                     TluHostLink([](TluVirtualMachine& vm) { ReturnOutputArg(vm, Variant(defaultCount)); }),
                     TluHostLink([](TluVirtualMachine& vm) { defaultCount = GetInputArgAsInteger(vm, 0); }), nullptr,
                     true);
    const TluMemberRef describe = MethodRef(entry, QStringLiteral("Describe"));
    const TluMemberRef count = PropertyRef(entry, QStringLiteral("DefaultCount"));
    f.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("Go"));
        e.PushString(QStringLiteral("x"));
        // No object is pushed. The result Widget:x joins the class entry's name and the argument.
        ClassCall(e, mkMethodCall, QStringLiteral("Describe"), describe, 1, entry.Index());
        e.Op(inPushOutput, 0);
        e.PushInt(9);
        ClassCall(e, mkPropertyWrite, QStringLiteral("DefaultCount"), count, 1, entry.Index());
        ClassCall(e, mkPropertyRead, QStringLiteral("DefaultCount"), count, 0, entry.Index());
        e.Op(inPushOutput, 0);
        e.End();
    });
    const Variant result = f.Run(QStringLiteral("Go"));
    ASSERT_TRUE(result.IsArray());
    EXPECT_EQ(result.ArrayGet({0}).ToString(), QStringLiteral("Widget:x"));
    EXPECT_EQ(result.ArrayGet({1}).ToInt(), 9);
    EXPECT_EQ(seenObject, nullptr);
    // Cell 0 holds no leftover value after the class-level calls.
    EXPECT_TRUE(f.vm().Cell(0).IsNull() || f.vm().Cell(0).IsEmpty());
}

TEST(RegistryCalls, AWithObjectIsTheTargetOfTheFollowingCall)
{
    RegistryFixture f;
    TluClass& entry = f.classes().DefineClass(TRegWidget::StaticClass());
    const TluMemberRef caption = PropertyRef(entry, QStringLiteral("Caption"));
    f.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("With"), {kObj});
        e.PushInt(1); // an operand left below must stay where it is
        // WithObject names kObj by variable index and text, and the following Caption read takes
        // that object as its target without an object push.
        e.Op(inWithObject, e.s.FindVariable(kObj)->VariableIndex()).Text = kObj;
        HostCall(e, mkPropertyRead, QStringLiteral("Caption"), &caption, 0);
        e.Op(inPushOutput, 0);
        e.End();
    });
    TRegWidget widget;
    widget.caption = QStringLiteral("inside");
    const Variant result = f.Run(QStringLiteral("With"), HandleOf(&widget));
    ASSERT_TRUE(result.IsArray());
    // The result keeps the 1 pushed earlier, below the caption that was read.
    EXPECT_EQ(result.ArrayGet({0}).ToInt(), 1);
    EXPECT_EQ(result.ArrayGet({1}).ToString(), QStringLiteral("inside"));
}

TEST(RegistryCalls, RegisteredComponentsExposeTheirOwnedComponentsByName)
{
    RegistryFixture f;
    TRegWidget form;
    auto* first = new TRegOther(&form);
    first->SetName(QStringLiteral("First"));
    auto* second = new TRegWidget(&form);
    second->SetName(QStringLiteral("Second"));
    new TRegOther(&form); // unnamed: no property
    // RegisterComponent gives the entry a property for each named component the form owns, typed
    // with that component's class. The unnamed one gets no property.
    TluClass& entry = f.registry().RegisterComponent(&form, QStringLiteral("TForm1"));
    ASSERT_NE(entry.FindProperty(QStringLiteral("First")), nullptr);
    EXPECT_EQ(entry.FindProperty(QStringLiteral("Second"))->PropertyClass, TRegWidget::StaticClass());
    EXPECT_EQ(entry.FindProperty(QString()), nullptr);
    // The same getter on an object that is no component gives the Byte 0.
    f.registry().InternalClass().DefineProp(QStringLiteral("First"), tkClass, entry.FindProperty(QStringLiteral("First"))->Getter,
                                           TluHostLink(), TRegOther::StaticClass());
    const TluMemberRef firstRef = PropertyRef(entry, QStringLiteral("First"));
    const TluMemberRef secondRef = PropertyRef(entry, QStringLiteral("Second"));
    // InternalClass gets a First property that shares the component getter, read below with
    // instance 0 rather than on a component.
    const TluMemberRef internalRef = PropertyRef(f.registry().InternalClass(), QStringLiteral("First"));
    f.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("Go"), {kObj});
        e.PushVar(kObj);
        HostCall(e, mkPropertyRead, QStringLiteral("First"), &firstRef, 0);
        e.Op(inPushOutput, 0);
        e.PushVar(kObj);
        HostCall(e, mkPropertyRead, QStringLiteral("Second"), &secondRef, 0);
        e.Op(inPushOutput, 0);
        HostCall(e, mkPropertyRead, QStringLiteral("First"), &internalRef, 0, 0);
        e.Op(inPushOutput, 0);
        e.End();
    });
    const Variant result = f.Run(QStringLiteral("Go"), HandleOf(&form));
    ASSERT_TRUE(result.IsArray());
    // Component properties read as the child's object handle.
    EXPECT_EQ(result.ArrayGet({0}).ToInt(), ObjectToHandle(first));
    EXPECT_EQ(result.ArrayGet({1}).ToInt(), ObjectToHandle(second));
    // On the internal target the getter finds no component and gives Byte 0.
    EXPECT_EQ(result.ArrayGet({2}).Type(), varByte);
    EXPECT_EQ(result.ArrayGet({2}).ToInt(), 0);
}

TEST(RegistryCalls, ANestedScriptCallInsideAWrapperKeepsTheCallsRegisters)
{
    // A wrapper that runs a script routine (as event handlers do) still sees
    // its own target and returns its result to its own cell, although the
    // routine made host calls of its own on another object.
    RegistryFixture f;
    TluClass& entry = f.classes().DefineClass(TRegWidget::StaticClass());
    entry.DefineMethod(QStringLiteral("Callback"), 2, 12, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                           const Variant other = GetInputArg(vm, 1);
                           // The wrapper runs Inner while its own call is still current, then
                           // reads its target and answers. Both must still refer to this call.
                           const Variant inner = vm.ExecuteSubroutine(
                               QStringLiteral("Inner"), Variant::ArrayOf({Variant(GetInputArgAsInteger(vm, 0)), other}));
                           auto* self = CurrentObjectAs<TRegWidget>(vm);
                           ReturnOutputArg(vm, Variant(inner.ToInt() + self->count));
                       }));
    const TluMemberRef callback = MethodRef(entry, QStringLiteral("Callback"));
    const TluMemberRef count = PropertyRef(entry, QStringLiteral("Count"));
    f.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("Inner"), {QStringLiteral("n"), QStringLiteral("other")});
        e.PushVar(QStringLiteral("other"));
        HostCall(e, mkPropertyRead, QStringLiteral("Count"), &count, 0);
        e.Op(inPushOutput, 0);
        e.PushVar(QStringLiteral("n"));
        e.Op(inOperMul);
        e.End();
        e.Begin(QStringLiteral("Outer"), {kObj, QStringLiteral("other")});
        e.PushInt(1000);
        e.PushVar(kObj);
        e.PushInt(4);
        e.PushVar(QStringLiteral("other"));
        HostCall(e, mkMethodCall, QStringLiteral("Callback"), &callback, 2);
        e.Op(inPushOutput, 0);
        e.Op(inOperAdd);
        e.End();
    });
    TRegWidget widget;
    widget.count = 1;
    TRegWidget other;
    other.count = 10;
    // Inner reads other's Count of 10 and multiplies it by n = 4, giving 40. Callback adds
    // widget's Count of 1 for 41, and Outer adds the 1000 pushed first, giving 1041.
    EXPECT_EQ(f.Run(QStringLiteral("Outer"), Variant::ArrayOf({HandleOf(&widget), HandleOf(&other)})).ToInt(), 1041);
}

TEST(RegistryCalls, LinkingReportsMembersThatAreNotRegistered)
{
    RegistryFixture f;
    TluClass& entry = f.classes().DefineClass(TRegOther::StaticClass());
    struct Case {
        TluMemberRef ref;
        TluMemberKind kind;
        const char* name;
        const char* message;
    };
    // Position 50 and class index 900 point at nothing registered. Each message names the member
    // or class as written in the reference.
    const std::vector<Case> cases = {
        {TluMemberRef{entry.Index(), 50, entry.Name}, mkMethodCall, "Missing",
         "Error in loaded compiled code: Method \"TRegOther.Missing\" not registered"},
        {TluMemberRef{entry.Index(), 50, entry.Name}, mkPropertyRead, "Missing",
         "Error in loaded compiled code: Property \"TRegOther.Missing\" not registered"},
        {TluMemberRef{900, 0, QStringLiteral("TNowhere")}, mkPropertyRead, "Weight",
         "Error in loaded compiled code: Class \"TNowhere\" not registered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh fixture g; f only supplies the entry index and name used in the
        // references.
        RegistryFixture g;
        g.classes().DefineClass(TRegOther::StaticClass());
        g.SetCode([&](Emitter& e) {
            e.Begin(QStringLiteral("Go"), {kObj});
            e.PushVar(kObj);
            HostCall(e, c.kind, QString::fromLatin1(c.name), &c.ref, 0);
            e.End();
        });
        TRegOther other;
        EXPECT_THAT(ErrorOf([&] { g.Run(QStringLiteral("Go"), HandleOf(&other)); }).toStdString(), HasSubstr(c.message));
    }
    // A member found by name at another position is bound to it.
    RegistryFixture h;
    TluClass& moved = h.classes().DefineClass(TRegOther::StaticClass());
    // The reference keeps a stale position 40, and the link finds Weight by name and binds to it,
    // so the read returns 12.
    const TluMemberRef stale{moved.Index(), 40, moved.Name};
    h.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("Go"), {kObj});
        e.PushVar(kObj);
        HostCall(e, mkPropertyRead, QStringLiteral("Weight"), &stale, 0);
        e.Op(inPushOutput, 0);
        e.End();
    });
    TRegOther other;
    other.weight = 12;
    EXPECT_EQ(h.Run(QStringLiteral("Go"), HandleOf(&other)).ToInt(), 12);
}

TEST(RegistryCalls, ClassReferencesAndTypeTestsUseTheRegistry)
{
    RegistryFixture f;
    TluClass& widget = f.classes().DefineClass(TRegWidget::StaticClass());
    TluClass& alias = f.classes().DefineClass(TRegOther::StaticClass(), QStringLiteral("Heavy"));
    f.SetCode([&](Emitter& e) {
        e.Begin(QStringLiteral("Classes"), {kObj});
        TSimplifiedCode& own = e.Op(inPushClass, widget.Index());
        own.Text = widget.Name;
        TSimplifiedCode& aliased = e.Op(inPushClass, alias.Index());
        aliased.Text = alias.Name;
        // PushClass with index -1 resolves its text, and the lower-case heavy still finds the
        // alias Heavy.
        TSimplifiedCode& byName = e.Op(inPushClass, -1);
        byName.Text = QStringLiteral("heavy");
        e.PushVar(kObj);
        // The object and a class are pushed for OperIs, which tests the object against that
        // registered class.
        TSimplifiedCode& test = e.Op(inPushClass, widget.Index());
        test.Text = widget.Name;
        e.Op(inOperIs);
        e.End();
    });
    TRegButton button;
    const Variant result = f.Run(QStringLiteral("Classes"), HandleOf(&button));
    ASSERT_TRUE(result.IsArray());
    EXPECT_EQ(result.ArrayGet({0}).ToInt(), ClassToHandle(TRegWidget::StaticClass()));
    // Pushing the registered class itself yields its class handle, while the alias, whether found
    // by index or by name, yields -(index + 1).
    EXPECT_EQ(result.ArrayGet({1}).ToInt(), -(alias.Index() + 1));
    EXPECT_EQ(result.ArrayGet({2}).ToInt(), -(alias.Index() + 1));
    // A TRegButton passes the test against TRegWidget, and a TRegOther does not.
    EXPECT_TRUE(result.ArrayGet({3}).ToBool());
    TRegOther other;
    EXPECT_FALSE(f.Run(QStringLiteral("Classes"), HandleOf(&other)).ArrayGet({3}).ToBool());
}

} // namespace
} // namespace velmora::test
