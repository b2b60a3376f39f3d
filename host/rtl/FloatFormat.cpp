/*
 * Turns doubles into text and back. Every formatter first asks ToFloatDecimal for rounded
 * significant digits plus a decimal exponent, then lays them out: IntegerDigits and FractionDigits
 * split the digit string at the exponent, and GeneralText, ExponentText and FixedText add the
 * sign, separators and exponent suffix from the given TFormatSettings. FormatFloat pictures pass
 * through SplitSections, ParsePicture, LayOutDigits and RenderPicture in that order; the layout
 * step does all rounding and padding, so rendering only places characters. ScanFloat rewrites a
 * number written in the settings' notation as ASCII for std::from_chars, and it backs StrToFloat,
 * StrToFloatDef and TryStrToFloat.
 */
#include "host/rtl/FloatFormat.h"

#include "host/rtl/FloatDecimal.h"
#include "host/rtl/StrToValue.h"
#include "host/rtl/TextScan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace velmora {

namespace {

// Caps on what callers may ask for: decimals of the fixed forms, integer digits FormatFixedFloat
// still writes without an exponent, and minimum exponent digits, both for FloatToStrF and for a
// picture's zeros after E+ or E-.
constexpr int MaxFixedDecimals = 18;
constexpr int MaxFixedIntegerDigits = 18;
constexpr int MaxExponentDigits = 4;
// FormatFloat and the fixed forms show the digits a double carries reliably.
constexpr int PictureSignificantDigits = 15;
// Beyond this magnitude a picture without exponent shows the general form.
constexpr double PictureFixedLimit = 1e18;

// Finite values give an empty string, so callers use this only after seeing a kind other than
// Finite.
QString SpecialText(const FloatDecimal& d)
{
    switch (d.kind) {
    case FloatDecimal::Kind::NaN:
        return QStringLiteral("NAN");
    case FloatDecimal::Kind::PositiveInfinity:
        return QStringLiteral("INF");
    case FloatDecimal::Kind::NegativeInfinity:
        return QStringLiteral("-INF");
    case FloatDecimal::Kind::Finite:
        break;
    }
    return {};
}

QString Zeros(int count)
{
    return count > 0 ? QString(count, u'0') : QString();
}

// The digits before the point, without leading zeros ("" for a value below 1).
QString IntegerDigits(const FloatDecimal& d)
{
    // Digits "123" with exponent 5 (12300) give "123" plus two zeros; with exponent 2 (12.3) they
    // give "12"; an exponent of 0 or below gives "".
    if (d.exponent <= 0)
        return {};
    const int available = int(d.digits.size());
    const int taken = std::min(d.exponent, available);
    return QString::fromLatin1(d.digits.data(), taken) + Zeros(d.exponent - available);
}

// The digits after the point, without trailing zeros.
QString FractionDigits(const FloatDecimal& d)
{
    // Digits "123" with exponent 1 (1.23) give "23"; with exponent -2 (0.00123) they give "00123";
    // an exponent of 3 or more gives "".
    const int available = int(d.digits.size());
    if (d.exponent >= available)
        return {};
    if (d.exponent >= 0)
        return QString::fromLatin1(d.digits.data() + d.exponent, available - d.exponent);
    return Zeros(-d.exponent) + QString::fromLatin1(d.digits.data(), available);
}

QString PaddedNumber(int value, int minDigits)
{
    return QString::number(value).rightJustified(minDigits, u'0');
}

QString ExponentSuffix(int exponent, bool alwaysSign, int minDigits)
{
    // Exponent -5 with no forced sign and minDigits 0 gives "E-5"; exponent 3 with alwaysSign and
    // minDigits 3 gives "E+003".
    QString text = QStringLiteral("E");
    if (exponent < 0)
        text += u'-';
    else if (alwaysSign)
        text += u'+';
    return text + PaddedNumber(std::abs(exponent), minDigits);
}

QString GeneralText(double value, int precision, int exponentDigits, const TFormatSettings& s)
{
    const FloatDecimal d = ToFloatDecimal(value, precision);
    if (d.kind != FloatDecimal::Kind::Finite)
        return SpecialText(d);
    if (d.IsZero())
        return QStringLiteral("0");
    const QString sign = d.negative ? QStringLiteral("-") : QString();
    // Scientific when the value has more integer digits than precision or has more than three
    // zeros after the point. At precision 15, 1e20 (exponent 21) gives "1E20" and 1e-5 (exponent
    // -4) gives "1E-5", while 0.0001 (exponent -3) stays "0.0001". The exponent shown is one less
    // than d.exponent because the mantissa is written d.ddd, not 0.dddd.
    if (d.exponent > precision || d.exponent < -3) {
        QString mantissa = QChar(d.digits[0]);
        if (d.digits.size() > 1)
            mantissa += s.DecimalSeparator + QString::fromLatin1(d.digits.data() + 1, qsizetype(d.digits.size() - 1));
        return sign + mantissa + ExponentSuffix(d.exponent - 1, false, exponentDigits);
    }
    QString integer = IntegerDigits(d);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    const QString fraction = FractionDigits(d);
    return sign + integer + (fraction.isEmpty() ? QString() : s.DecimalSeparator + fraction);
}

QString ExponentText(double value, int precision, int exponentDigits, const TFormatSettings& s)
{
    const FloatDecimal d = ToFloatDecimal(value, precision);
    if (d.kind != FloatDecimal::Kind::Finite)
        return SpecialText(d);
    std::string digits = d.digits;
    // The mantissa always shows exactly precision digits, padded with zeros. A zero has no digits,
    // so it becomes all zeros with exponent 0. digits[0] needs precision of at least 1, which
    // FloatToStrF ensures by clamping. For example, 1234.5 at precision 4 with 3 exponent digits
    // rounds to "1235" with exponent 4, giving "1.235E+003".
    digits.resize(size_t(precision), '0');
    QString mantissa = QChar(digits[0]);
    if (precision > 1)
        mantissa += s.DecimalSeparator + QString::fromLatin1(digits.data() + 1, precision - 1);
    const int exponent = d.IsZero() ? 0 : d.exponent - 1;
    return (d.negative ? QStringLiteral("-") : QString()) + mantissa + ExponentSuffix(exponent, true, exponentDigits);
}

// ffFixed, ffNumber and ffCurrency: `significant` digits at most; a value
// with more than integerLimit integer digits falls back to the general form.
QString FixedText(double value, TFloatFormat format, int significant, int integerLimit, int decimals,
                  const TFormatSettings& s)
{
    // Passing decimals as maxDecimals rounds at the last decimal shown, so FractionDigits never
    // exceeds decimals digits and leftJustified only pads.
    const FloatDecimal d = ToFloatDecimal(value, significant, decimals);
    if (d.kind != FloatDecimal::Kind::Finite)
        return SpecialText(d);
    // From FloatToStrF, integerLimit equals the precision: 123456 at precision 4 rounds to "1235"
    // with exponent 6, which exceeds 4, so the general form "1.235E5" is written.
    if (d.exponent > integerLimit)
        return GeneralText(value, significant, 0, s);
    QString integer = IntegerDigits(d);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    if (format != ffFixed)
        integer = GroupThousands(integer, s.ThousandSeparator);
    QString amount = integer;
    if (decimals > 0)
        amount += s.DecimalSeparator + FractionDigits(d).leftJustified(decimals, u'0');
    // A value that rounds to zero has lost its sign, so -0.001 with 2 decimals shows "0.00".
    if (format == ffCurrency)
        return CurrencyText(amount, d.negative, s);
    return d.negative ? u'-' + amount : amount;
}

// --- FormatFloat pictures -------------------------------------------------

struct PictureToken {
    enum Kind { Literal, IntegerDigit, Point, DecimalDigit, Exponent } kind;
    QString text; // the literal, or the exponent letter for Exponent
};

struct Picture {
    std::vector<PictureToken> tokens;
    int integerPlaceholders = 0;
    // In "#,##0" the first '0' is at index 3 of 4 integer placeholders, so at least 4 - 3 = 1
    // integer digit shows. -1 lets a value below 1 show no integer digit.
    int firstIntegerZero = -1; // index among the integer placeholders
    int decimalPlaceholders = 0;
    int requiredDecimals = 0; // up to and including the last '0' after the point
    bool thousands = false;
    bool scientific = false;
    bool exponentPlus = false;
    int exponentDigits = 0;

