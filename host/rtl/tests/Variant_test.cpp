// The automation rules of the Variant operators and comparisons, as one table,
// plus the failures they raise.
#include "host/rtl/Exceptions.h"
#include "host/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace velmora;

namespace {

// Neg and Not are unary: Apply ignores their right operand, and the table passes kEmpty there.
// OpName indexes its names by this enum's ordinal, so a new Op needs its name at the same
// position.
enum class Op { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge, Neg, Not };

// Gives the operator text used to label a failing table row; names[int(op)] relies on the array
// order matching Op.
const char* OpName(Op op)
{
    static const char* names[] = {"+", "-", "*", "/", "div", "mod", "and", "or", "xor", "shl", "shr",
                                  "=", "<>", "<", ">", "<=", ">=", "neg", "not"};
    return names[int(op)];
}

// Runs one table row through the operator or Var function under test. Comparison results are
// wrapped in a Variant so that every row can be checked the same way, by kind and value; for
// comparisons the kind is varBoolean.
Variant Apply(const Variant& a, Op op, const Variant& b)
{
    switch (op) {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div: return a / b;
    case Op::IntDiv: return VarIntDiv(a, b);
    case Op::Mod: return VarMod(a, b);
    case Op::And: return VarAnd(a, b);
    case Op::Or: return VarOr(a, b);
    case Op::Xor: return VarXor(a, b);
    case Op::Shl: return VarShl(a, b);
    case Op::Shr: return VarShr(a, b);
    case Op::Eq: return Variant(a == b);
    case Op::Ne: return Variant(a != b);
    case Op::Lt: return Variant(a < b);
    case Op::Gt: return Variant(a > b);
    case Op::Le: return Variant(a <= b);
    case Op::Ge: return Variant(a >= b);
    case Op::Neg: return -a;
    case Op::Not: return VarNot(a);
    }
    // Reached only for a value outside Op; the Empty result then fails the kind check of any row.
    return Variant();
}

// Same kind and the same payload, compared by the kind's own representation.
::testing::AssertionResult SameValue(const Variant& actual, const Variant& expected)
{
    // Builds "kind text" for the failure message. If converting the value to text throws, "?" is
    // shown instead, so a bad result still gets reported rather than aborting the test.
    auto describe = [](const Variant& v) {
        QString text;
        try {
            text = v.ToString();
        } catch (const Exception&) {
            text = QStringLiteral("?");
        }
        return (VarTypeName(v.Type()) + QLatin1Char(' ') + text).toStdString();
    };
    // Kinds must match before payloads are compared, so Integer 5 against Int64 5 fails even
    // though the numbers agree.
    bool same = actual.Type() == expected.Type();
    if (same) {
        switch (actual.Type()) {
        case varEmpty:
        case varNull: break;
        // Date and Double are compared exactly with ==, so the table's Double expectations such as
        // 0.1 * 3.0 are computed the same way the code under test must compute them.
        case varDouble:
        case varDate: same = actual.RawDouble() == expected.RawDouble(); break;
        case varSingle: same = actual.RawSingle() == expected.RawSingle(); break;
        case varBoolean: same = actual.RawBool() == expected.RawBool(); break;
        case varOleStr:
        case varString:
        case varUString: same = actual.RawText() == expected.RawText(); break;
        // Every other kind, Currency included, is compared through RawInt64, so Cy(0.3) must match
        // bit for bit in that view, not merely round to the same figure.
        default: same = actual.RawInt64() == expected.RawInt64(); break;
        }
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << describe(actual) << ", expected " << describe(expected);
}

// One row: left op right must give a value of kind and equal expected. The kind is checked on its
// own so that a wrong promotion shows up even when the numbers agree.
struct OperatorCase {
    Variant left;
    Op op;
    Variant right;
    uint16_t kind;
    Variant expected;
};

// Builds a Currency operand from a double, e.g. Cy(1.5).
Variant Cy(double value)
{
    return Variant(Currency::FromDouble(value));
}

// kNull is an explicit Null and kEmpty a default-constructed Empty; kEmpty also fills the unused
// right operand of the unary rows.
const Variant kNull = Variant::Null();
const Variant kEmpty;
// These limits place operands at the edges of each width: kIntMax + 1 no longer fits 32 bits and
// must come back as Int64, while kInt64Max + 1 no longer fits 64 bits and must come back as
// Double.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

} // namespace

// Checks one table of promotion rules instead of one test per operator, so each rule reads as a
// single row.
TEST(VariantOperators, FollowTheAutomationRules)
{
    // Operands are built by implicit conversion, so the literal's type picks the kind: 2 is
    // Integer, int64_t(5) is Int64, 1.5 is Double and "ab" is UnicodeString. For example, kIntMin
    // * -1 is 2147483648, which is one past the 32-bit maximum, so that row expects varInt64.
    const std::vector<OperatorCase> cases = {
        // Integer arithmetic, widening instead of wrapping.
        {2, Op::Add, 3, varInteger, 5},
        {kIntMax, Op::Add, 1, varInt64, int64_t(kIntMax) + 1},
        {kIntMin, Op::Sub, 1, varInt64, int64_t(kIntMin) - 1},
        {100000, Op::Mul, 100000, varInt64, int64_t(10000000000)},
        {kIntMin, Op::Mul, -1, varInt64, int64_t(2147483648)},
        {kInt64Max, Op::Add, 1, varDouble, 9223372036854775808.0},
        {kInt64Max, Op::Mul, kInt64Max, varDouble, double(kInt64Max) * double(kInt64Max)},
        {kInt64Min, Op::Sub, 1, varDouble, -9223372036854775809.0},
        {int64_t(5), Op::Add, 1, varInt64, int64_t(6)},
        {Variant::FromSmallint(30000), Op::Add, Variant::FromSmallint(30000), varInteger, 60000},
        {Variant::FromByte(200), Op::Mul, Variant::FromByte(2), varInteger, 400},
        // Integer division truncates toward zero; mod takes the dividend's sign.
        {7, Op::IntDiv, 2, varInteger, 3},
        {-7, Op::IntDiv, 2, varInteger, -3},
        {7, Op::Mod, 2, varInteger, 1},
        {-7, Op::Mod, 2, varInteger, -1},
        {7, Op::Mod, -2, varInteger, 1},
        {kIntMin, Op::IntDiv, -1, varInt64, int64_t(2147483648)},
        {kIntMin, Op::Mod, -1, varInteger, 0},
        {kInt64Min, Op::IntDiv, -1, varDouble, 9223372036854775808.0},
        {7.5, Op::IntDiv, 2, varInteger, 4}, // 7.5 rounds to 8 first
        {"9", Op::IntDiv, 2, varInteger, 4},
        // '/' always gives a Double.
        {1, Op::Div, 2, varDouble, 0.5},
        {4, Op::Div, 2, varDouble, 2.0},
        {Cy(1), Op::Div, 4, varDouble, 0.25},
        // Floats.
        {1.5, Op::Add, 1, varDouble, 2.5},
        {0.1, Op::Mul, 3.0, varDouble, 0.1 * 3.0},
        {Variant::FromSingle(1.5f), Op::Add, Variant::FromSingle(2.0f), varSingle, Variant::FromSingle(3.5f)},
        {Variant::FromSingle(1.5f), Op::Add, 1.0, varDouble, 2.5},
        // Currency stays exact.
        {Cy(1.5), Op::Add, 1, varCurrency, Cy(2.5)},
        {Cy(0.1), Op::Add, Cy(0.2), varCurrency, Cy(0.3)},
        {Cy(1.5), Op::Mul, Cy(1.5), varCurrency, Cy(2.25)},
        {Cy(1.5), Op::Mul, 3, varCurrency, Cy(4.5)},
        {Cy(1.5), Op::Add, 0.25, varDouble, 1.75},
        // Dates move by numbers and stay dates; two dates differ by a number.
        {Variant::FromDate(10.5), Op::Add, 1, varDate, Variant::FromDate(11.5)},
        {Variant::FromDate(10.5), Op::Sub, 1, varDate, Variant::FromDate(9.5)},
        {Variant::FromDate(10.5), Op::Sub, Variant::FromDate(8.0), varDouble, 2.5},
        // Texts.
        {"ab", Op::Add, "cd", varUString, "abcd"},
        {Variant::FromString("a"), Op::Add, Variant::FromString("b"), varString, Variant::FromString("ab")},
        {Variant::FromString("a"), Op::Add, "b", varUString, "ab"},
        {"10", Op::Add, 5, varDouble, 15.0},
        {"1.5", Op::Mul, 2, varDouble, 3.0},
        {"10", Op::Sub, "4", varDouble, 6.0},
        // Empty acts as 0 or as the empty text.
        {kEmpty, Op::Add, 1, varInteger, 1},
        {kEmpty, Op::Add, "a", varUString, "a"},
        {Variant::FromString("a"), Op::Add, kEmpty, varString, Variant::FromString("a")},
        {kEmpty, Op::Add, kEmpty, varInteger, 0},
        {kEmpty, Op::Mul, 2.5, varDouble, 0.0},
        // Null propagates through arithmetic.
        {kNull, Op::Add, 1, varNull, kNull},
        {1, Op::Mul, kNull, varNull, kNull},
        {kNull, Op::Div, 0, varNull, kNull},
        {kNull, Op::IntDiv, 0, varNull, kNull},
        {kNull, Op::Add, "a", varNull, kNull},
        // Boolean True is -1 in arithmetic.
        {true, Op::Add, 1, varInteger, 0},
        {true, Op::Mul, true, varInteger, 1},
        {false, Op::Sub, true, varInteger, 1},
        // Logic: two Booleans give a Boolean, otherwise bits.
        {true, Op::And, false, varBoolean, false},
        {true, Op::Or, false, varBoolean, true},
        {true, Op::Xor, true, varBoolean, false},
        {12, Op::And, 10, varInteger, 8},
        {12, Op::Or, 3, varInteger, 15},
        {5, Op::Xor, 1, varInteger, 4},
        {true, Op::And, 6, varInteger, 6},
        {int64_t(0x100000000), Op::Or, 1, varInt64, int64_t(0x100000001)},
        {"True", Op::And, true, varBoolean, true},
        {kNull, Op::And, false, varBoolean, false},
        {kNull, Op::And, true, varNull, kNull},
        {kNull, Op::Or, true, varBoolean, true},
        {kNull, Op::Or, false, varNull, kNull},
        {0, Op::And, kNull, varInteger, 0},
        {kNull, Op::Xor, true, varNull, kNull},
        {true, Op::Not, kEmpty, varBoolean, false},
        {0, Op::Not, kEmpty, varInteger, -1},
        {kEmpty, Op::Not, kEmpty, varInteger, -1},
        {kNull, Op::Not, kEmpty, varNull, kNull},
        // Shifts are logical and their counts wrap at the operand width.
        {1, Op::Shl, 4, varInteger, 16},
        {1, Op::Shl, 31, varInteger, kIntMin},
        {1, Op::Shl, 33, varInteger, 2},
        {-1, Op::Shr, 28, varInteger, 15},
        {int64_t(1), Op::Shl, 40, varInt64, int64_t(1) << 40},
        {kNull, Op::Shl, 1, varNull, kNull},
        // Unary minus.
        {5, Op::Neg, kEmpty, varInteger, -5},
        {kIntMin, Op::Neg, kEmpty, varInt64, int64_t(2147483648)},
        {kInt64Min, Op::Neg, kEmpty, varDouble, 9223372036854775808.0},
        {true, Op::Neg, kEmpty, varInteger, 1},
        {kEmpty, Op::Neg, kEmpty, varInteger, 0},
        {"2.5", Op::Neg, kEmpty, varDouble, -2.5},
        {Cy(1.25), Op::Neg, kEmpty, varCurrency, Cy(-1.25)},
        {kNull, Op::Neg, kEmpty, varNull, kNull},
        // Comparison: numbers numerically, whatever their kinds.
        {2, Op::Eq, 2.0, varBoolean, true},
        {1, Op::Lt, 1.5, varBoolean, true},
        {int64_t(5000000000), Op::Gt, kIntMax, varBoolean, true},
        {kInt64Max, Op::Gt, kInt64Max - 1, varBoolean, true}, // exact, not through doubles
        {Cy(2.5), Op::Gt, 2, varBoolean, true},
        {Cy(2), Op::Eq, 2, varBoolean, true},
        {Variant::FromDate(3), Op::Eq, 3, varBoolean, true},
        {std::nan(""), Op::Eq, std::nan(""), varBoolean, false},
        {std::nan(""), Op::Ne, 1.0, varBoolean, true},
        // A text against a number compares as numbers; two texts as text.
        {"10", Op::Gt, 9, varBoolean, true},
        {9, Op::Lt, "10", varBoolean, true},
        {"10", Op::Eq, 10, varBoolean, true},
        {"10", Op::Lt, "9", varBoolean, true},
        {"abc", Op::Lt, "abd", varBoolean, true},
        {"abc", Op::Eq, "abc", varBoolean, true},
        {"abc", Op::Eq, "ABC", varBoolean, false},
        {Variant::FromString("x"), Op::Eq, "x", varBoolean, true},
        {"True", Op::Eq, true, varBoolean, true},
        // Null equals Null and nothing else; it is neither less nor greater.
        {kNull, Op::Eq, kNull, varBoolean, true},
        {kNull, Op::Ne, 1, varBoolean, true},
        {kNull, Op::Eq, 1, varBoolean, false},
        {kNull, Op::Eq, kEmpty, varBoolean, false},
        {kNull, Op::Lt, 1, varBoolean, false},
        {kNull, Op::Ge, 1, varBoolean, false},
        {kNull, Op::Le, kNull, varBoolean, true},
        // Empty compares as 0 or as the empty text.
        {kEmpty, Op::Eq, 0, varBoolean, true},
        {kEmpty, Op::Eq, "", varBoolean, true},
        {kEmpty, Op::Lt, "a", varBoolean, true},
        {kEmpty, Op::Eq, kEmpty, varBoolean, true},
        {kEmpty, Op::Lt, 1, varBoolean, true},
        {3, Op::Le, 3, varBoolean, true},
        {3, Op::Ge, 4, varBoolean, false},
        {true, Op::Lt, false, varBoolean, true}, // True is -1
    };
    for (const OperatorCase& c : cases) {
        // Labels any failure with the row written as left, operator and right, using DumpText for
        // both operands.
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(c.left.DumpText(), QLatin1String(OpName(c.op)), c.right.DumpText())
                         .toStdString());
        // The result is checked both for its kind and, through SameValue, for its payload.
        const Variant result = Apply(c.left, c.op, c.right);
        EXPECT_EQ(result.Type(), c.kind);
        EXPECT_TRUE(SameValue(result, c.expected));
    }
}

