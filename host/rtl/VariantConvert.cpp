// The host conversions of a Variant: to text, integers, floats, Boolean,
// Date, Currency and to any kind (AsType). By-reference values convert the
// value at the end of their chain.
#include "host/rtl/Exceptions.h"
#include "host/rtl/Variant.h"
#include "host/rtl/VariantDetail.h"

#include <cfloat>
#include <cmath>

namespace velmora {

using namespace variant_detail;

Currency Currency::FromDouble(double value)
{
    if (std::isnan(value))
        RaiseFloatInvalid();
    const double scaled = RoundHalfEven(value * 10000.0);
    // The negated test also catches infinities. 2^63 itself is excluded because it has no int64
    // form.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        RaiseFloatOverflow();
    return Currency{int64_t(scaled)};
}

namespace {

// Currency → integer, rounding the four decimals to nearest, ties to even.
int64_t CurrencyToInt64(Currency value)
{
    // Integer division truncates toward zero, so rest holds the four decimals with the sign of
    // scaled. Examples: 25000 gives 2 (whole is even), 35000 gives 4, and -35000 gives -4.
    int64_t whole = value.scaled / 10000;
    const int64_t rest = value.scaled % 10000; // same sign as scaled
    if (rest > 5000 || (rest == 5000 && (whole & 1)))
        ++whole;
    else if (rest < -5000 || (rest == -5000 && (whole & 1)))
        --whole;
    return whole;
}

// The integer value of the kinds that hold one exactly; false for the others.
bool ExactInteger(const Variant& v, int64_t& out)
{
    switch (v.Type()) {
    case varSmallint:
    case varInteger:
    case varError:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        out = v.RawInt64();
        return true;
    case varUInt64:
        // A UInt64 beyond the Int64 range raises overflow rather than returning false. Callers
        // that accept larger values must therefore handle UInt64 before calling this.
        if (v.RawUInt64() > uint64_t(INT64_MAX))
            RaiseOverflow();
        out = v.RawInt64();
        return true;
    case varEmpty:
        out = 0;
        return true;
    case varBoolean:
        // Boolean True is -1 in the host conversions, whereas the engine rules in
        // VariantConversions use 1.
        out = v.RawBool() ? -1 : 0;
        return true;
    default:
        return false;
    }
}

// A text read as a number; a text that is none raises the cast error to target.
double TextToDouble(const Variant& v, uint16_t target)
{
    // Uses the current FormatSettings decimal separator, not the engine's comma rule.
    if (auto number = ParseNumber(v.RawText(), DecimalSeparator()))
        return *number;
    RaiseTypeCast(v.Type(), target);
}

int64_t ToInt64As(const Variant& v, uint16_t target)
{
    int64_t exact = 0;
    if (ExactInteger(v, exact))
        return exact;
    switch (v.Type()) {
    case varSingle:
        return RoundToInt64(v.RawSingle());
    case varDouble:
    case varDate:
        return RoundToInt64(v.RawDouble());
    case varCurrency:
        return CurrencyToInt64(v.RawCurrency());
    case varOleStr:
    case varString:
    case varUString:
        // Texts are first read as exact integers, so "9007199254740993" keeps every digit. Only
        // text with a fraction or exponent falls back to the float reader and is rounded, e.g.
        // "2.5" gives 2.
        if (auto integer = ParseInteger(v.RawText()))
            return *integer;
        return RoundToInt64(TextToDouble(v, target));
    default:
        RaiseTypeCast(v.Type(), target);
    }
}

double ToDoubleAs(const Variant& v, uint16_t target)
{
    switch (v.Type()) {
    case varSingle:
        return v.RawSingle();
    case varDouble:
    case varDate:
        return v.RawDouble();
    case varCurrency:
        return v.RawCurrency().ToDouble();
    // UInt64 is read here, before ExactInteger, so values above the Int64 range convert instead of
    // raising overflow.
    case varUInt64:
        return double(v.RawUInt64());
    case varOleStr:
    case varString:
    case varUString:
        return TextToDouble(v, target);
    default:
        break;
    }
    int64_t exact = 0;
    if (ExactInteger(v, exact))
        return double(exact);
    RaiseTypeCast(v.Type(), target);
}

// Checks that an integer fits the range of a narrower kind.
int64_t InRange(int64_t value, int64_t low, int64_t high)
{
    if (value < low || value > high)
        RaiseOverflow();
    return value;
}

uint64_t ToUInt64Value(const Variant& v)
{
    if (v.Type() == varUInt64)
        return v.RawUInt64();
    // Floats are rounded directly so that values from 2^63 up to just below 2^64 fit. Going
    // through ToInt64As would overflow there.
    if (v.Type() == varSingle || v.Type() == varDouble || v.Type() == varDate) {
        const double value = v.Type() == varSingle ? double(v.RawSingle()) : v.RawDouble();
        if (std::isnan(value))
            RaiseFloatInvalid();
        const double rounded = RoundHalfEven(value);
        if (!(rounded >= 0 && rounded < 18446744073709551616.0))
            RaiseOverflow();
        return uint64_t(rounded);
    }
    // Every other kind is limited to the Int64 range and must not be negative: -1 raises overflow.
    const int64_t value = ToInt64As(v, varUInt64);
    if (value < 0)
        RaiseOverflow();
    return uint64_t(value);
}

Variant WithText(uint16_t type, const QString& text)
{
    if (type == varString)
        return Variant::FromString(text);
    if (type == varOleStr)
        return Variant::FromOleStr(text);
    // Any other target kind uses the QString constructor.
    return Variant(text);
}

} // namespace

QString Variant::ToString() const
{
    const Variant& v = DerefAll();
    switch (v.m_type) {
    case varEmpty:
        // Empty gives the empty text. Null and any unlisted kind fall to the default case and
        // raise a type-cast error.
        return QString();
    case varSmallint:
    case varInteger:
    case varError:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return QString::number(v.m_payload.i64);
    case varUInt64:
        return QString::number(v.m_payload.u64);
    case varSingle:
        return SingleText(v.m_payload.f);
    case varDouble:
        return DoubleText(v.m_payload.d);
    case varCurrency:
        return CurrencyText(v.RawCurrency());
    case varDate:
        return DateTimeText(v.m_payload.d);
    case varBoolean:
        return v.m_payload.b ? QStringLiteral("True") : QStringLiteral("False");
    case varOleStr:
    case varString:
    case varUString:
        return v.RawText();
    default:
        RaiseTypeCast(v.m_type, varString);
    }
}

int64_t Variant::ToInt64() const
{
    return ToInt64As(DerefAll(), varInt64);
}

int32_t Variant::ToInt() const
{
    const Variant& v = DerefAll();
    // Integer and Double take fast paths. Every other kind goes through the 64-bit conversion and
    // an Integer range check, so True gives -1 and an Int64 of 5000000000 raises overflow.
    if (v.m_type == varInteger)
        return v.m_payload.i32;
    if (v.m_type == varDouble)
        return RoundToInt32(v.m_payload.d);
    return int32_t(InRange(ToInt64As(v, varInteger), INT32_MIN, INT32_MAX));
}

double Variant::ToDouble() const
{
    const Variant& v = DerefAll();
    if (v.m_type == varDouble)
        return v.m_payload.d;
    return ToDoubleAs(v, varDouble);
}

bool Variant::ToBool() const
{
    const Variant& v = DerefAll();
    switch (v.m_type) {
    case varBoolean:
        return v.m_payload.b;
    case varSingle:
        return v.m_payload.f != 0;
    case varDouble:
    case varDate:
        return v.m_payload.d != 0;
    case varCurrency:
        // Currency compares its scaled payload, so any nonzero amount, even 0.0001, is True.
        return v.m_payload.i64 != 0;
    case varUInt64:
        return v.m_payload.u64 != 0;
    case varOleStr:
    case varString:
    case varUString:
        // Texts accept True or False in any case, with blanks around them. Failing that, a number
        // is read and nonzero means True. Any other text raises a type-cast error to Boolean.
        if (auto word = ParseBooleanWord(v.RawText()))
            return *word;
        return TextToDouble(v, varBoolean) != 0;
    default:
        break;
    }
    int64_t exact = 0;
    // Empty reaches ExactInteger here and gives false.
    if (ExactInteger(v, exact))
        return exact != 0;
    RaiseTypeCast(v.m_type, varBoolean);
}

double Variant::ToDate() const
{
    const Variant& v = DerefAll();
    if (v.IsText()) {
        if (auto date = ParseDateTime(v.RawText()))
            return *date;
        RaiseTypeCast(v.m_type, varDate);
    }
    return ToDoubleAs(v, varDate);
}

Currency Variant::ToCurrency() const
{
    const Variant& v = DerefAll();
    if (v.m_type == varCurrency)
        return v.RawCurrency();
    int64_t exact = 0;
    // UInt64 skips the exact path, so a value above the Int64 range reaches the float range check
    // instead of raising in ExactInteger. Exact integers are bounded by INT64_MAX / 10000 =
    // 922337203685477, so multiplying by 10000 cannot overflow.
    if (v.m_type != varUInt64 && ExactInteger(v, exact)) {
        constexpr int64_t limit = INT64_MAX / 10000;
        return Currency{InRange(exact, -limit, limit) * 10000};
    }
    const double value = ToDoubleAs(v, varCurrency);
    if (std::isnan(value))
        RaiseFloatInvalid();
    // The bound is the largest Currency amount. Anything at or beyond it raises variant overflow
    // before FromDouble scales it.
    if (!(std::abs(value) < 922337203685477.5807))
        RaiseOverflow();
    return Currency::FromDouble(value);
}

Variant Variant::AsType(VarType type) const
{
    const Variant& v = DerefAll();
    // When the value already has the target kind, or the target is Variant, the dereferenced value
    // is returned unchanged.
    if (v.m_type == type || type == varVariant)
        return v;
    if (type == varEmpty)
        return Variant();
    if (type == varNull)
        return Null();
    // Null converts only to Null, Empty or Variant, which are handled above. Every other target
    // raises.
    if (v.m_type == varNull)
        RaiseTypeCast(v.m_type, type);
    switch (type) {
    case varSmallint:
        // Integer targets read a 64-bit integer and check it against the target's range. For
        // example, a Byte from 300 or from -1 raises overflow.
        return FromSmallint(int16_t(InRange(ToInt64As(v, type), INT16_MIN, INT16_MAX)));
    case varInteger:
        return Variant(int32_t(InRange(ToInt64As(v, type), INT32_MIN, INT32_MAX)));
    case varShortInt:
        return FromShortInt(int8_t(InRange(ToInt64As(v, type), INT8_MIN, INT8_MAX)));
    case varByte:
        return FromByte(uint8_t(InRange(ToInt64As(v, type), 0, UINT8_MAX)));
    case varWord:
        return FromWord(uint16_t(InRange(ToInt64As(v, type), 0, UINT16_MAX)));
    case varLongWord:
        return FromLongWord(uint32_t(InRange(ToInt64As(v, type), 0, UINT32_MAX)));
    case varInt64:
        return Variant(int64_t(ToInt64As(v, type)));
    case varUInt64:
        return FromUInt64(ToUInt64Value(v));
    case varError:
        return FromError(int32_t(InRange(ToInt64As(v, type), INT32_MIN, INT32_MAX)));
    case varSingle: {
        const double value = ToDoubleAs(v, type);
        // Finite doubles beyond the Single range raise overflow. Infinities and NaN pass on to the
        // float cast.
        if (std::isfinite(value) && std::abs(value) > FLT_MAX)
            RaiseOverflow();
        return FromSingle(float(value));
    }
    case varDouble:
        return Variant(ToDoubleAs(v, type));
    case varDate:
        // Date and Currency use ToDate and ToCurrency, so texts are read as date-times and
        // currency ranges are checked there.
        return FromDate(v.ToDate());
    case varCurrency:
        return Variant(v.ToCurrency());
    case varBoolean:
        return Variant(v.ToBool());
    case varOleStr:
    case varString:
    case varUString:
        // Texts keep their characters and only change kind. Other values are first turned into
        // text by ToString.
        if (v.IsText())
            return WithText(type, v.RawText());
        return WithText(type, v.ToString());
    case varDispatch:
    case varUnknown:
        // Empty becomes a null interface of the target kind, and Dispatch to Unknown keeps the
        // same interface pointer. Every other source raises.
        if (v.m_type == varEmpty)
            return type == varDispatch ? FromDispatch(nullptr) : FromUnknown(nullptr);
        if (v.m_type == varDispatch && type == varUnknown)
            return FromUnknown(v.m_payload.intf);
        RaiseTypeCast(v.m_type, type);
    default:
        RaiseTypeCast(v.m_type, type);
    }
}

} // namespace velmora
