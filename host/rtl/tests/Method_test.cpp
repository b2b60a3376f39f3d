// Method values: identity and equality, typed calls, values whose object
// died, generic access through RTTI and the Variant adapter with var
// arguments written back.
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Handles.h"
#include "host/rtl/MethodAdapter.h"
#include "host/rtl/RttiAccess.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The test at 929 shows the set's bits follow the declaration order: msShift is bit 0, msAlt bit 1
// and msCtrl bit 2, so {msShift, msCtrl} reaches a script as 0b101.
enum TMethodShift { msShift, msAlt, msCtrl };
using TMethodShiftState = TSet<TMethodShift>;

// Pairs the host signature with the script-side parameter text; RTTI later reports Key as var and
// Shift with the type name TShiftState.
VELMORA_EVENT_TYPE(TMethodKeyEvent, void(TObject*, int&, TMethodShiftState))
VELMORA_IMPLEMENT_EVENT_TYPE(TMethodKeyEvent, "Sender: TObject; var Key: Word; Shift: TShiftState")
VELMORA_EVENT_TYPE(TMethodQueryEvent, bool(TObject*, const QString&, QString&))
VELMORA_IMPLEMENT_EVENT_TYPE(TMethodQueryEvent, "Sender: TObject; const Text: string; var Reply: string",
                             "Boolean")

class TMethodButton : public TComponent {
    VELMORA_CLASS(TMethodButton, TComponent)
    explicit TMethodButton(TComponent* owner) : TComponent(owner) {}
    // Registers the two events through their getter and setter, so GetMethodProp, SetMethodProp
    // and GetPropInfo can reach them by name.
    static void Publish();
    TNotifyEvent GetOnClick() const { return onClick; }
    void SetOnClick(const TNotifyEvent& e) { onClick = e; }
    TMethodKeyEvent GetOnKey() const { return onKey; }
    void SetOnKey(const TMethodKeyEvent& e) { onKey = e; }
    // The tests call this with an unassigned or stale onClick and expect nothing to happen.
    void Click() { onClick(this); }
    // The fields are public so that tests can assign and inspect them directly as well as through
    // RTTI.
    TNotifyEvent onClick;
    TMethodKeyEvent onKey;
};
VELMORA_IMPLEMENT_CLASS(TMethodButton)

void TMethodButton::Publish()
{
    RegisterProperty<TMethodButton>("OnClick", &TMethodButton::GetOnClick, &TMethodButton::SetOnClick);
    RegisterProperty<TMethodButton>("OnKey", &TMethodButton::GetOnKey, &TMethodButton::SetOnKey);
}

class TMethodForm : public TComponent {
    VELMORA_CLASS(TMethodForm, TComponent)
    explicit TMethodForm(TComponent* owner) : TComponent(owner) {}
    void ButtonClick(TObject* sender)
    {
        ++clicks;
        lastSender = sender;
    }
    void OtherClick(TObject*) { ++others; }
    void KeyDown(TObject*, int& key, TMethodShiftState shift)
    {
        // Only Ctrl changes the key, and it does so through the reference, so the caller sees the
        // 0.
        if (shift.Contains(msCtrl))
            key = 0;
    }
    bool Query(TObject*, const QString& text, QString& reply)
    {
        // Writes through the var parameter and reports success, so a test can check both the
        // result and the reply.
        reply = text + QStringLiteral("!");
        return true;
    }
    int clicks = 0;
    int others = 0;
    TObject* lastSender = nullptr;
};
VELMORA_IMPLEMENT_CLASS(TMethodForm)

TEST(MethodValues, EqualityIsCodeAndObject)
{
    TMethodForm form1(nullptr), form2(nullptr);
    TNotifyEvent a = MakeMethod<&TMethodForm::ButtonClick>(&form1);
    TNotifyEvent b = MakeMethod<&TMethodForm::ButtonClick>(&form1);
    TNotifyEvent otherCode = MakeMethod<&TMethodForm::OtherClick>(&form1);
    TNotifyEvent otherObject = MakeMethod<&TMethodForm::ButtonClick>(&form2);
    // Two values built separately from the same method and object compare equal; a different
    // method or a different object makes them unequal.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == otherCode);
    EXPECT_FALSE(a == otherObject);
    // Two unassigned values are equal to each other.
    EXPECT_TRUE(TNotifyEvent() == TNotifyEvent());
    EXPECT_FALSE(TNotifyEvent().IsAssigned());
    EXPECT_TRUE(a.IsAssigned());
    EXPECT_EQ(a.Data(), &form1);
}

