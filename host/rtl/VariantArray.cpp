// Variant arrays: one to five dimensions with their own bounds, elements in
// row-major order, shared on copy and copied on the first write while shared.
// The array accessors see through by-reference values to the array they name.
#include "host/rtl/Exceptions.h"
#include "host/rtl/MemoryGuard.h"
#include "host/rtl/Variant.h"
#include "host/rtl/VariantDetail.h"

#include <algorithm>

namespace velmora {

using namespace variant_detail;

namespace {

constexpr int kMaxDimensions = 5;
// Guards against bounds whose product would exhaust memory or overflow the
// count: 16 Mi elements of 32 bytes are half a gigabyte already.
constexpr int64_t kMaxElements = int64_t(1) << 24;

// The value a fresh element of a typed array starts with.
Variant InitialElement(VarType elementType)
{
    switch (elementType) {
    case varVariant:
    case varEmpty:
        return Variant();
    case varOleStr:
    case varString:
    case varUString:
        return Variant(QString()).AsType(elementType);
    default:
        return Variant(0).AsType(elementType);
    }
}

bool IsValidElementType(VarType type)
{
    switch (type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varDispatch:
    case varError:
    case varBoolean:
    case varVariant:
    case varUnknown:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
    case varString:
    case varUString:
        return true;
    default:
        return false;
    }
}

int64_t CheckedElementCount(const std::vector<VarArrayBound>& bounds)
{
    if (bounds.empty() || bounds.size() > size_t(kMaxDimensions))
        RaiseArrayCreate();
    int64_t total = 1;
    for (const VarArrayBound& bound : bounds) {
        if (bound.elementCount < 0)
            RaiseArrayCreate();
        // The high bound low + count - 1 must itself be an Integer.
        if (int64_t(bound.lowBound) + bound.elementCount - 1 > INT32_MAX)
            RaiseArrayCreate();
        total *= bound.elementCount;
        if (total > kMaxElements)
            RaiseArrayCreate();
    }
    return total;
}

const Variant& ArrayHolder(const Variant& v)
{
    const Variant& target = v.DerefAll();
    if (!target.IsArray())
        RaiseInvalidArg();
    return target;
}

} // namespace

VariantArray::VariantArray(const std::vector<VarArrayBound>& bounds, VarType elementType)
    : elementType(elementType), bounds(bounds)
{
    if (!IsValidElementType(elementType))
        RaiseArrayCreate();
    const int64_t count = CheckedElementCount(bounds);
    ChargeScriptMemory(count * int64_t(sizeof(Variant)));
    const Variant initial = InitialElement(elementType);
    plainOnly = Variant::IsPlainKind(initial.Type());
    elements.assign(size_t(count), initial);
}

long VariantArray::FlatIndex(const int* indexes, int count) const
{
    if (count != int(bounds.size()) || (count > 0 && !indexes))
        return -1;
    long flat = 0;
    for (int d = 0; d < count; ++d) {
        const int64_t offset = int64_t(indexes[d]) - bounds[size_t(d)].lowBound;
        if (offset < 0 || offset >= bounds[size_t(d)].elementCount)
            return -1;
        flat = flat * bounds[size_t(d)].elementCount + long(offset);
    }
    return flat;
}

Variant Variant::CreateArray(const std::vector<VarArrayBound>& bounds, VarType elementType)
{
    Variant v;
    v.m_payload.array = new VariantArray(bounds, elementType);
    v.m_type = varArray | elementType;
    return v;
}

Variant Variant::ArrayOf(std::initializer_list<Variant> values)
{
    return ArrayOf(std::vector<Variant>(values));
}

Variant Variant::ArrayOf(const std::vector<Variant>& values)
{
    if (values.size() > size_t(kMaxElements))
        RaiseArrayCreate();
    Variant v = CreateArray({VarArrayBound{0, int(values.size())}}, varVariant);
    v.m_payload.array->elements = values;
    v.m_payload.array->plainOnly =
        std::all_of(values.begin(), values.end(), [](const Variant& e) { return IsPlainKind(e.Type()); });
    return v;
}

int Variant::ArrayDimCount() const
{
    return int(ArrayHolder(*this).m_payload.array->bounds.size());
}

int Variant::ArrayLowBound(int dim) const
{
    const VariantArray* array = ArrayHolder(*this).m_payload.array;
    if (dim < 1 || dim > int(array->bounds.size()))
        RaiseBadIndex();
    return array->bounds[size_t(dim - 1)].lowBound;
}

int Variant::ArrayHighBound(int dim) const
{
    const VariantArray* array = ArrayHolder(*this).m_payload.array;
    if (dim < 1 || dim > int(array->bounds.size()))
        RaiseBadIndex();
    const VarArrayBound& bound = array->bounds[size_t(dim - 1)];
    // Checked at creation: never overflows.
    return int(int64_t(bound.lowBound) + bound.elementCount - 1);
}

VarType Variant::ArrayElementType() const
{
    return ArrayHolder(*this).m_payload.array->elementType;
}

const Variant& Variant::ArrayGet(const int* indexes, int count) const
{
    const VariantArray* array = ArrayHolder(*this).m_payload.array;
    const long flat = array->FlatIndex(indexes, count);
    if (flat < 0)
        RaiseBadIndex();
    return array->elements[size_t(flat)];
}

Variant Variant::ArrayGet(std::initializer_list<int> indexes) const
{
    return ArrayGet(indexes.begin(), int(indexes.size()));
}

Variant& Variant::ArrayAt(const int* indexes, int count)
{
    Variant& holder = const_cast<Variant&>(ArrayHolder(*this));
    VariantArray* array = holder.m_payload.array;
    const long flat = array->FlatIndex(indexes, count);
    if (flat < 0)
        RaiseBadIndex();
    if (array->refCount > 1) {
        // Shared with another value: this one gets its own copy before the write.
        ChargeScriptMemory(int64_t(array->elements.size()) * int64_t(sizeof(Variant)));
        auto* copy = new VariantArray(*array);
        copy->refCount = 1;
        --array->refCount;
        holder.m_payload.array = copy;
        array = copy;
    }
    // The caller may store any kind through the reference.
    array->plainOnly = false;
    return array->elements[size_t(flat)];
}

void Variant::ArrayPut(std::initializer_list<int> indexes, const Variant& value)
{
    // Take the value first: it may be this very array or one of its elements.
    const VarType elementType = ArrayElementType();
    Variant stored = elementType == varVariant ? value : value.AsType(elementType);
    ArrayAt(indexes.begin(), int(indexes.size())) = std::move(stored);
}

void Variant::ArrayRedim(int highBound)
{
    Variant& holder = const_cast<Variant&>(ArrayHolder(*this));
    const VariantArray* old = holder.m_payload.array;
    std::vector<VarArrayBound> bounds = old->bounds;
    VarArrayBound& last = bounds.back();
    const int64_t newCount = int64_t(highBound) - last.lowBound + 1;
    if (newCount < 0)
        RaiseArrayCreate();
    const int oldCount = last.elementCount;
    last.elementCount = int(newCount);
    CheckedElementCount(bounds);

    // Elements move row by row: the last index varies fastest.
    auto* resized = new VariantArray(bounds, old->elementType);
    resized->plainOnly = resized->plainOnly && old->plainOnly;
    const size_t rows = oldCount == 0 ? 0 : old->elements.size() / size_t(oldCount);
    const size_t kept = size_t(std::min<int64_t>(oldCount, newCount));
    const bool exclusive = old->refCount == 1;
    for (size_t row = 0; row < rows; ++row) {
        for (size_t i = 0; i < kept; ++i) {
            Variant& from = const_cast<Variant&>(old->elements[row * size_t(oldCount) + i]);
            Variant& to = resized->elements[row * size_t(newCount) + i];
            if (exclusive)
                to = std::move(from);
            else
                to = from;
        }
    }
    Variant replacement;
    replacement.m_payload.array = resized;
    replacement.m_type = holder.m_type;
    holder.Swap(replacement);
}

} // namespace velmora
