#pragma once
// Run-time type information: the type infos of published property types.
//
// A type info is a long-lived object compared by identity: two named integer
// types with the same range (TColor and TModalResult) are different types.
// The kinds keep the host's ordinal numbering (tkInteger = 1 … tkUString = 18)
// because the class registry stores them as property data types.

#include "host/rtl/Object.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace velmora {

enum TTypeKind : uint8_t {
    tkUnknown = 0,
    tkInteger = 1,
    tkChar = 2,
    tkEnumeration = 3,
    tkFloat = 4,
    tkString = 5,
    tkSet = 6,
    tkClass = 7,
    tkMethod = 8,
    tkWChar = 9,
    tkLString = 10,
    tkWString = 11,
    tkVariant = 12,
    tkArray = 13,
    tkRecord = 14,
    tkInterface = 15,
    tkInt64 = 16,
    tkDynArray = 17,
    tkUString = 18,
};

// A set of type kinds as a bit mask (bit k for kind k).
using TTypeKinds = uint32_t;
constexpr TTypeKinds TypeKindBit(TTypeKind kind) { return TTypeKinds(1) << kind; }
constexpr TTypeKinds tkAny = 0x7FFFF & ~TTypeKinds(1); // every kind but tkUnknown
constexpr TTypeKinds tkMethods = TypeKindBit(tkMethod);
constexpr TTypeKinds tkProperties = tkAny & ~tkMethods;
constexpr TTypeKinds tkOrdinals = TypeKindBit(tkInteger) | TypeKindBit(tkChar) | TypeKindBit(tkEnumeration)
    | TypeKindBit(tkWChar) | TypeKindBit(tkSet);
constexpr TTypeKinds tkStrings = TypeKindBit(tkString) | TypeKindBit(tkLString) | TypeKindBit(tkWString)
    | TypeKindBit(tkUString);

enum TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };
enum TMethodKind : uint8_t { mkProcedure, mkFunction };
// Parameter flags of method types, as bits.
enum TParamFlag : uint8_t { pfVar = 1, pfConst = 2, pfOut = 4 };

class TOrdinalTypeInfo;
class TEnumTypeInfo;
class TSetTypeInfo;
class TFloatTypeInfo;
class TInt64TypeInfo;
class TClassTypeInfo;
class TMethodTypeInfo;

class TTypeInfo {
public:
    TTypeInfo(TTypeKind kind, QString name);
    TTypeInfo(const TTypeInfo&) = delete;
    TTypeInfo& operator=(const TTypeInfo&) = delete;
    virtual ~TTypeInfo();

    TTypeKind Kind() const noexcept { return m_kind; }
    const QString& Name() const noexcept { return m_name; }
    bool IsOrdinal() const noexcept { return (TypeKindBit(m_kind) & tkOrdinals & ~TypeKindBit(tkSet)) != 0; }
    bool IsString() const noexcept { return (TypeKindBit(m_kind) & tkStrings) != 0; }

    // Typed views; nullptr when the type is not of that family.
    virtual const TOrdinalTypeInfo* AsOrdinal() const { return nullptr; }
    virtual const TEnumTypeInfo* AsEnum() const { return nullptr; }
    virtual const TSetTypeInfo* AsSet() const { return nullptr; }
    virtual const TFloatTypeInfo* AsFloat() const { return nullptr; }
    virtual const TInt64TypeInfo* AsInt64() const { return nullptr; }
    virtual const TClassTypeInfo* AsClass() const { return nullptr; }
    virtual const TMethodTypeInfo* AsMethod() const { return nullptr; }

private:
    TTypeKind m_kind;
    QString m_name;
};

