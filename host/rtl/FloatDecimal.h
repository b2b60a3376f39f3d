#pragma once
// The decimal digits of a double, rounded the way number texts show them:
// first to the digits a double carries reliably, then half away from zero at
// the requested place. Every float formatter (FloatToStrF, FormatFloat,
// Format) builds its text from this.

#include <string>

namespace velmora {

// The most significant digits any float text shows.
constexpr int MaxFloatSignificantDigits = 17;

struct FloatDecimal {
    enum class Kind { Finite, NaN, PositiveInfinity, NegativeInfinity };
    Kind kind = Kind::Finite;
    bool negative = false;
    // Significant digits without leading or trailing zeros; empty for zero.
    std::string digits;
    // The value is 0.<digits> x 10^exponent; 0 for zero.
    int exponent = 0;

    bool IsZero() const { return kind == Kind::Finite && digits.empty(); }
};

// Rounds value to at most `significant` digits (1..MaxFloatSignificantDigits)
// and, when maxDecimals >= 0, to at most maxDecimals digits after the point.
// A value that rounds to zero comes back as zero without a sign.
FloatDecimal ToFloatDecimal(double value, int significant, int maxDecimals = -1);

} // namespace velmora
