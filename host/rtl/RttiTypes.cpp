/*
 * Builds the runtime type descriptors (ordinal, enumeration, set, float, Int64, class and method
 * types) and converts enumeration and set values to and from text. An enumeration descriptor
 * builds a name-to-ordinal map once, at construction. A set descriptor derives, from its component
 * type's range, the mask of bits that StringToSet accepts. A method descriptor parses its
 * parameter text and raises EConvertError if the text disagrees with the signature's count or var
 * bits. Each standard type comes from an accessor that returns one static instance, so callers can
 * compare types by pointer.
 */
#include "host/rtl/Rtti.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/RttiNameMap.h"

#include <unordered_map>

namespace velmora {

TTypeInfo::TTypeInfo(TTypeKind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}
TTypeInfo::~TTypeInfo() = default;

TOrdinalTypeInfo::TOrdinalTypeInfo(TTypeKind kind, QString name, TOrdType ordType, int64_t minValue,
                                   int64_t maxValue)
    : TTypeInfo(kind, std::move(name)), m_ordType(ordType), m_min(minValue), m_max(maxValue)
{
}

// ---- enumerations ----

struct TEnumTypeInfo::Lookup {
    // Keys are views into m_names, so those strings must stay unchanged for as long as the map
    // exists.
    std::unordered_map<QStringView, int, detail::CaseInsensitiveHash, detail::CaseInsensitiveEqual> byName;
};

// Picks the smallest unsigned storage that holds ordinals 0..count-1: 256 names (0..255) give
// otUByte, 257 give otUWord. An empty list also gets otUByte.
static TOrdType OrdTypeForCount(qsizetype count)
{
    if (count <= 256)
        return otUByte;
    return count <= 65536 ? otUWord : otULong;
}

// The ordinal range is 0..count-1, so an empty name list gives a maximum of -1.
TEnumTypeInfo::TEnumTypeInfo(QString name, QStringList valueNames)
    : TOrdinalTypeInfo(tkEnumeration, std::move(name), OrdTypeForCount(valueNames.size()), 0,
                       int64_t(valueNames.size()) - 1)
    , m_names(std::move(valueNames))
    , m_lookup(std::make_unique<Lookup>())
{
    // The first of two equal names wins, as a linear search would find it.
    for (int i = 0; i < m_names.size(); ++i)
        m_lookup->byName.emplace(QStringView(m_names[i]), i);
}

TEnumTypeInfo::~TEnumTypeInfo() = default;

QString TEnumTypeInfo::GetEnumName(int64_t ordinal) const
{
    // The check is done on the int64 before narrowing, so a huge ordinal cannot wrap into a valid
    // index; out of range gives an empty string.
    if (ordinal < 0 || ordinal >= m_names.size())
        return {};
    return m_names[qsizetype(ordinal)];
}

int TEnumTypeInfo::GetEnumValue(QStringView name) const
{
    // The name is trimmed before lookup; an unknown name gives -1, which callers must test for.
    auto it = m_lookup->byName.find(name.trimmed());
    return it == m_lookup->byName.end() ? -1 : it->second;
}

// ---- sets, floats, Int64, classes ----

static uint32_t ValidMaskOf(const TOrdinalTypeInfo* comp)
{
    uint32_t mask = 0;
    if (!comp)
        return 0;
    // Sets bits for the component's ordinals clamped to 0..31: an enumeration of 3 names (0..2)
    // gives 0b111 = 7, and Byte (0..255) gives 0xFFFFFFFF.
    for (int64_t v = std::max<int64_t>(comp->MinValue(), 0); v <= std::min<int64_t>(comp->MaxValue(), 31); ++v)
        mask |= uint32_t(1) << v;
    return mask;
}

// The mask is computed once here; a null component type gives mask 0, so StringToSet rejects every
// element.
TSetTypeInfo::TSetTypeInfo(QString name, const TOrdinalTypeInfo* compType)
    : TTypeInfo(tkSet, std::move(name)), m_compType(compType), m_validMask(ValidMaskOf(compType))
{
}

TFloatTypeInfo::TFloatTypeInfo(QString name, TFloatType floatType)
    : TTypeInfo(tkFloat, std::move(name)), m_floatType(floatType)
{
}

TInt64TypeInfo::TInt64TypeInfo(QString name, int64_t minValue, int64_t maxValue)
    : TTypeInfo(tkInt64, std::move(name)), m_min(minValue), m_max(maxValue)
{
}

// cls is dereferenced for its name, so it must not be null.
TClassTypeInfo::TClassTypeInfo(TClass cls) : TTypeInfo(tkClass, cls->ClassName()), m_class(cls) {}

// ---- method types ----

std::vector<TParamInfo> ParseParamList(QStringView text)
{
    // Text such as "const A, B: Integer; var C: string" yields A and B (const, Integer) and C
    // (var, string). Names in one group share its flags and type, and empty groups such as a
    // trailing ';' are skipped.
    std::vector<TParamInfo> params;
    const auto groups = text.split(u';', Qt::SkipEmptyParts);
    for (QStringView group : groups) {
        group = group.trimmed();
        if (group.isEmpty())
            continue;
        uint8_t flags = 0;
        auto takeWord = [&](QStringView word, uint8_t flag) {
            // A keyword counts only when whitespace follows it, so a name like "variable: Integer"
            // is not read as var. The words are tried in the order var, const, out, each at most
            // once.
            if (group.size() > word.size() && group.startsWith(word, Qt::CaseInsensitive)
                && group[word.size()].isSpace()) {
                flags |= flag;
                group = group.mid(word.size()).trimmed();
            }
        };
        takeWord(u"var", pfVar);
        takeWord(u"const", pfConst);
        takeWord(u"out", pfOut);
        // The first colon splits names from type; a group without one, or with nothing after it,
        // raises EConvertError.
        qsizetype colon = group.indexOf(u':');
        if (colon < 0)
            Raise<EConvertError>(QStringLiteral("Parameter '%1' has no type"), group.toString());
        QString typeName = group.mid(colon + 1).trimmed().toString();
        if (typeName.isEmpty())
            Raise<EConvertError>(QStringLiteral("Parameter '%1' has no type"), group.toString());
        // Names are split on commas; an empty name such as the middle of "A,,B: T" raises
        // EConvertError.
        for (QStringView name : group.left(colon).split(u',')) {
            name = name.trimmed();
            if (name.isEmpty())
                Raise<EConvertError>(QStringLiteral("Empty parameter name in '%1'"), text.toString());
            params.push_back(TParamInfo{flags, name.toString(), typeName});
        }
    }
    return params;
}

TMethodTypeInfo::TMethodTypeInfo(QString name, const void* signatureId, int paramCount, uint32_t varMask,
                                 const QString& params, QString resultType)
    : TTypeInfo(tkMethod, std::move(name))
    , m_signatureId(signatureId)
    , m_params(ParseParamList(params))
    , m_resultType(std::move(resultType))
{
    // The parsed count must equal paramCount. Bit i of varMask must then match parameter i's
    // IsVar(): "var A: Integer; B: string" needs paramCount 2 and varMask 1. Bits at or above
    // paramCount are not checked.
    if (int(m_params.size()) != paramCount)
        Raise<EConvertError>(QStringLiteral("Method type %1 lists %2 parameters but its signature has %3"),
                             Name(), int(m_params.size()), paramCount);
    for (int i = 0; i < paramCount; ++i) {
        bool byRef = (varMask >> i) & 1;
        if (byRef != m_params[size_t(i)].IsVar())
            Raise<EConvertError>(QStringLiteral("Parameter %1 of method type %2 disagrees with its signature on var"),
                                 m_params[size_t(i)].name, Name());
    }
}

// ---- standard types ----

#define VELMORA_ORDINAL(Function, Kind, Name, Ord, Min, Max)                                              \
    const TOrdinalTypeInfo* Function()                                                                    \
    {                                                                                                     \
        static const TOrdinalTypeInfo info(Kind, QStringLiteral(Name), Ord, Min, Max);                    \
        return &info;                                                                                     \
    }
// Each accessor returns a function-local static built on first call. Types that share a kind, such
// as Integer and TColor, are still distinct objects, and pointer comparison tells them apart.
VELMORA_ORDINAL(TypeInfoInteger, tkInteger, "Integer", otSLong, INT32_MIN, INT32_MAX)
VELMORA_ORDINAL(TypeInfoCardinal, tkInteger, "Cardinal", otULong, 0, UINT32_MAX)
VELMORA_ORDINAL(TypeInfoShortInt, tkInteger, "ShortInt", otSByte, INT8_MIN, INT8_MAX)
VELMORA_ORDINAL(TypeInfoSmallInt, tkInteger, "SmallInt", otSWord, INT16_MIN, INT16_MAX)
VELMORA_ORDINAL(TypeInfoByte, tkInteger, "Byte", otUByte, 0, UINT8_MAX)
VELMORA_ORDINAL(TypeInfoWord, tkInteger, "Word", otUWord, 0, UINT16_MAX)
VELMORA_ORDINAL(TypeInfoAnsiChar, tkChar, "AnsiChar", otUByte, 0, UINT8_MAX)
VELMORA_ORDINAL(TypeInfoChar, tkWChar, "Char", otUWord, 0, UINT16_MAX)
VELMORA_ORDINAL(TypeInfoTColor, tkInteger, "TColor", otSLong, INT32_MIN, INT32_MAX)
VELMORA_ORDINAL(TypeInfoTCursor, tkInteger, "TCursor", otSWord, INT16_MIN, INT16_MAX)
VELMORA_ORDINAL(TypeInfoTShortCut, tkInteger, "TShortCut", otUWord, 0, UINT16_MAX)
VELMORA_ORDINAL(TypeInfoTModalResult, tkInteger, "TModalResult", otSLong, INT32_MIN, INT32_MAX)
#undef VELMORA_ORDINAL

#define VELMORA_FLOAT(Function, Name, Type)                                                               \
    const TFloatTypeInfo* Function()                                                                      \
    {                                                                                                     \
        static const TFloatTypeInfo info(QStringLiteral(Name), Type);                                     \
        return &info;                                                                                     \
    }
VELMORA_FLOAT(TypeInfoSingle, "Single", ftSingle)
VELMORA_FLOAT(TypeInfoDouble, "Double", ftDouble)
VELMORA_FLOAT(TypeInfoExtended, "Extended", ftExtended)
VELMORA_FLOAT(TypeInfoCurrency, "Currency", ftCurr)
VELMORA_FLOAT(TypeInfoTDateTime, "TDateTime", ftDouble)
VELMORA_FLOAT(TypeInfoTDate, "TDate", ftDouble)
VELMORA_FLOAT(TypeInfoTTime, "TTime", ftDouble)
#undef VELMORA_FLOAT

#define VELMORA_PLAIN(Function, Kind, Name)                                                               \
    const TTypeInfo* Function()                                                                           \
    {                                                                                                     \
        static const TTypeInfo info(Kind, QStringLiteral(Name));                                          \
        return &info;                                                                                     \
    }
VELMORA_PLAIN(TypeInfoString, tkUString, "string")
VELMORA_PLAIN(TypeInfoAnsiString, tkLString, "AnsiString")
VELMORA_PLAIN(TypeInfoWideString, tkWString, "WideString")
VELMORA_PLAIN(TypeInfoShortString, tkString, "ShortString")
VELMORA_PLAIN(TypeInfoVariant, tkVariant, "Variant")
#undef VELMORA_PLAIN

const TInt64TypeInfo* TypeInfoInt64()
{
    static const TInt64TypeInfo info(QStringLiteral("Int64"), INT64_MIN, INT64_MAX);
    return &info;
}

const TEnumTypeInfo* TypeInfoBoolean()
{
    // Boolean is an ordinary enumeration with False = 0 and True = 1.
    static const TEnumTypeInfo info(QStringLiteral("Boolean"), {QStringLiteral("False"), QStringLiteral("True")});
    return &info;
}

// ---- enumeration and set texts ----

QString GetEnumName(const TTypeInfo* type, int64_t ordinal)
{
    // A null or non-enumeration type gives an empty name, and GetEnumValue gives -1, rather than
    // raising.
    const TEnumTypeInfo* e = type ? type->AsEnum() : nullptr;
    return e ? e->GetEnumName(ordinal) : QString();
}

int GetEnumValue(const TTypeInfo* type, QStringView name)
{
    const TEnumTypeInfo* e = type ? type->AsEnum() : nullptr;
    return e ? e->GetEnumValue(name) : -1;
}

static const TSetTypeInfo* RequireSet(const TTypeInfo* type)
{
    const TSetTypeInfo* set = type ? type->AsSet() : nullptr;
    // A null or non-set type raises EPropertyError, naming "nil" for null.
    if (!set)
        Raise<EPropertyError>(QStringLiteral("%1 is not a set type"), type ? type->Name() : QStringLiteral("nil"));
    return set;
}

static QString ElementName(const TOrdinalTypeInfo* comp, int ordinal)
{
    // A non-enumeration component, such as Byte, writes each element as its decimal ordinal.
    if (const TEnumTypeInfo* e = comp ? comp->AsEnum() : nullptr)
        return e->GetEnumName(ordinal);
    return QString::number(ordinal);
}

QString SetToString(const TTypeInfo* setType, uint32_t value, bool brackets)
{
    const TSetTypeInfo* set = RequireSet(setType);
    QString text;
    // Bits are visited from low to high and joined with commas and no spaces: for (Red, Green,
    // Blue), value 5 gives "[Red,Blue]".
    for (int bit = 0; bit < 32; ++bit) {
        if (!(value & (uint32_t(1) << bit)))
            continue;
        if (!text.isEmpty())
            text += u',';
        text += ElementName(set->CompType(), bit);
    }
    return brackets ? u'[' + text + u']' : text;
}

uint32_t StringToSet(const TTypeInfo* setType, QStringView text)
{
    const TSetTypeInfo* set = RequireSet(setType);
    // At most one leading '[' and one trailing ']' are stripped, and both are optional. Empty
    // parts are skipped, so "", "[]" and "[,]" all give 0.
    QStringView body = text.trimmed();
    if (body.startsWith(u'['))
        body = body.mid(1);
    if (body.endsWith(u']'))
        body = body.chopped(1);
    uint32_t bits = 0;
    for (QStringView name : body.split(u',')) {
        name = name.trimmed();
        if (name.isEmpty())
            continue;
        int ordinal = -1;
        const TOrdinalTypeInfo* comp = set->CompType();
        // Enumeration components look up names; any other component parses a decimal integer, and
        // a failed parse becomes -1 so that the check below rejects it.
        if (const TEnumTypeInfo* e = comp ? comp->AsEnum() : nullptr) {
            ordinal = e->GetEnumValue(name);
        } else {
            bool ok = false;
            ordinal = name.toInt(&ok);
            if (!ok)
                ordinal = -1;
        }
        // An element must be 0..31 and in the set's valid mask, otherwise EPropertyError is
        // raised. "[Red, Blue]" for a 3-name enumeration gives 0b101 = 5.
        if (ordinal < 0 || ordinal > 31 || !(set->ValidMask() & (uint32_t(1) << ordinal)))
            Raise<EPropertyError>(QStringLiteral("Invalid property element: %1"), name.toString());
        bits |= uint32_t(1) << ordinal;
    }
    return bits;
}

} // namespace velmora
