#pragma once
// Variant: the tagged value that scripts compute with. The kinds mirror the
// OLE Automation codes plus the host's 8-bit (256) and Unicode (258) string
// kinds, the array flag 0x2000 and the by-reference flag 0x4000.
//
// Layout: 16 bytes, a 16-bit kind, a text's offset and length, and one
// payload word. Texts hold QString's shared storage (shared on copy) by its
// block address, the first character's offset in the block and the length,
// so a text costs no more room than a number; arrays and interfaces are
// reference counted and shared on copy, and an array is copied on its first
// write while shared. A by-reference value points at another Variant cell
// and never owns it.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace velmora {

enum VarType : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varString = 256,
    varUString = 258,
    varTypeMask = 0x0FFF,
    varArray = 0x2000,
    varByRef = 0x4000,
};

// A reference-counted interface carried by Dispatch and Unknown values
// (automation objects, host record wrappers).
class IInterface {
public:
    virtual ~IInterface() = default;
    void AddRef() noexcept { ++m_refCount; }
    void Release() noexcept
    {
        if (--m_refCount == 0)
            delete this;
    }
    int RefCount() const noexcept { return m_refCount; }

private:
    int m_refCount = 0;
};

// Currency is a 64-bit integer scaled by 10,000.
struct Currency {
    int64_t scaled = 0;
    static Currency FromDouble(double value); // raises EOverflow when out of range
    double ToDouble() const { return double(scaled) / 10000.0; }
    friend bool operator==(Currency, Currency) = default;
};

struct VarArrayBound {
    int lowBound = 0;
    int elementCount = 0;
};

class VariantArray;

class Variant {
public:
    Variant() noexcept : m_type(varEmpty) { m_payload.i64 = 0; }
    // The integer kinds keep their value sign-extended across the whole word,
    // so RawInt64() reads any of them; RawInt() reads the low half.
    Variant(int value) noexcept : m_type(varInteger) { m_payload.i64 = value; }
    Variant(int64_t value) noexcept : m_type(varInt64) { m_payload.i64 = value; }
    Variant(double value) noexcept : m_type(varDouble) { m_payload.d = value; }
    Variant(bool value) noexcept : m_type(varBoolean) { m_payload.i64 = value ? 1 : 0; }
    Variant(const QString& text); // varUString
    Variant(QString&& text);
    Variant(const char* text); // UTF-8, varUString
    Variant(Currency value) noexcept : m_type(varCurrency) { m_payload.i64 = value.scaled; }

