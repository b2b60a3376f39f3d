// Shared helpers of the Variant implementation: the host error texts,
// rounding and reading numbers from text; the text forms of numbers and dates
// come from the shared formatting functions.
#include "host/rtl/VariantDetail.h"

#include "host/rtl/DateFormat.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/FloatFormat.h"
#include "host/rtl/FormatSettings.h"
#include "host/rtl/TextScan.h"

#include <charconv>
#include <cmath>
#include <string>

namespace velmora::variant_detail {

// Both kinds appear in the message by their VarTypeName.
void RaiseTypeCast(uint16_t from, uint16_t to)
{
    Raise<EVariantTypeCastError>(QStringLiteral("Could not convert variant of type (%1) into type (%2)"),
                                 VarTypeName(from), VarTypeName(to));
}

void RaiseOverflow() { throw EVariantOverflowError(QStringLiteral("Variant overflow")); }
void RaiseInvalidOp() { throw EVariantInvalidOpError(QStringLiteral("Invalid variant operation")); }
void RaiseBadIndex() { throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds")); }
void RaiseInvalidArg() { throw EVariantInvalidArgError(QStringLiteral("Invalid argument")); }
void RaiseArrayCreate() { throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array")); }
void RaiseDivByZero() { throw EDivByZero(QStringLiteral("Division by zero")); }
void RaiseZeroDivide() { throw EZeroDivide(QStringLiteral("Floating point division by zero")); }
void RaiseFloatInvalid() { throw EInvalidOp(QStringLiteral("Invalid floating point operation")); }
void RaiseFloatOverflow() { throw EOverflow(QStringLiteral("Floating point overflow")); }

// Examples: 2.5 gives 2 and 3.5 gives 4. For -2.5, floor is -3 and diff is 0.5; since -3 is odd,
// the result is -2. NaN fails every comparison and comes out as NaN, so callers test for it first.
double RoundHalfEven(double value) noexcept
{
    // Independent of the floating-point rounding mode, which host code may change.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1.0;
    // Exact halves go to the even neighbour, because fmod of an odd floor is 1 or -1, never 0.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

int64_t RoundToInt64(double value)
{
    if (std::isnan(value))
        RaiseFloatInvalid();
    // NaN is raised above. Infinities fail the negated range test below and raise overflow.
    const double rounded = RoundHalfEven(value);
    // 2^63 is exact in a double; every double below it converts without overflow.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        RaiseOverflow();
    return int64_t(rounded);
}

int32_t RoundToInt32(double value)
{
    if (std::isnan(value))
        RaiseFloatInvalid();
    const double rounded = RoundHalfEven(value);
    // Example: 2147483647.5 rounds to the even 2147483648 and raises overflow, while 2147483646.5
    // gives 2146483646.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        RaiseOverflow();
    return int32_t(rounded);
}

bool FitsInt32(int64_t value) noexcept
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

QChar DecimalSeparator()
{
    // The separator is read from FormatSettings on every call, so parsing follows its current
    // value.
    return FormatSettings().DecimalSeparator;
}

namespace {

// Reads the hexadecimal digits after "$" or "0x"; empty when the text is not one.
std::optional<uint64_t> ParseHexBody(QStringView body)
{
    // Accepts "$", "0x" or "0X". The caller has already taken the sign, so "$-1" fails. Example:
    // "$FF" gives 255.
    if (body.startsWith(QLatin1Char('$')))
        body = body.mid(1);
    else if (body.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        body = body.mid(2);
    else
        return std::nullopt;
    // Allowing at most 16 digits keeps the value within 64 bits. "$" or "0x" alone is no number.
    if (body.isEmpty() || body.size() > 16)
        return std::nullopt;
    uint64_t value = 0;
    for (QChar c : body) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | uint64_t(digit);
    }
    return value;
}

// Splits off a leading sign.
bool TakeSign(QStringView& text)
{
    if (text.startsWith(QLatin1Char('-'))) {
        text = text.mid(1);
        return true;
    }
    // Only one sign is taken, so "--1" leaves "-1", which the callers reject.
    if (text.startsWith(QLatin1Char('+')))
        text = text.mid(1);
    return false;
}

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The decimal exponent of the leading digit plus one, for text already known to be
// a well-formed "[+-]digits[.digits][e[+-]digits]".
long DecimalMagnitude(const std::string& ascii)
{
    // The first character is always the sign written by ParseNumber, so the mantissa starts at
    // index 1. Example: "+123e5" gives 3 + 5 = 8 for 1.23e7. For "+0.00123e2", there are two
    // leading fraction zeros, so the result is -2 + 2 = 0 for 0.123.
    const size_t e = ascii.find('e');
    const std::string mantissa = ascii.substr(1, e == std::string::npos ? std::string::npos : e - 1);
    long exponent = 0;
    if (e != std::string::npos) {
        // Clamp long exponents; only the sign of the result matters.
        const std::string digits = ascii.substr(e + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        // Accumulation stops once the exponent passes 100000, which keeps the product within long.
        for (char c : digits)
            if (c >= '0' && c <= '9' && exponent < 100000)
                exponent = exponent * 10 + (c - '0');
        if (negative)
            exponent = -exponent;
    }
    const size_t point = mantissa.find('.');
    const std::string integerPart = mantissa.substr(0, point);
    const size_t firstNonZero = integerPart.find_first_not_of('0');
    if (firstNonZero != std::string::npos)
        return long(integerPart.size() - firstNonZero) + exponent;
    const std::string fraction = point == std::string::npos ? std::string() : mantissa.substr(point + 1);
    const size_t firstSignificant = fraction.find_first_not_of('0');
    // A mantissa of zeros only gives 0.
    if (firstSignificant == std::string::npos)
        return 0;
    return -long(firstSignificant) + exponent;
}

} // namespace

std::optional<double> ParseNumber(const QString& text, QChar decimalSeparator)
{
    // Hex forms are converted to double, so values above 2^53 can lose their low bits.
    QStringView body = TrimBlanks(text);
    const bool negative = TakeSign(body);
    if (auto hex = ParseHexBody(body)) {
        const double value = double(*hex);
        return negative ? -value : value;
    }
    // Rewrite into plain ASCII with '.' so that the reading ignores the C locale.
    std::string ascii;
    ascii.reserve(size_t(body.size()) + 1);
    ascii.push_back(negative ? '-' : '+');
    qsizetype i = 0;
    int digits = 0;
    while (i < body.size() && IsDigit(body[i])) {
        ascii.push_back(char(body[i].unicode()));
        ++i;
        ++digits;
    }
    // Only the given separator starts a fraction. Any other punctuation stops the scan, and the
    // text then fails the end check.
    if (i < body.size() && body[i] == decimalSeparator) {
        ascii.push_back('.');
        ++i;
        while (i < body.size() && IsDigit(body[i])) {
            ascii.push_back(char(body[i].unicode()));
            ++i;
            ++digits;
        }
    }
    // At least one digit is needed in the integer or fraction part: "5." and ".5" are numbers, but
    // "." alone is not.
    if (digits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == QLatin1Char('e') || body[i] == QLatin1Char('E'))) {
        ascii.push_back('e');
        ++i;
        if (i < body.size() && (body[i] == QLatin1Char('+') || body[i] == QLatin1Char('-')))
            ascii.push_back(char(body[i++].unicode()));
        int exponentDigits = 0;
        while (i < body.size() && IsDigit(body[i])) {
            ascii.push_back(char(body[i].unicode()));
            ++i;
            ++exponentDigits;
        }
        // An "e" must be followed by digits, so "1e" and "1e+" fail.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Any character left over, including a blank inside the number, makes the text no number.
    if (i != body.size())
        return std::nullopt;
    double value = 0;
    const char* first = ascii.data() + 1; // from_chars takes no '+'
    if (ascii[0] == '-')
        first = ascii.data();
    const auto result = std::from_chars(first, ascii.data() + ascii.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is not a value a double can hold.
        if (DecimalMagnitude(ascii) <= 0)
            return negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    // The whole ASCII text must be consumed.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

std::optional<int64_t> ParseInteger(const QString& text)
{
    QStringView body = TrimBlanks(text);
    const bool negative = TakeSign(body);
    if (auto hex = ParseHexBody(body)) {
        // Above INT64_MAX, only an unsigned 2^63 is accepted, reading "$8000000000000000" as
        // INT64_MIN. With a minus sign it is rejected.
        if (*hex > uint64_t(INT64_MAX))
            return negative || *hex != uint64_t(INT64_MAX) + 1 ? std::nullopt : std::optional<int64_t>(INT64_MIN);
        return negative ? -int64_t(*hex) : int64_t(*hex);
    }
    // After the sign, an empty body is no number; the hex forms were tried first.
    if (body.isEmpty())
        return std::nullopt;
    uint64_t magnitude = 0;
    for (QChar c : body) {
        if (!IsDigit(c))
            return std::nullopt;
        const uint64_t digit = uint64_t(c.unicode() - '0');
        // Magnitudes up to 2^63 are allowed so that "-9223372036854775808" reads as INT64_MIN. A
        // final digit of 9 on 922337203685477580 would exceed this and is rejected.
        if (magnitude > (uint64_t(INT64_MAX) + 1 - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
    // The positive form of 2^63 is out of range.
    if (magnitude > uint64_t(INT64_MAX))
        return std::nullopt;
    return int64_t(magnitude);
}

std::optional<bool> ParseBooleanWord(const QString& text)
{
    const QStringView body = TrimBlanks(text);
    // The comparison is case-insensitive after trimming, so " true " gives true.
    if (body.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (body.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QString DoubleText(double value)
{
    return FloatToStr(value);
}

QString SingleText(float value)
{
    // A Single carries about seven significant digits; more would show binary noise.
    return FloatToStrF(value, ffGeneral, 7, 0);
}

QString CurrencyText(Currency value)
{
    return CurrToStr(value);
}

QString DateTimeText(double dateTime)
{
    return DateTimeToStr(dateTime);
}

std::optional<double> ParseDateTime(const QString& text)
{
    TDateTime value = 0;
    // When TryStrToDateTime fails, a plain number read with the FormatSettings separator is taken
    // as the date value.
    if (TryStrToDateTime(text, value))
        return value;
    return ParseNumber(text, DecimalSeparator());
}

} // namespace velmora::variant_detail