// Integers, characters and enumerations: the range of the ordinal values.
class TOrdinalTypeInfo : public TTypeInfo {
public:
    TOrdinalTypeInfo(TTypeKind kind, QString name, TOrdType ordType, int64_t minValue, int64_t maxValue);
    TOrdType OrdType() const noexcept { return m_ordType; }
    int64_t MinValue() const noexcept { return m_min; }
    int64_t MaxValue() const noexcept { return m_max; }
    bool InRange(int64_t value) const noexcept { return value >= m_min && value <= m_max; }
    const TOrdinalTypeInfo* AsOrdinal() const override { return this; }

private:
    TOrdType m_ordType;
    int64_t m_min;
    int64_t m_max;
};

// Enumerations: value names, ordinals 0 … Count()-1.
class TEnumTypeInfo : public TOrdinalTypeInfo {
public:
    TEnumTypeInfo(QString name, QStringList valueNames);
    ~TEnumTypeInfo() override;
    int Count() const noexcept { return int(m_names.size()); }
    const QStringList& ValueNames() const noexcept { return m_names; }
    // The value's name; empty for an ordinal outside the type.
    QString GetEnumName(int64_t ordinal) const;
    // Ordinal of the name, without regard to case; -1 when unknown.
    int GetEnumValue(QStringView name) const;
    const TEnumTypeInfo* AsEnum() const override { return this; }

private:
    QStringList m_names;
    struct Lookup;
    std::unique_ptr<Lookup> m_lookup;
};

// Sets of up to 32 elements of an enumeration (or an integer subrange 0..31).
class TSetTypeInfo : public TTypeInfo {
public:
    TSetTypeInfo(QString name, const TOrdinalTypeInfo* compType);
    const TOrdinalTypeInfo* CompType() const noexcept { return m_compType; }
    // The bits that elements of the component type may occupy.
    uint32_t ValidMask() const noexcept { return m_validMask; }
    const TSetTypeInfo* AsSet() const override { return this; }

private:
    const TOrdinalTypeInfo* m_compType;
    uint32_t m_validMask;
};

class TFloatTypeInfo : public TTypeInfo {
public:
    TFloatTypeInfo(QString name, TFloatType floatType);
    TFloatType FloatType() const noexcept { return m_floatType; }
    const TFloatTypeInfo* AsFloat() const override { return this; }

private:
    TFloatType m_floatType;
};

class TInt64TypeInfo : public TTypeInfo {
public:
    TInt64TypeInfo(QString name, int64_t minValue, int64_t maxValue);
    int64_t MinValue() const noexcept { return m_min; }
    int64_t MaxValue() const noexcept { return m_max; }
    const TInt64TypeInfo* AsInt64() const override { return this; }

private:
    int64_t m_min;
    int64_t m_max;
};

class TClassTypeInfo : public TTypeInfo {
public:
    explicit TClassTypeInfo(TClass cls);
    TClass ClassType() const noexcept { return m_class; }
    const TClassTypeInfo* AsClass() const override { return this; }

private:
    TClass m_class;
};

struct TParamInfo {
    uint8_t flags = 0; // TParamFlag bits
    QString name;
    QString typeName;
    bool IsVar() const { return flags & (pfVar | pfOut); }
    bool IsConst() const { return flags & pfConst; }
};

// Method (event) types: the signature as scripts and the inspector see it,
// and the identity of the C++ signature that values of this type must have.
class TMethodTypeInfo : public TTypeInfo {
public:
    // `params` is a Pascal parameter list: "Sender: TObject; var Key: Word;
    // Shift: TShiftState" (names sharing a type may be listed "X, Y: Integer").
    // `paramCount` and `varMask` describe the C++ signature (bit i: parameter
    // i by reference); the list must agree with them. Raises EConvertError
    // when the text is malformed or disagrees with the signature.
    TMethodTypeInfo(QString name, const void* signatureId, int paramCount, uint32_t varMask,
                    const QString& params, QString resultType = {});
    TMethodKind MethodKind() const noexcept { return m_resultType.isEmpty() ? mkProcedure : mkFunction; }
    int ParamCount() const noexcept { return int(m_params.size()); }
    const std::vector<TParamInfo>& Params() const noexcept { return m_params; }
    const TParamInfo& Param(int index) const { return m_params.at(size_t(index)); }
    const QString& ResultType() const noexcept { return m_resultType; }
    const void* SignatureId() const noexcept { return m_signatureId; }
    const TMethodTypeInfo* AsMethod() const override { return this; }

private:
    const void* m_signatureId;
    std::vector<TParamInfo> m_params;
    QString m_resultType;
};

