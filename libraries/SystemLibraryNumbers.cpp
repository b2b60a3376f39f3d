// Number functions of the system library. Floating errors raise the host's
// exceptions (EInvalidOp, EZeroDivide, EOverflow) instead of producing NaN or
// infinity; rounding is to nearest, ties to even.
#include "engine/MachineInterface.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/VariantConversions.h"
#include "libraries/LibraryFramework.h"
#include "libraries/SystemLibraryGroups.h"

#include <QRandomGenerator>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

// Shared raise for results the host treats as invalid: NaN from a finite argument, and values
// outside the Int64 range.
[[noreturn]] void RaiseInvalidFloat()
{
    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}

// An integer result: Integer when it fits, else Int64; beyond Int64 the
// operation is invalid.
Variant IntegerResult(double value)
{
    // The bounds are -2^63 and 2^63; a double at or above 2^63 does not fit in int64_t, so it is
    // rejected before the cast. NaN fails every comparison, which is why it is checked on its own.
    if (std::isnan(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
        RaiseInvalidFloat();
    // The cast truncates toward zero; callers pass values already made whole by nearbyint or
    // trunc.
    const auto whole = int64_t(value);
    // E.g. 42.0 becomes an Integer 42, while 3e9 exceeds 2147483647 and stays an Int64.
    if (whole >= std::numeric_limits<int32_t>::min() && whole <= std::numeric_limits<int32_t>::max())
        return Variant(int32_t(whole));
    return Variant(whole);
}

// Same narrowing for integral inputs, which are always inside the Int64 range.
Variant IntegerResult(int64_t value)
{
    if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
        return Variant(int32_t(value));
    return Variant(value);
}

// A float result checked for the errors the host raises.
double CheckedFloat(double result, double argument)
{
    // Only a NaN produced from a non-NaN argument is an error, so NaN in gives NaN out, while
    // Sqrt(-1) raises EInvalidOp.
    if (std::isnan(result) && !std::isnan(argument))
        RaiseInvalidFloat();
    // Likewise infinity is an overflow only when the argument was finite: Exp(1000) raises
    // EOverflow, Exp of infinity returns infinity.
    if (std::isinf(result) && !std::isinf(argument))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return result;
}

bool IsIntegerKind(const Variant& value)
{
    // Booleans are left out so True is not treated as 1, and UInt64 since values above the Int64
    // maximum do not fit in int64_t; both take the float paths.
    return value.IsOrdinal() && value.Type() != varBoolean && value.Type() != varUInt64;
}

double Float(TluVirtualMachine& machine)
{
    return GetInputArgAsFloat(machine, 0);
}

// Round(2.5) gives 2 and Round(3.5) gives 4 by ties to even; Round(1e19) raises EInvalidOp through
// IntegerResult.
void RoundFunction(TluVirtualMachine& machine)
{
    const Variant& value = GetInputArg(machine, 0);
    // Integral kinds skip the float conversion, so values above 2^53 keep every digit.
    if (IsIntegerKind(value)) {
        ReturnOutputArg(machine, IntegerResult(value.ToInt64()));
        return;
    }
    // nearbyint rounds ties to even in the default rounding mode.
    ReturnOutputArg(machine, IntegerResult(std::nearbyint(Float(machine))));
}

void TruncFunction(TluVirtualMachine& machine)
{
    const Variant& value = GetInputArg(machine, 0);
    if (IsIntegerKind(value)) {
        ReturnOutputArg(machine, IntegerResult(value.ToInt64()));
        return;
    }
    // trunc moves toward zero, so Trunc(-2.7) is -2.
    ReturnOutputArg(machine, IntegerResult(std::trunc(Float(machine))));
}

void IntFunction(TluVirtualMachine& machine)
{
    // Int keeps the float kind: Int(-2.7) is -2.0, and no range check applies.
    ReturnOutputArg(machine, Variant(std::trunc(Float(machine))));
}

void FracFunction(TluVirtualMachine& machine)
{
    const double x = Float(machine);
    // x - trunc(x) keeps the sign of x, so Frac(-2.75) is -0.75; for an infinite x the difference
    // is NaN and CheckedFloat raises EInvalidOp.
    ReturnOutputArg(machine, Variant(CheckedFloat(x - std::trunc(x), x)));
}

// Abs and Sqr keep integers integral (widening instead of overflowing).
void AbsFunction(TluVirtualMachine& machine)
{
    const Variant& value = GetInputArg(machine, 0);
    // The Integer minimum is excluded because negating -2147483648 overflows int32.
    if (value.Type() == varInteger && value.RawInt() != std::numeric_limits<int32_t>::min()) {
        ReturnOutputArg(machine, Variant(value.RawInt() < 0 ? -value.RawInt() : value.RawInt()));
        return;
    }
    if (IsIntegerKind(value)) {
        const int64_t x = value.ToInt64();
        // Negating the Int64 minimum would overflow int64, so that one value comes back as the
        // float 9223372036854775808.
        if (x == std::numeric_limits<int64_t>::min())
            ReturnOutputArg(machine, Variant(-double(x)));
        else
            ReturnOutputArg(machine, IntegerResult(x < 0 ? -x : x));
        return;
    }
    // Non-integral kinds and UInt64 go through the float path.
    ReturnOutputArg(machine, Variant(std::fabs(Float(machine))));
}

// The fast paths of Abs and Odd for Integer and Double arguments; every
// other kind goes to the wrappers.
bool AbsPure(const Variant* args, Variant& result)
{
    const Variant& value = args[0].Deref();
    if (value.Type() == varInteger && value.RawInt() != std::numeric_limits<int32_t>::min()) {
        result = Variant(value.RawInt() < 0 ? -value.RawInt() : value.RawInt());
        return true;
    }
    // Doubles take fabs directly; returning false for every other kind hands it to AbsFunction.
    if (value.Type() == varDouble) {
        result = Variant(std::fabs(value.RawDouble()));
        return true;
    }
    return false;
}

bool OddPure(const Variant* args, Variant& result)
{
    const Variant& value = args[0].Deref();
    if (value.Type() != varInteger)
        return false;
    // The low bit decides; in two's complement -3 & 1 is 1, so Odd(-3) is true.
    result = Variant((value.RawInt() & 1) != 0);
    return true;
}

void SqrFunction(TluVirtualMachine& machine)
{
    const Variant& value = GetInputArg(machine, 0);
    if (IsIntegerKind(value)) {
        const int64_t x = value.ToInt64();
        int64_t square = 0;
        // The builtin reports overflow instead of wrapping; an overflowing square falls through to
        // the float path, e.g. 3037000500 squared exceeds the Int64 maximum and comes back as a
        // double.
        if (!__builtin_mul_overflow(x, x, &square)) {
            ReturnOutputArg(machine, IntegerResult(square));
            return;
        }
    }
    const double x = Float(machine);
    ReturnOutputArg(machine, Variant(CheckedFloat(x * x, x)));
}

// A single wrapper per float function, picked by the template argument; every result passes
// through CheckedFloat.
template <double (*F)(double)>
void FloatFunction(TluVirtualMachine& machine)
{
    const double x = Float(machine);
    ReturnOutputArg(machine, Variant(CheckedFloat(F(x), x)));
}

// Small named wrappers give the template a single, non-overloaded double(double) address for each
// function.
double SinOf(double x) { return std::sin(x); }
double CosOf(double x) { return std::cos(x); }
double ArcTanOf(double x) { return std::atan(x); }
double ExpOf(double x) { return std::exp(x); }
double SqrtOf(double x) { return std::sqrt(x); }

void LnFunction(TluVirtualMachine& machine)
{
    const double x = Float(machine);
    // Ln(0) raises EZeroDivide before log would return minus infinity; negative arguments give NaN
    // and so EInvalidOp.
    if (x == 0)
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    ReturnOutputArg(machine, Variant(CheckedFloat(std::log(x), x)));
}

void OddFunction(TluVirtualMachine& machine)
{
    const Variant& value = GetInputArg(machine, 0);
    // An Integer is read raw, other integral kinds are widened to int64, and anything else is
    // converted with GetInputArgAsInteger.
    const int64_t x = value.Type() == varInteger ? value.RawInt()
                      : IsIntegerKind(value)     ? value.ToInt64()
                                                 : int64_t(GetInputArgAsInteger(machine, 0));
    ReturnOutputArg(machine, Variant((x & 1) != 0));
}

void RandomFunction(TluVirtualMachine& machine)
{
    // A double in [0, 1) from Qt's process-wide generator.
    ReturnOutputArg(machine, Variant(QRandomGenerator::global()->generateDouble()));
}

// Inc(var X) and Dec(var X): the variant sum, so an Integer at its limit widens.
void IncFunction(TluVirtualMachine& machine)
{
    // The sum uses the variant addition, so the result kind follows its rules; argument 0 is var,
    // so the caller's variable changes.
    SetInputArg(machine, 0, GetInputArg(machine, 0) + Variant(1));
}

void DecFunction(TluVirtualMachine& machine)
{
    SetInputArg(machine, 0, GetInputArg(machine, 0) - Variant(1));
}

} // namespace

void DefineNumberFunctions(TluClass& entry)
{
    DefineFunction(entry, QStringLiteral("Round"), 1, rkInteger, TluHostLink(&RoundFunction));
    DefineFunction(entry, QStringLiteral("Trunc"), 1, rkInteger, TluHostLink(&TruncFunction));
    DefineFunction(entry, QStringLiteral("Int"), 1, rkFloat, TluHostLink(&IntFunction));
    DefineFunction(entry, QStringLiteral("Frac"), 1, rkFloat, TluHostLink(&FracFunction));
    // Abs is registered as rkFloat, although integral arguments come back as Integer or Int64.
    DefineFunction(entry, QStringLiteral("Abs"), 1, rkFloat, TluHostLink(&AbsFunction)).Proc.Pure = &AbsPure;
    DefineFunction(entry, QStringLiteral("Sin"), 1, rkFloat, TluHostLink(&FloatFunction<&SinOf>));
    DefineFunction(entry, QStringLiteral("Cos"), 1, rkFloat, TluHostLink(&FloatFunction<&CosOf>));
    DefineFunction(entry, QStringLiteral("ArcTan"), 1, rkFloat, TluHostLink(&FloatFunction<&ArcTanOf>));
    DefineFunction(entry, QStringLiteral("Exp"), 1, rkFloat, TluHostLink(&FloatFunction<&ExpOf>));
    DefineFunction(entry, QStringLiteral("Ln"), 1, rkFloat, TluHostLink(&LnFunction));
    DefineFunction(entry, QStringLiteral("Sqr"), 1, rkFloat, TluHostLink(&SqrFunction));
    DefineFunction(entry, QStringLiteral("Sqrt"), 1, rkFloat, TluHostLink(&FloatFunction<&SqrtOf>));
    DefineFunction(entry, QStringLiteral("Odd"), 1, rkBoolean, TluHostLink(&OddFunction)).Proc.Pure = &OddPure;
    DefineFunction(entry, QStringLiteral("Random"), 0, rkFloat, TluHostLink(&RandomFunction));
    // {0} marks X as a var argument, so Inc and Dec write back into the script's variable.
    DefineFunction(entry, QStringLiteral("Inc"), 1, rkNone, TluHostLink(&IncFunction), {0});
    DefineFunction(entry, QStringLiteral("Dec"), 1, rkNone, TluHostLink(&DecFunction), {0});
}

} // namespace velmora
