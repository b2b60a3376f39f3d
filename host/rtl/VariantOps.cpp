// The automation operators on Variants: arithmetic, integer division,
// logic, shifts and comparison. Operands are read through by-reference
// chains. Integer results that overflow widen (Integer → Int64 → Double)
// rather than wrap; floating results that overflow raise.
#include "host/rtl/Exceptions.h"
#include "host/rtl/MemoryGuard.h"
#include "host/rtl/Variant.h"
#include "host/rtl/VariantDetail.h"

#include <cfloat>
#include <cmath>
#include <optional>

namespace velmora {

using namespace variant_detail;

namespace {

// The kinds an arithmetic operand is reduced to. Int covers every integer type as well as Empty,
// Boolean and Error. Text that parses as a number becomes Double.
enum class NumKind { Int, Single, Double, Currency, Date };

// An arithmetic operand: integers keep whether they need 64 bits.
struct Num {
    // kind selects which of i, d or c holds the value. Single, Double and Date all keep theirs in
    // d.
    NumKind kind = NumKind::Int;
    // Set for LongWord, Int64 and UInt64 sources. A result built from a wide operand stays Int64
    // even when it is small, so Int64 1 + Int64 2 gives an Int64 3.
    bool wide = false;
    int64_t i = 0;
    double d = 0;
    Currency c;