TEST(MethodValues, TypedCallsReachTheHandler)
{
    TMethodForm form(nullptr);
    TMethodButton button(&form);
    button.onClick = MakeMethod<&TMethodForm::ButtonClick>(&form);
    button.Click();
    button.Click();
    EXPECT_EQ(form.clicks, 2);
    EXPECT_EQ(form.lastSender, &button);

    TMethodKeyEvent key = MakeMethod<&TMethodForm::KeyDown>(&form);
    int code = 65;
    key(&button, code, TMethodShiftState{msShift});
    EXPECT_EQ(code, 65);
    key(&button, code, TMethodShiftState{msCtrl});
    EXPECT_EQ(code, 0);

    TMethodQueryEvent query = MakeMethod<&TMethodForm::Query>(&form);
    QString reply;
    EXPECT_TRUE(query(&button, QStringLiteral("hi"), reply));
    EXPECT_EQ(reply, u"hi!");
    // Calling an unassigned function event gives false without calling anything.
    EXPECT_FALSE(TMethodQueryEvent()(&button, QStringLiteral("x"), reply));
}

TEST(MethodValues, AValueWhoseObjectDiedIsNeverCalled)
{
    TMethodButton button(nullptr);
    auto* form = new TMethodForm(nullptr);
    button.onClick = MakeMethod<&TMethodForm::ButtonClick>(form);
    // A copy taken while the form was alive must also stop calling once the form dies.
    TNotifyEvent kept = button.onClick;
    form->Free();
    // Freeing the form turns every value bound to it stale: not assigned, and with null data.
    EXPECT_FALSE(button.onClick.IsAssigned());
    EXPECT_TRUE(button.onClick.IsStale());
    EXPECT_EQ(button.onClick.Data(), nullptr);
    button.Click(); // would touch freed memory if it called the handler
    kept(&button);
    // A stale value still equals its copy, and no longer equals a new object's.
    EXPECT_TRUE(kept == button.onClick);
    TMethodForm fresh(nullptr);
    // A stale value never matches a value for a new object.
    EXPECT_FALSE(kept == TNotifyEvent(MakeMethod<&TMethodForm::ButtonClick>(&fresh)));
}

TEST(MethodValues, ClosuresForHostCode)
{
    TMethodButton button(nullptr);
    int calls = 0;
    button.onClick = [&](TObject* sender) {
        ++calls;
        EXPECT_EQ(sender, &button);
    };
    // Copies of a closure compare equal, while a separately written lambda is unequal even though
    // its shape is similar.
    TNotifyEvent copy = button.onClick;
    button.Click();
    copy(&button);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(copy == button.onClick);
    TNotifyEvent another = [&](TObject*) { ++calls; };
    EXPECT_FALSE(another == button.onClick);
    // The closure lives as long as a copy of the value does.
    button.onClick.Clear();
    EXPECT_TRUE(copy.IsAssigned());
    copy(&button);
    EXPECT_EQ(calls, 3);
    // Closures pass through RTTI like any method value.
    SetMethodProp(&button, u"OnClick", copy);
    button.Click();
    EXPECT_EQ(calls, 4);
}

