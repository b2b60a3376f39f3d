/*
 * Converts the streamed object tree (objects with properties, values and children) to and from a
 * compact binary form, and bridges that form to the text form. The writer emits a five-byte
 * signature and then each object: a flags byte, an optional zigzag position, UTF-8 class and
 * component names, properties ended by an empty name, children, and tagEnd. Values are a tag byte
 * followed by fixed-width little-endian numbers, 7-bit lengths or nested values. The reader loads
 * the rest of the stream into memory and checks every length against the bytes left. It also
 * validates names, caps nesting depth and reports problems as EReadError with an absolute stream
 * offset.
 */
#include "host/rtl/ObjectBinary.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/Stream.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace velmora {

namespace {

constexpr char kSignature[5] = {'V', 'L', 'C', 'S', 0x01};

enum TBinaryValueTag : uint8_t {
    tagEnd = 0,        // ends lists, collections, sets, properties and children
    tagList = 1,       // values… tagEnd
    tagInt8 = 2,       // 1 byte
    tagInt16 = 3,      // 2 bytes
    tagInt32 = 4,      // 4 bytes
    tagInt64 = 5,      // 8 bytes
    tagExtended = 6,   // float record (below)
    tagSingle = 7,     // float record
    tagCurrency = 8,   // 8 bytes, scaled by 10 000
    tagDate = 9,       // float record
    tagString = 10,    // length in UTF-16 units, UTF-16LE units
    tagIdent = 11,     // utf8
    tagFalse = 12,
    tagTrue = 13,
    tagNil = 14,
    tagNull = 15,
    tagBinary = 16,    // length, bytes
    tagSet = 17,       // utf8 names…, empty name
    tagCollection = 18,// items…, tagEnd; item := 0x01 | 0x02 order:zigzag, properties…, tagEnd
};

// Object headers use the high nibble 0xF0, so they cannot be taken for a tag; the low bits hold
// flags, e.g. an inherited object with a position is 0xF3.
constexpr uint8_t kObjectFlagsBase = 0xF0;
constexpr uint8_t kFlagInherited = 1;
constexpr uint8_t kFlagPosition = 2;
// Inherited and Inline exclude each other; the reader rejects a header with both set, and bit 0x08
// must be clear.
constexpr uint8_t kFlagInline = 4;

// Floats are stored without depending on the machine's long double layout:
// class byte (0 finite, 1 +inf, 2 -inf, 3 NaN), then for finite values a
// sign byte, a 64-bit mantissa (the fraction scaled by 2^64) and a 32-bit
// binary exponent.
class BinaryWriter {
public:
    // Bytes collect in m_buffer and reach the stream only in Flush, in a single WriteBytes call.
    explicit BinaryWriter(TStream& stream) : m_stream(stream) {}

    void Flush() { m_stream.WriteBytes(m_buffer); m_buffer.clear(); }

