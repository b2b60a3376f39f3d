// Host calls: binding inCallProc / inCallClassProc to wrapper routines at link
// time, the handlers that set up the machine registers and run the wrapper,
// and the late-bound handlers that resolve a member by name at run time.
//
// Link-time state of a host-call instruction:
//   HostLink      the member's wrapper (or a late-bound handler)
//   Handler       the call's handler: target from the stack, target bound
//                 (ObjectHandle: a default instance, or the object an
//                 inWithObject stores), or a class-level call
//   ClassValue    inCallClassProc: the position of its class entry (-1: none)
#include "engine/ClassesRegistry.h"
#include "engine/Instruction.h"
#include "engine/MachineInterface.h"
#include "engine/MachineOps.h"
#include "engine/RecordWrapper.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Handles.h"

#include <vector>

namespace velmora {

namespace {

using VM = TluVirtualMachine;
using Ins = TSimplifiedCode;

// --- Errors ---

// A late-bound message: the source position goes into the format before the name is filled in.
[[noreturn]] void MemberError(VM& vm, const Ins& ins, const QString& format)
{
    TluScript& script = vm.Script();
    // The position text is appended to the format first, and then %1 takes the member name.
    script.RuntimeError((format + script.SourcePosText(ins.SourcePos)).arg(ins.Text));
}

[[noreturn]] void MemberError(VM& vm, const Ins& ins, const QString& format, int first)
{
    TluScript& script = vm.Script();
    // Numbers fill %2 (and %3 in the next overload), e.g. "Expected %2 to %3" with 1 and 3 reads
    // "Expected 1 to 3".
    script.RuntimeError((format + script.SourcePosText(ins.SourcePos)).arg(ins.Text, QString::number(first)));
}

[[noreturn]] void MemberError(VM& vm, const Ins& ins, const QString& format, int first, int second)
{
    TluScript& script = vm.Script();
    script.RuntimeError(
        (format + script.SourcePosText(ins.SourcePos)).arg(ins.Text, QString::number(first), QString::number(second)));
}

[[noreturn]] void LinkError(VM& vm, const Ins& ins, const QString& message)
{
    TluScript& script = vm.Script();
    // Link messages arrive fully formatted; only the source position is appended.
    script.RuntimeError(message + script.SourcePosText(ins.SourcePos));
}

[[noreturn]] void RaiseUnderflow()
{
    // Thrown as a plain Exception rather than through the script, so it carries no source
    // position.
    throw Exception(QStringLiteral("Stack underflow"));
}

// A bound member that has no wrapper (no getter, no setter, no routine).
[[noreturn]] void MissingWrapper(VM& vm, const Ins& ins)
{
    // The low two bits of IntArg4 give the member kind. A read or write kind picks the property
    // message; anything else picks the method message. MemberError never returns, so no case falls
    // through.
    switch (ins.IntArg4 & 3) {
    case mkPropertyRead:
        MemberError(vm, ins, QStringLiteral("Property '%1' cannot be readed"));
    case mkPropertyWrite:
        MemberError(vm, ins, QStringLiteral("Property '%1' cannot be written"));
    default:
        MemberError(vm, ins, QStringLiteral("Method '%1' was not defined"));
    }
}

// --- Targets ---

// The object a value names: an Integer handle, or the wrapper of a host record;
// 0 (none) for anything else.
int32_t TargetOf(const Variant& value)
{
    const Variant& v = value.Deref();
    // For example, an Int64 of 5 gives handle 5, but 2^31 does not fit in 32 bits and gives 0.
    if (v.Type() == varInteger)
        return v.RawInt();
    if (v.IsOrdinal() && v.Type() != varBoolean) {
        const int64_t number = v.ToInt64();
        return number >= INT32_MIN && number <= INT32_MAX ? int32_t(number) : 0;
    }
    if (TluRecordWrapper* wrapper = AsRecordWrapper(v))
        return ObjectToHandle(wrapper);
    return 0;
}

void RunWrapper(VM& vm, Ins& ins)
{
    TluHostLink* link = ins.HostLink;
    // A null link pointer and an empty link both end in the kind-specific missing-member error
    // instead of a call.
    if (!link || !*link) [[unlikely]]
        MissingWrapper(vm, ins);
    (*link)(vm);
}

// inCallProc: registers as the call convention prescribes, then the wrapper.
//   a = 255 (property write): stack holds value, [object], indexes
//   otherwise:                stack holds [object], arguments, indexes
template <bool FromStack>
void CallProcHandler(VM& vm, Ins& ins)
{
    const int argc = ins.ByteArg;
    const int indexCount = ins.IntArg2;
    const bool write = argc == 255;
    const int top = vm.StackTop();
    // For example, a call from the stack with 2 arguments and 1 index needs 1 + 2 + 1 = 4 cells. A
    // property write counts one value cell in place of the arguments.
    const int needed = indexCount + (write ? 1 : argc) + (FromStack ? 1 : 0);
    if (indexCount < 0 || top < needed)
        RaiseUnderflow();
    vm.SetOutputBase(top);
    // GetArrayIndex reads IndexBase + i + 1, so the indexes occupy the top indexCount cells.
    int cell = top - indexCount;
    vm.SetIndexBase(cell);
    Variant& target = vm.Cell(0);
    // A record wrapper lives as long as values refer to it; cell 0 may be
    // reused by nested calls while the wrapper runs.
    Variant keepAlive;
    if (write) {
        if constexpr (FromStack) {
            // For a write, the cell just below the indexes holds the object. After it is taken,
            // the cell below holds the value.
            target = std::move(vm.Cell(cell));
            --cell;
        }
        --cell;
        // ArgBase sits one below the value cell, so argument 0 of a property write is the value to
        // assign.
        vm.SetArgBase(cell);
    } else {
        cell -= argc;
        vm.SetArgBase(cell);
        if constexpr (FromStack) {
            // For a call, the object sits at ArgBase itself, just below argument 0. For example,
            // top 10 with 1 index and 2 arguments gives IndexBase 9, arguments in cells 8 and 9,
            // the object in cell 7, and a new stack top of 6.
            target = std::move(vm.Cell(cell));
            --cell;
        }
    }
    if constexpr (FromStack) {
        // Only varUnknown targets are copied into keepAlive; other targets are plain values.
        if (target.Type() == varUnknown)
            keepAlive = target;
        vm.SetCurrentObject(TargetOf(target));
    } else {
        // Cell 0 also gets the bound handle, so the target register and cell 0 agree for lookups
        // that read either one.
        target = Variant(ins.ObjectHandle);
        vm.SetCurrentObject(ins.ObjectHandle);
    }
    // The stack top drops below every consumed cell, so pushes made by the wrapper or by nested
    // calls reuse that space.
    vm.SetStackTop(cell);
    RunWrapper(vm, ins);
}

void ClassProcHandler(VM& vm, Ins& ins)
{
    const int argc = ins.ByteArg;
    const int indexCount = ins.IntArg2;
    const int top = vm.StackTop();
    if (indexCount < 0 || top < indexCount + argc)
        RaiseUnderflow();
    vm.SetOutputBase(top);
    const int cell = top - indexCount;
    vm.SetIndexBase(cell);
    vm.SetCurrentObject(0);
    // A class-level call has no target: handle 0 and a Null cell 0, so CurrentObject gives
    // nullptr.
    vm.Cell(0) = Variant::Null();
    TluClassRegistry* registry = RegistryOf(vm);
    // The class entry comes from the ClassValue that LinkHostCall stored; with no registry the
    // current class is nullptr.
    vm.SetCurrentClass(registry ? registry->Classes().Item(ins.ClassValue) : nullptr);
    // With no object cell, arguments end right below the indexes. For example, top 10, no indexes
    // and 2 arguments give ArgBase 8 and arguments in cells 9 and 10.
    vm.SetArgBase(cell - argc);
    vm.SetStackTop(cell - argc);
    RunWrapper(vm, ins);
}

// --- Late binding ---

std::vector<Variant> CellValues(VM& vm, int base, int count)
{
    std::vector<Variant> values;
    values.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        values.push_back(vm.Cell(base + i).DerefAll());
    return values;
}

TluAutomation& AutomationOf(VM& vm, const Ins& ins)
{
    TluClassRegistry* registry = RegistryOf(vm);
    if (!registry || !registry->Automation)
        MemberError(vm, ins, QStringLiteral("Automation calls are not available to access '%1'"));
    return *registry->Automation;
}

// The target of a late-bound access. Returns the object, or nullptr when the
// access went to an automation object (already done by `automation`).
template <class Automation>
TObject* LateTarget(VM& vm, const Ins& ins, const QString& objectRequired, Automation automation)
{
    // Order of preference: a live object handle, then an automation interface in cell 0, then a
    // record wrapper; anything else is an error.
    if (TObject* object = CurrentObject(vm))
        return object;
    const Variant& target = vm.Cell(0).DerefAll();
    if (target.Type() == varDispatch && target.RawInterface()) {
        automation(AutomationOf(vm, ins), target.RawInterface());
        return nullptr;
    }
    if (TluRecordWrapper* wrapper = AsRecordWrapper(target)) {
        // The wrapper's handle becomes the current object, so the member's wrapper finds it
        // through CurrentObject.
        vm.SetCurrentObject(ObjectToHandle(wrapper));
        return wrapper;
    }
    MemberError(vm, ins, objectRequired);
}

TluClass& LateClass(VM& vm, const Ins& ins, TObject* object)
{
    TluClassRegistry* registry = RegistryOf(vm);
    if (!registry)
        MemberError(vm, ins, QStringLiteral("Host calls are not available: no class registry to access '%1'"));
    // The entry is looked up by the object's runtime type, so name lookups see the members of the
    // object's actual class.
    return registry->Classes().ClassByType(object->ClassType());
}

void LateRead(void*, VM& vm)
{
    Ins& ins = *vm.CurrentInstruction();
    TObject* object = LateTarget(vm, ins, QStringLiteral("Object or Record required to access property: '%1'"),
                                 [&](TluAutomation& automation, IInterface* dispatch) {
                                     // On an automation object, a read passes the indexes as
                                     // arguments and stores the returned value as the result.
                                     ReturnOutputArg(vm, automation.Invoke(dispatch, ins.Text, TluAutomation::ikMethodOrGet,
                                                                           CellValues(vm, vm.IndexBase(), ins.IntArg2)));
                                 });
    if (!object)
        return;
    TluClass& entry = LateClass(vm, ins, object);
    // Properties are searched before methods, so a name that is both resolves to the property.
    // WordArg 1 means the script used call syntax.
    if (TluProperty* property = entry.FindProperty(ins.Text)) {
        if (ins.WordArg == 1)
            MemberError(vm, ins, QStringLiteral("Property '%1' cannot be called as a method"));
        if (!property->Getter)
            MemberError(vm, ins, QStringLiteral("Property '%1' cannot be readed"));
        property->Getter(vm);
        return;
    }
    // A method reached through a read runs directly, with no argument-count check, unlike in
    // LateCall.
    if (TluMethod* method = entry.FindMethod(ins.Text)) {
        if (!method->Proc)
            MemberError(vm, ins, QStringLiteral("Method '%1' was not defined"));
        method->Proc(vm);
        return;
    }
    MemberError(vm, ins, QStringLiteral("Unknown property or method: '%1'"));
}

void LateWrite(void*, VM& vm)
{
    Ins& ins = *vm.CurrentInstruction();
    TObject* object = LateTarget(vm, ins, QStringLiteral("Object or Record required to access property: '%1'"),
                                 [&](TluAutomation& automation, IInterface* dispatch) {
                                     std::vector<Variant> arguments = CellValues(vm, vm.IndexBase(), ins.IntArg2);
                                     // A put passes the indexes first and the assigned value last;
                                     // argument 0 of a write holds that value.
                                     arguments.push_back(GetInputArg(vm, 0).DerefAll());
                                     automation.Invoke(dispatch, ins.Text, TluAutomation::ikPropertyPut, arguments);
                                 });
    if (!object)
        return;
    TluClass& entry = LateClass(vm, ins, object);
    if (TluProperty* property = entry.FindProperty(ins.Text)) {
        if (!property->Setter)
            MemberError(vm, ins, QStringLiteral("Property '%1' cannot be written"));
        property->Setter(vm);
        return;
    }
    // A name that is a method gets its own message instead of "Unknown property".
    if (entry.FindMethod(ins.Text))
        MemberError(vm, ins, QStringLiteral("Assign to method '%1' is not allowed"));
    MemberError(vm, ins, QStringLiteral("Unknown property: '%1'"));
}

void LateCall(void*, VM& vm)
{
    Ins& ins = *vm.CurrentInstruction();
    const int argc = ins.ByteArg;
    TObject* object = LateTarget(vm, ins, QStringLiteral("Object or Record required to access method: '%1'"),
                                 [&](TluAutomation& automation, IInterface* dispatch) {
                                     ReturnOutputArg(vm, automation.Invoke(dispatch, ins.Text, TluAutomation::ikMethodOrGet,
                                                                           CellValues(vm, vm.ArgBase(), argc)));
                                 });
    if (!object)
        return;
    TluClass& entry = LateClass(vm, ins, object);
    TluMethod* method = entry.FindMethod(ins.Text);
    if (!method)
        MemberError(vm, ins, QStringLiteral("Unknown method: '%1'"));
    if (!method->Proc)
        MemberError(vm, ins, QStringLiteral("Method '%1' was not defined"));
    // When DefArgCount is above 0, the message gives the range MinArgCount to ArgCount; otherwise
    // it gives ArgCount alone.
    if (argc < method->MinArgCount()) {
        if (method->DefArgCount > 0)
            MemberError(vm, ins,
                        QStringLiteral("Not enough actual parameters for method '%1'. Expected %2 to %3 parameters"),
                        method->MinArgCount(), method->ArgCount);
        MemberError(vm, ins, QStringLiteral("Not enough actual parameters for method '%1'. Expected %2 parameters"),
                    method->ArgCount);
    }
    if (argc > method->ArgCount)
        MemberError(vm, ins, QStringLiteral("Too many parameters for method '%1'. Expected %2 parameters"),
                    method->ArgCount);
    method->Proc(vm);
}

TluHostLink& LateLink(int kind)
{
    // The table is indexed by the member-kind code (read, write, call). Entry 0 is an empty link.
    static TluHostLink links[4] = {TluHostLink(), TluHostLink(&LateRead), TluHostLink(&LateWrite),
                                   TluHostLink(&LateCall)};
    return links[kind];
}

// --- Link ---

// The member a reference code names: by position, checked against the stored
// class and member names where the instruction carries them.
TluHostLink* BindMember(VM& vm, const Ins& ins, TluClasses& classes, TluClass*& memberClass)
{
    const int32_t code = ins.IntArg4;
    const int kind = code & 3;
    const int classIndex = int(uint32_t(code) >> 17);
    // Bits 0-1 hold the kind, bits 2-16 the member index and bits 17-31 the class index; the
    // unsigned shift keeps the class index non-negative. For example, 393237 = (3 << 17) | (5 <<
    // 2) | 1 gives class 3, member 5, kind 1.
    const int memberIndex = (code >> 2) & 0x7FFF;
    if (kind == 0)
        LinkError(vm, ins, QStringLiteral("Invalid member reference %1 for '%2'").arg(code).arg(ins.Text));
    // With a stored class name, ResolveClass checks the position against that name; an empty name
    // trusts the position alone.
    memberClass = ins.MemberClass.isEmpty() ? classes.Item(classIndex) : classes.ResolveClass(classIndex, ins.MemberClass);
    if (!memberClass)
        LinkError(vm, ins, QStringLiteral("Error in loaded compiled code: Class \"%1\" not registered")
                               .arg(ins.MemberClass.isEmpty() ? QString::number(classIndex) : ins.MemberClass));
    if (kind == mkMethodCall) {
        // Likewise, a stored member name is checked through ResolveMethod; an empty name takes the
        // method at memberIndex.
        TluMethod* method = ins.Text.isEmpty() ? memberClass->Methods.Item(memberIndex)
                                               : TluClasses::ResolveMethod(*memberClass, memberIndex, ins.Text);
        if (!method)
            LinkError(vm, ins, QStringLiteral("Error in loaded compiled code: Method \"%1.%2\" not registered")
                                   .arg(memberClass->Name, ins.Text));
        return &method->Proc;
    }
    TluProperty* property = ins.Text.isEmpty() ? memberClass->Properties.Item(memberIndex)
                                               : TluClasses::ResolveProperty(*memberClass, memberIndex, ins.Text);
    if (!property)
        LinkError(vm, ins, QStringLiteral("Error in loaded compiled code: Property \"%1.%2\" not registered")
                               .arg(memberClass->Name, ins.Text));
    // The read kind links the getter slot and the write kind the setter slot.
    return kind == mkPropertyRead ? &property->Getter : &property->Setter;
}

bool FollowsWithObject(VM& vm, const Ins& ins)
{
    const Ins* previous = vm.Script().Code().At(ins.Index - 1);
    // The previous != &ins check stops an instruction from matching itself as its own predecessor.
    return previous && previous != &ins && previous->Inst == inWithObject;
}

} // namespace

void TluClassRegistry::LinkHostCall(TluVirtualMachine& machine, TSimplifiedCode& instruction)
{
    Ins& ins = instruction;
    // All link state is reset first, so relinking an instruction starts clean.
    ins.HostLink = nullptr;
    ins.ObjectHandle = 0;
    ins.ClassLinked = false;
    ins.ClassValue = -1;
    const int32_t code = ins.IntArg4;
    TluClass* memberClass = nullptr;
    // An inCallProc whose IntArg4 is a bare kind code, with no class or member bits, is
    // late-bound; e.g. the call kind code selects LateCall. Every other code binds the named
    // member.
    if (ins.Inst == inCallProc && code >= mkPropertyRead && code <= mkMethodCall)
        ins.HostLink = &LateLink(code);
    else
        ins.HostLink = BindMember(machine, ins, m_classes, memberClass);

    if (ins.Inst == inCallClassProc) {
        // IntArg -1 means no class entry, and ClassValue stays -1.
        if (ins.IntArg != -1) {
            // Loaded code may address a renumbered class: the member's class decides then.
            TluClass* entry = m_classes.Item(ins.IntArg);
            if (memberClass && (!entry || !entry->DescendsFrom(memberClass)))
                entry = memberClass;
            if (!entry)
                LinkError(machine, ins, QStringLiteral("Class %1 is not registered (member '%2')").arg(ins.IntArg).arg(ins.Text));
            ins.ClassValue = entry->Index();
        }
        ins.ClassLinked = true;
        ins.Handler = &ClassProcHandler;
        return;
    }
    if (ins.IntArg == -1) {
        // With no bound instance, the target comes from the stack, unless the call directly
        // follows inWithObject, whose stored object serves as the bound target.
        ins.Handler = FollowsWithObject(machine, ins) ? &CallProcHandler<false> : &CallProcHandler<true>;
        return;
    }
    // A default instance is bound by position: after instances were removed or
    // code was loaded, the position may name another object. The first link
    // of loaded code looks for the instance of the member's class near the
    // stored position; the instance's class must provide the member.
    if (!machine.LinkByIndex() && !ins.MemberClass.isEmpty())
        ins.IntArg = InstanceNear(machine.Script(), ins.IntArg, ins.MemberClass);
    TluClass* instanceClass = nullptr;
    TObject* instance = DefaultInstance(machine.Script(), ins.IntArg, &instanceClass);
    // A position with no registered instance leaves instanceClass null, which is a link error.
    if (!instanceClass)
        LinkError(machine, ins, QStringLiteral("Default instance %1 is not registered (member '%2')")
                                    .arg(ins.IntArg)
                                    .arg(ins.Text));
    if (memberClass && !instanceClass->DescendsFrom(memberClass))
        LinkError(machine, ins, QStringLiteral("Default instance of class '%1' does not provide '%2.%3'")
                                    .arg(instanceClass->Name, memberClass->Name, ins.Text));
    // The handle, not the pointer, is stored, so a freed instance is seen as no object at run
    // time.
    ins.ObjectHandle = ObjectToHandle(instance);
    ins.Handler = &CallProcHandler<false>;
}

int TluClassRegistry::InstanceNear(TluScript& script, int instanceOperand, const QString& className)
{
    // Scripter instances are operands 0, 1, ...; the script's own -2, -3, ...
    const bool own = instanceOperand <= -2;
    TluObjects& objects = own ? ScriptObjects(script) : m_objects;
    // For example, operand -2 maps to index 0 of the script's own list and -3 to index 1.
    const int stored = own ? -(instanceOperand + 2) : instanceOperand;
    auto matches = [&](int i) {
        const TluObject* object = objects.Item(i);
        return object && object->Class && object->Class->Name.compare(className, Qt::CaseInsensitive) == 0;
    };
    if (matches(stored))
        return instanceOperand;
    // The search widens step by step and tries the higher position first at each distance. For
    // example, stored 4 with matches at 2 and 6 returns 6. If nothing matches, the operand comes
    // back unchanged for the link's own checks.
    for (int distance = 1; distance <= objects.Count(); ++distance) {
        const int found = matches(stored + distance) ? stored + distance : matches(stored - distance) ? stored - distance : -1;
        if (found >= 0)
            return own ? -(found + 2) : found;
    }
    return instanceOperand;
}

TInstructionHandler BoundHostCallHandler()
{
    return &CallProcHandler<false>;
}

void TluClassRegistry::CallProc(TluVirtualMachine& machine, TSimplifiedCode& instruction)
{
    // An instruction that was never linked raises an error here instead of calling through a null
    // link.
    if (!instruction.HostLink)
        LinkError(machine, instruction, QStringLiteral("Host call '%1' is not linked").arg(instruction.Text));
    // The same handler choice that LinkHostCall makes.
    if (instruction.IntArg == -1 && !FollowsWithObject(machine, instruction))
        CallProcHandler<true>(machine, instruction);
    else
        CallProcHandler<false>(machine, instruction);
}

void TluClassRegistry::CallClassProc(TluVirtualMachine& machine, TSimplifiedCode& instruction)
{
    if (!instruction.HostLink)
        LinkError(machine, instruction, QStringLiteral("Host call '%1' is not linked").arg(instruction.Text));
    ClassProcHandler(machine, instruction);
}

} // namespace velmora
