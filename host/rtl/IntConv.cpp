/*
 * Converts integers to decimal or upper-case hexadecimal text and parses text back into int and
 * int64. Parsing goes through ScanInteger, which trims blanks, reads the sign and base prefix, and
 * builds an unsigned magnitude checked against the limit for that sign and base. ParseInt32 and
 * ParseInt64 then fold the sign in as two's complement bits. The public StrTo functions pass these
 * parsers to ParsedOrRaise or ParsedOr with the error pattern or the fallback.
 */
#include "host/rtl/IntConv.h"

#include "host/rtl/StrToValue.h"
#include "host/rtl/TextScan.h"

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

// More digits than any integer type needs; a larger request is cut to it so a
// wild digit count cannot ask for an enormous string.
constexpr int MaxHexDigits = 256;

// Pads on the left with zeros up to the requested width but never cuts digits: 255 with 4 digits
// gives "00FF", with 1 digit "FF".
QString HexText(uint64_t value, int digits)
{
    QString text = QString::number(value, 16).toUpper();
    // A negative digit count clamps to zero, so the text comes back unpadded.
    const int wanted = std::clamp(digits, 0, MaxHexDigits);
    return text.size() < wanted ? text.rightJustified(wanted, u'0') : text;
}

// Parses into the magnitude and sign; fails on anything but a well-formed
// number whose magnitude fits `decimalLimit` (decimal) or `hexLimit` (hex).
bool ScanInteger(const QString& source, uint64_t decimalLimitPositive, uint64_t decimalLimitNegative,
                 uint64_t hexLimit, bool& negative, uint64_t& magnitude, bool& hex)
{
    const QStringView text = TrimBlanks(source);
    qsizetype i = 0;
    const qsizetype end = text.size();
    negative = false;
    // The sign comes before the prefix, so "-$10" is read; in "$-10" the '-' is no hex digit and
    // the scan fails.
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    hex = false;
    if (i < end && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < end && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, a bare sign or a bare prefix has no digits and fails here.
    if (i == end)
        return false;
    const unsigned base = hex ? 16 : 10;
    // Decimal negatives get one more than positives so the minimum value fits; hexadecimal ignores
    // the sign and allows the full unsigned width.
    const uint64_t limit = hex ? hexLimit : (negative ? decimalLimitNegative : decimalLimitPositive);
    magnitude = 0;
    for (; i < end; ++i) {
        const int digit = hex ? HexDigitValue(text[i]) : (text[i] >= u'0' && text[i] <= u'9' ? text[i].unicode() - '0' : -1);
        if (digit < 0)
            return false;
        // Tests magnitude * base + digit > limit without overflowing. For int32 positives, with
        // magnitude 214748364 and digit 8, (2147483647 - 8) / 10 = 214748363 and the scan fails;
        // digit 7 gives 214748364 and passes, yielding 2147483647.
        if (magnitude > (limit - uint64_t(digit)) / base)
            return false;
        magnitude = magnitude * base + uint64_t(digit);
    }
    return true;
}

bool ParseInt64(const QString& text, int64_t& value)
{
    bool negative = false;
    bool hex = false;
    uint64_t magnitude = 0;
    constexpr uint64_t maxPositive = uint64_t(std::numeric_limits<int64_t>::max());
    // maxPositive + 1 is 2^63, so "-9223372036854775808" parses to the minimum int64.
    if (!ScanInteger(text, maxPositive, maxPositive + 1, std::numeric_limits<uint64_t>::max(), negative, magnitude, hex))
        return false;
    // Unsigned arithmetic wraps, which is what a full-width hexadecimal pattern means.
    const uint64_t bits = negative ? uint64_t(0) - magnitude : magnitude;
    value = int64_t(bits);
    return true;
}

bool ParseInt32(const QString& text, int& value)
{
    bool negative = false;
    bool hex = false;
    uint64_t magnitude = 0;
    constexpr uint64_t maxPositive = uint64_t(std::numeric_limits<int32_t>::max());
    if (!ScanInteger(text, maxPositive, maxPositive + 1, std::numeric_limits<uint32_t>::max(), negative, magnitude, hex))
        return false;
    // Negation happens in uint32, so "-1" becomes 0xFFFFFFFF and reads back as -1, the same bits
    // "$FFFFFFFF" yields.
    const uint32_t bits = negative ? uint32_t(0) - uint32_t(magnitude) : uint32_t(magnitude);
    value = int32_t(bits);
    return true;
}

constexpr const char* NotIntegerPattern = "'%1' is not a valid integer value";

} // namespace

QString IntToStr(int value)
{
    return QString::number(value);
}

QString IntToStr(int64_t value)
{
    return QString::number(qint64(value));
}

QString IntToHex(int value, int digits)
{
    // The unsigned cast makes a negative int show its 32-bit pattern: -1 gives "FFFFFFFF".
    return HexText(uint32_t(value), digits);
}

QString IntToHex(int64_t value, int digits)
{
    return HexText(uint64_t(value), digits);
}

int StrToInt(const QString& text)
{
    return ParsedOrRaise(ParseInt32, text, NotIntegerPattern);
}

int StrToIntDef(const QString& text, int fallback)
{
    return ParsedOr(ParseInt32, text, fallback);
}

bool TryStrToInt(const QString& text, int& value)
{
    return ParseInt32(text, value);
}

int64_t StrToInt64(const QString& text)
{
    return ParsedOrRaise(ParseInt64, text, NotIntegerPattern);
}

int64_t StrToInt64Def(const QString& text, int64_t fallback)
{
    return ParsedOr(ParseInt64, text, fallback);
}

bool TryStrToInt64(const QString& text, int64_t& value)
{
    return ParseInt64(text, value);
}

} // namespace velmora