    bool HasDigits() const { return integerPlaceholders + decimalPlaceholders > 0; }
};

// Splits a picture at the semicolons that are not inside quotes.
std::vector<QString> SplitSections(const QString& format)
{
    // Quote characters stay in the section text because ParsePicture reads them again. An unclosed
    // quote runs to the end, so no later semicolon splits. An empty picture still yields one empty
    // section.
    std::vector<QString> sections(1);
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

Picture ParsePicture(const QString& section)
{
    Picture p;
    bool afterPoint = false;
    auto literal = [&p](const QString& text) {
        if (!p.tokens.empty() && p.tokens.back().kind == PictureToken::Literal)
            p.tokens.back().text += text;
        else
            p.tokens.push_back({PictureToken::Literal, text});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            literal(section.mid(i + 1, stop - i - 1));
            i = stop;
        } else if ((c == u'0' || c == u'#') && !p.scientific) {
            if (afterPoint) {
                p.tokens.push_back({PictureToken::DecimalDigit, {}});
                ++p.decimalPlaceholders;
                if (c == u'0')
                    p.requiredDecimals = p.decimalPlaceholders;
            } else {
                p.tokens.push_back({PictureToken::IntegerDigit, {}});
                if (c == u'0' && p.firstIntegerZero < 0)
                    p.firstIntegerZero = p.integerPlaceholders;
                ++p.integerPlaceholders;
            }
        } else if (c == u'.' && !afterPoint && !p.scientific) {
            afterPoint = true;
            p.tokens.push_back({PictureToken::Point, {}});
        } else if (c == u',' && !p.scientific) {
            // Only turns grouping on. Where the ',' stands has no effect, because RenderPicture
            // groups by digit position.
            p.thousands = true;
        } else if ((c == u'E' || c == u'e') && !p.scientific && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            // 'E' counts only when followed by '+' or '-'; otherwise it is a literal. All
            // following '0's are consumed, but at most MaxExponentDigits of them raise the
            // minimum. "E+" with no zeros gives no padding.
            p.scientific = true;
            p.exponentPlus = section[i + 1] == u'+';
            p.tokens.push_back({PictureToken::Exponent, QString(c)});
            i += 1;
            while (i + 1 < section.size() && section[i + 1] == u'0') {
                if (p.exponentDigits < MaxExponentDigits)
                    ++p.exponentDigits;
                ++i;
            }
        } else {
            literal(QString(c));
        }
    }
    return p;
}

// The number's digits laid out for a picture.
struct PictureDigits {
    QString integer;  // padded to the picture's minimum integer digits
    QString fraction; // padded to the required decimals
    int exponent = 0;
    bool zero = true;
};

PictureDigits LayOutDigits(const Picture& p, double magnitude)
{
    PictureDigits out;
    if (p.scientific) {
        // The digit count is the total number of placeholders. The integer placeholders are filled
        // first, and the exponent shifts to match. "0.00E+00" with 1234.5 rounds to "123" with
        // exponent 4, giving integer "1", fraction "23" and exponent 3. With two integer
        // placeholders, 1000 gives "1" padded to "10" and exponent 2.
        const int significant = std::max(1, p.integerPlaceholders + p.decimalPlaceholders);
        const FloatDecimal d = ToFloatDecimal(magnitude, significant);
        out.zero = d.IsZero();
        if (!out.zero) {
            const QString all = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
            const int integerCount = p.integerPlaceholders;
            out.integer = all.left(integerCount) + Zeros(integerCount - int(all.size()));
            out.fraction = all.mid(integerCount);
            out.exponent = d.exponent - integerCount;
        }
    } else {
        // 15 significant digits, rounded at the last decimal placeholder, so no decimals beyond
        // the picture appear.
        const FloatDecimal d = ToFloatDecimal(magnitude, PictureSignificantDigits, p.decimalPlaceholders);
        out.zero = d.IsZero();
        out.integer = IntegerDigits(d);
        out.fraction = FractionDigits(d);
    }
    // Also applies to a zero value, whose digit strings start out empty.
    const int minInteger = p.firstIntegerZero < 0 ? 0 : p.integerPlaceholders - p.firstIntegerZero;
    if (out.integer.size() < minInteger)
        out.integer = Zeros(minInteger - int(out.integer.size())) + out.integer;
    if (out.fraction.size() < p.requiredDecimals)
        out.fraction = out.fraction.leftJustified(p.requiredDecimals, u'0');
    return out;
}

QString RenderPicture(const Picture& p, const PictureDigits& digits, const TFormatSettings& s)
{
    QString out;
    const int integerCount = int(digits.integer.size());
    bool integerShown = p.integerPlaceholders > 0;
    auto emitIntegerDigit = [&](int index) {
        out += digits.integer[index];
        const int fromRight = integerCount - 1 - index;
        // Positions are counted in the number's digits, not in the picture, so a separator lands
        // every three digits.
        if (p.thousands && fromRight > 0 && fromRight % 3 == 0)
            out += s.ThousandSeparator;
    };
    // A picture without integer placeholders still shows a nonzero integer part,
    // in front of the first token that belongs to the decimals or the exponent.
    auto emitUnplacedInteger = [&]() {
        if (integerShown)
            return;
        integerShown = true;
        for (int i = 0; i < integerCount; ++i)
            emitIntegerDigit(i);
    };
    int integerSlot = 0;
    int decimalSlot = 0;
    for (const PictureToken& token : p.tokens) {
        switch (token.kind) {
        case PictureToken::Literal:
            out += token.text;
            break;
        case PictureToken::IntegerDigit: {
            const int fromRight = p.integerPlaceholders - 1 - integerSlot;
            // Digits fill the placeholders from the right. Extra leading digits all go out at the
            // first placeholder, and placeholders to the left of the number write nothing. "#,##0"
            // with 1234567 writes "1,23" at slot 0, then "4,567", giving "1,234,567".
            if (integerSlot == 0)
                for (int i = 0; i < integerCount - p.integerPlaceholders; ++i)
                    emitIntegerDigit(i);
            if (fromRight < integerCount)
                emitIntegerDigit(integerCount - 1 - fromRight);
            ++integerSlot;
            break;
        }
        case PictureToken::Point:
            emitUnplacedInteger();
            // The separator appears only when fraction digits follow, so "#.##" with 5 gives "5".
            if (!digits.fraction.isEmpty())
                out += s.DecimalSeparator;
            break;
        case PictureToken::DecimalDigit:
            emitUnplacedInteger();
            if (decimalSlot < digits.fraction.size())
                out += digits.fraction[decimalSlot];
            ++decimalSlot;
            break;
        case PictureToken::Exponent:
            emitUnplacedInteger();
            // The suffix is built with "E", and mid(1) drops that letter so the picture's own
            // letter, e or E, stands in its place.
            out += token.text + ExponentSuffix(digits.exponent, p.exponentPlus, p.exponentDigits).mid(1);
            break;
        }
    }
    // A picture without integer placeholders shows the integer digits here at the latest: "abc"
    // with 5 gives "abc5".
    emitUnplacedInteger();
    return out;
}

// Reads the text of a number in the settings' notation into the plain ASCII
// form std::from_chars takes. Returns false on anything else.
bool ScanFloat(const QString& source, double& value, const TFormatSettings& s)
{
    const QStringView text = TrimBlanks(source);
    qsizetype i = 0;
    const qsizetype end = text.size();
    std::string ascii;
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int mantissaDigits = 0;
    int leadingPosition = 0; // decimal exponent of the first nonzero digit, +1
    bool seenNonZero = false;
    bool afterPoint = false;
    int integerDigits = 0;
    int zerosAfterPoint = 0;
    for (; i < end; ++i) {
        const QChar c = text[i];
        // Only ASCII digits count. The settings' separator becomes '.', and a second separator or
        // any other character ends the mantissa. "5." and ".5" pass; "." alone fails the digit
        // check.
        if (c >= u'0' && c <= u'9') {
            ++mantissaDigits;
            if (c != u'0')
                seenNonZero = true;
            if (!afterPoint)
                ++integerDigits;
            else if (!seenNonZero)
                ++zerosAfterPoint;
            ascii += char(c.unicode());
        } else if (c == s.DecimalSeparator && !afterPoint) {
            afterPoint = true;
            ascii += '.';
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    long long exponent = 0;
    if (i < end && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool exponentNegative = false;
        if (i < end && (text[i] == u'+' || text[i] == u'-'))
            exponentNegative = text[i++] == u'-';
        int exponentDigits = 0;
        for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i, ++exponentDigits)
            exponent = std::min(exponent * 10 + (text[i].unicode() - '0'), 1000000LL);
        if (exponentDigits == 0)
            return false;
        if (exponentNegative)
            exponent = -exponent;
        ascii += 'e' + std::to_string(exponent);
    }
    if (i != end)
        return false;
    double parsed = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    if (result.ptr != ascii.data() + ascii.size())
        return false;
    // from_chars reports overflow and underflow alike, so the leading digit's position plus the
    // exponent decides which one happened. "1e-400" gives 1 - 400 < 0 and reads as zero (as -0.0
    // when the text is negative). "1e400" gives 401 and fails. An all-zero mantissa counts as
    // underflow.
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range: an underflow reads as zero, an overflow is an error.
        leadingPosition = (integerDigits > 0 && seenNonZero) ? integerDigits : -zerosAfterPoint;
        if (!seenNonZero || leadingPosition + exponent < 0)
            parsed = 0;
        else
            return false;
    } else if (result.ec != std::errc()) {
        return false;
    }
    // value is assigned only here, so on any failure the caller's variable keeps its old content.
    value = negative ? -parsed : parsed;
    return true;
}

} // namespace