    void WriteObject(const TStreamObject& object)
    {
        uint8_t flags = kObjectFlagsBase;
        if (object.kind == TStreamObjectKind::Inherited)
            flags |= kFlagInherited;
        if (object.kind == TStreamObjectKind::Inline)
            flags |= kFlagInline;
        if (object.hasPosition)
            flags |= kFlagPosition;
        // Flags come first: the reader tells a child object from the end of the children by this
        // byte.
        Byte(flags);
        if (object.hasPosition)
            ZigZag(object.position);
        Utf8(object.className);
        Utf8(object.name);
        WriteProperties(object.properties);
        for (const TStreamObject& child : object.children)
            WriteObject(child);
        // Ends the child list; the reader reads flags bytes until it meets tagEnd instead.
        Byte(tagEnd);
    }

private:
    void Byte(uint8_t b) { m_buffer.append(char(b)); }
    void Raw(const void* data, size_t size) { m_buffer.append(static_cast<const char*>(data), qsizetype(size)); }
    template <typename T>
    void Fixed(T value)
    {
        unsigned char bytes[sizeof(T)];
        // Little-endian whatever the host order: int16 -2 gives bits 0xFFFE and bytes FE FF.
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (size_t i = 0; i < sizeof(T); ++i, bits >>= 8)
            bytes[i] = static_cast<unsigned char>(bits & 0xFF);
        Raw(bytes, sizeof bytes);
    }
    void Length(uint64_t value)
    {
        // Seven bits per byte, lowest group first, high bit set while more follow: 300 gives AC
        // 02, and 0 gives the single byte 00.
        do {
            uint8_t b = value & 0x7F;
            value >>= 7;
            if (value)
                b |= 0x80;
            Byte(b);
        } while (value);
    }
    // Maps signed to unsigned so small magnitudes stay short: 0→0, -1→1, 1→2, -2→3; value >> 63 is
    // all ones for negatives.
    void ZigZag(int64_t value) { Length((uint64_t(value) << 1) ^ uint64_t(value >> 63)); }
    void Utf8(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        Length(uint64_t(bytes.size()));
        Raw(bytes.constData(), size_t(bytes.size()));
    }
    void Utf16(const QString& text)
    {
        // The length counts UTF-16 code units, so a surrogate pair counts as two.
        Length(uint64_t(text.size()));
        for (const QChar c : text)
            Fixed<uint16_t>(c.unicode());
    }
    void Float(long double value)
    {
        if (std::isnan(value)) {
            Byte(3);
            return;
        }
        if (std::isinf(value)) {
            Byte(value > 0 ? 1 : 2);
            return;
        }
        Byte(0);
        // The sign is stored separately, so -0.0 keeps its sign through the magnitude encoding.
        Byte(std::signbit(value) ? 1 : 0);
        int exponent = 0;
        // Example: 6.0 gives fraction 0.75 and exponent 3, stored as mantissa 0xC000000000000000
        // and exponent 3. The reader computes mantissa·2^(3−64) = 6; zero stores mantissa 0.
        const long double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1) or 0
        Fixed<uint64_t>(uint64_t(std::ldexp(fraction, 64)));
        Fixed<int32_t>(exponent);
    }

    void WriteProperties(const std::vector<TStreamProperty>& properties)
    {
        for (const TStreamProperty& property : properties) {
            Utf8(property.name);
            WriteValue(property.value);
        }
        // The reader takes this 0 as a zero-length name, which is why an empty name ends the
        // properties.
        Byte(tagEnd);
    }

    void WriteValue(const TStreamValue& value)
    {
        switch (value.kind) {
        case TStreamValueKind::List:
            Byte(tagList);
            for (const TStreamValue& item : value.list)
                WriteValue(item);
            Byte(tagEnd);
            break;
        case TStreamValueKind::Int8: Byte(tagInt8), Fixed<int8_t>(int8_t(value.integer)); break;
        case TStreamValueKind::Int16: Byte(tagInt16), Fixed<int16_t>(int16_t(value.integer)); break;
        case TStreamValueKind::Int32: Byte(tagInt32), Fixed<int32_t>(int32_t(value.integer)); break;
        case TStreamValueKind::Int64: Byte(tagInt64), Fixed<int64_t>(value.integer); break;
        case TStreamValueKind::Extended: Byte(tagExtended), Float(value.real); break;
        case TStreamValueKind::Single: Byte(tagSingle), Float(value.real); break;
        case TStreamValueKind::Currency: Byte(tagCurrency), Fixed<int64_t>(value.integer); break;
        case TStreamValueKind::Date: Byte(tagDate), Float(value.real); break;
        case TStreamValueKind::String: Byte(tagString), Utf16(value.text); break;
        case TStreamValueKind::Ident: Byte(tagIdent), Utf8(value.text); break;
        case TStreamValueKind::False: Byte(tagFalse); break;
        case TStreamValueKind::True: Byte(tagTrue); break;
        case TStreamValueKind::Nil: Byte(tagNil); break;
        case TStreamValueKind::Null: Byte(tagNull); break;
        case TStreamValueKind::Binary:
            Byte(tagBinary);
            Length(uint64_t(value.binary.size()));
            Raw(value.binary.constData(), size_t(value.binary.size()));
            break;
        case TStreamValueKind::Set:
            Byte(tagSet);
            for (const QString& name : value.elements)
                Utf8(name);
            // The zero-length name ends the element names.
            Length(0);
            break;
        case TStreamValueKind::Collection:
            Byte(tagCollection);
            for (const TStreamCollectionItem& item : value.items) {
                // Marker 1 or 2 says whether an order follows; it is never 0, which ends the
                // collection.
                Byte(item.hasOrder ? 2 : 1);
                if (item.hasOrder)
                    ZigZag(item.order);
                WriteProperties(item.properties);
            }
            Byte(tagEnd);
            break;
        }
    }