    // Copy and move of the scalar kinds stay inline and allocation-free: the
    // machine copies cells constantly. Texts, interfaces and arrays take the
    // out-of-line path that manages their sharing.
    Variant(const Variant& other)
    {
        CopyBits(other);
        if (!IsPlainKind(other.m_type))
            ShareManaged();
    }
    // Every kind moves by its bits: the moved-from value is left Empty.
    Variant(Variant&& other) noexcept
    {
        CopyBits(other);
        other.m_type = varEmpty;
    }
    Variant& operator=(const Variant& other)
    {
        if (IsPlainKind(m_type) && IsPlainKind(other.m_type))
            CopyBits(other);
        else if (this != &other)
            AssignSlow(other);
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept
    {
        if (IsPlainKind(m_type)) {
            CopyBits(other);
            other.m_type = varEmpty;
        } else if (this != &other) {
            MoveAssignSlow(other);
        }
        return *this;
    }
    ~Variant()
    {
        if (!IsPlainKind(m_type))
            Release();
    }

    // Named constructors for the kinds without a natural C++ type.
    static Variant Null();
    static Variant Empty() { return Variant(); }
    static Variant FromSmallint(int16_t value);
    static Variant FromShortInt(int8_t value);
    static Variant FromByte(uint8_t value);
    static Variant FromWord(uint16_t value);
    static Variant FromLongWord(uint32_t value);
    static Variant FromUInt64(uint64_t value);
    static Variant FromSingle(float value);
    static Variant FromDate(double dateTime);
    static Variant FromError(int32_t code);
    static Variant FromString(const QString& text); // 8-bit string kind 256
    static Variant FromOleStr(const QString& text); // kind 8
    // A one-character text (kind 258). Codes below 256 use characters the
    // process holds once, so making, copying and dropping one allocates nothing.
    static Variant FromChar(char16_t code);
    static Variant FromDispatch(IInterface* object); // kind 9, takes a reference
    static Variant FromUnknown(IInterface* object); // kind 13, takes a reference
    // A reference to another cell (kind 0x400C). The target must outlive every use.
    static Variant ByRef(Variant* target);
    // A variant array of the given element kind (varVariant for mixed elements).
    static Variant CreateArray(const std::vector<VarArrayBound>& bounds, VarType elementType = varVariant);
    // A one-dimensional array 0..n-1 holding the values.
    static Variant ArrayOf(std::initializer_list<Variant> values);
    static Variant ArrayOf(const std::vector<Variant>& values);

    uint16_t Type() const noexcept { return m_type; }
    VarType BaseType() const noexcept { return VarType(m_type & varTypeMask); }
    bool IsEmpty() const noexcept { return m_type == varEmpty; }
    bool IsNull() const noexcept { return m_type == varNull; }
    bool IsByRef() const noexcept { return (m_type & varByRef) != 0; }
    bool IsArray() const noexcept { return (m_type & varArray) != 0 && !IsByRef(); }
    bool IsText() const noexcept { return m_type == varUString || m_type == varString || m_type == varOleStr; }
    bool IsNumeric() const noexcept; // integer, float, currency, date, error, byte… kinds
    bool IsOrdinal() const noexcept; // the integer kinds and Boolean
    bool IsFloat() const noexcept;   // Single, Double, Currency, Date

    // One level of by-reference resolution: the target cell for ByRef values, else this.
    const Variant& Deref() const noexcept { return IsByRef() ? *m_payload.ref : *this; }
    Variant& Deref() noexcept { return IsByRef() ? *m_payload.ref : *this; }
    // Follows by-reference chains to the end.
    const Variant& DerefAll() const noexcept;
    Variant* RefTarget() const noexcept { return IsByRef() ? m_payload.ref : nullptr; }

    // Raw payload access; valid only for the matching kind.
    int32_t RawInt() const noexcept { return m_payload.i32; }
    int64_t RawInt64() const noexcept { return m_payload.i64; }
    uint64_t RawUInt64() const noexcept { return m_payload.u64; }
    double RawDouble() const noexcept { return m_payload.d; }
    float RawSingle() const noexcept { return m_payload.f; }
    Currency RawCurrency() const noexcept { return Currency{m_payload.i64}; }
    bool RawBool() const noexcept { return m_payload.b; }
    // A text kind's text (a shared copy) and a view of it (valid while this
    // value holds it).
    QString RawText() const noexcept;
    QStringView TextView() const noexcept { return QStringView(TextData(), qsizetype(m_textSize)); }
    IInterface* RawInterface() const noexcept { return m_payload.intf; }

    // Host (OLE Automation) conversions; raise EVariantTypeCastError,
    // EVariantOverflowError or EConvertError on failure.
    QString ToString() const;
    int32_t ToInt() const;      // rounds floats to nearest, ties to even
    int64_t ToInt64() const;
    double ToDouble() const;
    bool ToBool() const;
    double ToDate() const;
    Currency ToCurrency() const;
    // Converts to the given kind (VarAsType).
    Variant AsType(VarType type) const;

    // Variant arrays. Bounds and element access raise EVariantBadIndexError
    // when out of range and EVariantInvalidArgError on a non-array.
    int ArrayDimCount() const;
    int ArrayLowBound(int dim) const;  // dim is 1-based
    int ArrayHighBound(int dim) const; // dim is 1-based
    VarType ArrayElementType() const;
    // An element's value; reading never changes how the array keeps its elements.
    Variant ArrayGet(const int* indexes, int count) const;
    Variant ArrayGet(std::initializer_list<int> indexes) const;
    // Detaches a shared array before handing out the cell to write. The
    // caller may store any kind through it, so a packed array is unpacked:
    // this is the general, slow path.
    Variant& ArrayAt(const int* indexes, int count);
    // Stores the value as it is into an element, with the detaching and the
    // bounds checks of ArrayAt; a plain value keeps a packed array packed.
    void ArrayStore(const int* indexes, int count, const Variant& value);
    // Stores the value converted to the array's element kind.
    void ArrayPut(std::initializer_list<int> indexes, const Variant& value);
    // Changes the high bound of the last dimension, keeping the elements.
    void ArrayRedim(int highBound);
    const VariantArray* ArrayData() const noexcept { return IsArray() ? m_payload.array : nullptr; }

    // The text used in runtime error dumps: "Integer:5", "String:ab", "Empty", "Null";
    // "(unknown)" when the text conversion fails.
    QString DumpText() const;

    void Clear() noexcept; // becomes Empty
    void SetNull() noexcept // becomes Null
    {
        if (!IsPlainKind(m_type)) [[unlikely]]
            Release();
        m_type = varNull;
        m_textOffset = 0;
        m_textSize = 0;
        m_payload.i64 = 0;
    }
    void Swap(Variant& other) noexcept;

    // --- Fast paths of the machine ---
    // Whether both hold a text in the very same storage (so the same text).
    bool SharesText(const Variant& other) const noexcept;
    // Appends the text of another text value to this text value in place:
    // storage this value holds alone grows (amortized) instead of being copied.
    void AppendText(const Variant& text);
    // Loads the element of a one-dimensional array this value holds itself
    // into out; false, leaving out alone, when it holds none or the index is
    // out of bounds.
    bool LoadArrayElement1(int index, Variant& out) const noexcept;
    // Stores a value into that element when the array is not shared with
    // another value (a shared one is copied first by the general path);
    // false, changing nothing, when there is no such element. A plain value
    // keeps a packed array packed; any other kind unpacks it first.
    bool StoreArrayElement1(int index, const Variant& value);

    // Kinds whose payload is a plain bit pattern: copying the word is a full copy.
    static constexpr bool IsPlainKind(uint16_t type) noexcept
    {
        constexpr uint64_t managed = (uint64_t(1) << varOleStr) | (uint64_t(1) << varDispatch) | (uint64_t(1) << varUnknown);
        return type < 64 && ((managed >> type) & 1) == 0;
    }
    static constexpr bool IsTextKind(uint16_t type) noexcept
    {
        return type == varUString || type == varString || type == varOleStr;
    }

private:
    using TextData_t = QTypedArrayData<char16_t>;
    // m_textOffset of a text whose characters QString does not own (literal
    // or raw data): the payload then points at the characters themselves.
    static constexpr uint16_t kRawText = 0xFFFF;

    // Becomes the plain value of that kind and payload (a packed element).
    void AssignPlain(uint16_t type, uint64_t bits) noexcept
    {
        if (!IsPlainKind(m_type))
            Release();
        m_type = type;
        m_textOffset = 0;
        m_textSize = 0;
        m_payload.u64 = bits;
    }
    void CopyBits(const Variant& other) noexcept
    {
        m_type = other.m_type;
        m_textOffset = other.m_textOffset;
        m_textSize = other.m_textSize;
        m_payload.i64 = other.m_payload.i64;
    }
    bool Managed() const noexcept;
    // After a bit copy of a managed value: takes this copy's share.
    void ShareManaged() noexcept;
    void Release() noexcept;
    void AssignSlow(const Variant& other);
    void MoveAssignSlow(Variant& other) noexcept;
    // The value with its kind code replaced and its payload kept: the From*
    // builders start from a value whose payload already has the right form.
    static Variant Retagged(Variant value, uint16_t type) noexcept;
    // A Dispatch or Unknown value that takes a reference to the object.
    static Variant HoldingInterface(IInterface* object, uint16_t type) noexcept;
    // Takes over a QString's storage (the text kind is set by the caller).
    void AdoptText(QString&& text);
    // Gives the storage back as a QString; this value is left Empty.
    QString TakeText() noexcept;
    const char16_t* TextData() const noexcept
    {
        if (m_textOffset == kRawText)
            return m_payload.rawText;
        if (!m_payload.textData)
            return nullptr;
        return TextData_t::dataStart(m_payload.textData, alignof(TextData_t::AlignmentDummy)) + m_textOffset;
    }

    uint16_t m_type;
    uint16_t m_textOffset = 0; // text kinds: first character's offset in the block, or kRawText
    uint32_t m_textSize = 0;   // text kinds: length in UTF-16 units
    union Payload {
        int32_t i32;
        int64_t i64;
        uint64_t u64;
        double d;
        float f;
        bool b;
        QArrayData* textData;     // text kinds: the shared block (null for a null text)
        const char16_t* rawText;  // text kinds with kRawText
        VariantArray* array;
        IInterface* intf;
        Variant* ref;
    } m_payload;

    friend class VariantArray;
};

static_assert(sizeof(Variant) == 16, "a Variant is a kind word and a payload word");

inline QString Variant::RawText() const noexcept
{
    if (!IsText())
        return QString();
    auto* data = static_cast<TextData_t*>(m_textOffset == kRawText ? nullptr : m_payload.textData);
    QArrayDataPointer<char16_t> pointer(data, const_cast<char16_t*>(TextData()), qsizetype(m_textSize));
    pointer.ref();
    return QString(std::move(pointer));
}

// The body of a variant array: bounds per dimension and the elements in
// row-major order (last index varies fastest), reference counted.
//
// While every element holds a plain kind (number, Boolean, Empty, Null,
// date, currency…) the array is packed: a kind byte and a payload word per
// element, 9 bytes instead of a 16-byte Variant. Plain kinds have codes
// below 64, carry no text offset or length, and their payload word is
// their whole value, so the packed form loses nothing. Storing any other
// kind (text, array, interface, reference) or handing out an element's
// cell unpacks the array into Variants, for good.
class VariantArray {
public:
    // Packed starts packed when the element kind's first value is plain.
    enum class Form { Packed, Full };
    VariantArray(const std::vector<VarArrayBound>& bounds, VarType elementType, Form form = Form::Packed);