QString GroupThousands(const QString& integerDigits, QChar separator)
{
    QString grouped;
    const qsizetype count = integerDigits.size();
    for (qsizetype i = 0; i < count; ++i) {
        grouped += integerDigits[i];
        const qsizetype fromRight = count - 1 - i;
        if (fromRight > 0 && fromRight % 3 == 0)
            grouped += separator;
    }
    return grouped;
}

QString FloatToStr(double value)
{
    return FloatToStr(value, FormatSettings());
}

QString FloatToStr(double value, const TFormatSettings& settings)
{
    return GeneralText(value, 15, 0, settings);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToStrF(value, format, precision, digits, FormatSettings());
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& settings)
{
    // Precision is clamped rather than rejected, and so is digits, separately for each form below.
    // The fixed forms get precision as both the digit count and the integer limit.
    precision = std::clamp(precision, 1, MaxFloatSignificantDigits);
    switch (format) {
    case ffGeneral:
        return GeneralText(value, precision, std::clamp(digits, 0, MaxExponentDigits), settings);
    case ffExponent:
        return ExponentText(value, precision, std::clamp(digits, 0, MaxExponentDigits), settings);
    case ffFixed:
    case ffNumber:
    case ffCurrency:
        return FixedText(value, format, precision, precision, std::clamp(digits, 0, MaxFixedDecimals), settings);
    }
    return GeneralText(value, precision, 0, settings);
}

