#pragma once
// Float and currency texts: FloatToStr, FloatToStrF, FormatFloat, CurrToStr
// and the reverse StrToFloat family. Every function reads the process-wide
// FormatSettings() unless given explicit settings.

#include "host/rtl/FormatSettings.h"
#include "host/rtl/Variant.h"

#include <QString>

namespace velmora {

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The shortest of plain and scientific text with 15 significant digits:
// 0.1 + 0.2 gives "0.3", 1e20 gives "1E20", 1e-5 gives "1E-5".
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& settings);

// precision is the count of significant digits (1..17). digits is the minimum
// count of exponent digits (0..4) for ffGeneral and ffExponent and the count of
// decimals (0..18) for ffFixed, ffNumber and ffCurrency. A fixed-point value
// with more integer digits than precision falls back to ffGeneral.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& settings);

// The fixed forms (ffFixed, ffNumber, ffCurrency) as Format's %f, %n and %m
// write them: 15 significant digits, fixed layout up to 18 integer digits.
QString FormatFixedFloat(double value, TFloatFormat format, int decimals, const TFormatSettings& settings);

// Formats through a picture: up to three sections "positive;negative;zero",
// placeholders 0 (digit or zero) and # (digit or nothing), '.' for the decimal
// separator, ',' anywhere for thousand grouping, E+00 / E-00 for scientific
// form, quoted literals ('...' or "...") and other characters copied as they
// are. An empty picture gives FloatToStr.
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const TFormatSettings& settings);

// The exact amount with up to four decimals and no trailing zeros.
QString CurrToStr(Currency value);
QString CurrToStr(Currency value, const TFormatSettings& settings);

// Accepts blanks around an optionally signed decimal number with the settings'
// decimal separator and an optional E exponent. Raises EConvertError
// "'<text>' is not a valid floating point value" (also on overflow).
double StrToFloat(const QString& text);
double StrToFloat(const QString& text, const TFormatSettings& settings);
double StrToFloatDef(const QString& text, double fallback);
double StrToFloatDef(const QString& text, double fallback, const TFormatSettings& settings);
bool TryStrToFloat(const QString& text, double& value);
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings);

// Groups the digits of an integer digit string with the separator every three
// digits from the right ("1234567" -> "1,234,567").
QString GroupThousands(const QString& integerDigits, QChar separator);

} // namespace velmora