    int refCount = 1;
    VarType elementType;
    std::vector<VarArrayBound> bounds;

    size_t Count() const noexcept { return m_packed ? m_kinds.size() : m_cells.size(); }
    bool IsPacked() const noexcept { return m_packed; }
    // Bytes one element takes in the form in use.
    int64_t ElementBytes() const noexcept
    {
        return m_packed ? int64_t(sizeof(uint8_t) + sizeof(uint64_t)) : int64_t(sizeof(Variant));
    }
    // The element at a flat offset (below Count()).
    Variant Get(size_t offset) const noexcept
    {
        Variant value;
        Load(offset, value);
        return value;
    }
    void Load(size_t offset, Variant& out) const noexcept
    {
        if (m_packed)
            out.AssignPlain(m_kinds[offset], m_payloads[offset]);
        else
            out = m_cells[offset];
    }
    // Stores the value at a flat offset; a value that is not plain unpacks
    // a packed array first.
    void Set(size_t offset, const Variant& value)
    {
        if (m_packed && Variant::IsPlainKind(value.m_type)) {
            m_kinds[offset] = uint8_t(value.m_type);
            m_payloads[offset] = value.m_payload.u64;
            return;
        }
        SetSlow(offset, value);
    }
    // The element's cell, to write any kind through: unpacks the array.
    Variant& Cell(size_t offset)
    {
        Unpack();
        return m_cells[offset];
    }
    // The elements as Variants, or null while packed.
    const Variant* Cells() const noexcept { return m_packed ? nullptr : m_cells.data(); }
    Variant* Cells() noexcept { return m_packed ? nullptr : m_cells.data(); }
    // Turns a packed array into Variants (nothing when unpacked already).
    void Unpack();
    // Offset of an element or -1 when an index is out of its bounds.
    long FlatIndex(const int* indexes, int count) const;

private:
    void SetSlow(size_t offset, const Variant& value);

