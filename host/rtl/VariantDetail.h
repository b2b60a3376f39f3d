#pragma once
// Helpers shared by the Variant implementation files: error raising, rounding,
// reading numbers from text and the text form of numbers. Not part of the
// public interface; include only from host/rtl/Variant*.cpp.

#include "host/rtl/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace velmora::variant_detail {

// The host messages of the variant error family.
[[noreturn]] void RaiseTypeCast(uint16_t from, uint16_t to);
[[noreturn]] void RaiseOverflow();     // EVariantOverflowError
[[noreturn]] void RaiseInvalidOp();    // EVariantInvalidOpError
[[noreturn]] void RaiseBadIndex();     // EVariantBadIndexError
[[noreturn]] void RaiseInvalidArg();   // EVariantInvalidArgError
[[noreturn]] void RaiseArrayCreate();  // EVariantArrayCreateError
[[noreturn]] void RaiseDivByZero();    // EDivByZero
[[noreturn]] void RaiseZeroDivide();   // EZeroDivide
[[noreturn]] void RaiseFloatInvalid(); // EInvalidOp
[[noreturn]] void RaiseFloatOverflow(); // EOverflow

// Rounds to nearest, ties to even. The caller checks the range.
double RoundHalfEven(double value) noexcept;
// Rounds and range-checks; NaN raises EInvalidOp, out of range EVariantOverflowError.
int64_t RoundToInt64(double value);
int32_t RoundToInt32(double value);
bool FitsInt32(int64_t value) noexcept;

// The decimal separator of the process-wide format settings.
QChar DecimalSeparator();

// Reads a decimal number: blanks around it, an optional sign, digits with at
// most one decimal separator, an optional exponent. Hexadecimal integers
// written "$FF" or "0xFF" are accepted as well. Empty on malformed text.
std::optional<double> ParseNumber(const QString& text, QChar decimalSeparator);
// Reads an integer exactly (decimal or hexadecimal) when the text is one; empty otherwise.
std::optional<int64_t> ParseInteger(const QString& text);
// "True"/"False" without regard to case; empty otherwise.
std::optional<bool> ParseBooleanWord(const QString& text);

// The text forms of floats, currency and dates, in the process-wide format settings.
QString DoubleText(double value);
QString SingleText(float value);
QString CurrencyText(Currency value);
QString DateTimeText(double dateTime);
// A date-time from text: a date and/or time in the current formats, or a number.
std::optional<double> ParseDateTime(const QString& text);

} // namespace velmora::variant_detail
