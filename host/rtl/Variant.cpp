// Variant: construction, copying, ownership of the managed kinds, kind names
// and the dump text. Conversions, operators and arrays live in their own files.
#include "host/rtl/Variant.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/MemoryGuard.h"
#include "host/rtl/VariantDetail.h"

#include <new>
#include <utility>
#include <vector>

namespace velmora {

using namespace variant_detail;

namespace {

// Frees an array body whose last reference went. Freeing the arrays nested
// in it from inside its destructor would nest once per level, and a chain of
// a million arrays each holding the next would overflow the native stack. So
// every nested array first gets a reference from a work list, the parent's
// destructor only drops the elements' references, and the list's references
// are dropped afterwards: an array that dies then is freed by this loop.
void FreeArrayBody(VariantArray* root) noexcept
{
    std::vector<VariantArray*> pending;
    VariantArray* array = root;
    while (array) {
        if (array->elementType == varVariant) {
            for (Variant& element : array->elements) {
                auto* nested = const_cast<VariantArray*>(element.ArrayData());
                if (!nested)
                    continue;
                try {
                    pending.push_back(nested);
                } catch (const std::bad_alloc&) {
                    continue; // no room for the list: this one is freed the nested way
                }
                ++nested->refCount;
            }
        }
        delete array;
        array = nullptr;
        while (!array && !pending.empty()) {
            VariantArray* nested = pending.back();
            pending.pop_back();
            if (--nested->refCount == 0)
                array = nested;
        }
    }
}

} // namespace

Variant::Variant(const QString& text) : m_type(varUString)
{
    new (&m_payload.text) QString(text);
}

Variant::Variant(QString&& text) noexcept : m_type(varUString)
{
    new (&m_payload.text) QString(std::move(text));
}

Variant::Variant(const char* text) : m_type(varUString)
{
    new (&m_payload.text) QString(QString::fromUtf8(text));
}

void Variant::CopyFrom(const Variant& other)
{
    const uint16_t type = other.m_type;
    if (IsTextKind(type)) {
        new (&m_payload.text) QString(other.m_payload.text);
    } else if (type == varDispatch || type == varUnknown) {
        m_payload.intf = other.m_payload.intf;
        if (m_payload.intf)
            m_payload.intf->AddRef();
    } else if (other.IsArray()) {
        m_payload.array = other.m_payload.array;
        ++m_payload.array->refCount;
    } else {
        // By-reference values and the remaining scalar kinds copy their word.
        m_payload.i64 = other.m_payload.i64;
    }
    m_type = type;
}

void Variant::MoveTextFrom(Variant& other) noexcept
{
    new (&m_payload.text) QString(std::move(other.m_payload.text));
    other.m_payload.text.~QString();
}

void Variant::AssignSlow(const Variant& other)
{
    // Copy first: other may live inside the array that *this releases.
    Variant copy(other);
    Swap(copy);
}

void Variant::MoveAssignSlow(Variant& other) noexcept
{
    Variant taken(std::move(other));
    Swap(taken);
}

void Variant::Release() noexcept
{
    const uint16_t type = m_type;
    m_type = varEmpty;
    if (IsTextKind(type)) {
        m_payload.text.~QString();
    } else if (type == varDispatch || type == varUnknown) {
        if (m_payload.intf)
            m_payload.intf->Release();
    } else if ((type & varArray) && !(type & varByRef)) {
        VariantArray* array = m_payload.array;
        if (--array->refCount == 0)
            FreeArrayBody(array);
    }
    m_payload.i64 = 0;
}

void Variant::Clear() noexcept
{
    if (m_type >= varOleStr)
        Release();
    m_type = varEmpty;
    m_payload.i64 = 0;
}

void Variant::Swap(Variant& other) noexcept
{
    if (this == &other)
        return;
    Variant held(std::move(other));
    // other is Empty now: moving *this into it needs no release.
    new (&other) Variant(std::move(*this));
    new (this) Variant(std::move(held));
}

bool Variant::SharesText(const Variant& other) const noexcept
{
    return IsText() && other.IsText() && m_payload.text.constData() == other.m_payload.text.constData() &&
           m_payload.text.size() == other.m_payload.text.size();
}

void Variant::AppendText(const Variant& text)
{
    if (!IsText() || !text.IsText())
        RaiseInvalidOp();
    if (ActiveMemoryGuard())
        ChargeScriptText(text.RawText().size());
    if (&text == this) {
        const QString copy = text.m_payload.text;
        m_payload.text.append(copy);
    } else {
        m_payload.text.append(text.m_payload.text);
    }
}

Variant Variant::Null()
{
    Variant v;
    v.m_type = varNull;
    return v;
}

Variant Variant::Retagged(Variant value, uint16_t type) noexcept
{
    value.m_type = type;
    return value;
}

Variant Variant::HoldingInterface(IInterface* object, uint16_t type) noexcept
{
    Variant v;
    if (object)
        object->AddRef();
    v.m_payload.intf = object;
    v.m_type = type;
    return v;
}

Variant Variant::FromSmallint(int16_t value)
{
    return Retagged(int64_t(value), varSmallint);
}

Variant Variant::FromShortInt(int8_t value)
{
    return Retagged(int64_t(value), varShortInt);
}

Variant Variant::FromByte(uint8_t value)
{
    return Retagged(int64_t(value), varByte);
}

Variant Variant::FromWord(uint16_t value)
{
    return Retagged(int64_t(value), varWord);
}

Variant Variant::FromLongWord(uint32_t value)
{
    return Retagged(int64_t(value), varLongWord);
}

Variant Variant::FromUInt64(uint64_t value)
{
    // The same bits as the unsigned payload.
    return Retagged(int64_t(value), varUInt64);
}

Variant Variant::FromSingle(float value)
{
    Variant v;
    v.m_type = varSingle;
    v.m_payload.f = value;
    return v;
}

Variant Variant::FromDate(double dateTime)
{
    return Retagged(dateTime, varDate);
}

Variant Variant::FromError(int32_t code)
{
    return Retagged(int64_t(code), varError);
}

Variant Variant::FromString(const QString& text)
{
    return Retagged(text, varString);
}

Variant Variant::FromOleStr(const QString& text)
{
    return Retagged(text, varOleStr);
}

Variant Variant::FromDispatch(IInterface* object)
{
    return HoldingInterface(object, varDispatch);
}

Variant Variant::FromUnknown(IInterface* object)
{
    return HoldingInterface(object, varUnknown);
}

Variant Variant::ByRef(Variant* target)
{
    if (!target)
        RaiseInvalidArg();
    Variant v;
    v.m_payload.ref = target;
    v.m_type = varByRef | varVariant;
    return v;
}

bool Variant::IsNumeric() const noexcept
{
    switch (m_type) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varError:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        return true;
    default:
        return false;
    }
}

