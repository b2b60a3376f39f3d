#pragma once
// Host classes and helpers for the class registry tests: a component with
// published properties of every imported kind, scripts owned by a registry,
// and emitters for host-call instructions.

#include "EngineTestSupport.h"

#include "engine/ClassesRegistry.h"
#include "engine/MachineInterface.h"
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Handles.h"
#include "host/rtl/RttiProperty.h"

#include <memory>

namespace velmora {

enum TRegMode { rmOff, rmOn, rmAuto };
VELMORA_DECLARE_ENUM(TRegMode)
using TRegModes = TSet<TRegMode>;
VELMORA_DECLARE_SET(TRegModes, TRegMode)

// The test component: string, integer, enumeration, set, class, float,
// variant and character properties, a read-only one and an event.
class TRegWidget : public TComponent {
    VELMORA_CLASS(TRegWidget, TComponent)

    explicit TRegWidget(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TRegWidget() override { ReleaseReferences(); }
    static void Publish();

    QString Caption() const { return caption; }
    void SetCaption(const QString& value) { caption = value; }
    int Count() const { return count; }
    void SetCount(int value) { count = value; }
    TRegMode Mode() const { return mode; }
    void SetMode(TRegMode value) { mode = value; }
    TRegModes Modes() const { return modes; }
    void SetModes(TRegModes value) { modes = value; }
    TRegWidget* Buddy() const { return buddy; }
    void SetBuddy(TRegWidget* value) { buddy = value; }
    double Ratio() const { return ratio; }
    void SetRatio(double value) { ratio = value; }
    Variant Extra() const { return extra; }
    void SetExtra(const Variant& value) { extra = value; }
    QChar Letter() const { return letter; }
    void SetLetter(QChar value) { letter = value; }
    int Serial() const { return 77; }
    TNotifyEvent OnPing() const { return onPing; }
    void SetOnPing(const TNotifyEvent& value) { onPing = value; }

    QString caption;
    int count = 0;
    TRegMode mode = rmOff;
    TRegModes modes;
    TRegWidget* buddy = nullptr;
    double ratio = 0;
    Variant extra;
    QChar letter;
    TNotifyEvent onPing;
};

// A descendant that adds nothing; and an unrelated class.
class TRegButton : public TRegWidget {
    VELMORA_CLASS(TRegButton, TRegWidget)
    explicit TRegButton(TComponent* owner = nullptr) : TRegWidget(owner) {}
};

class TRegOther : public TComponent {
    VELMORA_CLASS(TRegOther, TComponent)
    explicit TRegOther(TComponent* owner = nullptr) : TComponent(owner) {}
    static void Publish();
    int Weight() const { return weight; }
    void SetWeight(int value) { weight = value; }
    int weight = 5;
};

namespace test {

// A script whose owner carries a class registry.
struct RegistryFixture {
    explicit RegistryFixture(std::function<void(Emitter&)> emitCode = {}) : script(&owner)
    {
        if (emitCode)
            SetCode(emitCode);
    }
    void SetCode(std::function<void(Emitter&)> emitCode)
    {
        test::SetCode(script, [emitCode](TluScript& s) {
            Emitter e(s);
            emitCode(e);
        });
    }
    TluClassRegistry& registry() { return owner.Registry; }
    TluClasses& classes() { return owner.Registry.Classes(); }
    TluVirtualMachine& vm() { return script.CurrentMachine(); }
    Variant Run(const QString& routine, const Variant& input = Variant::Null())
    {
        return vm().ExecuteSubroutine(routine, input);
    }

    TluRegistryOwner owner;
    TluScript script;
};

// The member reference of a registered member.
inline TluMemberRef PropertyRef(const TluClass& entry, const QString& name)
{
    return TluMemberRef{entry.Index(), entry.Properties.IndexOf(name), entry.Name};
}
inline TluMemberRef MethodRef(const TluClass& entry, const QString& name)
{
    return TluMemberRef{entry.Index(), entry.Methods.IndexOf(name), entry.Name};
}

// Appends a host call. instance: -1 takes the object from the stack, k a
// scripter default instance, -(k+2) a script default instance. A null member
// reference binds late, by name.
inline TSimplifiedCode& HostCall(Emitter& e, TluMemberKind kind, const QString& name, const TluMemberRef* member,
                                 int argc, int instance = -1, int indexCount = 0)
{
    TSimplifiedCode& ins = e.Op(inCallProc, instance);
    ins.ByteArg = uint8_t(argc);
    ins.IntArg2 = indexCount;
    ins.WordArg = kind == mkMethodCall ? 1 : 0;
    ins.Text = name;
    e.s.SetMemberRef(kind, member, ins);
    return ins;
}

inline TSimplifiedCode& ClassCall(Emitter& e, TluMemberKind kind, const QString& name, const TluMemberRef& member,
                                  int argc, int classIndex, int indexCount = 0)
{
    TSimplifiedCode& ins = e.Op(inCallClassProc, classIndex);
    ins.ByteArg = uint8_t(argc);
    ins.IntArg2 = indexCount;
    ins.WordArg = kind == mkMethodCall ? 1 : 0;
    ins.Text = name;
    e.s.SetMemberRef(kind, &member, ins);
    return ins;
}

inline Variant HandleOf(const TObject* object)
{
    return Variant(ObjectToHandle(object));
}

// The message of the exception a call raises; empty when it raises none.
template <class F>
QString ErrorOf(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

} // namespace test
} // namespace velmora