// Parses a Pascal parameter list ("Sender: TObject; var Key: Word").
std::vector<TParamInfo> ParseParamList(QStringView text);

// ---- Standard types ----
const TOrdinalTypeInfo* TypeInfoInteger();   // tkInteger, -2^31 .. 2^31-1
const TOrdinalTypeInfo* TypeInfoCardinal();  // tkInteger, 0 .. 2^32-1
const TOrdinalTypeInfo* TypeInfoShortInt();
const TOrdinalTypeInfo* TypeInfoSmallInt();
const TOrdinalTypeInfo* TypeInfoByte();
const TOrdinalTypeInfo* TypeInfoWord();
const TInt64TypeInfo* TypeInfoInt64();
const TEnumTypeInfo* TypeInfoBoolean();      // False, True
const TOrdinalTypeInfo* TypeInfoAnsiChar();  // tkChar
const TOrdinalTypeInfo* TypeInfoChar();      // tkWChar (UTF-16 code unit)
const TFloatTypeInfo* TypeInfoSingle();
const TFloatTypeInfo* TypeInfoDouble();
const TFloatTypeInfo* TypeInfoExtended();
const TFloatTypeInfo* TypeInfoCurrency();
const TTypeInfo* TypeInfoString();          // tkUString "string"
const TTypeInfo* TypeInfoAnsiString();      // tkLString
const TTypeInfo* TypeInfoWideString();      // tkWString
const TTypeInfo* TypeInfoShortString();     // tkString
const TTypeInfo* TypeInfoVariant();         // tkVariant
// Named integer types, told apart by identity.
const TOrdinalTypeInfo* TypeInfoTColor();       // -2^31 .. 2^31-1
const TOrdinalTypeInfo* TypeInfoTCursor();      // -32768 .. 32767
const TOrdinalTypeInfo* TypeInfoTShortCut();    // 0 .. 65535
const TOrdinalTypeInfo* TypeInfoTModalResult(); // -2^31 .. 2^31-1
// Named float types, told apart by identity.
const TFloatTypeInfo* TypeInfoTDateTime();
const TFloatTypeInfo* TypeInfoTDate();
const TFloatTypeInfo* TypeInfoTTime();

// Enumeration helpers (GetEnumName/GetEnumValue of the host library).
// GetEnumName gives an empty text for an ordinal outside the type;
// GetEnumValue gives -1 for an unknown name. Non-enumeration types give the
// empty text / -1 as well.
QString GetEnumName(const TTypeInfo* type, int64_t ordinal);
int GetEnumValue(const TTypeInfo* type, QStringView name);

// Set texts: "[a,b]" (with brackets) or "a,b". StringToSet accepts the names
// with or without brackets and blanks, without regard to case; an unknown
// name raises EPropertyError naming it.
QString SetToString(const TTypeInfo* setType, uint32_t value, bool brackets = false);
uint32_t StringToSet(const TTypeInfo* setType, QStringView text);

} // namespace velmora

// Declares the type info of a C++ enumeration (in the enumeration's namespace)
// so that properties of that type find it. Define it with VELMORA_IMPLEMENT_ENUM.
#define VELMORA_DECLARE_ENUM(Enum) const ::velmora::TEnumTypeInfo* VelmoraTypeInfo(Enum*);
#define VELMORA_IMPLEMENT_ENUM(Enum, ...)                                                \
    const ::velmora::TEnumTypeInfo* VelmoraTypeInfo(Enum*)                               \
    {                                                                                    \
        static const ::velmora::TEnumTypeInfo info(QStringLiteral(#Enum), QStringList{__VA_ARGS__}); \
        return &info;                                                                    \
    }
