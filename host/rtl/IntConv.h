#pragma once
// Integer texts: IntToStr, IntToHex and the StrToInt family.

#include <QString>
#include <cstdint>

namespace velmora {

QString IntToStr(int value);
QString IntToStr(int64_t value);

// Upper-case hexadecimal with at least `digits` digits (zero-padded). A
// negative value shows its two's complement: 8 digits for int, 16 for int64.
QString IntToHex(int value, int digits);
QString IntToHex(int64_t value, int digits);

// Accepts blanks around an optional sign followed by decimal digits or by a
// hexadecimal number written with "$" or "0x". A hexadecimal number may use
// the whole width of the type ("$FFFFFFFF" is -1 as an int). Raises
// EConvertError "'<text>' is not a valid integer value", also on overflow.
int StrToInt(const QString& text);
int StrToIntDef(const QString& text, int fallback);
bool TryStrToInt(const QString& text, int& value);
int64_t StrToInt64(const QString& text);
int64_t StrToInt64Def(const QString& text, int64_t fallback);
bool TryStrToInt64(const QString& text, int64_t& value);

} // namespace velmora