QString FormatFixedFloat(double value, TFloatFormat format, int decimals, const TFormatSettings& settings)
{
    // Every other format, ffGeneral and ffExponent included, is written as ffFixed.
    if (format != ffNumber && format != ffCurrency)
        format = ffFixed;
    return FixedText(value, format, PictureSignificantDigits, MaxFixedIntegerDigits,
                     std::clamp(decimals, 0, MaxFixedDecimals), settings);
}

QString FormatFloat(const QString& format, double value)
{
    return FormatFloat(format, value, FormatSettings());
}

QString FormatFloat(const QString& format, double value, const TFormatSettings& settings)
{
    if (format.isEmpty())
        return FloatToStr(value, settings);
    // One significant digit is enough to tell NaN and the infinities apart; these skip the
    // pictures entirely.
    const FloatDecimal special = ToFloatDecimal(value, 1);
    if (special.kind != FloatDecimal::Kind::Finite)
        return SpecialText(special);

    const std::vector<QString> sections = SplitSections(format);
    auto sectionAt = [&](size_t index) -> const QString* {
        return index < sections.size() && !sections[index].isEmpty() ? &sections[index] : nullptr;
    };
    // A negative value uses the second section when it is present and not empty, and that section
    // supplies its own sign; otherwise the first section is used with a leading minus. Sections
    // after the third are ignored.
    const QString* chosen = &sections[0];
    bool showMinus = value < 0;
    if (value < 0 && sectionAt(1)) {
        chosen = sectionAt(1);
        showMinus = false;
    }
    Picture picture = ParsePicture(*chosen);
    if (!picture.scientific && std::fabs(value) >= PictureFixedLimit)
        return FloatToStrF(value, ffGeneral, PictureSignificantDigits, 0, settings);
    PictureDigits digits = LayOutDigits(picture, std::fabs(value));
    // Zero is judged after rounding, so 0.004 under "0.00" counts as zero and, when a nonempty
    // third section exists, uses that section; negative values do too.
    // "#,##0.00;(#,##0.00);'zero'" gives "(1,234.50)" for -1234.5 and "zero" for 0.
    if (digits.zero && sectionAt(2)) {
        picture = ParsePicture(*sectionAt(2));
        digits = LayOutDigits(picture, 0.0);
        showMinus = false;
    }
    if (digits.zero || !picture.HasDigits())
        showMinus = false;
    const QString text = RenderPicture(picture, digits, settings);
    return showMinus ? u'-' + text : text;
}

