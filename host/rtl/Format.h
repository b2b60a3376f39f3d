#pragma once
// Format: printf-like text building with the host's specifiers.
//
//   "%" [index ":"] ["-"] [width] ["." precision] type
//
// index, width and precision are decimal numbers or "*" (taken from the next
// argument, which must be an integer). index selects the argument and the
// following specifiers continue after it; "-" pads on the right; "%%" is a
// percent sign. Types (either case):
//   d  decimal integer, precision = minimum digits
//   u  unsigned decimal integer (a negative value shows its two's complement)
//   x  upper-case hexadecimal integer, precision = minimum digits
//   p  integer as a hexadecimal address (8 or 16 digits)
//   e  scientific float, precision = significant digits (default 15)
//   f  fixed float, precision = decimals (default 2)
//   g  general float, precision = significant digits (default 15)
//   n  fixed float with thousand separators, precision = decimals (default 2)
//   m  money, precision = decimals (default CurrencyDecimals)
//   s  text, precision = maximum characters
// d u x p take the integer kinds; e f g n m take Single, Double, Date and
// Currency; s takes the text kinds. Anything else (a Boolean, Empty, Null, a
// float for d, an integer for f…) raises EConvertError "Format '<format>'
// invalid or incompatible with argument", as do an unknown type letter and a
// width or precision above MaxFormatWidth; a missing argument raises
// EConvertError "No argument for format '<format>'".

#include "host/rtl/FormatSettings.h"
#include "host/rtl/Variant.h"

#include <QString>
#include <vector>

namespace velmora {

// The largest width or precision a specifier may ask for.
constexpr int MaxFormatWidth = 1 << 20;

QString Format(const QString& format, const std::vector<Variant>& args);
QString Format(const QString& format, const std::vector<Variant>& args, const TFormatSettings& settings);

} // namespace velmora