bool Variant::IsOrdinal() const noexcept
{
    switch (m_type) {
    case varSmallint:
    case varInteger:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        return true;
    default:
        return false;
    }
}

bool Variant::IsFloat() const noexcept
{
    return m_type == varSingle || m_type == varDouble || m_type == varCurrency || m_type == varDate;
}

const Variant& Variant::DerefAll() const noexcept
{
    // A chain that loops back on itself would never end; such a value reads as Empty.
    static const Variant empty;
    const Variant* v = this;
    for (int depth = 0; v->IsByRef(); ++depth) {
        if (depth == 64)
            return empty;
        v = v->m_payload.ref;
    }
    return *v;
}

namespace {

// The name of each kind code, and whether the dump text shows the kind with
// that name as its prefix. The bare array and by-reference flags have dump
// prefixes of their own; VarTypeName never looks them up, as it names a
// flagged kind by the flag and the kind beneath.
struct KindName {
    uint16_t type;
    const char* name;
    bool dumped;
};

constexpr KindName KindNames[] = {
    {varEmpty, "Empty", false},
    {varNull, "Null", false},
    {varSmallint, "Smallint", true},
    {varInteger, "Integer", true},
    {varSingle, "Single", true},
    {varDouble, "Double", true},
    {varCurrency, "Currency", true},
    {varDate, "Date", true},
    {varOleStr, "OleStr", true},
    {varDispatch, "Dispatch", true},
    {varError, "Error", true},
    {varBoolean, "Boolean", true},
    {varVariant, "Variant", true},
    {varUnknown, "Unknown", true},
    {varShortInt, "ShortInt", false},
    {varByte, "Byte", true},
    {varWord, "Word", false},
    {varLongWord, "LongWord", false},
    {varInt64, "Int64", false},
    {varUInt64, "UInt64", false},
    {varString, "String", true},
    {varUString, "UnicodeString", true},
    {varArray, "Array", true},
    {varByRef, "ByRef", true},
};

const KindName* FindKindName(uint16_t type)
{
    for (const KindName& row : KindNames)
        if (row.type == type)
            return &row;
    return nullptr;
}

} // namespace

QString VarTypeName(uint16_t type)
{
    if (type & varByRef)
        return QStringLiteral("ByRef ") + VarTypeName(type & ~varByRef);
    if (type & varArray)
        return QStringLiteral("Array ") + VarTypeName(type & ~varArray);
    if (const KindName* row = FindKindName(type))
        return QLatin1String(row->name);
    return QStringLiteral("$%1").arg(type, 4, 16, QLatin1Char('0')).toUpper();
}

QString Variant::DumpText() const
{
    if (m_type == varEmpty)
        return QStringLiteral("Empty");
    if (m_type == varNull)
        return QStringLiteral("Null");
    const KindName* kind = FindKindName(m_type);
    if (!kind || !kind->dumped)
        return QString();
    try {
        return QString(QLatin1String(kind->name)) + u':' + ToString();
    } catch (const Exception&) {
        return QStringLiteral("(unknown)");
    }
}

} // namespace velmora
