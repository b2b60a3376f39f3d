// The script engine's conversion rules (see VariantConversions.h).
#include "host/rtl/VariantConversions.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/VariantDetail.h"

#include <cmath>

namespace velmora {

using namespace variant_detail;

namespace {

bool IsIntegerKind(uint16_t type)
{
    switch (type) {
    case varSmallint:
    case varInteger:
    case varError:
    case varByte:
    case varShortInt:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        return true;
    default:
        return false;
    }
}

bool IsFloatKind(uint16_t type)
{
    return type == varSingle || type == varDouble || type == varCurrency || type == varDate;
}

// Single and Currency have their own payload readers. Every other kind, which for the callers here
// means Double or Date, is read as the double payload.
double FloatPayload(const Variant& v)
{
    switch (v.Type()) {
    case varSingle: return v.RawSingle();
    case varCurrency: return v.RawCurrency().ToDouble();
    default: return v.RawDouble();
    }
}

// The low bits of a rounded float, taken modulo 2^bits so that no float to
// integer conversion can go out of range.
uint32_t LowBitsOfRounded(double value, int bits)
{
    // Infinities and NaN raise the invalid-operation error before fmod. Example: -1.5 rounds to
    // -2, fmod gives -2, and adding 256 for 8 bits yields 254.
    if (!std::isfinite(value))
        RaiseFloatInvalid();
    const double modulus = double(uint64_t(1) << bits);
    double low = std::fmod(RoundHalfEven(value), modulus);
    // fmod keeps the sign of its dividend, so a negative remainder is shifted into [0, modulus).
    if (low < 0)
        low += modulus;
    return uint32_t(low);
}

// The Windows-1252 code of a character; '?' when it has none.
uint8_t Windows1252Code(char16_t c)
{
    // ASCII and the 0xA0 to 0xFF range have the same codes in Windows-1252, so only code units
    // outside these ranges need the table.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return uint8_t(c);
    static const char16_t upper[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // Entry i of the table is the character at code 0x80 + i, so a linear search finds the code.
    // Anything not found becomes '?'.
    for (int i = 0; i < 32; ++i)
        if (upper[i] == c)
            return uint8_t(0x80 + i);
    return uint8_t('?');
}

} // namespace

double EngineTextToFloat(const QString& text)
{
    QString number = text;
    // Only the first comma becomes the decimal point, and '.' is passed as the separator. So "1,5"
    // reads as 1.5, while "1,234,5" becomes "1.234,5" and raises EConvertError.
    const qsizetype comma = number.indexOf(QLatin1Char(','));
    if (comma >= 0)
        number[comma] = QLatin1Char('.');
    if (auto value = ParseNumber(number, QLatin1Char('.')))
        return *value;
    Raise<EConvertError>(QStringLiteral("'%1' is not a valid floating point value"), text);
}

QString VarToText(const Variant& value)
{
    // Null maps to the empty text here, whereas the host ToString raises a type-cast error for
    // Null.
    const Variant& v = value.DerefAll();
    if (v.IsNull())
        return QString();
    return v.ToString();
}

int32_t VarToInteger(const Variant& value)
{
    const Variant& v = value.DerefAll();
    switch (v.Type()) {
    case varSmallint:
    case varInteger:
    case varError:
    case varByte:
        return v.RawInt();
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
        return RoundToInt32(FloatPayload(v));
    case varOleStr:
    case varString:
    case varUString:
        return RoundToInt32(EngineTextToFloat(v.RawText()));
    case varBoolean:
        return v.RawBool() ? 1 : 0;
    case varDispatch:
    case varUnknown:
    case varNull:
        return 0;
    // The remaining kinds go through the host ToInt. This covers ShortInt, Word, LongWord, Int64
    // and UInt64, and Empty, which gives 0 there. A value outside the Integer range raises
    // EVariantOverflowError.
    default:
        return v.ToInt();
    }
}

int32_t VarToObjectHandle(const Variant& value)
{
    return VarToInteger(value);
}

double VarToFloat(const Variant& value)
{
    const Variant& v = value.DerefAll();
    if (IsFloatKind(v.Type()))
        return FloatPayload(v);
    if (IsIntegerKind(v.Type()))
        return v.ToDouble();
    switch (v.Type()) {
    case varOleStr:
    case varString:
    case varUString:
        return EngineTextToFloat(v.RawText());
    case varBoolean:
        return v.RawBool() ? 1.0 : 0.0;
    case varDispatch:
    case varUnknown:
    case varNull:
        return 0.0;
    default:
        return v.ToDouble();
    }
}

uint8_t VarToCharCode(const Variant& value)
{
    const Variant& v = value.DerefAll();
    // The raw payload is masked, so wider values wrap: an Integer 321 gives 65.
    if (IsIntegerKind(v.Type()))
        return uint8_t(v.RawUInt64() & 0xFF);
    if (IsFloatKind(v.Type()))
        return uint8_t(LowBitsOfRounded(FloatPayload(v), 8));
    // An empty text gives 0, not '?'.
    if (v.IsText())
        return v.RawText().isEmpty() ? 0 : Windows1252Code(v.RawText().at(0).unicode());
    if (v.Type() == varBoolean)
        return v.RawBool() ? 1 : 0;
    return 0;
}

uint16_t VarToWideCharCode(const Variant& value)
{
    const Variant& v = value.DerefAll();
    if (IsIntegerKind(v.Type()))
        return uint16_t(v.RawUInt64() & 0xFFFF);
    if (IsFloatKind(v.Type()))
        return uint16_t(LowBitsOfRounded(FloatPayload(v), 16));
    // The first UTF-16 code unit is returned unchanged, so a character outside the Basic
    // Multilingual Plane gives its high surrogate.
    if (v.IsText())
        return v.RawText().isEmpty() ? 0 : v.RawText().at(0).unicode();
    if (v.Type() == varBoolean)
        return v.RawBool() ? 1 : 0;
    return 0;
}

} // namespace velmora
