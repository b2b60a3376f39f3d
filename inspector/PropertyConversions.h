#pragma once
// The conversion tables of the property model: how values of the named
// integer types, floats and dates, variant type codes and modal results
// become text and back, and the value lists the inspector offers.
//
// The to-text functions never raise; the from-text ones raise an Exception
// with the conversion's own message, which SetValue wraps.

#include "host/rtl/Rtti.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace velmora {

// A named integer type with texts of its own (TColor, TCursor, TShortCut,
// TModalResult, TFontCharset): table entries are told apart by type identity.
struct TIntegerTextFamily {
    const TTypeInfo* type;
    QString (*toText)(int64_t value);
    int64_t (*fromText)(const QString& text);
    QStringList (*values)();
};
// The family of the type; nullptr for plain integers (decimal text).
const TIntegerTextFamily* IntegerTextFamily(const TTypeInfo* type);

// Plain integers: decimal; StrToInt for types within 32 bits, else 64-bit.
QString IntegerToText(int64_t value);
int64_t TextToInteger(const TOrdinalTypeInfo* type, const QString& text);

// Floats by type: TDateTime, TDate (whole part), TTime (fraction) or a number.
// Dates read empty when zero; empty text stores zero.
QString FloatToText(const TTypeInfo* type, double value);
double TextToFloat(const TTypeInfo* type, const QString& text);

// Variant type names: Unassigned 0, Null 1, Smallint 2, Integer 3, Single 4,
// Double 5, Currency 6, Date 7, OleStr 8, Boolean 11, Unknown 13, Byte 17,
// String 256 (the Unicode string kind reads "String" too). Other codes read
// as their number.
QString VariantTypeToText(uint16_t code);
// A name or decimal code of the table; raises EConvertError otherwise.
uint16_t TextToVariantType(const QString& text);
const QStringList& VariantTypeNames();
// The enumeration type of the variant "Type" node (ordinals index the names).
const TEnumTypeInfo* TypeInfoVariantTypeName();

// Booleans by name ("False"/"True", without regard to case).
bool TextToBoolean(const QString& text);

// Font family names for TFontName values, read once.
const QStringList& FontNameValues();

} // namespace velmora