TEST(MethodValues, GenericAccessThroughRtti)
{
    TMethodForm form(nullptr);
    TMethodButton source(&form), target(&form);
    SetMethodProp(&source, u"OnClick", MakeMethod<&TMethodForm::ButtonClick>(&form));
    // Property names are found regardless of case: "onclick" finds OnClick.
    TMethod generic = GetMethodProp(&source, u"onclick");
    EXPECT_EQ(generic.Data(), &form);
    SetMethodProp(&target, u"OnClick", generic);
    target.Click();
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.lastSender, &target);
    EXPECT_TRUE(GetMethodProp(&target, u"OnClick") == generic);

    // A method of another signature is refused, by RTTI and by the typed wrapper.
    TMethod keyMethod = MakeMethod<&TMethodForm::KeyDown>(&form);
    EXPECT_THROW(SetMethodProp(&target, u"OnClick", keyMethod), EPropertyError);
    // Converting a generic TMethod of another signature into a TNotifyEvent throws EInvalidCast
    // rather than binding it.
    EXPECT_THROW(TNotifyEvent{keyMethod}, EInvalidCast);
    // The refused assignment left the earlier handler in place.
    EXPECT_TRUE(GetMethodProp(&target, u"OnClick") == generic);

    // Clearing through RTTI.
    SetMethodProp(&target, u"OnClick", TMethod());
    EXPECT_FALSE(target.onClick.IsAssigned());
    // AsMethod gives the type info of a method-typed property; the ASSERT guards the dereferences
    // that follow.
    const TMethodTypeInfo* keyType = GetPropInfo(&target, u"OnKey")->PropType()->AsMethod();
    ASSERT_NE(keyType, nullptr);
    EXPECT_EQ(keyType->Name(), u"TMethodKeyEvent");
    // Parameters are indexed from 0, so index 1 is Key and index 2 is Shift.
    EXPECT_TRUE(keyType->Param(1).IsVar());
    EXPECT_EQ(keyType->Param(2).typeName, u"TShiftState");
}

// Records the Variants it receives and changes var arguments.
class TRecordingReceiver : public TComponent, public IVariantEventReceiver {
    VELMORA_CLASS(TRecordingReceiver, TComponent)
    explicit TRecordingReceiver(TComponent* owner) : TComponent(owner) {}
    // The adapter calls this with the host arguments as Variants, and forwarder.Forward runs a
    // chained handler on those same cells, before and after the receiver's own work. The values
    // are copied fully dereferenced because the cells die with the call. byRef records which
    // arguments are var. Each var cell is overwritten with replacement, which the adapter then
    // copies back into the host's variable.
    Variant ReceiveEvent(Variant* args, int count, IEventForwarder& forwarder) override
    {
        forwarder.Forward(before);
        received.clear();
        byRef.clear();
        for (int i = 0; i < count; ++i) {
            received.push_back(args[i].DerefAll()); // the cells die with the call
            byRef.push_back(args[i].IsByRef());
            if (args[i].IsByRef())
                args[i].Deref() = replacement;
        }
        forwarder.Forward(after);
        return result;
    }
    std::vector<Variant> received;
    std::vector<bool> byRef;
    Variant replacement;
    Variant result;
    TMethod before; // handlers chained around the receiver
    TMethod after;
};
VELMORA_IMPLEMENT_CLASS(TRecordingReceiver)

TEST(VariantAdapter, ConvertsArgumentsAndWritesVarArgumentsBack)
{
    TMethodButton button(nullptr);
    TRecordingReceiver receiver(nullptr);
    receiver.replacement = Variant(13);
    // The bound value's code is the adapter for this event type and its data is the receiver, as
    // the Code() check shows.
    button.onKey = BindVariantEvent<TMethodKeyEvent>(&receiver);
    EXPECT_EQ(button.onKey.Code(), VariantEventCode<TMethodKeyEvent>());

    int key = 65;
    button.onKey(&button, key, TMethodShiftState{msShift, msCtrl});
    ASSERT_EQ(receiver.received.size(), 3u);
    // The Sender arrives as an object handle, which resolves back to the button.
    EXPECT_EQ(HandleToObject(receiver.received[0].ToInt()), &button);
    EXPECT_EQ(receiver.received[1].DerefAll().ToInt(), 65);
    // msShift is bit 0 and msCtrl is bit 2, giving 0b101.
    EXPECT_EQ(receiver.received[2].ToInt(), 0b101);
    // Only Key is var, so it alone arrives by reference.
    EXPECT_EQ(receiver.byRef, (std::vector<bool>{false, true, false}));
    // The replacement 13 written into the var cell reaches the host's int.
    EXPECT_EQ(key, 13);
}

