/*
 * Converts between TBcd decimal text and integers, doubles, currency and variants, and compares
 * two values exactly. Most entry points first normalise through StrToBcd, which relies on
 * NormalizeDecimalText; Split then breaks the normalised text into sign, integer digits and
 * fraction digits for digit counts, rounding and comparison. Unparsable text raises EBcdException,
 * and too many digits or out-of-range values raise EBcdOverflowException.
 */
#include "host/data/FMTBcd.h"

#include "host/data/FieldConvert.h"

#include <cmath>
#include <limits>

namespace velmora {

namespace {

struct Parts {
    bool negative = false;
    QString integer; // without leading zeros ("0" for none)
    QString fraction; // without trailing zeros
};

// Split does no validation; it depends on its input already being normalised.
Parts Split(const TBcd& value)
{
    Parts p;
    QString t = value;
    if (t.startsWith(u'-')) {
        p.negative = true;
        t.remove(0, 1);
    }
    qsizetype dot = t.indexOf(u'.');
    p.integer = dot < 0 ? t : t.left(dot);
    p.fraction = dot < 0 ? QString() : t.mid(dot + 1);
    return p;
}

} // namespace

bool TryStrToBcd(const QString& text, TBcd& value)
{
    auto normal = NormalizeDecimalText(text);
    if (!normal)
        return false;
    Parts p = Split(*normal);
    // An integer part of "0" counts no digits: "0.125" has 3 digits and "120.5" has 4.
    int digits = int((p.integer == u"0" ? 0 : p.integer.size()) + p.fraction.size());
    if (digits > MaxFMTBcdDigits)
        return false;
    value = *normal;
    return true;
}

TBcd StrToBcd(const QString& text)
{
    auto normal = NormalizeDecimalText(text);
    if (!normal)
        throw EBcdException(QStringLiteral("'%1' is not a valid BCD value").arg(text));
    TBcd value;
    // The text is already normalised here, so a failure can only come from the digit limit.
    if (!TryStrToBcd(*normal, value))
        throw EBcdOverflowException(QStringLiteral("BCD overflow"));
    return value;
}

QString BcdToStr(const TBcd& value)
{
    // Round-trips through StrToBcd, so invalid text raises instead of passing through.
    return StrToBcd(value);
}

TBcd IntegerToBcd(int64_t value)
{
    return QString::number(value);
}

TBcd DoubleToBcd(double value)
{
    // For finite values the decimal count is 14 minus floor(log10(|v|+1)): 123.456 gives 12
    // decimals, 0.5 gives 14, and values from 1e14 upward get 0.
    if (!std::isfinite(value))
        throw EBcdException(QStringLiteral("'%1' is not a valid BCD value").arg(value));
    // 15 significant digits: what a double holds reliably.
    return StrToBcd(QString::number(value, 'f', std::max(0, 14 - int(std::floor(std::log10(std::fabs(value) + 1))))));
}

double BcdToDouble(const TBcd& value)
{
    return StrToBcd(value).toDouble();
}

int64_t BcdToInteger(const TBcd& value, bool truncate)
{
    Parts p = Split(StrToBcd(value));
    bool ok = false;
    qlonglong whole = p.integer.toLongLong(&ok);
    // An integer part outside the qlonglong range fails to parse and is reported as overflow.
    if (!ok)
        throw EBcdOverflowException(QStringLiteral("BCD overflow"));
    // Only the first fraction digit decides rounding, on the magnitude before the sign is applied:
    // "2.5" gives 3, "-2.5" gives -3, "2.49" gives 2.
    if (!truncate && !p.fraction.isEmpty() && p.fraction[0] >= u'5') {
        if (whole == std::numeric_limits<qlonglong>::max())
            throw EBcdOverflowException(QStringLiteral("BCD overflow"));
        ++whole;
    }
    return p.negative ? -whole : whole;
}

TBcd CurrToBCD(Currency value)
{
    return CurrencyToDecimalText(value);
}

Currency BCDToCurr(const TBcd& value)
{
    auto c = DecimalTextToCurrency(StrToBcd(value));
    if (!c)
        throw EBcdOverflowException(QStringLiteral("BCD overflow"));
    return *c;
}

int BcdPrecision(const TBcd& value)
{
    Parts p = Split(StrToBcd(value));
    int digits = int((p.integer == u"0" ? 0 : p.integer.size()) + p.fraction.size());
    // Zero has no counted digits but reports a precision of 1.
    return std::max(1, digits);
}

int BcdScale(const TBcd& value)
{
    return int(Split(StrToBcd(value)).fraction.size());
}

bool IsBcdNegative(const TBcd& value)
{
    return StrToBcd(value).startsWith(u'-');
}

int BcdCompare(const TBcd& a, const TBcd& b)
{
    Parts x = Split(StrToBcd(a)), y = Split(StrToBcd(b));
    if (x.negative != y.negative)
        return x.negative ? -1 : 1;
    int sign = x.negative ? -1 : 1;
    // Normalised integer parts have no leading zeros, so the longer one has the larger magnitude;
    // sign flips the result for negatives, making "-10" less than "-9".
    if (x.integer.size() != y.integer.size())
        return x.integer.size() < y.integer.size() ? -sign : sign;
    if (int c = x.integer.compare(y.integer))
        return c < 0 ? -sign : sign;
    qsizetype width = std::max(x.fraction.size(), y.fraction.size());
    // Fractions are padded to equal width so text order matches numeric order: "0.5" against
    // "0.45" compares "50" with "45".
    int c = x.fraction.leftJustified(width, u'0').compare(y.fraction.leftJustified(width, u'0'));
    return c == 0 ? 0 : (c < 0 ? -sign : sign);
}

Variant VarFMTBcdCreate(const TBcd& value)
{
    return Variant(StrToBcd(value));
}

TBcd VarToBcd(const Variant& value)
{
    const Variant& v = value.DerefAll();
    // Null and Empty convert to zero instead of failing.
    if (v.IsNull() || v.IsEmpty())
        return QStringLiteral("0");
    if (v.IsText())
        return StrToBcd(v.RawText());
    if (v.BaseType() == varCurrency)
        return CurrToBCD(v.RawCurrency());
    if (v.IsOrdinal())
        return IntegerToBcd(v.ToInt64());
    // Values that are neither text, currency nor ordinal go through a double, so only about 15
    // significant digits survive.
    return DoubleToBcd(v.ToDouble());
}

} // namespace velmora
