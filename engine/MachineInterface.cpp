/*
 * Reads and writes the cells of a running host call for wrapper routines. Arguments, indexes and
 * the result sit one cell above the machine's ArgBase, IndexBase and OutputBase registers. The
 * host-call handlers set those registers just before they run the wrapper, so these helpers read
 * whatever the registers hold at that moment. Object arguments and the call target arrive as
 * integer handles and go through the handle table. Class checks there end in HostCallError, which
 * reports through the script with the current instruction's source position appended.
 */
#include "engine/MachineInterface.h"

#include "engine/ClassesRegistry.h"
#include "engine/Instruction.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Handles.h"
#include "host/rtl/VariantConversions.h"

#include <cstring>

namespace velmora {

namespace {

// True for either host-call opcode and false for a null instruction, so the member-name queries
// give an empty name outside a host call.
bool IsHostCall(const TSimplifiedCode* ins)
{
    return ins && (ins->Inst == inCallProc || ins->Inst == inCallClassProc);
}

[[noreturn]] void RaiseWrongClass(TluVirtualMachine& machine, const TObject* object, TClass expected)
{
    // The expected class fills %1 and the object's actual class fills %2.
    HostCallError(machine, QStringLiteral("Object of class '%1' expected, but the object is of class '%2'")
                               .arg(expected->ClassName(), object->ClassName()));
}

} // namespace

void HostCallError(TluVirtualMachine& machine, const QString& message)
{
    TluScript& script = machine.Script();
    const TSimplifiedCode* ins = machine.CurrentInstruction();
    // Without a current instruction the message is reported bare; otherwise the SourcePosText of
    // the instruction's SourcePos is appended to it.
    script.RuntimeError(ins ? message + script.SourcePosText(ins->SourcePos) : message);
}

TluClassRegistry* RegistryOf(TluVirtualMachine& machine)
{
    // The dynamic_cast yields nullptr when the scripter's host bridge is not a class registry, and
    // callers treat that as having no registry.
    return dynamic_cast<TluClassRegistry*>(&machine.Scripter().HostBridge());
}

const Variant& GetInputArg(TluVirtualMachine& machine, int i)
{
    // For example, with ArgBase 10 argument 0 is cell 11. Deref follows a by-reference cell to its
    // variable, so wrappers see the value and not the reference.
    return machine.Cell(machine.ArgBase() + i + 1).Deref();
}

QString GetInputArgAsString(TluVirtualMachine& machine, int i)
{
    return VarToText(GetInputArg(machine, i));
}

QString GetInputArgAsWideString(TluVirtualMachine& machine, int i)
{
    return GetInputArg(machine, i).ToString();
}

int32_t GetInputArgAsInteger(TluVirtualMachine& machine, int i)
{
    const Variant& value = GetInputArg(machine, i);
    // An Integer takes its raw 32-bit content directly; any other type goes through the general
    // VarToInteger conversion.
    return value.Type() == varInteger ? value.RawInt() : VarToInteger(value);
}

bool GetInputArgAsBoolean(TluVirtualMachine& machine, int i)
{
    // Any nonzero integer counts as true, e.g. 2 and -1 both give true.
    return GetInputArgAsInteger(machine, i) != 0;
}

double GetInputArgAsFloat(TluVirtualMachine& machine, int i)
{
    return VarToFloat(GetInputArg(machine, i));
}

double GetInputArgAsDateTime(TluVirtualMachine& machine, int i)
{
    return GetInputArg(machine, i).ToDate();
}

uint8_t GetInputArgAsChar(TluVirtualMachine& machine, int i)
{
    return VarToCharCode(GetInputArg(machine, i));
}

char16_t GetInputArgAsWideChar(TluVirtualMachine& machine, int i)
{
    return char16_t(VarToWideCharCode(GetInputArg(machine, i)));
}

TClass GetInputArgAsClass(TluVirtualMachine& machine, int i)
{
    const int32_t value = GetInputArgAsInteger(machine, i);
    // Positive values are host class handles; negative values are class references resolved by the
    // registry. Zero, or a negative value with no registry, gives nullptr.
    if (value > 0)
        return HandleToClass(value);
    if (value < 0) {
        if (TluClassRegistry* registry = RegistryOf(machine))
            return registry->Classes().ClassOfReference(value);
    }
    return nullptr;
}

TObject* GetInputArgAsObject(TluVirtualMachine& machine, int i, TClass expected)
{
    const Variant& value = GetInputArg(machine, i);
    // Null and Empty both stand for nil.
    if (value.IsNull() || value.IsEmpty())
        return nullptr;
    // Booleans count as ordinals but are refused here, so True cannot be read as handle 1.
    if (!value.IsOrdinal() || value.Type() == varBoolean)
        HostCallError(machine, QStringLiteral("Object expected as argument %1, but the value is of type %2")
                                   .arg(i)
                                   .arg(VarTypeName(value.Type())));
    const int64_t handle = value.ToInt64();
    if (handle == 0)
        return nullptr;
    // The value is read as 64 bits before narrowing, so a value like 2^32+1 is not cut down to
    // handle 1. Values outside 1..kObjectHandleMax, and handles whose object is gone, reach the
    // error below.
    TObject* object = handle > 0 && handle <= kObjectHandleMax ? HandleToObject(int32_t(handle)) : nullptr;
    if (!object)
        HostCallError(machine, QStringLiteral("Invalid object reference"));
    if (expected && !object->InheritsFrom(expected))
        RaiseWrongClass(machine, object, expected);
    return object;
}

int InputArgCount(TluVirtualMachine& machine)
{
    const TSimplifiedCode* ins = machine.CurrentInstruction();
    // With no current instruction the count is 0.
    return ins ? ins->ByteArg : 0;
}

void ReturnOutputArg(TluVirtualMachine& machine, const Variant& value)
{
    // The handlers set OutputBase to the stack top at entry, so the result cell lies just above
    // every cell the call consumed.
    machine.Cell(machine.OutputBase() + 1) = value;
}

void SetInputArg(TluVirtualMachine& machine, int i, const Variant& value)
{
    Variant& cell = machine.Cell(machine.ArgBase() + i + 1);
    // Only a reference cell can be written through; the value goes to the referenced variable, not
    // to the argument cell itself.
    if (!cell.IsByRef())
        HostCallError(machine, QStringLiteral("Method expects argument %1 as variable reference").arg(i));
    *cell.RefTarget() = value;
}

void SetInputArgIfByRef(TluVirtualMachine& machine, int i, const Variant& value)
{
    Variant& cell = machine.Cell(machine.ArgBase() + i + 1);
    if (cell.IsByRef())
        *cell.RefTarget() = value;
}

const Variant& GetArrayIndex(TluVirtualMachine& machine, int i)
{
    // Unlike arguments, indexes are returned as stored, with no Deref.
    return machine.Cell(machine.IndexBase() + i + 1);
}

TObject* CurrentObject(TluVirtualMachine& machine)
{
    // A freed object's handle finds nothing and gives nullptr.
    return HandleToObject(machine.CurrentObject());
}

TObject* CurrentObjectAs(TluVirtualMachine& machine, TClass expected)
{
    TObject* object = CurrentObject(machine);
    if (!object)
        HostCallError(machine, QStringLiteral("Invalid object reference"));
    if (expected && !object->InheritsFrom(expected))
        RaiseWrongClass(machine, object, expected);
    return object;
}

TluClass* CurrentClass(TluVirtualMachine& machine)
{
    return machine.CurrentClass();
}

QString CurrentMethodName(TluVirtualMachine& machine)
{
    const TSimplifiedCode* ins = machine.CurrentInstruction();
    // WordArg 1 marks a method call and any other value a property access; while the machine is
    // not running, both queries give empty text.
    return machine.Running() && IsHostCall(ins) && ins->WordArg == 1 ? ins->Text : QString();
}

QString CurrentPropertyName(TluVirtualMachine& machine)
{
    const TSimplifiedCode* ins = machine.CurrentInstruction();
    return machine.Running() && IsHostCall(ins) && ins->WordArg != 1 ? ins->Text : QString();
}

// Only the low bytes of value are kept, e.g. 0x1234 stored with size 1 writes 0x34. memcpy lets
// destination have any alignment.
void StoreOrdinal(void* destination, int size, int64_t value)
{
    switch (size) {
    case 1: {
        const uint8_t v = uint8_t(value);
        std::memcpy(destination, &v, 1);
        break;
    }
    case 2: {
        const uint16_t v = uint16_t(value);
        std::memcpy(destination, &v, 2);
        break;
    }
    case 4: {
        const uint32_t v = uint32_t(value);
        std::memcpy(destination, &v, 4);
        break;
    }
    default:
        throw EInvalidOp(QStringLiteral("Invalid ordinal size %1").arg(size));
    }
}

// Zero-extends, so a single byte 0xFF loads as 255, not -1.
uint32_t LoadOrdinal(const void* source, int size)
{
    switch (size) {
    case 1: {
        uint8_t v;
        std::memcpy(&v, source, 1);
        return v;
    }
    case 2: {
        uint16_t v;
        std::memcpy(&v, source, 2);
        return v;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, source, 4);
        return v;
    }
    default:
        throw EInvalidOp(QStringLiteral("Invalid ordinal size %1").arg(size));
    }
}

} // namespace velmora