    TStream& m_stream;
    QByteArray m_buffer;
};

class BinaryReader {
public:
    explicit BinaryReader(TStream& stream) : m_stream(stream)
    {
        m_data = stream.ReadAll();
        // m_start is where the remaining data began, so error offsets and the final SetPosition
        // are absolute stream positions.
        m_start = stream.Position() - m_data.size();
    }

    TStreamObject ReadRoot()
    {
        if (m_data.size() < qsizetype(sizeof kSignature) || std::memcmp(m_data.constData(), kSignature, sizeof kSignature) != 0)
            Fail(QStringLiteral("Invalid stream format"));
        m_pos = sizeof kSignature;
        // The byte after the signature is the root's flags byte.
        TStreamObject root = ReadObject(Byte());
        // Leave the stream just after the object, as a reader of a larger stream expects.
        m_stream.SetPosition(m_start + m_pos);
        return root;
    }

private:
    [[noreturn]] void Fail(const QString& problem) const
    {
        // m_pos points just past the byte read last, or at the offending byte where a caller
        // stepped back first.
        throw EReadError(QStringLiteral("%1 at offset %2").arg(problem).arg(m_start + m_pos));
    }

    void Need(uint64_t count)
    {
        // The check is unsigned, so a huge declared length cannot wrap; counts above int32 max are
        // reported as an invalid length rather than as a short stream.
        if (count > uint64_t(m_data.size() - m_pos))
            Fail(count > uint64_t(std::numeric_limits<int32_t>::max()) ? QStringLiteral("Invalid length %1").arg(count)
                                                                         : QStringLiteral("Unexpected end of stream"));
    }
    uint8_t Byte()
    {
        Need(1);
        return uint8_t(m_data[m_pos++]);
    }
    template <typename T>
    T Fixed()
    {
        Need(sizeof(T));
        std::make_unsigned_t<T> bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            bits |= std::make_unsigned_t<T>(uint8_t(m_data[m_pos + qsizetype(i)])) << (8 * i);
        m_pos += sizeof(T);
        return static_cast<T>(bits);
    }
    uint64_t Length()
    {
        uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            // At most ten bytes are read: shifts 0 to 63 take ten groups, and a further
            // continuation byte fails, e.g. a run of 0x80 bytes fails at shift 70.
            if (shift > 63)
                Fail(QStringLiteral("Invalid length"));
            const uint8_t b = Byte();
            value |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return value;
        }
    }
    int64_t ZigZag()
    {
        const uint64_t value = Length();
        // Inverse of the writer's mapping: 3 gives 1 ^ -1 = -2, and 2 gives 1 ^ 0 = 1.
        return int64_t(value >> 1) ^ -int64_t(value & 1);
    }
    QString Utf8()
    {
        const uint64_t length = Length();
        Need(length);
        const QString text = QString::fromUtf8(m_data.constData() + m_pos, qsizetype(length));
        m_pos += qsizetype(length);
        return text;
    }
    QString Utf16()
    {
        const uint64_t length = Length();
        // A length bounded by the buffer size keeps length * 2 from overflowing in the Need call.
        if (length > uint64_t(m_data.size()))
            Fail(QStringLiteral("Invalid length %1").arg(length));
        Need(length * 2);
        // Allocated without initialization; the loop fills every unit.
        QString text(qsizetype(length), Qt::Uninitialized);
        for (uint64_t i = 0; i < length; ++i)
            text[qsizetype(i)] = QChar(Fixed<uint16_t>());
        return text;
    }
    // Names must be identifiers, or the text form written from them would not read back.
    QString Identifier(bool dotted, const char* what)
    {
        const QString name = Utf8();
        if (!IsStreamIdent(name, dotted))
            Fail(QStringLiteral("Invalid %1").arg(QLatin1String(what)));
        return name;
    }

    long double Float()
    {
        switch (Byte()) {
        case 0: break;
        case 1: return std::numeric_limits<long double>::infinity();
        case 2: return -std::numeric_limits<long double>::infinity();
        case 3: return std::numeric_limits<long double>::quiet_NaN();
        // Stepping back makes the reported offset point at the bad class byte.
        default: --m_pos, Fail(QStringLiteral("Invalid float value"));
        }
        const uint8_t sign = Byte();
        const auto mantissa = Fixed<uint64_t>();
        const auto exponent = Fixed<int32_t>();
        // A sign byte other than 0 or 1, or an exponent outside ±20000, is rejected as corrupt.
        if (sign > 1 || exponent < -20000 || exponent > 20000)
            Fail(QStringLiteral("Invalid float value"));
        // Undoes the writer's scaling: value = mantissa·2^(exponent−64).
        const long double magnitude = std::ldexp(static_cast<long double>(mantissa), exponent - 64);
        return sign ? -magnitude : magnitude;
    }

    void Enter()
    {
        // Objects, lists and collections each add a level; past kMaxStreamNesting the read fails
        // instead of recursing further.
        if (++m_depth > kMaxStreamNesting)
            Fail(QStringLiteral("Nesting too deep"));
    }

    TStreamObject ReadObject(uint8_t flags)
    {
        Enter();
        // A valid header has 0xF in the high nibble, bit 0x08 clear and not both Inherited and
        // Inline; e.g. 0xF5 is rejected.
        if ((flags & 0xF0) != kObjectFlagsBase || (flags & 0x08) ||
            (flags & (kFlagInherited | kFlagInline)) == (kFlagInherited | kFlagInline)) {
            // Steps back so the reported offset is the header byte itself.
            --m_pos;
            Fail(QStringLiteral("Invalid object header"));
        }
        TStreamObject object;
        object.kind = (flags & kFlagInherited) ? TStreamObjectKind::Inherited
                    : (flags & kFlagInline)    ? TStreamObjectKind::Inline
                                               : TStreamObjectKind::Object;
        object.hasPosition = flags & kFlagPosition;
        if (object.hasPosition)
            object.position = ZigZag();
        // Class names must be undotted identifiers.
        object.className = Identifier(false, "class name");
        object.name = Utf8();
        // An empty component name is accepted; a non-empty one must be an undotted identifier.
        if (!object.name.isEmpty() && !IsStreamIdent(object.name, false))
            Fail(QStringLiteral("Invalid component name"));
        object.properties = ReadProperties();
        // Every byte other than tagEnd is taken as the next child's flags byte.
        for (uint8_t next; (next = Byte()) != tagEnd;)
            object.children.push_back(ReadObject(next));
        --m_depth;
        return object;
    }

    std::vector<TStreamProperty> ReadProperties()
    {
        std::vector<TStreamProperty> properties;
        for (;;) {
            TStreamProperty property;
            property.name = Utf8();
            // The zero-length name (the writer's tagEnd) ends the list.
            if (property.name.isEmpty())
                return properties;
            // Property names may be dotted; class and component names may not.
            if (!IsStreamIdent(property.name, true))
                Fail(QStringLiteral("Invalid property name"));
            property.value = ReadValue();
            properties.push_back(std::move(property));
        }
    }

    TStreamValue ReadValue()
    {
        const uint8_t tag = Byte();
        switch (tag) {
        case tagList: {
            Enter();
            TStreamValue value = TStreamValue::MakeList();
            // Peeking keeps the end byte from being read as a value tag; ++m_pos then skips it.
            while (PeekByte() != tagEnd)
                value.list.push_back(ReadValue());
            ++m_pos;
            --m_depth;
            return value;
        }
        case tagInt8: return Integer(TStreamValueKind::Int8, Fixed<int8_t>());
        case tagInt16: return Integer(TStreamValueKind::Int16, Fixed<int16_t>());
        case tagInt32: return Integer(TStreamValueKind::Int32, Fixed<int32_t>());
        case tagInt64: return Integer(TStreamValueKind::Int64, Fixed<int64_t>());
        case tagExtended: return TStreamValue::Float(Float(), TStreamValueKind::Extended);
        case tagSingle: return TStreamValue::Float(Float(), TStreamValueKind::Single);
        case tagCurrency: return TStreamValue::CurrencyScaled(Fixed<int64_t>());
        case tagDate: return TStreamValue::Float(Float(), TStreamValueKind::Date);
        case tagString: return TStreamValue::String(Utf16());
        case tagIdent: return TStreamValue::Ident(Identifier(true, "identifier"));
        case tagFalse: return TStreamValue::Boolean(false);
        case tagTrue: return TStreamValue::Boolean(true);
        case tagNil: return TStreamValue{};
        case tagNull: {
            TStreamValue value;
            value.kind = TStreamValueKind::Null;
            return value;
        }
        case tagBinary: {
            const uint64_t length = Length();
            Need(length);
            TStreamValue value = TStreamValue::Bytes(m_data.mid(m_pos, qsizetype(length)));
            m_pos += qsizetype(length);
            return value;
        }
        case tagSet: {
            TStreamValue value = TStreamValue::SetOf({});
            // An empty name ends the set; each element must parse as an integer or be an undotted
            // identifier.
            for (QString name; !(name = Utf8()).isEmpty();) {
                bool number = false;
                name.toInt(&number);
                if (!number && !IsStreamIdent(name, false))
                    Fail(QStringLiteral("Invalid set element"));
                value.elements.append(name);
            }
            return value;
        }
        case tagCollection: {
            Enter();
            TStreamValue value = TStreamValue::MakeCollection();
            for (uint8_t marker; (marker = Byte()) != tagEnd;) {
                // Only markers 1 and 2 start an item; 0 has already ended the loop.
                if (marker != 1 && marker != 2) {
                    --m_pos;
                    Fail(QStringLiteral("Invalid collection item"));
                }
                TStreamCollectionItem item;
                item.hasOrder = marker == 2;
                if (item.hasOrder)
                    item.order = ZigZag();
                item.properties = ReadProperties();
                value.items.push_back(std::move(item));
            }
            --m_depth;
            return value;
        }
        default:
            --m_pos;
            // Steps back so the offset points at the unknown tag.
            Fail(QStringLiteral("Invalid value kind %1").arg(tag));
        }
    }

    uint8_t PeekByte()
    {
        Need(1);
        return uint8_t(m_data[m_pos]);
    }

    static TStreamValue Integer(TStreamValueKind kind, int64_t value)
    {
        TStreamValue v;
        v.kind = kind;
        v.integer = value;
        return v;
    }

    TStream& m_stream;
    QByteArray m_data;
    int64_t m_start = 0;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

} // namespace