// ref points at cell and refToRef points at ref, so operators must follow two levels of reference
// to reach 40. Reassigning cell afterwards changes what ref + "c" yields ("abc"), which shows that
// the reference reads the cell at the time of use.
TEST(VariantOperators, ReadOperandsThroughReferences)
{
    Variant cell(40);
    Variant ref = Variant::ByRef(&cell);
    Variant refToRef = Variant::ByRef(&ref);
    EXPECT_TRUE(SameValue(ref + 2, Variant(42)));
    EXPECT_TRUE(SameValue(refToRef * 2, Variant(80)));
    EXPECT_TRUE(refToRef == 40);
    EXPECT_TRUE(SameValue(-refToRef, Variant(-40)));
    cell = Variant("ab");
    EXPECT_TRUE(SameValue(ref + "c", Variant("abc")));
}

namespace {
// One expected failure: a trace name, an action that must throw, and the exact ClassName string
// and Message text of the exception.
struct FailureCase {
    const char* name;
    std::function<void()> action;
    const char* exceptionClass;
    QString message;
};
} // namespace

TEST(VariantOperators, RaiseTypedErrors)
{
    // Built once and captured by reference in the lambdas that need an array operand.
    const Variant array = Variant::ArrayOf({1, 2});
    const QString divByZero = QStringLiteral("Division by zero");
    const std::vector<FailureCase> cases = {
        {"1 div 0", [] { VarIntDiv(1, 0); }, "EDivByZero", divByZero},
        {"1 mod 0", [] { VarMod(1, 0); }, "EDivByZero", divByZero},
        {"Empty div Empty", [] { VarIntDiv(Variant(), Variant()); }, "EDivByZero", divByZero},
        {"0.4 div 1 rounds the divisor", [] { VarIntDiv(5, 0.4); }, "EDivByZero", divByZero},
        {"1 / 0", [] { Variant(1) / Variant(0); }, "EZeroDivide", "Floating point division by zero"},
        {"0 / 0", [] { Variant(0.0) / Variant(0); }, "EInvalidOp", "Invalid floating point operation"},
        {"1e308 * 10", [] { Variant(1e308) * Variant(10); }, "EOverflow", "Floating point overflow"},
        {"1e308 + 1e308", [] { Variant(1e308) + Variant(1e308); }, "EOverflow", "Floating point overflow"},
        {"1e300 / 1e-300", [] { Variant(1e300) / Variant(1e-300); }, "EOverflow", "Floating point overflow"},
        {"Single overflow", [] { Variant::FromSingle(3e38f) * Variant::FromSingle(10.0f); }, "EOverflow",
         "Floating point overflow"},
        {"Currency overflow", [] { Variant(Currency{kInt64Max}) + Cy(1); }, "EOverflow", "Floating point overflow"},
        {"'abc' + 1", [] { Variant("abc") + Variant(1); }, "EVariantTypeCastError",
         "Could not convert variant of type (UnicodeString) into type (Double)"},
        {"'abc' < 1", [] { (void)(Variant("abc") < Variant(1)); }, "EVariantTypeCastError",
         "Could not convert variant of type (UnicodeString) into type (Double)"},
        {"String 'x' div 2", [] { VarIntDiv(Variant::FromString("x"), 2); }, "EVariantTypeCastError",
         "Could not convert variant of type (String) into type (Double)"},
        {"array + 1", [&] { array + Variant(1); }, "EVariantInvalidOpError", "Invalid variant operation"},
        {"array = array", [&] { (void)(array == array); }, "EVariantInvalidOpError", "Invalid variant operation"},
        {"not array", [&] { VarNot(array); }, "EVariantInvalidOpError", "Invalid variant operation"},
        {"1e30 div 1", [] { VarIntDiv(1e30, 1); }, "EVariantOverflowError", "Variant overflow"},
        {"NaN and 1", [] { VarAnd(std::nan(""), 1); }, "EInvalidOp", "Invalid floating point operation"},
    };
    // Each action must throw an Exception. If it returns normally, ADD_FAILURE reports it; an
    // exception of an unrelated C++ type is not caught here, and gtest reports it instead.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            // The class is checked by its ClassName string, not its C++ type; the next test covers
            // the type hierarchy.
            EXPECT_STREQ(e.ClassName(), c.exceptionClass);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Checks that the thrown objects can be caught as their family base types, e.g. EDivByZero as
// EIntError. The last two checks show that the same cast error matches both EVariantError and
// EVariantTypeCastError.
TEST(VariantOperators, ErrorClassesBelongToTheirFamilies)
{
    EXPECT_THROW(VarIntDiv(1, 0), EIntError);
    EXPECT_THROW(Variant(1.0) / Variant(0), EMathError);
    EXPECT_THROW(Variant("x") * Variant(2), EVariantError);
    EXPECT_THROW(Variant("x") * Variant(2), EVariantTypeCastError);
}