    // Single, Double and Date all take the default branch, because their value already sits in d.
    double AsDouble() const
    {
        switch (kind) {
        case NumKind::Int: return double(i);
        case NumKind::Currency: return c.ToDouble();
        default: return d;
        }
    }
};

Num IntNum(int64_t value, bool wide)
{
    Num n;
    n.i = value;
    n.wide = wide;
    return n;
}

Num FloatNum(NumKind kind, double value)
{
    Num n;
    n.kind = kind;
    n.d = value;
    return n;
}

bool IsInterfaceOrArray(const Variant& v)
{
    return v.Type() == varDispatch || v.Type() == varUnknown || v.Type() == varVariant || (v.Type() & varArray);
}

// v is dereferenced and not Null.
Num ToNum(const Variant& v)
{
    // Null and by-reference chains must be handled by the caller first, so any type not listed
    // here raises EVariantInvalidOpError.
    switch (v.Type()) {
    case varEmpty: return IntNum(0, false);
    // True becomes -1, all bits set, which agrees with LogicOperand::Bits.
    case varBoolean: return IntNum(v.RawBool() ? -1 : 0, false);
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varError:
        // Every type in this group fits in 32 bits, so the operand is not marked wide.
        return IntNum(v.RawInt64(), false);
    case varLongWord:
    case varInt64:
        // LongWord can exceed the Int32 range, so it counts as wide just as Int64 does.
        return IntNum(v.RawInt64(), true);
    case varUInt64:
        // A UInt64 of 2^63 or more cannot be stored in i, so it moves to a Double and loses
        // exactness.
        if (v.RawUInt64() <= uint64_t(INT64_MAX))
            return IntNum(v.RawInt64(), true);
        return FloatNum(NumKind::Double, double(v.RawUInt64()));
    case varSingle: return FloatNum(NumKind::Single, v.RawSingle());
    case varDouble: return FloatNum(NumKind::Double, v.RawDouble());
    case varDate: return FloatNum(NumKind::Date, v.RawDouble());
    case varCurrency: {
        Num n;
        n.kind = NumKind::Currency;
        n.c = v.RawCurrency();
        return n;
    }
    case varOleStr:
    case varString:
    case varUString:
        if (auto number = ParseNumber(v.RawText(), DecimalSeparator()))
            return FloatNum(NumKind::Double, *number);
        // RaiseTypeCast never returns, so malformed text never falls through into the default
        // case.
        RaiseTypeCast(v.Type(), varDouble);
    default:
        RaiseInvalidOp();
    }
}

// Raises the host's floating errors for a result computed from finite operands.
double CheckFloat(double result, double a, double b)
{
    // Infinity produced from finite operands is an overflow, for example 1e308 * 10. Infinity that
    // was already an operand passes through unchanged.
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        RaiseFloatOverflow();
    // A NaN produced from non-NaN operands is an invalid operation, for example inf - inf. A NaN
    // that was already an operand passes through.
    if (std::isnan(result) && !std::isnan(a) && !std::isnan(b))
        RaiseFloatInvalid();
    return result;
}

// The Single result is computed in double, so it can exceed the Single range without becoming
// infinite. For example, 3e38 * 2 = 6e38 is finite as a double but above FLT_MAX, and the extra
// check raises EOverflow for it.
Variant SingleResult(double result, double a, double b)
{
    CheckFloat(result, a, b);
    if (std::isfinite(result) && std::abs(result) > FLT_MAX)
        RaiseFloatOverflow();
    return Variant::FromSingle(float(result));
}

Variant IntResult(int64_t value, bool wide)
{
    // The result narrows to Integer only when it fits and neither operand was wide. For example,
    // INT32_MAX + 1 = 2147483648 comes back as Int64.
    if (!wide && FitsInt32(value))
        return Variant(int32_t(value));
    return Variant(value);
}

Currency CurrencyOf(const Num& n)
{
    // A Currency operand is returned as is. An integer is scaled by 10000 in 128 bits, so 5
    // becomes 50000, and a result outside int64 raises EOverflow.
    if (n.kind == NumKind::Currency)
        return n.c;
    // Integers only: floats never reach currency arithmetic.
    __int128 scaled = __int128(n.i) * 10000;
    if (scaled < INT64_MIN || scaled > INT64_MAX)
        RaiseFloatOverflow();
    return Currency{int64_t(scaled)};
}

Currency CheckedCurrency(__int128 scaled)
{
    if (scaled < INT64_MIN || scaled > INT64_MAX)
        RaiseFloatOverflow();
    return Currency{int64_t(scaled)};
}

// a * b / 10000, rounded to nearest with ties to even.
__int128 ScaledProduct(int64_t a, int64_t b)
{
    // Both inputs are in ten-thousandths, so the product is scaled by 10^8 and dividing by 10000
    // restores the scale. For example, 2.5 * 0.0003 is 25000 * 3 = 75000, which gives quotient 7
    // and remainder 5000. That is a tie, and 7 is odd, so the result is 8, that is 0.0008.
    const __int128 product = __int128(a) * b;
    // Integer division truncates toward zero. The adjustment below moves the quotient away from
    // zero when the remainder is past half, or is exactly half with an odd quotient.
    __int128 quotient = product / 10000;
    const __int128 rest = product % 10000;
    const __int128 twice = rest < 0 ? -rest * 2 : rest * 2;
    // twice is the remainder's magnitude doubled and compared with 10000, which is half of a unit
    // at this scale. For -75000 the quotient is -7 and odd, so it moves to -8.
    if (twice > 10000 || (twice == 10000 && (quotient & 1)))
        quotient += product < 0 ? -1 : 1;
    return quotient;
}

enum class ArithOp { Add, Sub, Mul };

double ApplyDouble(ArithOp op, double a, double b)
{
    switch (op) {
    case ArithOp::Add: return a + b;
    case ArithOp::Sub: return a - b;
    default: return a * b;
    }
}

// Checks run in this order: any Date, then Double or Single mixed with a non-Single, then two
// Singles, then Currency, then plain integers. So Single + Integer and Single + Currency both give
// a Double.
Variant Arithmetic(ArithOp op, const Num& a, const Num& b)
{
    const bool aDate = a.kind == NumKind::Date;
    const bool bDate = b.kind == NumKind::Date;
    if (aDate || bDate) {
        const double x = a.AsDouble();
        const double y = b.AsDouble();
        const double result = CheckFloat(ApplyDouble(op, x, y), x, y);
        // A date moved by a number stays a date; the distance between two dates is a number.
        const bool staysDate = op == ArithOp::Add || (op == ArithOp::Sub && !(aDate && bDate));
        return staysDate ? Variant::FromDate(result) : Variant(result);
    }
    if (a.kind == NumKind::Double || b.kind == NumKind::Double
        || (a.kind == NumKind::Single) != (b.kind == NumKind::Single)) {
        const double x = a.AsDouble();
        const double y = b.AsDouble();
        return Variant(CheckFloat(ApplyDouble(op, x, y), x, y));
    }
    // Both operands must be Single by now, since a mix with any other kind was handled above.
    if (a.kind == NumKind::Single)
        return SingleResult(ApplyDouble(op, a.d, b.d), a.d, b.d);
    // Only Int and Currency operands remain at this point, so CurrencyOf never sees a float.
    if (a.kind == NumKind::Currency || b.kind == NumKind::Currency) {
        const Currency x = CurrencyOf(a);
        const Currency y = CurrencyOf(b);
        switch (op) {
        case ArithOp::Add: return Variant(CheckedCurrency(__int128(x.scaled) + y.scaled));
        case ArithOp::Sub: return Variant(CheckedCurrency(__int128(x.scaled) - y.scaled));
        default:
            // An integer factor multiplies the scaled value directly with no rescaling. For
            // example, 3 * 2.5 is 3 * 25000 = 75000, which is 7.5. Only Currency * Currency needs
            // ScaledProduct.
            if (a.kind == NumKind::Int)
                return Variant(CheckedCurrency(__int128(a.i) * y.scaled));
            if (b.kind == NumKind::Int)
                return Variant(CheckedCurrency(__int128(x.scaled) * b.i));
            return Variant(CheckedCurrency(ScaledProduct(x.scaled, y.scaled)));
        }
    }
    int64_t result = 0;
    bool overflow = false;
    switch (op) {
    case ArithOp::Add: overflow = __builtin_add_overflow(a.i, b.i, &result); break;
    case ArithOp::Sub: overflow = __builtin_sub_overflow(a.i, b.i, &result); break;
    default: overflow = __builtin_mul_overflow(a.i, b.i, &result); break;
    }
    // Integer overflow widens to Double instead of wrapping. INT64_MAX + 1 gives the Double
    // 9.223372036854775808e18.
    if (overflow) {
        const double x = double(a.i);
        const double y = double(b.i);
        return Variant(CheckFloat(ApplyDouble(op, x, y), x, y));
    }
    return IntResult(result, a.wide || b.wide);
}

// Integer and Double, the kinds the machine meets most, in any mix; empty for
// every other pair.
inline std::optional<Variant> FastArithmetic(ArithOp op, const Variant& a, const Variant& b)
{
    // Only the Variants' own types are checked here, not what they refer to. By-reference operands
    // return empty and take the slow path.
    const uint16_t ta = a.Type();
    const uint16_t tb = b.Type();
    if (ta == varInteger && tb == varInteger) {
        const int64_t x = a.RawInt();
        const int64_t y = b.RawInt();
        // Products of two 32-bit values always fit 64 bits.
        const int64_t result = op == ArithOp::Add ? x + y : op == ArithOp::Sub ? x - y : x * y;
        return IntResult(result, false);
    }
    if ((ta == varDouble || ta == varInteger) && (tb == varDouble || tb == varInteger)) {
        const double x = ta == varDouble ? a.RawDouble() : double(a.RawInt());
        const double y = tb == varDouble ? b.RawDouble() : double(b.RawInt());
        return Variant(CheckFloat(ApplyDouble(op, x, y), x, y));
    }
    return std::nullopt;
}

Variant ArithmeticOf(ArithOp op, const Variant& left, const Variant& right)
{
    // Both chains are dereferenced once more, so the fast path gets a second chance on the
    // referenced values.
    const Variant& a = left.DerefAll();
    const Variant& b = right.DerefAll();
    if (auto fast = FastArithmetic(op, a, b))
        return std::move(*fast);
    // Null is checked before the interface and array test, so Null + array gives Null rather than
    // raising.
    if (a.IsNull() || b.IsNull())
        return Variant::Null();
    if (IsInterfaceOrArray(a) || IsInterfaceOrArray(b))
        RaiseInvalidOp();
    return Arithmetic(op, ToNum(a), ToNum(b));
}

bool IsTextOrEmpty(const Variant& v)
{
    return v.IsText() || v.IsEmpty();
}

// The result type is taken from the non-Empty side, or from both sides when their types match. Any
// other mix of text kinds gives a UString.
Variant Concatenate(const Variant& a, const Variant& b)
{
    uint16_t kind = varUString;
    if (a.IsEmpty())
        kind = b.Type();
    else if (b.IsEmpty() || a.Type() == b.Type())
        kind = a.Type();
    // Memory is charged only when both sides are non-Empty, which is the only case that builds a
    // new joined string.
    if (ActiveMemoryGuard() && !a.IsEmpty() && !b.IsEmpty())
        ChargeScriptText(a.RawText().size() + b.RawText().size());
    const QString text = a.IsEmpty() ? b.RawText() : b.IsEmpty() ? a.RawText() : a.RawText() + b.RawText();
    if (kind == varString)
        return Variant::FromString(text);
    if (kind == varOleStr)
        return Variant::FromOleStr(text);
    return Variant(text);
}

// An integer operand of div, mod, the logic operators and the shifts.
struct IntOperand {
    int64_t value = 0;
    bool wide = false;
};

// A float is rounded half to even, so 2.5 becomes 2. NaN or an out-of-range value raises through
// RoundToInt64. The result is marked wide when it falls outside Int32, so 3.0e9 yields an Int64
// result.
IntOperand ToIntOperand(const Variant& v)
{
    if (IsInterfaceOrArray(v))
        RaiseInvalidOp();
    const Num n = ToNum(v);
    switch (n.kind) {
    case NumKind::Int:
        return {n.i, n.wide};
    case NumKind::Currency: {
        // The currency is rounded by going through the Variant Int64 conversion.
        const int64_t value = Variant(n.c).ToInt64();
        return {value, !FitsInt32(value)};
    }
    default: {
        const int64_t value = RoundToInt64(n.d);
        return {value, !FitsInt32(value)};
    }
    }
}

// An operand of and/or/xor/not: a Boolean stays one so that two Booleans give a Boolean.
struct LogicOperand {
    bool isBool = false;
    bool flag = false;
    IntOperand number;