void WriteObjectBinary(const TStreamObject& root, TStream& stream)
{
    // The signature goes straight to the stream, ahead of the buffered object bytes.
    stream.WriteBuffer(kSignature, sizeof kSignature);
    BinaryWriter writer(stream);
    writer.WriteObject(root);
    writer.Flush();
}

TStreamObject ReadObjectBinary(TStream& stream)
{
    return BinaryReader(stream).ReadRoot();
}

bool IsObjectBinary(TStream& stream)
{
    const int64_t position = stream.Position();
    char header[sizeof kSignature] = {};
    const int64_t n = stream.Read(header, sizeof header);
    // The position is restored whatever was read, so the check consumes nothing; a stream shorter
    // than the signature gives false.
    stream.SetPosition(position);
    return n == int64_t(sizeof header) && std::memcmp(header, kSignature, sizeof header) == 0;
}

void ObjectTextToBinary(TStream& input, TStream& output)
{
    // The text is parsed completely into a tree before any binary output is written.
    WriteObjectBinary(ParseObjectText(input.ReadAll()), output);
}

void ObjectBinaryToText(TStream& input, TStream& output)
{
    // The binary tree is read and validated completely before any text is written.
    output.WriteBytes(WriteObjectText(ReadObjectBinary(input)));
}

} // namespace velmora
