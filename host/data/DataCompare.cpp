/*
 * Implements the ordering used by Locate, Lookup and filters. Both values are dereferenced first,
 * and Null and Empty count alike. The comparison then falls through from numbers to numeric text
 * to plain text.
 */
#include "host/data/DataCompare.h"

namespace velmora {

namespace {

bool IsNumberLike(const Variant& v)
{
    return v.IsNumeric() || v.BaseType() == varBoolean;
}

bool TextToNumber(const Variant& v, double& out)
{
    bool ok = false;
    out = v.TextView().trimmed().toDouble(&ok);
    return ok;
}

int Sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

std::optional<int> CompareNumbers(const Variant& a, const Variant& b)
{
    // Two ordinals compare as int64 so large integers keep their exact order; any other numeric
    // pair uses the sign of the double difference.
    if (a.IsOrdinal() && b.IsOrdinal()) {
        int64_t x = a.ToInt64(), y = b.ToInt64();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return Sign(a.ToDouble() - b.ToDouble());
}

} // namespace

std::optional<int> CompareDataValues(const Variant& a0, const Variant& b0, bool caseInsensitive)
{
    const Variant& a = a0.DerefAll();
    const Variant& b = b0.DerefAll();
    bool aNull = a.IsNull() || a.IsEmpty(), bNull = b.IsNull() || b.IsEmpty();
    if (aNull || bNull)
        return aNull && bNull ? std::optional<int>(0) : std::nullopt;
    if (IsNumberLike(a) && IsNumberLike(b))
        return CompareNumbers(a, b);
    double number = 0;
    // The text is trimmed and parsed first: 10 against " 9 " gives 1, while 10 against "abc" falls
    // to the text comparison of "10" and "abc".
    if (IsNumberLike(a) && b.IsText() && TextToNumber(b, number))
        return Sign(a.ToDouble() - number);
    if (IsNumberLike(b) && a.IsText() && TextToNumber(a, number))
        return Sign(number - b.ToDouble());
    QString x = a.IsText() ? a.RawText() : a.ToString();
    QString y = b.IsText() ? b.RawText() : b.ToString();
    int c = x.compare(y, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool DataTextStartsWith(const Variant& value, const QString& prefix, bool caseInsensitive)
{
    const Variant& v = value.DerefAll();
    // Null or Empty never matches, even an empty prefix.
    if (v.IsNull() || v.IsEmpty())
        return false;
    QString text = v.IsText() ? v.RawText() : v.ToString();
    return text.startsWith(prefix, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

} // namespace velmora
