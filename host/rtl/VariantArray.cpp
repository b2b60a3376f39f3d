// Variant arrays: one to five dimensions with their own bounds, elements in
// row-major order, shared on copy and copied on the first write while shared.
// Arrays of plain values stay packed until another kind is stored (see
// VariantArray in Variant.h). The array accessors see through by-reference
// values to the array they name.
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

VariantArray::VariantArray(const std::vector<VarArrayBound>& bounds, VarType elementType, Form form)
    : elementType(elementType), bounds(bounds)
{
    if (!IsValidElementType(elementType))
        RaiseArrayCreate();
    const int64_t count = CheckedElementCount(bounds);
    const Variant initial = InitialElement(elementType);
    m_packed = form == Form::Packed && Variant::IsPlainKind(initial.Type());
    ChargeScriptMemory(count * ElementBytes());
    if (m_packed) {
        m_kinds.assign(size_t(count), uint8_t(initial.m_type));
        m_payloads.assign(size_t(count), initial.m_payload.u64);
    } else {
        m_cells.assign(size_t(count), initial);
    }
}

void VariantArray::Unpack()
{
    if (!m_packed)
        return;
    const size_t count = m_kinds.size();
    ChargeScriptMemory(int64_t(count) * int64_t(sizeof(Variant)));
    std::vector<Variant> cells(count);
    for (size_t i = 0; i < count; ++i)
        cells[i].AssignPlain(m_kinds[i], m_payloads[i]);
    m_cells = std::move(cells);
    m_packed = false;
    // Give the packed form's memory back now, not when the array dies.
    std::vector<uint8_t>().swap(m_kinds);
    std::vector<uint64_t>().swap(m_payloads);
}

void VariantArray::SetSlow(size_t offset, const Variant& value)
{
    // Take the value first: it may be an element of this array, which
    // unpacking moves.
    Variant stored(value);
    Unpack();
    m_cells[offset] = std::move(stored);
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
    const bool plain = std::all_of(values.begin(), values.end(), [](const Variant& e) { return IsPlainKind(e.Type()); });
    const VariantArray::Form form = plain ? VariantArray::Form::Packed : VariantArray::Form::Full;
    Variant v;
    v.m_payload.array = new VariantArray({VarArrayBound{0, int(values.size())}}, varVariant, form);
    v.m_type = varArray | varVariant;
    VariantArray* array = v.m_payload.array;
    for (size_t i = 0; i < values.size(); ++i)
        array->Set(i, values[i]);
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

Variant Variant::ArrayGet(const int* indexes, int count) const
{
    const VariantArray* array = ArrayHolder(*this).m_payload.array;
    const long flat = array->FlatIndex(indexes, count);
    if (flat < 0)
        RaiseBadIndex();
    return array->Get(size_t(flat));
}

Variant Variant::ArrayGet(std::initializer_list<int> indexes) const
{
    return ArrayGet(indexes.begin(), int(indexes.size()));
}

namespace {

// The body itself while only one value holds it, else a copy of it (in the
// same form) for the value about to write, which lets go of its share.
VariantArray* OwnBody(VariantArray* array)
{
    if (array->refCount == 1)
        return array;
    ChargeScriptMemory(int64_t(array->Count()) * array->ElementBytes());
    auto* copy = new VariantArray(*array);
    copy->refCount = 1;
    --array->refCount;
    return copy;
}

} // namespace

Variant& Variant::ArrayAt(const int* indexes, int count)
{
    Variant& holder = const_cast<Variant&>(ArrayHolder(*this));
    const long flat = holder.m_payload.array->FlatIndex(indexes, count);
    if (flat < 0)
        RaiseBadIndex();
    VariantArray* array = OwnBody(holder.m_payload.array);
    holder.m_payload.array = array;
    // The caller may store any kind through the reference.
    return array->Cell(size_t(flat));
}

void Variant::ArrayStore(const int* indexes, int count, const Variant& value)
{
    // Take the value first: it may be this very array or one of its elements,
    // and this copy's share makes the write detach the array from itself.
    const Variant stored(value);
    Variant& holder = const_cast<Variant&>(ArrayHolder(*this));
    const long flat = holder.m_payload.array->FlatIndex(indexes, count);
    if (flat < 0)
        RaiseBadIndex();
    VariantArray* array = OwnBody(holder.m_payload.array);
    holder.m_payload.array = array;
    array->Set(size_t(flat), stored);
}

void Variant::ArrayPut(std::initializer_list<int> indexes, const Variant& value)
{
    const VarType elementType = ArrayElementType();
    const Variant stored = elementType == varVariant ? value : value.AsType(elementType);
    ArrayStore(indexes.begin(), int(indexes.size()), stored);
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

    // Elements move row by row: the last index varies fastest. The resized
    // array keeps the old one's form.
    const VariantArray::Form form = old->IsPacked() ? VariantArray::Form::Packed : VariantArray::Form::Full;
    auto* resized = new VariantArray(bounds, old->elementType, form);
    const size_t rows = oldCount == 0 ? 0 : old->Count() / size_t(oldCount);
    const size_t kept = size_t(std::min<int64_t>(oldCount, newCount));
    const bool exclusive = old->refCount == 1;
    Variant* fromCells = const_cast<Variant*>(old->Cells());
    Variant* toCells = resized->Cells();
    for (size_t row = 0; row < rows; ++row) {
        for (size_t i = 0; i < kept; ++i) {
            const size_t from = row * size_t(oldCount) + i;
            const size_t to = row * size_t(newCount) + i;
            if (!toCells || !fromCells)
                resized->Set(to, old->Get(from));
            else if (exclusive)
                toCells[to] = std::move(fromCells[from]);
            else
                toCells[to] = fromCells[from];
        }
    }
    Variant replacement;
    replacement.m_payload.array = resized;
    replacement.m_type = holder.m_type;
    holder.Swap(replacement);
}

} // namespace velmora