    // A Boolean gives -1 or 0, so a mix such as True And 6 works on bits: -1 & 6 = 6.
    int64_t Bits() const { return isBool ? (flag ? -1 : 0) : number.value; }
};

LogicOperand ToLogicOperand(const Variant& v)
{
    LogicOperand operand;
    if (v.Type() == varBoolean) {
        operand.isBool = true;
        operand.flag = v.RawBool();
        return operand;
    }
    // Text reading "True" or "False" in any case acts as a Boolean. Any other text goes to
    // ToIntOperand and must parse as a number.
    if (v.IsText()) {
        if (auto word = ParseBooleanWord(v.RawText())) {
            operand.isBool = true;
            operand.flag = *word;
            return operand;
        }
    }
    operand.number = ToIntOperand(v);
    return operand;
}

enum class LogicOp { And, Or, Xor };

// Null in a logic operation: False and Null is False, True or Null is True,
// everything else with Null is Null.
Variant LogicWithNull(LogicOp op, const Variant& other)
{
    // Xor with Null is always Null, and so is Null combined with Null.
    if (other.IsNull() || op == LogicOp::Xor)
        return Variant::Null();
    const LogicOperand x = ToLogicOperand(other);
    // Only the operand that decides the result by itself is returned. For example, Null And False
    // gives False, Null And 0 gives 0, Null Or -1 gives -1, and Null Or 5 gives Null.
    const int64_t decisive = op == LogicOp::And ? 0 : -1;
    if (x.Bits() != decisive)
        return Variant::Null();
    if (x.isBool)
        return Variant(x.flag);
    return IntResult(x.number.value, x.number.wide);
}

Variant Logic(LogicOp op, const Variant& left, const Variant& right)
{
    const Variant& a = left.DerefAll();
    const Variant& b = right.DerefAll();
    if (a.IsNull())
        return LogicWithNull(op, b);
    if (b.IsNull())
        return LogicWithNull(op, a);
    const LogicOperand x = ToLogicOperand(a);
    const LogicOperand y = ToLogicOperand(b);
    // Two Booleans give a Boolean. A Boolean paired with a number goes through the bitwise path
    // and gives an integer.
    if (x.isBool && y.isBool) {
        switch (op) {
        case LogicOp::And: return Variant(x.flag && y.flag);
        case LogicOp::Or: return Variant(x.flag || y.flag);
        default: return Variant(x.flag != y.flag);
        }
    }
    int64_t bits = 0;
    switch (op) {
    case LogicOp::And: bits = x.Bits() & y.Bits(); break;
    case LogicOp::Or: bits = x.Bits() | y.Bits(); break;
    default: bits = x.Bits() ^ y.Bits(); break;
    }
    // A Boolean's number field keeps its default of not wide, so only real numbers can make the
    // result Int64.
    return IntResult(bits, x.number.wide || y.number.wide);
}

enum class DivOp { Div, Mod };

Variant IntegerDivision(DivOp op, const Variant& left, const Variant& right)
{
    const Variant& a = left.DerefAll();
    const Variant& b = right.DerefAll();
    // Null is checked before the divisor, so 5 div Null gives Null without a division error.
    if (a.IsNull() || b.IsNull())
        return Variant::Null();
    const IntOperand x = ToIntOperand(a);
    const IntOperand y = ToIntOperand(b);
    // A zero divisor raises EDivByZero for both div and mod.
    if (y.value == 0)
        RaiseDivByZero();
    const bool wide = x.wide || y.wide;
    if (y.value == -1) {
        // The one quotient that overflows 64 bits: widen instead of trapping.
        if (op == DivOp::Mod)
            return IntResult(0, wide);
        // INT64_MIN div -1 would be 2^63, which does not fit, so it comes back as a Double.
        if (x.value == INT64_MIN)
            return Variant(9223372036854775808.0);
        return IntResult(-x.value, wide);
    }
    // Division truncates toward zero and the remainder takes the dividend's sign: -7 div 2 = -3
    // and -7 mod 2 = -1.
    return IntResult(op == DivOp::Div ? x.value / y.value : x.value % y.value, wide);
}

enum class ShiftOp { Left, Right };

Variant Shift(ShiftOp op, const Variant& left, const Variant& right)
{
    const Variant& a = left.DerefAll();
    const Variant& b = right.DerefAll();
    if (a.IsNull() || b.IsNull())
        return Variant::Null();
    const IntOperand x = ToIntOperand(a);
    const IntOperand count = ToIntOperand(b);
    // Shift counts wrap at the operand's width, as the processor does.
    if (!x.wide) {
        // The shift runs on unsigned bits, so a right shift fills with zeros: Integer -8 shr 1
        // gives 2147483644. The left operand's wide flag decides between 32 and 64 bits.
        const uint32_t bits = uint32_t(x.value);
        // The count is masked, so Integer 1 shl 33 shifts by 1 and gives 2. A negative count is
        // masked the same way.
        const unsigned n = unsigned(count.value) & 31u;
        // Converting back to int32 keeps the bit pattern, so 1 shl 31 gives INT32_MIN.
        return Variant(int32_t(op == ShiftOp::Left ? bits << n : bits >> n));
    }
    const uint64_t bits = uint64_t(x.value);
    const unsigned n = unsigned(count.value) & 63u;
    return Variant(int64_t(op == ShiftOp::Left ? bits << n : bits >> n));
}

// NotEqual is the result only when no ordering holds, which for doubles means a NaN is involved.
template <typename T>
VarRelation Relation(T a, T b)
{
    if (a < b)
        return VarRelation::LessThan;
    if (a > b)
        return VarRelation::GreaterThan;
    if (a == b)
        return VarRelation::Equal;
    return VarRelation::NotEqual; // unordered: a NaN
}

VarRelation CompareNumbers(const Num& a, const Num& b)
{
    // Integer and Currency mixes are compared exactly in ten-thousandths using 128 bits. Integer 3
    // against Currency 3.0000 compares 30000 with 30000 and gives Equal. Any other kind is
    // compared as a double.
    if (a.kind == NumKind::Int && b.kind == NumKind::Int)
        return Relation(a.i, b.i);
    const bool exact = (a.kind == NumKind::Int || a.kind == NumKind::Currency)
                       && (b.kind == NumKind::Int || b.kind == NumKind::Currency);
    if (exact) {
        const __int128 x = a.kind == NumKind::Currency ? __int128(a.c.scaled) : __int128(a.i) * 10000;
        const __int128 y = b.kind == NumKind::Currency ? __int128(b.c.scaled) : __int128(b.i) * 10000;
        return Relation(x, y);
    }
    return Relation(a.AsDouble(), b.AsDouble());
}

// A text compared with a Boolean reads "True"/"False" as that Boolean.
Num ToComparable(const Variant& v, const Variant& other)
{
    // The Boolean-word reading applies only when the other side is a Boolean, so "true" = True is
    // Equal. Otherwise the text goes through ToNum and must parse as a number.
    if (v.IsText() && other.Type() == varBoolean) {
        if (auto word = ParseBooleanWord(v.RawText()))
            return IntNum(*word ? -1 : 0, false);
    }
    return ToNum(v);
}

// Integer and Double in any mix, and two texts of the same kind; empty otherwise.
inline std::optional<VarRelation> FastCompare(const Variant& a, const Variant& b)
{
    const uint16_t ta = a.Type();
    const uint16_t tb = b.Type();
    // Only Integer and Double pairs are taken here. Everything else returns empty and is handled
    // by VarCompare.
    if (ta == varInteger && tb == varInteger)
        return Relation(a.RawInt(), b.RawInt());
    if ((ta == varDouble || ta == varInteger) && (tb == varDouble || tb == varInteger)) {
        // Every Integer is exact in a double.
        const double x = ta == varDouble ? a.RawDouble() : double(a.RawInt());
        const double y = tb == varDouble ? b.RawDouble() : double(b.RawInt());
        return Relation(x, y);
    }
    return std::nullopt;
}

} // namespace

Variant operator+(const Variant& a, const Variant& b)
{
    // The fast path is tried on the raw operands, then again after dereferencing, before any text
    // or Null handling.
    if (auto fast = FastArithmetic(ArithOp::Add, a, b))
        return std::move(*fast);
    const Variant& x = a.DerefAll();
    const Variant& y = b.DerefAll();
    if (auto fast = FastArithmetic(ArithOp::Add, x, y))
        return std::move(*fast);
    // Joining happens only when both sides are text or Empty and at least one is text. So "a" +
    // Empty gives "a", while "1" + 2 is arithmetic and gives the Double 3.
    if (IsTextOrEmpty(x) && IsTextOrEmpty(y) && (x.IsText() || y.IsText()))
        return Concatenate(x, y);
    return ArithmeticOf(ArithOp::Add, x, y);
}

// ArithmeticOf does its own dereferencing, so the fast path here only catches operands that are
// not references.
Variant operator-(const Variant& a, const Variant& b)
{
    if (auto fast = FastArithmetic(ArithOp::Sub, a, b))
        return std::move(*fast);
    return ArithmeticOf(ArithOp::Sub, a, b);
}

Variant operator*(const Variant& a, const Variant& b)
{
    if (auto fast = FastArithmetic(ArithOp::Mul, a, b))
        return std::move(*fast);
    return ArithmeticOf(ArithOp::Mul, a, b);
}

// Division always gives a Double, even for two Integers: 7 / 2 = 3.5.
Variant operator/(const Variant& left, const Variant& right)
{
    const Variant& a = left.DerefAll();
    const Variant& b = right.DerefAll();
    if (a.IsNull() || b.IsNull())
        return Variant::Null();
    if (IsInterfaceOrArray(a) || IsInterfaceOrArray(b))
        RaiseInvalidOp();
    // A Double is read directly. Every other kind goes through ToNum, which parses text and raises
    // for types that are not numbers.
    const double x = a.Type() == varDouble ? a.RawDouble() : ToNum(a).AsDouble();
    const double y = b.Type() == varDouble ? b.RawDouble() : ToNum(b).AsDouble();
    // 0 / 0 and NaN / 0 raise EInvalidOp. Any other x / 0 raises EZeroDivide, so no infinity is
    // ever returned from a zero divisor.
    if (y == 0) {
        if (x == 0 || std::isnan(x))
            RaiseFloatInvalid();
        RaiseZeroDivide();
    }
    return Variant(CheckFloat(x / y, x, y));
}

Variant operator-(const Variant& operand)
{
    const Variant& a = operand.DerefAll();
    switch (a.Type()) {
    case varNull: return Variant::Null();
    // Negation is done in 64 bits, so -INT32_MIN gives 2147483648, which comes back as Int64.
    case varInteger: return IntResult(-int64_t(a.RawInt()), false);
    case varDouble: return Variant(-a.RawDouble());
    case varSingle: return Variant::FromSingle(-a.RawSingle());
    case varDate: return Variant::FromDate(-a.RawDouble());
    // Negating the smallest currency value cannot fit, and CheckedCurrency raises EOverflow for
    // it.
    case varCurrency: return Variant(CheckedCurrency(-__int128(a.RawCurrency().scaled)));
    default: break;
    }
    if (IsInterfaceOrArray(a))
        RaiseInvalidOp();
    // Remaining types go through ToNum: Empty gives 0, True gives 1, and text becomes a negated
    // Double.
    const Num n = ToNum(a);
    if (n.kind == NumKind::Int) {
        // -INT64_MIN does not fit in 64 bits, so it becomes the Double 2^63.
        if (n.i == INT64_MIN)
            return Variant(9223372036854775808.0);
        return IntResult(-n.i, n.wide);
    }
    return Variant(-n.AsDouble());
}

Variant VarIntDiv(const Variant& a, const Variant& b)
{
    // The fast path skips divisors 0 and -1, so a zero divisor raises and the one overflowing
    // quotient widens inside IntegerDivision.
    if (a.Type() == varInteger && b.Type() == varInteger && b.RawInt() != 0 && b.RawInt() != -1)
        return Variant(a.RawInt() / b.RawInt());
    return IntegerDivision(DivOp::Div, a, b);
}

Variant VarMod(const Variant& a, const Variant& b)
{
    if (a.Type() == varInteger && b.Type() == varInteger && b.RawInt() != 0 && b.RawInt() != -1)
        return Variant(a.RawInt() % b.RawInt());
    return IntegerDivision(DivOp::Mod, a, b);
}

Variant VarAnd(const Variant& a, const Variant& b)
{
    return Logic(LogicOp::And, a, b);
}

Variant VarOr(const Variant& a, const Variant& b)
{
    return Logic(LogicOp::Or, a, b);
}

Variant VarXor(const Variant& a, const Variant& b)
{
    return Logic(LogicOp::Xor, a, b);
}

// Booleans, including the words "True" and "False", are negated logically. Numbers are
// complemented bitwise: Not 0 gives -1 and Not 5 gives -6.
Variant VarNot(const Variant& operand)
{
    const Variant& a = operand.DerefAll();
    if (a.IsNull())
        return Variant::Null();
    const LogicOperand x = ToLogicOperand(a);
    if (x.isBool)
        return Variant(!x.flag);
    return IntResult(~x.number.value, x.number.wide);
}

Variant VarShl(const Variant& a, const Variant& b)
{
    return Shift(ShiftOp::Left, a, b);
}

Variant VarShr(const Variant& a, const Variant& b)
{
    return Shift(ShiftOp::Right, a, b);
}

VarRelation VarCompare(const Variant& left, const Variant& right)
{
    if (auto fast = FastCompare(left, right))
        return *fast;
    const Variant& a = left.DerefAll();
    const Variant& b = right.DerefAll();
    if (auto fast = FastCompare(a, b))
        return *fast;
    // Null equals only Null. Against any other value it is NotEqual, so <, >, <= and >= with Null
    // are all false.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull() ? VarRelation::Equal : VarRelation::NotEqual;
    if (IsInterfaceOrArray(a) || IsInterfaceOrArray(b)) {
        // Interfaces compare by identity; nothing orders them.
        const bool interfaces = (a.Type() == varDispatch || a.Type() == varUnknown)
                                && (b.Type() == varDispatch || b.Type() == varUnknown);
        if (!interfaces)
            RaiseInvalidOp();
        // Two interfaces are Equal only when they are the same pointer. An interface compared with
        // an array raises.
        return a.RawInterface() == b.RawInterface() ? VarRelation::Equal : VarRelation::NotEqual;
    }
    if (IsTextOrEmpty(a) && IsTextOrEmpty(b)) {
        // Empty compares as an empty text, so Empty = "" is Equal. Texts are compared by code unit
        // and case matters.
        const QStringView x = a.IsText() ? a.TextView() : QStringView();
        const QStringView y = b.IsText() ? b.TextView() : QStringView();
        return Relation(x.compare(y, Qt::CaseSensitive), 0);
    }
    // Mixed text and number pairs parse the text as a number. Boolean words are accepted only
    // against a Boolean.
    return CompareNumbers(ToComparable(a, b), ToComparable(b, a));
}

bool operator==(const Variant& a, const Variant& b)
{
    return VarCompare(a, b) == VarRelation::Equal;
}

// Null against Null is Equal, so != gives false there, while Null against anything else gives
// true.
bool operator!=(const Variant& a, const Variant& b)
{
    return VarCompare(a, b) != VarRelation::Equal;
}

bool operator<(const Variant& a, const Variant& b)
{
    return VarCompare(a, b) == VarRelation::LessThan;
}

bool operator>(const Variant& a, const Variant& b)
{
    return VarCompare(a, b) == VarRelation::GreaterThan;
}

// NotEqual, which comes from a NaN or a single Null, makes both <= and >= false.
bool operator<=(const Variant& a, const Variant& b)
{
    const VarRelation r = VarCompare(a, b);
    return r == VarRelation::LessThan || r == VarRelation::Equal;
}

bool operator>=(const Variant& a, const Variant& b)
{
    const VarRelation r = VarCompare(a, b);
    return r == VarRelation::GreaterThan || r == VarRelation::Equal;
}

} // namespace velmora
