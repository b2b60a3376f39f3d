#pragma once
// Exact decimals for the FMTBcd unit: a TBcd is its normalised decimal text
// ("-12.5"), so it travels to scripts as a string and never through binary
// floating point. Conversions only; the unit's arithmetic is not offered.

#include "host/rtl/Exceptions.h"
#include "host/rtl/Variant.h"

namespace velmora {

VELMORA_DECLARE_EXCEPTION(EBcdException, Exception)
VELMORA_DECLARE_EXCEPTION(EBcdOverflowException, EBcdException)

using TBcd = QString;

// At most this many digits in all.
constexpr int MaxFMTBcdDigits = 64;

// Raises EBcdException "'%s' is not a valid BCD value", EBcdOverflowException
// beyond MaxFMTBcdDigits digits.
TBcd StrToBcd(const QString& text);
bool TryStrToBcd(const QString& text, TBcd& value);
QString BcdToStr(const TBcd& value);
TBcd IntegerToBcd(int64_t value);
TBcd DoubleToBcd(double value);
double BcdToDouble(const TBcd& value);
// Raises EBcdOverflowException when the value does not fit; the fraction is
// cut off when truncate is set, else rounded half away from zero.
int64_t BcdToInteger(const TBcd& value, bool truncate = false);
TBcd CurrToBCD(Currency value);
Currency BCDToCurr(const TBcd& value);
int BcdPrecision(const TBcd& value);
int BcdScale(const TBcd& value);
bool IsBcdNegative(const TBcd& value);
// -1, 0 or 1, comparing the exact values.
int BcdCompare(const TBcd& a, const TBcd& b);
Variant VarFMTBcdCreate(const TBcd& value);
TBcd VarToBcd(const Variant& value);

} // namespace velmora