QString CurrToStr(Currency value)
{
    return CurrToStr(value, FormatSettings());
}

QString CurrToStr(Currency value, const TFormatSettings& settings)
{
    // The magnitude as unsigned, so the most negative amount has one too.
    const bool negative = value.scaled < 0;
    // Scaled -12345000 has magnitude 12345000, integer part 1234 and fraction "5000" trimmed to
    // "5", giving "-1234.5"; an exact integer shows no separator.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value.scaled) : uint64_t(value.scaled);
    QString text = QString::number(magnitude / 10000);
    QString fraction = QString::number(magnitude % 10000).rightJustified(4, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += settings.DecimalSeparator + fraction;
    return negative ? u'-' + text : text;
}

double StrToFloat(const QString& text)
{
    return StrToFloat(text, FormatSettings());
}

double StrToFloat(const QString& text, const TFormatSettings& settings)
{
    return ParsedOrRaise(ScanFloat, text, "'%1' is not a valid floating point value", settings);
}

double StrToFloatDef(const QString& text, double fallback)
{
    return StrToFloatDef(text, fallback, FormatSettings());
}

double StrToFloatDef(const QString& text, double fallback, const TFormatSettings& settings)
{
    return ParsedOr(ScanFloat, text, fallback, settings);
}

bool TryStrToFloat(const QString& text, double& value)
{
    return TryStrToFloat(text, value, FormatSettings());
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings)
{
    return ScanFloat(text, value, settings);
}

} // namespace velmora
