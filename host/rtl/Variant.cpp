// Variant: construction, copying, ownership of the managed kinds, kind names
// and the dump text. Conversions, operators and arrays live in their own files.
#include "host/rtl/Variant.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/MemoryGuard.h"
#include "host/rtl/VariantDetail.h"

#include <algorithm>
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
        // Packed elements are plain values: none holds an array.
        if (Variant* cells = array->Cells(); cells && array->elementType == varVariant) {
            for (size_t i = 0, count = array->Count(); i < count; ++i) {
                auto* nested = const_cast<VariantArray*>(cells[i].ArrayData());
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

Variant::Variant(const QString& text) : m_type(varEmpty)
{
    AdoptText(QString(text));
    m_type = varUString;
}

Variant::Variant(QString&& text) : m_type(varEmpty)
{
    AdoptText(std::move(text));
    m_type = varUString;
}

Variant::Variant(const char* text) : m_type(varEmpty)
{
    AdoptText(QString::fromUtf8(text));
    m_type = varUString;
}

void Variant::AdoptText(QString&& text)
{
    // The first character's offset must fit its 16 bits: a text far into its
    // block (after removals at the front) moves to a block of its own.
    if (text.data_ptr().d && text.data_ptr().freeSpaceAtBegin() >= kRawText)
        text = QString(text.constData(), text.size());
    QString::DataPointer& taken = text.data_ptr();
    if (taken.size > qsizetype(UINT32_MAX))
        throw std::bad_alloc();
    if (!taken.d && taken.ptr) {
        // Characters QString does not own (a literal or raw data) stay where they are.
        m_textOffset = kRawText;
        m_payload.rawText = taken.ptr;
    } else {
        m_textOffset = uint16_t(taken.freeSpaceAtBegin());
        m_payload.textData = taken.d;
    }
    m_textSize = uint32_t(taken.size);
    // The storage belongs to this value now.
    taken.d = nullptr;
    taken.ptr = nullptr;
    taken.size = 0;
}

QString Variant::TakeText() noexcept
{
    auto* data = static_cast<TextData_t*>(m_textOffset == kRawText ? nullptr : m_payload.textData);
    QString text(QArrayDataPointer<char16_t>(data, const_cast<char16_t*>(TextData()), qsizetype(m_textSize)));
    m_type = varEmpty;
    m_payload.i64 = 0;
    return text;
}

void Variant::ShareManaged() noexcept
{
    const uint16_t type = m_type;
    if (IsTextKind(type)) {
        if (m_textOffset != kRawText && m_payload.textData)
            m_payload.textData->ref();
    } else if (type == varDispatch || type == varUnknown) {
        if (m_payload.intf)
            m_payload.intf->AddRef();
    } else if ((type & varArray) && !(type & varByRef)) {
        ++m_payload.array->refCount;
    }
    // By-reference values and the remaining scalar kinds are their bits.
}

// Whether copying or dropping the value involves more than its bits: a
// shared text block, an interface or an array body. By-reference values,
// static (raw) texts and null texts or interfaces are their bits.
bool Variant::Managed() const noexcept
{
    const uint16_t type = m_type;
    if (IsPlainKind(type))
        return false;
    if (IsTextKind(type))
        return m_textOffset != kRawText && m_payload.textData;
    if (type == varDispatch || type == varUnknown)
        return m_payload.intf;
    return (type & varArray) && !(type & varByRef);
}

void Variant::AssignSlow(const Variant& other)
{
    if (!Managed() && !other.Managed()) {
        CopyBits(other);
        return;
    }
    // Share first: other may live inside the array that *this releases.
    Variant copy(other);
    if (!IsPlainKind(m_type))
        Release();
    CopyBits(copy);
    copy.m_type = varEmpty;
}

void Variant::MoveAssignSlow(Variant& other) noexcept
{
    if (!Managed()) {
        CopyBits(other);
        other.m_type = varEmpty;
        return;
    }
    Variant taken(std::move(other));
    if (!IsPlainKind(m_type))
        Release();
    CopyBits(taken);
    taken.m_type = varEmpty;
}

void Variant::Release() noexcept
{
    const uint16_t type = m_type;
    m_type = varEmpty;
    if (IsTextKind(type)) {
        if (m_textOffset != kRawText && m_payload.textData && !m_payload.textData->deref())
            TextData_t::deallocate(m_payload.textData);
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
    if (!IsPlainKind(m_type))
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
    // The same block (or raw characters), offset and length: the same characters.
    return IsText() && other.IsText() && m_payload.i64 == other.m_payload.i64 &&
           m_textOffset == other.m_textOffset && m_textSize == other.m_textSize;
}

void Variant::AppendText(const Variant& text)
{
    if (!IsText() || !text.IsText())
        RaiseInvalidOp();
    if (ActiveMemoryGuard())
        ChargeScriptText(qsizetype(text.m_textSize));
    // Storage this value holds alone with room after the text takes the
    // characters where they are (QString keeps room for the closing null
    // beyond its capacity).
    if (&text != this && m_textOffset != kRawText && m_payload.textData && !m_payload.textData->isShared()) {
        const QStringView tail = text.TextView();
        const qsizetype room = m_payload.textData->constAllocatedCapacity() - m_textOffset - qsizetype(m_textSize);
        if (tail.size() <= room && qsizetype(m_textSize) + tail.size() <= qsizetype(UINT32_MAX)) {
            char16_t* end = const_cast<char16_t*>(TextData()) + m_textSize;
            std::copy(tail.utf16(), tail.utf16() + tail.size(), end);
            end[tail.size()] = u'\0';
            m_textSize += uint32_t(tail.size());
            return;
        }
    }
    // Appending a text to itself copies it first: the storage may move as it grows.
    const QString self = &text == this ? text.RawText() : QString();
    const QStringView appended = &text == this ? QStringView(self) : text.TextView();
    const uint16_t type = m_type;
    QString grown = TakeText();
    try {
        grown.append(appended);
    } catch (...) {
        AdoptText(std::move(grown));
        m_type = type;
        throw;
    }
    AdoptText(std::move(grown));
    m_type = type;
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

namespace {

// The characters of codes 0 to 255, for one-character texts without storage of their own.
struct Latin1Characters {
    char16_t codes[256];
    constexpr Latin1Characters() : codes{}
    {
        for (int i = 0; i < 256; ++i)
            codes[i] = char16_t(i);
    }
};
constexpr Latin1Characters kLatin1Characters;

} // namespace

Variant Variant::FromChar(char16_t code)
{
    if (code >= 256)
        return Variant(QString(QChar(code)));
    Variant v;
    v.m_textOffset = kRawText;
    v.m_textSize = 1;
    v.m_payload.rawText = &kLatin1Characters.codes[code];
    v.m_type = varUString;
    return v;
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
