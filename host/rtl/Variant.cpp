// Variant: construction, copying, ownership of the managed kinds, kind names
// and the dump text. Conversions, operators and arrays live in their own files.
#include "host/rtl/Variant.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/VariantDetail.h"

#include <new>
#include <utility>

namespace velmora {

using namespace variant_detail;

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
            delete array;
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

Variant Variant::FromSmallint(int16_t value)
{
    Variant v;
    v.m_type = varSmallint;
    v.m_payload.i64 = value;
    return v;
}

Variant Variant::FromShortInt(int8_t value)
{
    Variant v;
    v.m_type = varShortInt;
    v.m_payload.i64 = value;
    return v;
}

Variant Variant::FromByte(uint8_t value)
{
    Variant v;
    v.m_type = varByte;
    v.m_payload.i64 = value;
    return v;
}

Variant Variant::FromWord(uint16_t value)
{
    Variant v;
    v.m_type = varWord;
    v.m_payload.i64 = value;
    return v;
}

Variant Variant::FromLongWord(uint32_t value)
{
    Variant v;
    v.m_type = varLongWord;
    v.m_payload.i64 = value;
    return v;
}

Variant Variant::FromUInt64(uint64_t value)
{
    Variant v;
    v.m_type = varUInt64;
    v.m_payload.u64 = value;
    return v;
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
    Variant v(dateTime);
    v.m_type = varDate;
    return v;
}

Variant Variant::FromError(int32_t code)
{
    Variant v;
    v.m_type = varError;
    v.m_payload.i64 = code;
    return v;
}

Variant Variant::FromString(const QString& text)
{
    Variant v(text);
    v.m_type = varString;
    return v;
}

Variant Variant::FromOleStr(const QString& text)
{
    Variant v(text);
    v.m_type = varOleStr;
    return v;
}

Variant Variant::FromDispatch(IInterface* object)
{
    Variant v;
    if (object)
        object->AddRef();
    v.m_payload.intf = object;
    v.m_type = varDispatch;
    return v;
}

Variant Variant::FromUnknown(IInterface* object)
{
    Variant v;
    if (object)
        object->AddRef();
    v.m_payload.intf = object;
    v.m_type = varUnknown;
    return v;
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

QString VarTypeName(uint16_t type)
{
    if (type & varByRef)
        return QStringLiteral("ByRef ") + VarTypeName(type & ~varByRef);
    if (type & varArray)
        return QStringLiteral("Array ") + VarTypeName(type & ~varArray);
    switch (type) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varOleStr: return QStringLiteral("OleStr");
    case varDispatch: return QStringLiteral("Dispatch");
    case varError: return QStringLiteral("Error");
    case varBoolean: return QStringLiteral("Boolean");
    case varVariant: return QStringLiteral("Variant");
    case varUnknown: return QStringLiteral("Unknown");
    case varShortInt: return QStringLiteral("ShortInt");
    case varByte: return QStringLiteral("Byte");
    case varWord: return QStringLiteral("Word");
    case varLongWord: return QStringLiteral("LongWord");
    case varInt64: return QStringLiteral("Int64");
    case varUInt64: return QStringLiteral("UInt64");
    case varString: return QStringLiteral("String");
    case varUString: return QStringLiteral("UnicodeString");
    default: return QStringLiteral("$%1").arg(type, 4, 16, QLatin1Char('0')).toUpper();
    }
}

namespace {
// The dump prefix of a kind code, or null when the code has no exact row.
const char* DumpPrefix(uint16_t type)
{
    switch (type) {
    case varSmallint: return "Smallint:";
    case varInteger: return "Integer:";
    case varSingle: return "Single:";
    case varDouble: return "Double:";
    case varCurrency: return "Currency:";
    case varDate: return "Date:";
    case varOleStr: return "OleStr:";
    case varDispatch: return "Dispatch:";
    case varError: return "Error:";
    case varBoolean: return "Boolean:";
    case varVariant: return "Variant:";
    case varUnknown: return "Unknown:";
    case varByte: return "Byte:";
    case varString: return "String:";
    case varUString: return "UnicodeString:";
    case varArray: return "Array:";
    case varByRef: return "ByRef:";
    default: return nullptr;
    }
}
} // namespace

QString Variant::DumpText() const
{
    if (m_type == varEmpty)
        return QStringLiteral("Empty");
    if (m_type == varNull)
        return QStringLiteral("Null");
    const char* prefix = DumpPrefix(m_type);
    if (!prefix)
        return QString();
    try {
        return QLatin1String(prefix) + ToString();
    } catch (const Exception&) {
        return QStringLiteral("(unknown)");
    }
}

} // namespace velmora
