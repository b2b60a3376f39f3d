#pragma once
// The script engine's own conversion rules, used by the machine interface and
// several instructions. They differ from the host conversions of Variant in
// a few deliberate ways: Null reads as the empty text or zero, Boolean True
// is 1 (not -1), and texts are read as numbers with the first ',' taken as
// the decimal point.

#include "host/rtl/Variant.h"

#include <QString>
#include <cstdint>

namespace velmora {

// Follows by-reference chains to the end; Null gives the empty text; every
// other kind uses the host text conversion.
QString VarToText(const Variant& value);

// Smallint, Integer, Error and Byte give their value; Single, Double,
// Currency and Date are rounded to nearest, ties to even; texts are read as a
// number and rounded; Boolean gives 1 or 0; Dispatch, Unknown and Null give 0;
// anything else takes the host conversion. A text that is no number raises
// EConvertError, a value outside the Integer range EVariantOverflowError.
int32_t VarToInteger(const Variant& value);

// The handle of the object a value names: the Integer of the value, 0 for none.
int32_t VarToObjectHandle(const Variant& value);

// Numeric kinds convert directly; texts are read as for VarToInteger; Boolean
// gives 1.0 or 0.0; Dispatch, Unknown and Null give 0.0; anything else takes
// the host conversion.
double VarToFloat(const Variant& value);

// An 8-bit character code: numeric kinds give the low 8 bits of the rounded
// number, a non-empty text the 8-bit code of its first character ('?' when
// the character has none), Boolean 1 or 0, anything else 0.
uint8_t VarToCharCode(const Variant& value);

// A 16-bit character code: integer kinds give their low 16 bits, Single to
// Date the rounded value masked to 16 bits, a non-empty text its first UTF-16
// code unit, Boolean 1 or 0, anything else 0.
uint16_t VarToWideCharCode(const Variant& value);

// Reads a text as the engine does: blanks around it, an optional sign,
// digits, the first ',' as the decimal point ('.' is accepted as well), an
// optional exponent. Raises EConvertError for text that is no number.
double EngineTextToFloat(const QString& text);

} // namespace velmora
