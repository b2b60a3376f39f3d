#pragma once
// Variants and type information: the enumeration-ordinal and set conversions
// of a value, and generic property access through Variants.
//
// Objects travel as Integer script handles (Handles.h).

#include "host/rtl/RttiProperty.h"

namespace velmora {

// The Integer of a value as scripts convert it: integer kinds as they are,
// floats rounded to nearest (ties to even), texts read as a number with the
// first ',' taken as the decimal point, Boolean 1/0, Null, Empty, Dispatch
// and Unknown 0. Raises EConvertError for a text that is not a number.
int64_t VariantToInteger(const Variant& value);

// The ordinal of a value for an enumeration type: a text gives the ordinal
// of the value of that name (without regard to case), Boolean 1/0, numbers
// as VariantToInteger, Null/Dispatch/Unknown 0. An unknown name raises
// EConvertError naming it and the type.
int64_t VariantToEnumOrdinal(const Variant& value, const TTypeInfo* enumType);

// The bit pattern of a value for a set type: a one-dimensional array gives
// the union of 1 shl (ordinal and 31) over its elements (each converted as
// an enumeration ordinal of the element type, or as an Integer when no type
// is given); a text is read as a set text ("[a, b]" or "a,b"); any other
// value converts as an Integer and is the bit pattern.
uint32_t VariantToSet(const Variant& value, const TTypeInfo* setType);

// The property's value as a Variant: ordinals as Integer (Boolean as
// Boolean; enumerations and sets as their names when preferStrings), Int64
// as Int64, floats as Double (TDateTime kinds as Date), strings as text
// (WideString as OleStr), variants as they are, objects as their Integer
// handle, events as Null (binding events to scripts belongs to the scripter).
Variant GetPropValue(const TObject* instance, const TPropInfo* info, bool preferStrings = false);
Variant GetPropValue(const TObject* instance, QStringView name, bool preferStrings = false);
// Writes the property from a Variant with the conversions above; an object
// property takes an Integer handle (0 for nil) and refuses a stale one. An
// event cannot be set from a Variant (EPropertyError).
void SetPropValue(TObject* instance, const TPropInfo* info, const Variant& value);
void SetPropValue(TObject* instance, QStringView name, const Variant& value);

} // namespace velmora
