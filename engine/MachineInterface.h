#pragma once
// The machine interface that wrapper routines use during a host call:
// arguments (0-based positions), the result, var arguments, property indexes
// and the call's target.
//
// Objects travel as script handles. CurrentObject looks the handle up, so a
// freed object reaches the wrapper as no object; the *As forms check the
// class and raise a clear runtime error instead of handing out a pointer of
// the wrong kind.

#include "host/rtl/Object.h"
#include "host/rtl/Variant.h"

#include <QString>
#include <cstdint>

namespace velmora {

class TluVirtualMachine;
class TluClass;
class TluClassRegistry;

// Argument i: cell ArgBase + i + 1, dereferenced.
const Variant& GetInputArg(TluVirtualMachine& machine, int i);
// Text of argument i; Null gives the empty text.
QString GetInputArgAsString(TluVirtualMachine& machine, int i);
// The host text conversion of argument i.
QString GetInputArgAsWideString(TluVirtualMachine& machine, int i);
int32_t GetInputArgAsInteger(TluVirtualMachine& machine, int i);
bool GetInputArgAsBoolean(TluVirtualMachine& machine, int i);
double GetInputArgAsFloat(TluVirtualMachine& machine, int i);
double GetInputArgAsDateTime(TluVirtualMachine& machine, int i);
uint8_t GetInputArgAsChar(TluVirtualMachine& machine, int i);
char16_t GetInputArgAsWideChar(TluVirtualMachine& machine, int i);
// The host class of a class reference value; nullptr when it names none.
TClass GetInputArgAsClass(TluVirtualMachine& machine, int i);
// The object argument i names: nullptr for nil; a runtime error for a value
// that names no live object or one that is not of the expected class.
TObject* GetInputArgAsObject(TluVirtualMachine& machine, int i, TClass expected = nullptr);
template <class T>
T* GetInputArgAs(TluVirtualMachine& machine, int i)
{
    return static_cast<T*>(GetInputArgAsObject(machine, i, T::StaticClass()));
}

// The number of arguments written in the script (ByteArg of the call).
int InputArgCount(TluVirtualMachine& machine);
// The call's result: cell OutputBase + 1.
void ReturnOutputArg(TluVirtualMachine& machine, const Variant& value);
// Writes a var argument; a runtime error when argument i is not a variable reference.
void SetInputArg(TluVirtualMachine& machine, int i, const Variant& value);
// As SetInputArg when argument i is a reference; otherwise nothing.
void SetInputArgIfByRef(TluVirtualMachine& machine, int i, const Variant& value);
// Index i of an indexed property access (not dereferenced).
const Variant& GetArrayIndex(TluVirtualMachine& machine, int i);

// The call's target object; nullptr when there is none or it has been freed.
TObject* CurrentObject(TluVirtualMachine& machine);
// The target object checked: a runtime error "Invalid object reference" when
// there is none, and a runtime error when it is not of the expected class.
TObject* CurrentObjectAs(TluVirtualMachine& machine, TClass expected);
template <class T>
T* CurrentObjectAs(TluVirtualMachine& machine)
{
    return static_cast<T*>(CurrentObjectAs(machine, T::StaticClass()));
}
// The class entry of a class-level call.
TluClass* CurrentClass(TluVirtualMachine& machine);
// The member name of the running host call: for a method call / a property access; otherwise empty.
QString CurrentMethodName(TluVirtualMachine& machine);
QString CurrentPropertyName(TluVirtualMachine& machine);

// Raises the runtime error of a host call: the message with the current
// instruction's source position, reported through the script.
[[noreturn]] void HostCallError(TluVirtualMachine& machine, const QString& message);

// The class registry attached to the machine's scripter; nullptr when none.
TluClassRegistry* RegistryOf(TluVirtualMachine& machine);

// Ordinals in host memory: store an integer into 1, 2 or 4 bytes, and load
// 1, 2 or 4 bytes as an unsigned value. Other sizes raise EInvalidOp.
void StoreOrdinal(void* destination, int size, int64_t value);
uint32_t LoadOrdinal(const void* source, int size);

} // namespace velmora