TEST(VariantAdapter, ChainedHandlersSeeTheHostArgumentsAndEachOthersChanges)
{
    TMethodButton button(nullptr);
    TRecordingReceiver receiver(nullptr);
    receiver.replacement = Variant(40);
    std::vector<int> seen;
    // The handler before the receiver doubles the key; the one after records it.
    receiver.before = TMethodKeyEvent([&](TObject* sender, int& key, TMethodShiftState) {
        EXPECT_EQ(sender, &button);
        seen.push_back(key);
        key *= 2;
    });
    receiver.after = TMethodKeyEvent([&](TObject*, int& key, TMethodShiftState shift) {
        seen.push_back(key);
        if (shift.Contains(msAlt))
            key += 1;
    });
    button.onKey = BindVariantEvent<TMethodKeyEvent>(&receiver);
    int key = 5;
    button.onKey(&button, key, TMethodShiftState{msAlt});
    // before saw 5 and made it 10; the receiver's script saw 10 and wrote 40;
    // after saw 40 and made it 41, which is what the host gets back.
    EXPECT_EQ(seen, (std::vector<int>{5, 40}));
    // received[1] was copied after the before handler ran, so it holds 10, not 5.
    EXPECT_EQ(receiver.received[1].ToInt(), 10);
    EXPECT_EQ(key, 41);

    // Handlers of another signature or without a live object are not called.
    TMethodForm form(nullptr);
    // A TNotifyEvent method has another signature, so the adapter skips it. With after cleared,
    // the receiver's 40 is the final key.
    receiver.before = MakeMethod<&TMethodForm::ButtonClick>(&form);
    receiver.after = TMethod();
    button.onKey(&button, key, TMethodShiftState{});
    EXPECT_EQ(form.clicks, 0);
    EXPECT_EQ(key, 40);
}

TEST(VariantAdapter, FunctionEventsReturnTheConvertedResult)
{
    TMethodButton button(nullptr);
    TRecordingReceiver receiver(nullptr);
    receiver.replacement = Variant(QStringLiteral("changed"));
    receiver.result = Variant(1);
    // The info comes from the registration at the top of this file, including the "Boolean"
    // result.
    const TMethodTypeInfo* type = TMethodQueryEvent::EventTypeInfo();
    EXPECT_EQ(type->MethodKind(), mkFunction);
    EXPECT_EQ(type->ResultType(), u"Boolean");
    EXPECT_TRUE(type->Param(1).IsConst());
    TMethodQueryEvent query = BindVariantEvent<TMethodQueryEvent>(&receiver);
    QString reply = QStringLiteral("before");
    // The receiver's result of 1 converts to true for the host.
    EXPECT_TRUE(query(&button, QStringLiteral("question"), reply));
    EXPECT_EQ(receiver.received[1].DerefAll().ToString(), u"question");
    EXPECT_EQ(receiver.received[2].DerefAll().ToString(), u"before");
    EXPECT_EQ(receiver.byRef, (std::vector<bool>{false, false, true})); // const by value, var by reference
    // The var reply was overwritten with the replacement and copied back to the host.
    EXPECT_EQ(reply, u"changed");
    receiver.result = Variant(0);
    EXPECT_FALSE(query(&button, QStringLiteral("q"), reply));
}

TEST(VariantAdapter, GenericEventSetThroughRttiAndReceiverDeath)
{
    TMethodButton button(nullptr);
    auto* receiver = new TRecordingReceiver(nullptr);
    // The bound Variant event goes through RTTI like any other method value.
    SetMethodProp(&button, u"OnClick", BindVariantEvent<TNotifyEvent>(receiver));
    button.Click();
    ASSERT_EQ(receiver->received.size(), 1u);
    receiver->Free();
    // The receiver's death clears the button's binding, just as it does for values made with
    // MakeMethod.
    EXPECT_FALSE(button.onClick.IsAssigned());
    button.Click(); // not delivered to the freed receiver
}

} // namespace