    bool m_packed = false;
    std::vector<uint8_t> m_kinds;     // packed: each element's kind code
    std::vector<uint64_t> m_payloads; // packed: each element's payload word
    std::vector<Variant> m_cells;     // unpacked: the elements

    friend class Variant;
};

inline bool Variant::LoadArrayElement1(int index, Variant& out) const noexcept
{
    if ((m_type & (varArray | varByRef)) != varArray)
        return false;
    const VariantArray* array = m_payload.array;
    if (array->bounds.size() != 1)
        return false;
    const VarArrayBound bound = array->bounds[0];
    const uint64_t offset = uint64_t(int64_t(index) - bound.lowBound);
    if (offset >= uint64_t(bound.elementCount))
        return false;
    array->Load(size_t(offset), out);
    return true;
}

inline bool Variant::StoreArrayElement1(int index, const Variant& value)
{
    if ((m_type & (varArray | varByRef)) != varArray)
        return false;
    VariantArray* array = m_payload.array;
    if (array->refCount != 1 || array->bounds.size() != 1)
        return false;
    const VarArrayBound bound = array->bounds[0];
    const uint64_t offset = uint64_t(int64_t(index) - bound.lowBound);
    if (offset >= uint64_t(bound.elementCount))
        return false;
    if (array->m_packed)
        array->Set(size_t(offset), value);
    else
        array->m_cells[size_t(offset)] = value;
    return true;
}

// Automation operators. Raise EVariantTypeCastError on incompatible kinds,
// EDivByZero / EZeroDivide on division by zero.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant operator-(const Variant& a);
Variant VarIntDiv(const Variant& a, const Variant& b);
Variant VarMod(const Variant& a, const Variant& b);
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);

// Comparison. The relational results follow automation rules: Null = Null is
// True and Null compared with anything else is unequal.
enum class VarRelation { LessThan, Equal, GreaterThan, NotEqual };
VarRelation VarCompare(const Variant& a, const Variant& b);
bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// The kind's name as used in messages ("Integer", "String", "Empty"…).
QString VarTypeName(uint16_t type);

} // namespace velmora
