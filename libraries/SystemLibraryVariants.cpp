// Variant and variant-array functions of the system library.
#include "engine/EngineErrors.h"
#include "engine/MachineInterface.h"
#include "host/rtl/VariantConversions.h"
#include "libraries/LibraryFramework.h"
#include "libraries/SystemLibraryGroups.h"

#include <limits>
#include <vector>

namespace velmora {

namespace {

// Unlike TextArg, this follows every level of reference through DerefAll. A non-array throws an
// EluRuntimeError that names the calling function, for example "High expects an array".
const Variant& ArrayArg(TluVirtualMachine& machine, int i, const char* function)
{
    const Variant& value = GetInputArg(machine, i).DerefAll();
    if (!value.IsArray())
        throw EluRuntimeError(QStringLiteral("%1 expects an array").arg(QLatin1String(function)));
    return value;
}

void VarIsNullFunction(TluVirtualMachine& machine)
{
    // DerefAll makes a reference to a Null value count as null too.
    ReturnOutputArg(machine, Variant(GetInputArg(machine, 0).DerefAll().IsNull()));
}

void HighFunction(TluVirtualMachine& machine)
{
    // High and Low always read dimension 1, whatever the array's dimension count.
    ReturnOutputArg(machine, Variant(ArrayArg(machine, 0, "High").ArrayHighBound(1)));
}

void LowFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(ArrayArg(machine, 0, "Low").ArrayLowBound(1)));
}

// VarArrayHighBound(Array, Dimension), VarArrayLowBound(Array, Dimension)
void VarArrayHighBoundFunction(TluVirtualMachine& machine)
{
    const Variant& array = ArrayArg(machine, 0, "VarArrayHighBound");
    // The dimension number from argument 1 is passed to ArrayHighBound unchecked, so range
    // checking is left to the array.
    ReturnOutputArg(machine, Variant(array.ArrayHighBound(GetInputArgAsInteger(machine, 1))));
}

void VarArrayLowBoundFunction(TluVirtualMachine& machine)
{
    const Variant& array = ArrayArg(machine, 0, "VarArrayLowBound");
    ReturnOutputArg(machine, Variant(array.ArrayLowBound(GetInputArgAsInteger(machine, 1))));
}

// VarArrayCreate(Bounds, VarType): Bounds holds a low and a high bound per dimension.
void VarArrayCreateFunction(TluVirtualMachine& machine)
{
    // Bounds must be one-dimensional and hold (low, high) pairs. For example, [0, 9, 1, 3]
    // describes two dimensions: indices 0..9 (10 elements) and 1..3 (3 elements).
    const Variant& bounds = GetInputArg(machine, 0).DerefAll();
    if (!bounds.IsArray() || bounds.ArrayDimCount() != 1)
        throw EluRuntimeError(QStringLiteral("Invalid array dimension"));
    const int low = bounds.ArrayLowBound(1);
    const int high = bounds.ArrayHighBound(1);
    // The count is computed in 64 bits so that high - low + 1 cannot overflow int. A zero or odd
    // count, such as three values, leaves a half pair and is rejected.
    const int64_t count = int64_t(high) - low + 1;
    if (count <= 0 || count % 2 != 0)
        throw EluRuntimeError(QStringLiteral("Invalid array dimension"));
    std::vector<VarArrayBound> dimensions;
    // i starts at each pair's low slot and steps by 2. Because the count is even, the last pair's
    // high slot is exactly high, and i < high stops the loop there.
    for (int i = low; i < high; i += 2) {
        const int next = i + 1;
        const int64_t lowBound = VarToInteger(bounds.ArrayGet(&i, 1).DerefAll());
        const int64_t highBound = VarToInteger(bounds.ArrayGet(&next, 1).DerefAll());
        // The arithmetic is 64-bit so that extreme bounds cannot wrap. For example, low 5 and high
        // 4 give 0 elements, which is accepted; low 5 and high 3 give -1, which is rejected.
        const int64_t elements = highBound - lowBound + 1;
        // An empty dimension (high = low - 1) is allowed; a reversed one is not.
        if (elements < 0 || elements > std::numeric_limits<int32_t>::max())
            throw EluRuntimeError(QStringLiteral("Invalid array dimension"));
        dimensions.push_back(VarArrayBound{int(lowBound), int(elements)});
    }
    const int type = GetInputArgAsInteger(machine, 1);
    // The type code is masked with varTypeMask before the array is created, so only those bits of
    // argument 1 take effect.
    ReturnOutputArg(machine, Variant::CreateArray(dimensions, VarType(uint16_t(type) & varTypeMask)));
}

// SetOf(Array): the set whose members are the elements (each taken "and 31").
void SetOfFunction(TluVirtualMachine& machine)
{
    const Variant& elements = GetInputArg(machine, 0).DerefAll();
    if (!elements.IsArray() || elements.ArrayDimCount() != 1)
        throw EluRuntimeError(QStringLiteral("Invalid array dimension"));
    uint32_t set = 0;
    for (int i = elements.ArrayLowBound(1), high = elements.ArrayHighBound(1); i <= high; ++i)
        set |= uint32_t(1) << (VarToInteger(elements.ArrayGet(&i, 1).DerefAll()) & 31);
    // The set is returned as a signed 32-bit integer, so a set containing member 31 comes back
    // negative.
    ReturnOutputArg(machine, Variant(int32_t(set)));
}

void AssignedFunction(TluVirtualMachine& machine)
{
    // The result is true when argument 0, read as an integer, is non-zero.
    ReturnOutputArg(machine, Variant(GetInputArgAsInteger(machine, 0) != 0));
}

} // namespace

void DefineVariantFunctions(TluClass& entry)
{
    // All of these are registered without a Pure fast path; each call goes through its host link.
    DefineFunction(entry, QStringLiteral("VarIsNull"), 1, rkBoolean, TluHostLink(&VarIsNullFunction));
    DefineFunction(entry, QStringLiteral("High"), 1, rkInteger, TluHostLink(&HighFunction));
    DefineFunction(entry, QStringLiteral("Low"), 1, rkInteger, TluHostLink(&LowFunction));
    DefineFunction(entry, QStringLiteral("VarArrayHighBound"), 2, rkInteger, TluHostLink(&VarArrayHighBoundFunction));
    DefineFunction(entry, QStringLiteral("VarArrayLowBound"), 2, rkInteger, TluHostLink(&VarArrayLowBoundFunction));
    DefineFunction(entry, QStringLiteral("VarArrayCreate"), 2, rkVariant, TluHostLink(&VarArrayCreateFunction));
    DefineFunction(entry, QStringLiteral("SetOf"), 1, rkInteger, TluHostLink(&SetOfFunction));
    DefineFunction(entry, QStringLiteral("Assigned"), 1, rkBoolean, TluHostLink(&AssignedFunction));
}

} // namespace velmora
