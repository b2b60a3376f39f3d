// Conversion functions of the system library: integer and float texts and Format.
#include "engine/EngineErrors.h"
#include "engine/MachineInterface.h"
#include "host/rtl/FloatFormat.h"
#include "host/rtl/Format.h"
#include "host/rtl/IntConv.h"
#include "host/rtl/VariantConversions.h"
#include "libraries/LibraryFramework.h"
#include "libraries/SystemLibraryGroups.h"

#include <vector>

namespace velmora {

namespace {

// Kinds read through ToInt64 instead of the 32-bit GetInputArgAsInteger.
bool IsWideInteger(const Variant& value)
{
    return value.Type() == varInt64 || value.Type() == varUInt64 || value.Type() == varLongWord;
}

void IntToStrFunction(TluVirtualMachine& machine)
{
    const Variant& value = GetInputArg(machine, 0);
    // An Int64 such as 5000000000 takes the 64-bit IntToStr; every other kind, text and floats
    // included, is converted with GetInputArgAsInteger.
    if (IsWideInteger(value))
        ReturnOutputArg(machine, Variant(IntToStr(value.ToInt64())));
    else
        ReturnOutputArg(machine, Variant(IntToStr(GetInputArgAsInteger(machine, 0))));
}

// Fast path that handles only a plain Integer after Deref; returning false leaves every other kind
// to IntToStrFunction.
bool IntToStrPure(const Variant* args, Variant& result)
{
    const Variant& value = args[0].Deref();
    if (value.Type() != varInteger)
        return false;
    result = Variant(IntToStr(value.RawInt()));
    return true;
}

void IntToHexFunction(TluVirtualMachine& machine)
{
    const Variant& value = GetInputArg(machine, 0);
    // The digit count is the second argument; wide values use the 64-bit IntToHex exactly as
    // IntToStr does.
    const int digits = GetInputArgAsInteger(machine, 1);
    if (IsWideInteger(value))
        ReturnOutputArg(machine, Variant(IntToHex(value.ToInt64(), digits)));
    else
        ReturnOutputArg(machine, Variant(IntToHex(GetInputArgAsInteger(machine, 0), digits)));
}

void StrToIntFunction(TluVirtualMachine& machine)
{
    // The first argument is converted to text before parsing, so a number passed in is parsed from
    // its string form.
    ReturnOutputArg(machine, Variant(StrToInt(GetInputArgAsString(machine, 0))));
}

void StrToIntDefFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine,
                    Variant(StrToIntDef(GetInputArgAsString(machine, 0), GetInputArgAsInteger(machine, 1))));
}

void FloatToStrFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(FloatToStr(GetInputArgAsFloat(machine, 0))));
}

void StrToFloatFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(StrToFloat(GetInputArgAsString(machine, 0))));
}

// FormatFloat(Format, Value)
void FormatFloatFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine,
                    Variant(FormatFloat(GetInputArgAsString(machine, 0), GetInputArgAsFloat(machine, 1))));
}

// Format(Format, Args): Args is a one-dimensional array whose elements are
// the values of the format's specifiers.
void FormatFunction(TluVirtualMachine& machine)
{
    // DerefAll allows the array to arrive through a variable or reference; anything but a
    // one-dimensional array is rejected.
    const Variant& args = GetInputArg(machine, 1).DerefAll();
    if (!args.IsArray() || args.ArrayDimCount() != 1)
        throw EluRuntimeError(QStringLiteral("Format function expects second argument as a variant vector"));
    std::vector<Variant> values;
    const int low = args.ArrayLowBound(1);
    const int high = args.ArrayHighBound(1);
    // The count is inclusive of both bounds, e.g. low 0 and high 2 reserve three slots; an empty
    // array with high below low reserves none.
    values.reserve(size_t(high >= low ? high - low + 1 : 0));
    for (int i = low; i <= high; ++i)
        values.push_back(args.ArrayGet(&i, 1).DerefAll());
    ReturnOutputArg(machine, Variant(Format(GetInputArgAsString(machine, 0), values)));
}

} // namespace

// Registers the conversion functions on the system library entry; the number after each name is
// its script argument count.
void DefineConversionFunctions(TluClass& entry)
{
    // Pure attaches IntToStrPure as the fast path for plain Integer arguments, alongside the full
    // routine.
    DefineFunction(entry, QStringLiteral("IntToStr"), 1, rkString, TluHostLink(&IntToStrFunction)).Proc.Pure =
        &IntToStrPure;
    DefineFunction(entry, QStringLiteral("IntToHex"), 2, rkString, TluHostLink(&IntToHexFunction));
    DefineFunction(entry, QStringLiteral("StrToInt"), 1, rkInteger, TluHostLink(&StrToIntFunction));
    DefineFunction(entry, QStringLiteral("StrToIntDef"), 2, rkInteger, TluHostLink(&StrToIntDefFunction));
    DefineFunction(entry, QStringLiteral("FloatToStr"), 1, rkString, TluHostLink(&FloatToStrFunction));
    DefineFunction(entry, QStringLiteral("StrToFloat"), 1, rkFloat, TluHostLink(&StrToFloatFunction));
    DefineFunction(entry, QStringLiteral("FormatFloat"), 2, rkString, TluHostLink(&FormatFloatFunction));
    DefineFunction(entry, QStringLiteral("Format"), 2, rkString, TluHostLink(&FormatFunction));
}

} // namespace velmora
